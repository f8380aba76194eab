/*
 * Formats a finished forecast in two ways: as a text table and as a workbook with three sheets.
 * PrintForecast writes the plan and run settings, a thinned set of sample rows, the crossings and
 * the advice outcome. BuildForecastWorkbook writes every sample, the crossings and a key/value
 * list of the plan. A NaN value prints as "-" in the text and is left as an empty cell in the
 * workbook.
 */
#include "forecast/forecast_report.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/safe_files.h"
#include "platform/sheet_titles.h"
#include "platform/workbook.h"

namespace tavora {

namespace {

std::string Minutes(double seconds) {
  // The value is rounded to whole seconds before splitting: 125.6 s becomes 126, shown as "2:06".
  const long s = std::lround(seconds);
  return fmt::format("{:d}:{:02d}", s / 60, s % 60);
}

/// A length, or how far beyond the limit's machine end it reaches.
std::string LengthCell(double length, double machine_end) {
  // A length at or past the machine end prints as "beyond" instead of a number.
  if (length >= machine_end) return fmt::format("{:>8}", "beyond");
  return fmt::format("{:8.0f}", length);
}

std::string ValueCell(double value, int width, int decimals) {
  // NaN prints as a dash in the same width, which keeps the columns aligned.
  if (std::isnan(value)) return fmt::format("{:>{}}", "-", width);
  return fmt::format("{:{}.{}f}", value, width, decimals);
}

std::string SpeedText(const TForecastPlan& plan, double now) {
  // Without a plan speed the speed is kept. A positive ramp means a linear change over that time;
  // otherwise the change is a step.
  if (!plan.Speed) return fmt::format("{:.2f} m/min (as now)", now);
  if (plan.Ramp > 0)
    return fmt::format("{:.2f} -> {:.2f} m/min over {:.0f} s", now, *plan.Speed, plan.Ramp);
  return fmt::format("{:.2f} -> {:.2f} m/min (step)", now, *plan.Speed);
}

void PrintRow(const TForecastSample& s, double machine_end, std::ostream& out) {
  // These field widths must stay in line with the two header lines that PrintForecast writes.
  out << fmt::format("{:>7} {:6.2f} {} {} {} {} {} {} {} {}", Minutes(s.Time), s.Speed,
                     LengthCell(s.MetallurgicalCenter, machine_end),
                     LengthCell(s.MetallurgicalMax, machine_end),
                     LengthCell(s.PoolCenter, machine_end), LengthCell(s.PoolMax, machine_end),
                     ValueCell(s.ShellSR, 6, 1), ValueCell(s.ShellLR, 6, 1),
                     ValueCell(s.UnBending, 7, 1), ValueCell(s.EndCage, 7, 1));
  // One column per pyrometer, the same count as the header gives.
  for (double p : s.Pyrometers) out << " " << ValueCell(p, 7, 1);
  out << "\n";
}

std::string CoolingText(const TForecastPlan& plan) {
  switch (plan.Cooling) {
    case TForecastCooling::Curve:
      return "the zones follow their cooling curves at the new speed";
    case TForecastCooling::Control:
      return fmt::format("cooling mode {}, its loops closed", CoolingModeName(plan.Mode));
    case TForecastCooling::Hold:
      break;
  }
  // Hold, and any value not handled above, ends here.
  return "the zones' flows held as they are now";
}

}  // namespace

void PrintForecast(const TForecastResult& r, const TForecastPlan& plan, const TSpeedAdvice* advice,
                   double every, std::ostream& out) {
  out << fmt::format("Forecast of {} from now: speed {}, casting temperature {:.1f} °C\n",
                     Minutes(plan.Horizon), SpeedText(plan, r.StartSpeed),
                     plan.TCast.value_or(r.StartTCast));
  out << fmt::format(
      "  machine end {:.0f} mm, limit {:.0f} mm from the meniscus; time step {:.3f} s, a sample "
      "every {:.0f} s; computed in {:.1f} s\n",
      r.MachineEnd, r.Limit, r.Step, r.Output, r.Wall);
  out << "  secondary cooling: " << CoolingText(plan) << "\n";
  out << "   time  speed   ML ctr   ML max pool ctr pool max  shell SR/LR  unbend endcage";
  // Each pyrometer point's value heads its own column.
  for (double p : r.Points.Pyrometers) out << fmt::format(" P{:>6.0f}", p);
  out << "\n   m:ss  m/min       mm       mm       mm       mm     mm     mm      °C      °C";
  for (std::size_t i = 0; i < r.Points.Pyrometers.size(); ++i) out << "      °C";
  out << "\n";
  double next = 0;
  for (std::size_t i = 0; i < r.Samples.size(); ++i) {
    const TForecastSample& s = r.Samples[i];
    // A row prints only once its time reaches the next due time, and the last sample always
    // prints. With every = 60 and samples every 10 s up to 175 s, the rows are 0, 60, 120 and 175.
    // The 1e-6 keeps a sample at 60 s from being skipped when summed times come out a bit low.
    if (s.Time + 1e-6 < next && i + 1 != r.Samples.size()) continue;
    PrintRow(s, r.MachineEnd, out);
    next = s.Time + every;
  }
  if (r.Crossings.empty()) out << "No length crosses the limit within the horizon.\n";
  for (const TForecastCrossing& c : r.Crossings)
    out << fmt::format("  {} {} the limit at {}\n", c.Quantity,
                       c.Rising ? "reaches" : "falls back inside", Minutes(c.Time));
  if (!advice) return;
  // A search that did not finish shows either "cancelled" or its error text.
  if (!advice->Ok) {
    out << "Speed advice: none (" << (advice->Cancelled ? "cancelled" : advice->Error) << ")\n";
  } else if (advice->Found) {
    out << fmt::format(
        "Speed advice: {:.2f} m/min keeps the metallurgical length inside the limit at the end "
        "of the horizon ({:.0f} mm; range {:.2f} … {:.2f} m/min, {} forecasts sampled every "
        "{:.0f} s)\n",
        advice->Speed, advice->Metallurgical, advice->Lowest, advice->Highest, advice->Forecasts,
        advice->Output);
  } else {
    // The search finished but found nothing: even the lowest speed leaves the length beyond the
    // limit.
    out << fmt::format(
        "Speed advice: even {:.2f} m/min, the lowest speed of the range, leaves the metallurgical "
        "length beyond the limit at the end of the horizon\n",
        advice->Lowest);
  }
}

Workbook BuildForecastWorkbook(const TForecastResult& r, const TForecastPlan& plan,
                               const TSpeedAdvice* advice) {
  Workbook book;
  Sheet& s = book.AddSheet("Forecast");
  // The title order must match the order of the values built for each sample row.
  std::vector<std::string> titles = {"TIME_S",      "SPEED_M_MIN",    "TCAST_C",     "ML_CENTER_MM",
                                     "ML_MAX_MM",   "POOL_CENTER_MM", "POOL_MAX_MM", "SHELL_SR_MM",
                                     "SHELL_LR_MM", "T_UNBENDING_C",  "T_END_CAGE_C"};
  for (std::size_t i = 0; i < r.Points.Pyrometers.size(); ++i)
    titles.push_back(fmt::format("T_PYROMETER_{}_C", i + 1));
  // Only the title row gets the F1 format; data cells go back to the default.
  s.SetCurrentFormat(CellFormat::F1);
  for (std::size_t c = 0; c < titles.size(); ++c) s.SetText(static_cast<int>(c), 0, titles[c]);
  s.SetCurrentFormat(CellFormat::Default);
  int row = 1;
  for (const TForecastSample& x : r.Samples) {
    std::vector<double> values = {
        x.Time,    x.Speed,   x.TCast,   x.MetallurgicalCenter, x.MetallurgicalMax, x.PoolCenter,
        x.PoolMax, x.ShellSR, x.ShellLR, x.UnBending,           x.EndCage};
    values.insert(values.end(), x.Pyrometers.begin(), x.Pyrometers.end());
    for (std::size_t c = 0; c < values.size(); ++c)
      if (!std::isnan(values[c])) s.SetFloat(static_cast<int>(c), row, values[c]);
    ++row;
  }

  Sheet& c = book.AddSheet("Crossings");
  SetTitleRow(c, {"TIME_S", "QUANTITY", "DIRECTION"});
  row = 1;
  for (const TForecastCrossing& x : r.Crossings) {
    c.SetFloat(0, row, x.Time);
    c.SetText(1, row, x.Quantity);
    c.SetText(2, row, x.Rising ? "reaches the limit" : "falls back inside");
    ++row;
  }

  Sheet& p = book.AddSheet("Plan");
  row = 0;
  auto put = [&](const std::string& key, double value) {
    p.SetText(0, row, key);
    if (!std::isnan(value)) p.SetFloat(1, row, value);
    ++row;
  };
  // Passing NaN to put writes the key with an empty value cell.
  const double none = std::nan("");
  put("HORIZON_S", plan.Horizon);
  put("SPEED_NOW_M_MIN", r.StartSpeed);
  put("SPEED_M_MIN", plan.Speed.value_or(r.StartSpeed));
  put("RAMP_S", plan.Ramp);
  put("TCAST_C", plan.TCast.value_or(r.StartTCast));
  // The cooling choice is written as a number: 1 for curve, 0 for hold or control.
  put("COOLING_CURVE", plan.Cooling == TForecastCooling::Curve ? 1 : 0);
  // Which loop set the flows: the live run's cooling mode, or none (hold / curve above).
  if (plan.Cooling == TForecastCooling::Control) {
    // The mode is text, so it is written directly; put only writes numbers.
    p.SetText(0, row, "COOLING_MODE");
    p.SetText(1, row++, std::string(CoolingModeName(plan.Mode)));
  }
  // One row for each zone whose flow the plan sets.
  for (const auto& [loop, flow] : plan.ZoneFlows)
    put(fmt::format("ZONE_{}_FLOW_L_MIN", loop), flow);
  put("MACHINE_END_MM", r.MachineEnd);
  put("LIMIT_MM", r.Limit);
  put("TIME_STEP_S", r.Step);
  put("SAMPLE_S", r.Output);
  put("STEP_PARTS", r.Splits);
  // Advice rows appear only after a finished search. When no speed was found, the speed and length
  // cells stay empty.
  if (advice && advice->Ok) {
    put("ADVICE_SPEED_M_MIN", advice->Found ? advice->Speed : none);
    put("ADVICE_LOWEST_M_MIN", advice->Lowest);
    put("ADVICE_HIGHEST_M_MIN", advice->Highest);
    put("ADVICE_ML_MM", advice->Found ? advice->Metallurgical : none);
    put("ADVICE_FORECASTS", advice->Forecasts);
  }
  return book;
}

std::filesystem::path ForecastWorkbookName(const std::filesystem::path& folder, int heat) {
  return FreeFileName(folder / fmt::format("Forecast-{}.xlsx", heat));
}

}  // namespace tavora

/*
 * Gathers one heat's quality, an output at a time, and renders it as a two-sheet workbook and a
 * printable page. Add must be called once per evaluated output, in run-time order. Each call
 * appends a row and updates one record per judged indicator, keyed by the indicator's key. order_
 * keeps the first-seen order, so the workbook and the page list indicators alike. WindowSpan
 * summarises the window over the rows for both renderings, and Write saves both under one free
 * file stem.
 */
#include "quality/quality_heat_log.h"

#include <algorithm>
#include <cmath>

#include "platform/number_format.h"
#include "platform/safe_files.h"
#include "platform/workbook.h"

namespace tavora {

namespace {

/// How far an indicator lies on the wrong side of its limits (positive when crossed).
double Excess(const TIndicator& x) {
  // With Inside set, the limits mark a forbidden band, so the excess is the depth into it: Low
  // 800, High 900, value 850 gives min(50, 50) = 50, while value 780 gives -20.
  if (x.Inside) return std::min(x.Value - x.Low, x.High - x.Value);
  // Starting at -1e300 leaves an indicator with no finite limit hugely negative, so it never
  // counts as worse. Otherwise the largest of shortfall, overshoot and rate excess wins: Low 1000
  // and value 980 give 20.
  double e = -1e300;
  if (std::isfinite(x.Low)) e = std::max(e, x.Low - x.Value);
  if (std::isfinite(x.High)) e = std::max(e, x.Value - x.High);
  if (std::isfinite(x.RateLimit)) e = std::max(e, x.Rate - x.RateLimit);
  return e;
}

// Non-finite values print as a dash, so a window that was never reached shows "–" rather than
// "nan".
std::string Number(double v, int decimals = 0) {
  return std::isfinite(v) ? Format("%.*f", decimals, v) : std::string("–");
}

std::string LimitText(const TIndicatorRecord& r) {
  // Segment indicators carry no numeric limits, so their limit text is fixed.
  if (r.Unit == "segment") return "allowed openings";
  // Inside means the value must stay out of the band, hence "outside".
  if (r.Inside) return "outside " + Number(r.Low) + "–" + Number(r.High) + " " + r.Unit;
  if (std::isfinite(r.Low) && std::isfinite(r.High))
    return Number(r.Low) + "–" + Number(r.High) + " " + r.Unit;
  if (std::isfinite(r.Low)) return "≥ " + Number(r.Low, 1) + " " + r.Unit;
  // Reached with only High finite, and also with neither limit finite.
  return "≤ " + Number(r.High) + " " + r.Unit;
}

// Only <, > and & are replaced, which is enough for text between tags. Every label, unit and note
// goes through it before reaching the page.
std::string Escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

// Eleven columns: the first six match the values array in BuildWorkbook and the last five the
// Groups entries in order. Changing one side means changing the loops there.
constexpr const char* kLogHeadings[] = {"Time [s]",          "CastLength [mm]",
                                        "Speed [m/min]",     "WindowStart [mm]",
                                        "WindowEnd [mm]",    "MetallurgicalLength [mm]",
                                        "Trough crossed",    "Reheating crossed",
                                        "Shell crossed",     "Length crossed",
                                        "Zones crossed"};

void SetNumber(Sheet& s, int col, int row, double v) {
  // A NaN or infinite value leaves the cell empty rather than writing it.
  if (std::isfinite(v)) s.SetFloat(col, row, v);
}

}  // namespace

void TQualityHeatLog::Add(const TQualityState& state) {
  TQualityRow row;
  // Seconds since the previous output; zero for the first row and clamped at zero if RunTime goes
  // back.
  const double dt = rows_.empty() ? 0 : std::max(0.0, state.RunTime - rows_.back().Time);
  row.Time = state.RunTime;
  row.CastLength = state.CastLength;
  row.Speed = state.CastSpeed;
  row.WindowStart = state.Plan.Window.Start;
  row.WindowEnd = state.Plan.Window.End;
  // Stays NaN unless an indicator keyed "length/torch" is present; with several, the last one
  // wins.
  row.Metallurgical = std::nan("");
  for (const TIndicator& x : state.Indicators)
    if (x.Key == "length/torch") row.Metallurgical = x.Value;
  row.Groups = state.GroupState();
  rows_.push_back(row);
  // Overwritten at each output, so the reports show the note and settings of the last output.
  plan_note_ = state.Plan.Note;
  settings_ = state.Settings;

  for (const TIndicator& x : state.Indicators) {
    // An indicator never judged gets no record, so it appears in neither report.
    if (!x.Judged) continue;
    // try_emplace builds a default record only on first sight, and fresh marks that case.
    auto [it, fresh] = records_.try_emplace(x.Key);
    TIndicatorRecord& r = it->second;
    if (fresh) {
      order_.push_back(x.Key);
      r.Worst = x.Value;
      r.WorstTime = state.RunTime;
    }
    // Label, unit and limits are refreshed each time, so the reports carry the latest limits.
    r.Label = x.Label;
    r.Unit = x.Unit;
    r.Group = x.Group;
    r.Low = x.Low;
    r.High = x.High;
    r.Inside = x.Inside;
    if (r.Crossed) r.CrossedTime += dt;
    // Counts rising edges only: crossed at 100, 130 and 160 s is one crossing.
    if (x.Crossed && !r.Crossed) ++r.Crossings;
    // Rates the stored worst against the current limits, so both values are measured by the same
    // band. Ties keep the earlier worst.
    TIndicator worst = x;
    worst.Value = r.Worst;
    if (fresh || Excess(x) > Excess(worst)) {
      r.Worst = x.Value;
      r.WorstTime = state.RunTime;
    }
    // Counts this output as one judgement of the indicator.
    ++r.Judged;
    r.Crossed = x.Crossed;
    r.LastTime = state.RunTime;
  }
}

TQualityHeatLog::TWindowSpan TQualityHeatLog::WindowSpan() const {
  TWindowSpan w;
  // Sentinels so the first finite row sets every extreme.
  w.StartMin = w.EndMin = 1e300;
  w.StartMax = w.EndMax = -1e300;
  for (const TQualityRow& r : rows_) {
    // A row with either end NaN is skipped entirely, so Count is the number of outputs where the
    // window was found.
    if (!std::isfinite(r.WindowStart) || !std::isfinite(r.WindowEnd)) continue;
    w.StartMin = std::min(w.StartMin, r.WindowStart);
    w.StartMax = std::max(w.StartMax, r.WindowStart);
    w.EndMin = std::min(w.EndMin, r.WindowEnd);
    w.EndMax = std::max(w.EndMax, r.WindowEnd);
    w.StartMean += r.WindowStart;
    w.EndMean += r.WindowEnd;
    ++w.Count;
  }
  // No usable row returns all zeros with Count 0, which both renderings check before printing
  // values.
  if (w.Count == 0) return TWindowSpan{};
  // Sums turned into means: starts 10000 and 10400 mm give 10200.
  w.StartMean /= w.Count;
  w.EndMean /= w.Count;
  return w;
}

Workbook TQualityHeatLog::BuildWorkbook() const {
  Workbook wb;
  Sheet& log = wb.AddSheet("QUALITY_LOG");
  log.SetCurrentFormat(CellFormat::F1);
  for (int c = 0; c < static_cast<int>(std::size(kLogHeadings)); ++c)
    log.SetText(c, 0, kLogHeadings[c]);
  log.SetCurrentFormat(CellFormat::Default);
  // Data rows start at row 1, under the headings in row 0.
  for (std::size_t n = 0; n < rows_.size(); ++n) {
    const TQualityRow& r = rows_[n];
    const int row = static_cast<int>(n) + 1;
    const double values[] = {r.Time, r.CastLength, r.Speed, r.WindowStart, r.WindowEnd,
                             r.Metallurgical};
    for (int c = 0; c < 6; ++c) SetNumber(log, c, row, values[c]);
    // Writes the group states as integers, so -1 (family not judged) appears as such.
    for (int g = 0; g < 5; ++g) log.SetInteger(6 + g, row, r.Groups[g]);
  }

  Sheet& s = wb.AddSheet("QUALITY");
  s.SetColumnWidth(0, 40 * 256);
  s.SetCurrentFormat(CellFormat::F1);
  s.SetText(0, 0, "Quality report");
  s.SetCurrentFormat(CellFormat::Default);
  s.SetText(0, 1, "Heat");
  s.SetInteger(1, 1, heat_);
  s.SetText(0, 2, "Steel");
  s.SetInteger(1, 2, steel_);
  s.SetText(0, 3, "Outputs");
  s.SetInteger(1, 3, static_cast<long long>(rows_.size()));
  const TWindowSpan w = WindowSpan();
  s.SetText(0, 4, Format("Soft-reduction window start (fs %.2f) min / mean / max [mm]",
                         settings_.SoftReductionStart));
  s.SetText(0, 5, Format("Soft-reduction window end (fs %.2f) min / mean / max [mm]",
                         settings_.SoftReductionEnd));
  // Without a window the value cells stay empty and only the labels remain.
  if (w.Count > 0) {
    SetNumber(s, 1, 4, w.StartMin), SetNumber(s, 2, 4, w.StartMean), SetNumber(s, 3, 4, w.StartMax);
    SetNumber(s, 1, 5, w.EndMin), SetNumber(s, 2, 5, w.EndMean), SetNumber(s, 3, 5, w.EndMax);
  }
  s.SetText(0, 6, "Soft reduction");
  s.SetText(1, 6, plan_note_);
  s.SetCurrentFormat(CellFormat::F1);
  const char* headings[] = {"Indicator", "Limit", "Worst", "Unit", "At [s]", "Crossings",
                            "Time crossed [s]", "Crossed at the end"};
  for (int c = 0; c < 8; ++c) s.SetText(c, 8, headings[c]);
  s.SetCurrentFormat(CellFormat::Default);
  // Indicator rows follow the headings in row 8, in first-seen order.
  int row = 9;
  for (const std::string& key : order_) {
    // at() finds every key, because Add inserts each key into records_ and order_ together.
    const TIndicatorRecord& r = records_.at(key);
    s.SetText(0, row, r.Label);
    s.SetText(1, row, LimitText(r));
    SetNumber(s, 2, row, r.Worst);
    s.SetText(3, row, r.Unit);
    SetNumber(s, 4, row, r.WorstTime);
    s.SetInteger(5, row, r.Crossings);
    SetNumber(s, 6, row, r.CrossedTime);
    s.SetText(7, row, r.Crossed ? "yes" : "no");
    ++row;
  }
  return wb;
}

std::string TQualityHeatLog::Html() const {
  std::string h =
      "<!doctype html><html><head><meta charset=\"utf-8\"><title>Quality report, heat " +
      std::to_string(heat_) +
      "</title><style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse}"
      "td,th{border:1px solid #999;padding:2px 8px;text-align:right}td:first-child,th:first-"
      "child{text-align:left}.crossed{color:#b03a2e;font-weight:bold}@media print{button{"
      "display:none}}</style></head><body><button onclick=\"print()\">Print</button>";
  h += "<h1>Quality report, heat " + std::to_string(heat_) + "</h1>";
  h += "<p>Steel " + std::to_string(steel_) + ", " + std::to_string(rows_.size()) +
       " outputs";
  // The run-time span is printed only when there are rows, since front() and back() need one.
  if (!rows_.empty())
    h += Format(", %.0f s to %.0f s of the run", rows_.front().Time, rows_.back().Time);
  h += ".</p><h2>Soft-reduction window</h2>";
  const TWindowSpan w = WindowSpan();
  if (w.Count > 0)
    h += Format("<table><tr><th></th><th>least</th><th>mean</th><th>greatest</th></tr>"
                "<tr><td>start (fs %.2f), mm</td><td>%.0f</td><td>%.0f</td><td>%.0f</td></tr>"
                "<tr><td>end (fs %.2f), mm</td><td>%.0f</td><td>%.0f</td><td>%.0f</td></tr>"
                "</table>",
                settings_.SoftReductionStart, w.StartMin, w.StartMean, w.StartMax,
                settings_.SoftReductionEnd, w.EndMin, w.EndMean, w.EndMax);
  else
    h += "<p>The window was not found inside the strand.</p>";
  h += "<p>" + Escape(plan_note_) + "</p><h2>Indicators</h2><table><tr><th>Indicator</th>"
       "<th>Limit</th><th>Worst</th><th>at, s</th><th>Crossings</th><th>Time crossed, s</th>"
       "</tr>";
  for (const std::string& key : order_) {
    const TIndicatorRecord& r = records_.at(key);
    // Any crossing during the heat marks the row, even if the indicator was clear at the end.
    // Unlike the workbook, the page has no "crossed at the end" column.
    h += std::string("<tr") + (r.Crossings > 0 ? " class=\"crossed\"" : "") + "><td>" +
         Escape(r.Label) + "</td><td>" + Escape(LimitText(r)) + "</td><td>" +
         Number(r.Worst, 1) + " " + Escape(r.Unit) + "</td><td>" + Number(r.WorstTime) +
         "</td><td>" + std::to_string(r.Crossings) + "</td><td>" + Number(r.CrossedTime) +
         "</td></tr>";
  }
  h += "</table></body></html>\n";
  return h;
}

std::filesystem::path TQualityHeatLog::Write(const std::filesystem::path& folder,
                                             const std::string& strand) const {
  const std::string base = "Quality" + strand + "_" + std::to_string(heat_);
  // A heat computed again keeps the report of the earlier run beside the new one.
  const std::filesystem::path book = FreeFileName(folder / (base + ".xlsx"));
  // If Save throws, the page is not written and the exception reaches the caller.
  BuildWorkbook().Save(book);
  // The page takes the workbook's chosen name with its extension replaced, so both files share one
  // stem even when FreeFileName altered it.
  WriteFileWhole(std::filesystem::path(book).replace_extension(".html"), Html());
  return book;
}

}  // namespace tavora

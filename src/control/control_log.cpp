/*
 * Appends one tab-separated line per control output to a file, writing a title row first when the
 * file was absent or empty. Once opening or a write fails, a warning is reported a single time and
 * every later Write returns without writing.
 */
#include "control/control_log.h"

#include <fmt/format.h>

#include <system_error>

#include "app/report_message.h"

namespace tavora {

namespace {
constexpr int kCodeLogFailed = 629;
}

TControlLog::TControlLog(std::filesystem::path file) : file_(std::move(file)) {
  std::error_code ec;
  // Only a file that already exists with content counts as having its title row, so appending to
  // an earlier log does not repeat it. The error_code overloads keep a failing status check from
  // throwing.
  header_ = std::filesystem::exists(file_, ec) && std::filesystem::file_size(file_, ec) > 0;
  out_.open(file_, std::ios::app);
  if (!out_) {
    failed_ = true;
    ReportMessage(kKindWarning, kCodeLogFailed,
                  "Cooling control log " + file_.string() + " could not be opened");
  }
}

void TControlLog::Header(const TControlStatus& s) {
  out_ << "time_s\tspeed_mpm\tmode\tfallback\tmetallurgical_length_mm\ttarget_shift_K";
  // The zone columns are named from the zones of the first status written. For example, zone 3
  // gives z3_target_C, z3_computed_C and so on.
  for (const auto& z : s.Zones)
    out_ << fmt::format("\tz{0}_target_C\tz{0}_computed_C\tz{0}_setpoint_lpm\tz{0}_flow_lpm"
                        "\tz{0}_limit",
                        z.Zone);
  out_ << "\n";
  header_ = true;
}

void TControlLog::Write(const TControlStatus& s) {
  if (failed_) return;
  if (!header_) Header(s);
  out_ << fmt::format("{:.1f}\t{:.4f}\t{}\t{}\t{:.0f}\t{:.2f}", s.Time, s.Speed, s.Mode,
                      s.FallBack ? 1 : 0, s.MetallurgicalLength, s.TargetShift);
  for (const auto& z : s.Zones)
    out_ << fmt::format("\t{:.1f}\t{:.1f}\t{:.2f}\t{:.2f}\t{}", z.Target, z.Computed, z.SetPoint,
                        z.Flow, z.AtLimit);
  out_ << "\n";
  // Each line is flushed, so the file stays current during the run and a failed write shows at
  // once in the stream state.
  out_.flush();
  if (!out_) {
    failed_ = true;
    ReportMessage(kKindWarning, kCodeLogFailed,
                  "Cooling control log " + file_.string() + " could not be written; it stops");
  }
}

}  // namespace tavora

/*
 * Writes one quality evaluation into a result workbook as two sheets. "QUALITY" gets one row per
 * indicator. "SOFT_REDUCTION" gets the window summary, a table of segment plans, and then the
 * solid-fraction profile below it. The overload that takes a field builds the state itself: it
 * copies the inputs under the model lock, takes the monitor's current settings, evaluates the
 * field and hands the result to the first overload.
 */
#include "quality/quality_sheets.h"

#include <cmath>
#include <mutex>

#include "app/init_data.h"
#include "platform/workbook.h"
#include "quality/quality_monitor.h"
#include "results/temperature_file.h"

namespace tavora {

namespace {

// Switches to format F1 for the heading cells, then back to Default, so the data cells written
// afterwards do not carry the heading format.
void Keys(Sheet& s, int row, std::initializer_list<const char*> keys) {
  s.SetCurrentFormat(CellFormat::F1);
  int c = 0;
  for (const char* k : keys) s.SetText(c++, row, k);
  s.SetCurrentFormat(CellFormat::Default);
}

// Non-finite values leave the cell empty. For example, a window end the strand never reaches is
// NaN and shows as a blank cell, not as text.
void Number(Sheet& s, int col, int row, double v) {
  if (std::isfinite(v)) s.SetFloat(col, row, v);
}

void IndicatorSheet(Workbook& wb, const TQualityState& state) {
  Sheet& s = wb.AddSheet("QUALITY");
  s.SetColumnWidth(1, 36 * 256);
  Keys(s, 0, {"KEY", "INDICATOR", "POSITION", "VALUE", "UNIT", "LOW", "HIGH", "RATE", "RATE_LIMIT",
              "JUDGED", "CROSSED"});
  int r = 1;
  for (const TIndicator& x : state.Indicators) {
    s.SetText(0, r, x.Key);
    s.SetText(1, r, x.Label);
    Number(s, 2, r, x.Position);
    Number(s, 3, r, x.Value);
    s.SetText(4, r, x.Unit);
    Number(s, 5, r, x.Low);
    Number(s, 6, r, x.High);
    Number(s, 7, r, x.Rate);
    Number(s, 8, r, x.RateLimit);
    // Flags are written as integers 1 and 0, not as text.
    s.SetInteger(9, r, x.Judged ? 1 : 0);
    s.SetInteger(10, r, x.Crossed ? 1 : 0);
    ++r;
  }
}

void SoftReductionSheet(Workbook& wb, const TQualityState& state) {
  Sheet& s = wb.AddSheet("SOFT_REDUCTION");
  const TSoftReductionPlan& plan = state.Plan;
  Keys(s, 0, {"FS_START", "FS_END", "WINDOW_START", "WINDOW_END", "TOTAL_REDUCTION", "COVERED",
              "APPLIED", "NOTE"});
  Number(s, 0, 1, state.Settings.SoftReductionStart);
  Number(s, 1, 1, state.Settings.SoftReductionEnd);
  Number(s, 2, 1, plan.Window.Start);
  Number(s, 3, 1, plan.Window.End);
  Number(s, 4, 1, state.Settings.TotalReduction);
  Number(s, 5, 1, plan.Covered);
  Number(s, 6, 1, plan.Applied);
  s.SetText(7, 1, plan.Note);

  // The segment table starts at row 3, which leaves row 2 blank under the one-row window summary.
  Keys(s, 3, {"SEGMENT", "START", "END", "PLACE", "IN_WINDOW", "SOFTREDUCTIONYES", "REDUCTION",
              "OPENING_START", "OPENING_END", "OUT_OF_RANGE", "NOTE"});
  int r = 4;
  for (const TSegmentPlan& p : plan.Segments) {
    s.SetText(0, r, p.Name);
    Number(s, 1, r, p.Start);
    Number(s, 2, r, p.End);
    s.SetText(3, r, WindowPlaceName(p.Place));
    Number(s, 4, r, p.InWindow);
    s.SetInteger(5, r, p.CanReduce ? 1 : 0);
    Number(s, 6, r, p.Reduction);
    Number(s, 7, r, p.OpeningStart);
    Number(s, 8, r, p.OpeningEnd);
    s.SetInteger(9, r, p.OutOfRange ? 1 : 0);
    s.SetText(10, r, p.Note);
    ++r;
  }

  // The solid fraction along the strand beside the plan.
  ++r;
  Keys(s, r, {"POSITION", "FS_CENTRE", "FS_SECTION"});
  const TFractionProfile& f = state.Profile;
  // Indexing Centre and Section by Position's size relies on FractionProfile resizing all three
  // vectors to the same slice count.
  for (std::size_t k = 0; k < f.Position.size(); ++k) {
    ++r;
    s.SetFloat(0, r, f.Position[k]);
    s.SetFloat(1, r, f.Centre[k]);
    s.SetFloat(2, r, f.Section[k]);
  }
}

}  // namespace

void AppendQualitySheets(Workbook& wb, const TQualityState& state) {
  IndicatorSheet(wb, state);
  SoftReductionSheet(wb, state);
}

void AppendQualitySheets(Workbook& wb, const TFieldSnapshot& field, TInitData* owner) {
  // Without a model container or a field, no sheet is added at all.
  if (!owner || !field.HasField()) return;
  TQualityInputs in;
  {
    // Only the copying of the inputs is locked; the evaluation below runs on the copy after the
    // lock is released.
    std::lock_guard lock(owner->ModelLock);
    in = QualityMonitor().Inputs(*owner);
  }
  const TQualitySettings settings = QualityMonitor().State()->Settings;
  AppendQualitySheets(wb, EvaluateQuality(field, in, settings));
}

}  // namespace tavora

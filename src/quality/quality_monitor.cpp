/*
 * Evaluates the quality of the live model and keeps the results for the views and the API. Start
 * reads the settings sheet and the segment ranges from the caster workbook and resets all state.
 * AfterPass gathers the plant inputs, evaluates the published field, and feeds the alarms, the
 * heat log and the hour's history before publishing the new state. A heat change or Finish writes
 * the heat's report. Every member is guarded by mutex_, and readers get a shared pointer to a
 * const state or a copy. The free hooks at the end reach the single program-wide instance.
 */
#include "quality/quality_monitor.h"

#include <algorithm>
#include <cmath>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "caster/input_data.h"
#include "caster/segments.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "platform/number_format.h"
#include "results/field_measures.h"
#include "results/temperature_file.h"

namespace tavora {

namespace {

constexpr int kCodeNoSegment = 655;
constexpr int kCodeReportFailed = 657;
constexpr int kCodeReportWritten = 658;
constexpr int kCodeSegmentRange = 653;  // 653 out of its range, 654 back inside
/// The strip of the views: the last hour of simulated time.
constexpr double kHistorySeconds = 3600;

// Copies at most kSlots segments, keeping slot k at vector index k, which CompleteRanges relies
// on.
std::vector<TSegmentInput> SegmentInputs(const TSegments& s) {
  std::vector<TSegmentInput> out;
  for (int k = 0; k < s.GetNSegments() && k < TSegments::kSlots; ++k) {
    TSegmentInput x;
    x.Name = s.NameSgm[k];
    x.Start = s.StartSegment[k];
    x.End = s.EndSegment[k];
    x.OpeningStart = s.WidthSegStart[k];
    x.OpeningEnd = s.WidthSegEnd[k];
    // A segment can reduce only when its flag is exactly 1.
    x.CanReduce = s.SoftReductionYes[k] == 1;
    x.StartMin = s.SR_Width_Start_Min[k];
    x.StartMax = s.SR_Width_Start_Max[k];
    x.EndMin = s.SR_Width_End_Min[k];
    x.EndMax = s.SR_Width_End_Max[k];
    out.push_back(std::move(x));
  }
  return out;
}

/// The soft-reduction segments as indicators: a wanted opening outside the allowed range is
/// warned of once, like the other judgements.
void SegmentIndicators(const TSoftReductionPlan& plan, std::vector<TIndicator>& out) {
  for (const TSegmentPlan& p : plan.Segments) {
    // Segments that cannot reduce get no indicator.
    if (!p.CanReduce) continue;
    TIndicator x;
    // Keyed by slot, so one segment keeps its record and alarm state across outputs.
    x.Key = Format("segment/%d", p.Slot);
    x.Group = TIndicatorGroup::Length;
    x.Label = "Soft reduction " + p.Name;
    x.Position = p.Start;
    // Without both window ends there is no plan to check, so the segment is not judged and its
    // alarm and record stay as they were.
    x.Judged = std::isfinite(plan.Window.Start) && std::isfinite(plan.Window.End);
    x.Crossed = p.OutOfRange;
    x.CodeCrossed = kCodeSegmentRange;
    x.CodeCleared = kCodeSegmentRange + 1;
    x.TextCrossed = "Soft reduction: segment " + p.Name + " " + p.Note;
    x.TextCleared = "Soft reduction: segment " + p.Name + " within its allowed openings again";
    x.Group = TIndicatorGroup::Length;
    // The "segment" unit is the mark that GroupState and LimitText use to treat these indicators
    // apart.
    x.Unit = "segment";
    out.push_back(std::move(x));
  }
}

}  // namespace

std::array<int, 5> TQualityState::GroupState() const {
  std::array<int, 5> g;
  // -1 per family means none of its indicators was judged.
  g.fill(-1);
  for (const TIndicator& x : Indicators) {
    if (!x.Judged || x.Unit == "segment") continue;
    int& s = g[static_cast<int>(x.Group)];
    // The first judged indicator lifts -1 to 0, and each crossed one adds 1: two judged zone
    // indicators, one crossed, give 1.
    s = std::max(s, 0) + (x.Crossed ? 1 : 0);
  }
  return g;
}

TQualityInputs GatherQualityInputs(TInitData& d) {
  TQualityInputs in;
  // With any of the four plant objects missing, the inputs stay at their defaults: heat 0 and no
  // segments.
  if (!d.VoCaster || !d.VoMould || !d.VoSteel || !d.VoHeat) return in;
  const TMeasurePoints m = MeasurePoints(d);
  TQualityPlant& p = in.Plant;
  TCaster& caster = *d.VoCaster;
  ToSteel& steel = *d.VoSteel;
  p.Level = m.Level;
  p.HeatLevel = d.VoHeat->Level;
  p.TS = steel.GetTSolidus();
  p.TL = steel.GetTlikvidus();
  p.CasterLength = m.CasterLength;
  p.MouldHeight = m.MouldHeight;
  p.EndRadius = m.EndRadius;
  // A negative bottom curve part counts as zero, so the unbending start never lies past the end
  // radius.
  p.UnbendingStart = m.EndRadius - std::max(0.0, caster.Bottom_Curve_Part);
  p.EndCage = m.EndCage;
  p.ShellCritical = d.ShellCritical;
  p.CastSpeed = d.VoHeat->CastSpeed;
  p.Zones = d.VoSecondaryCooling ? d.VoSecondaryCooling->NCircle() : 0;
  if (caster.VSegments) in.Segments = SegmentInputs(*caster.VSegments);
  // The last support is the furthest segment end, or the default when there are no segments.
  for (const TSegmentInput& s : in.Segments) p.LastSupport = std::max(p.LastSupport, s.End);
  // The lambda holds the steel by reference, so the fraction can be used only while that steel
  // object lives.
  in.Fraction = TSolidFraction([&steel](double T) { return steel.GetVlEntalphy(T); }, p.TS, p.TL);
  in.Heat = d.VoHeat->NuHeat;
  in.SteelId = steel.ID_Steel;
  in.CastLength = d.VoHeat->CastLength;
  return in;
}

TSegmentRanges ReadSegmentRanges(const Sheet& sheet, int strand, int thickness) {
  TSegmentRanges ranges;
  for (int r = 1; r <= sheet.LastRow(); ++r) {
    // Columns 1 to 3 hold strand, thickness and segment number, and 11 to 13 hold the three
    // openings.
    const int number = sheet.AsInt(3, r).value_or(r);
    if (sheet.AsInt(1, r).value_or(1) != strand || sheet.AsInt(2, r).value_or(r) != thickness ||
        number < -1 || number + 1 >= TSegments::kSlots)
      continue;
    // Slot is number + 1, so number -1 maps to slot 0 and number 4 to slot 5. A later row for the
    // same slot replaces an earlier one.
    ranges[number + 1] = {sheet.FloatOr(11, r, 0), sheet.FloatOr(12, r, 0),
                          sheet.FloatOr(13, r, 0)};
  }
  return ranges;
}

void CompleteRanges(std::vector<TSegmentInput>& segments, const TSegmentRanges& ranges) {
  for (const auto& [slot, range] : ranges) {
    // Slots beyond the segment list are ignored.
    if (slot < 0 || slot >= static_cast<int>(segments.size())) continue;
    TSegmentInput& s = segments[static_cast<std::size_t>(slot)];
    // Zero or less counts as unset, so only missing values are filled. StartMin is never taken
    // from the sheet.
    if (s.StartMax <= 0) s.StartMax = range[0];
    if (s.EndMin <= 0) s.EndMin = range[1];
    if (s.EndMax <= 0) s.EndMax = range[2];
  }
}

TQualityState EvaluateQuality(const TFieldSnapshot& field, const TQualityInputs& in,
                              const TQualitySettings& settings) {
  TQualityState s;
  s.Output = field.NumberCalculation;
  s.RunTime = std::isfinite(field.RunTime) ? field.RunTime : 0;
  s.CastLength = in.CastLength;
  s.CastSpeed = in.Plant.CastSpeed;
  s.Heat = in.Heat;
  s.SteelId = in.SteelId;
  s.Settings = settings;
  // A trough limit from the settings wins; otherwise the wider of the unbending and end-cage
  // limits is used.
  s.TroughLow = settings.TroughLowOr(field.LimitSurfaceTemperatureUnBendingMin,
                                     field.LimitSurfaceTemperatureEndCageMin);
  s.TroughHigh = settings.TroughHighOr(field.LimitSurfaceTemperatureUnBendingMax,
                                       field.LimitSurfaceTemperatureEndCageMax);
  s.Plant = in.Plant;
  s.Profile = FractionProfile(field, in.Fraction, in.Plant.Level);
  // Order matters: the profile gives the window, the window gives the plan, and the segment
  // indicators appended next read that plan.
  s.Plan = PlanSoftReduction(
      FindWindow(s.Profile, settings.SoftReductionStart, settings.SoftReductionEnd), in.Segments,
      settings.TotalReduction);
  s.Indicators = JudgeIndicators(field, in.Plant, settings, field.RunTime);
  SegmentIndicators(s.Plan, s.Indicators);
  return s;
}

TQualitySettings TQualityMonitor::SettingsFor(int steel_id) {
  // The sheet is read again only when the steel changes. Start sets -1 to force a read for the
  // first output.
  if (steel_id != settings_steel_) {
    settings_steel_ = steel_id;
    settings_ = sheet_ ? ReadQualitySheet(*sheet_, steel_id) : TQualitySettings{};
  }
  return settings_;
}

void TQualityMonitor::Start(TInitData& d) {
  std::optional<Sheet> sheet;
  TSegmentRanges ranges;
  // The workbook is read before the lock is taken, so file reading does not block readers. A run
  // without a workbook path keeps the defaults.
  if (InputData && !InputData->FReadPath.empty() && InputData->FInitXLSXYes) {
    try {
      const Workbook book = Workbook::Open(InputData->FReadPath);
      if (const int n = book.FindSheet(kQualitySheet, true); n >= 0) sheet = book.At(n);
      if (const int n = book.FindSheet("TAV_SEGMENT", true); n >= 0)
        ranges = ReadSegmentRanges(book.At(n), OwnerStrand(&d), OwnerThickness(&d));
    } catch (const std::exception&) {
      // The caster workbook was read at start-up; one that has gone since leaves the defaults.
    }
  }
  // A heat still open is dropped here without a report; only a heat change or Finish writes one.
  std::lock_guard lock(mutex_);
  sheet_ = std::move(sheet);
  ranges_ = std::move(ranges);
  settings_steel_ = -1;
  alarms_.Reset();
  history_.clear();
  heat_.reset();
  last_heat_.reset();
  state_ = std::make_shared<TQualityState>();
  Strand = d.StrGlobalStrand();
  // Without an output directory in the settings, reports go to the working directory.
  Folder = Setting && !Setting->DirOutput.empty() ? std::filesystem::path(Setting->DirOutput)
                                                  : std::filesystem::path(".");
}

void TQualityMonitor::AfterPass(TInitData& d) {
  if (!d.VoTemperature) return;
  // The snapshot is taken before the monitor lock, and a pass with no field yet leaves everything
  // unchanged.
  const std::shared_ptr<const TFieldSnapshot> field = d.VoTemperature->Snapshot();
  if (!field->HasField()) return;
  std::lock_guard lock(mutex_);
  TQualityInputs in = GatherQualityInputs(d);
  // Runs on every pass, because the inputs are gathered afresh each time.
  CompleteRanges(in.Segments, ranges_);
  auto state = std::make_shared<TQualityState>(EvaluateQuality(*field, in, SettingsFor(in.SteelId)));
  // The previous heat's report is written before the new heat's log is created.
  if (heat_ && heat_->Heat() != state->Heat) CloseHeat();
  if (!heat_) {
    heat_ = std::make_unique<TQualityHeatLog>(state->Heat, state->SteelId);
    // The no-segment message is sent once per heat log, not once per pass.
    if (!state->Plan.AnyCanReduce)
      ReportMessage(kKindMessage, kCodeNoSegment,
                    "Soft reduction: no segment of the plant performs it; the window is shown, "
                    "no segment can act");
  }
  alarms_.Judge(state->Indicators);
  heat_->Add(*state);
  history_.push_back({state->RunTime, state->Plan.Window.Start, state->Plan.Window.End,
                      state->GroupState()});
  // Keeps one hour back from this output: at RunTime 5000 s, points before 1400 s are dropped.
  // This relies on history_ growing in time order.
  while (!history_.empty() && history_.front().Time < state->RunTime - kHistorySeconds)
    history_.pop_front();
  // Replaced last, so readers see either the previous state or the complete new one. Pointers
  // already handed out keep the old state alive.
  state_ = std::move(state);
}

void TQualityMonitor::CloseHeat() {
  // An empty log is discarded without a file; callers already hold mutex_.
  if (!heat_ || heat_->Empty()) return heat_.reset();
  try {
    last_report_ = heat_->Write(Folder, Strand);
    ReportMessage(kKindMessage, kCodeReportWritten,
                  Format("Quality report of heat %d written: %s", heat_->Heat(),
                         last_report_.string().c_str()));
  } catch (const std::exception& e) {
    // A write failure is only reported. The log still becomes last_heat_, so its page remains
    // available.
    ReportMessage(kKindWarning, kCodeReportFailed,
                  Format("Quality report of heat %d not written: %s", heat_->Heat(), e.what()));
  }
  last_heat_ = std::move(heat_);
}

void TQualityMonitor::Finish() {
  std::lock_guard lock(mutex_);
  CloseHeat();
}

TQualityInputs TQualityMonitor::Inputs(TInitData& d) const {
  // Gathered without the monitor lock, since the caller holds the model lock. The ranges are added
  // under mutex_ because Start may replace them.
  TQualityInputs in = GatherQualityInputs(d);
  std::lock_guard lock(mutex_);
  CompleteRanges(in.Segments, ranges_);
  return in;
}

std::shared_ptr<const TQualityState> TQualityMonitor::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::vector<TQualityHistoryPoint> TQualityMonitor::History() const {
  std::lock_guard lock(mutex_);
  return {history_.begin(), history_.end()};
}

std::string TQualityMonitor::ReportHtml() const {
  std::lock_guard lock(mutex_);
  // The running heat's page comes before the last closed heat's.
  if (heat_) return heat_->Html();
  return last_heat_ ? last_heat_->Html() : std::string();
}

std::filesystem::path TQualityMonitor::LastReport() const {
  std::lock_guard lock(mutex_);
  return last_report_;
}

TQualityMonitor& QualityMonitor() {
  // Created on first use and shared by the hooks and the API.
  static TQualityMonitor monitor;
  return monitor;
}

void QualityRunStarts(TInitData& d) { QualityMonitor().Start(d); }

void QualityAfterPass(TInitData& d) {
  // Only passes of the program's own InitData are evaluated.
  if (&d != InitData.get()) return;
  try {
    QualityMonitor().AfterPass(d);
  } catch (const std::exception& e) {
    // An evaluation failure becomes an error message and does not leave the pass.
    ReportMessage(kKindError, kCodeReportFailed, Format("Quality evaluation failed: %s", e.what()));
  }
}

void QualityRunEnds() { QualityMonitor().Finish(); }

}  // namespace tavora

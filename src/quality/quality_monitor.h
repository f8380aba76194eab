// The quality of the live run: after every auxiliary pass it reads the published field and the
// plant (under the model lock the pass holds), places the soft-reduction window, plans the
// segments, judges the indicators (warning once when one crosses, a message when it is back),
// keeps the last hour for the views and the heat's log, and writes the heat's quality report
// when the heat changes or the run ends. Never writes into the model.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/workbook.h"
#include "quality/quality_alarms.h"
#include "quality/quality_heat_log.h"
#include "quality/quality_state.h"

namespace tavora {

class TInitData;
struct TFieldSnapshot;

/// What the plant gives the evaluation besides the field (taken under the model lock).
struct TQualityInputs {
  TQualityPlant Plant;
  std::vector<TSegmentInput> Segments;
  TSolidFraction Fraction;
  int Heat = 0, SteelId = 0;
  double CastLength = 0;
};
TQualityInputs GatherQualityInputs(TInitData& d);

/// The allowed openings under soft reduction that the segment list does not keep (the largest at
/// entry, the smallest and largest at exit), per slot, from the caster workbook's segment sheet:
/// the rows of `strand` and `thickness`, as the segment reader takes them.
using TSegmentRanges = std::map<int, std::array<double, 3>>;
TSegmentRanges ReadSegmentRanges(const Sheet& sheet, int strand, int thickness);
/// Fills the ranges into the segments where the segment list has none.
void CompleteRanges(std::vector<TSegmentInput>& segments, const TSegmentRanges& ranges);

/// The evaluation of one field (no messages, no state).
TQualityState EvaluateQuality(const TFieldSnapshot& field, const TQualityInputs& in,
                              const TQualitySettings& settings);

/// A point of the last hour: the window and the families' states.
struct TQualityHistoryPoint {
  double Time = 0;
  double WindowStart = 0, WindowEnd = 0;
  std::array<int, 5> Groups{};
};

class TQualityMonitor {
 public:
  /// A run starts: the settings from the caster workbook read (its "TAV_QUALITY" sheet), the
  /// judgements, the hour and the heat's log afresh.
  void Start(TInitData& d);
  /// After an auxiliary pass, with the model lock held.
  void AfterPass(TInitData& d);
  /// The run has ended: the heat's report is written (nothing when no output was evaluated).
  void Finish();

  std::shared_ptr<const TQualityState> State() const;
  std::vector<TQualityHistoryPoint> History() const;
  /// The running heat's report page, else the last closed heat's (empty before any).
  std::string ReportHtml() const;
  /// The last report written (empty: none yet).
  std::filesystem::path LastReport() const;

  /// The output folder the reports go to (the settings' by default).
  std::filesystem::path Folder;
  std::string Strand = "01";
  /// The plant's inputs for an evaluation (the caller holds the model lock).
  TQualityInputs Inputs(TInitData& d) const;

 private:
  TQualitySettings SettingsFor(int steel_id);
  void CloseHeat();

  mutable std::mutex mutex_;
  std::optional<Sheet> sheet_;  ///< the workbook's "TAV_QUALITY" sheet, when it has one
  TSegmentRanges ranges_;       ///< allowed openings from the workbook's segment sheet
  int settings_steel_ = -1;
  TQualitySettings settings_;
  TAlarmBook alarms_;
  std::shared_ptr<const TQualityState> state_ = std::make_shared<TQualityState>();
  std::deque<TQualityHistoryPoint> history_;
  std::unique_ptr<TQualityHeatLog> heat_;
  std::unique_ptr<TQualityHeatLog> last_heat_;  ///< the heat closed last
  std::filesystem::path last_report_;
};

/// The program-wide monitor of the live run.
TQualityMonitor& QualityMonitor();

/// The application's hooks: the run control's start and stop, the live model's passes (a pass of
/// a private model, a forecast or a verification, is not the plant's and is ignored).
void QualityRunStarts(TInitData& d);
void QualityAfterPass(TInitData& d);
void QualityRunEnds();

}  // namespace tavora

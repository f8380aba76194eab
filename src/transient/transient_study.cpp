/*
 * Checks a transient series against the started model and then drives an off-line study with it.
 * RunTransientStudy reads the file, collects every reason it cannot drive the study (its own
 * problems and zone columns beyond the plant's zone count), and refuses on any. It then fills in
 * the study's length and hands over to PlayTransientStudy. That function applies the first row
 * under the model lock, arms the player and installs the input hook before the study runs. A
 * TStudyMode held for the whole call swaps the settings' mode and file to the series', and undoes
 * this on every return.
 */
#include "transient/transient_study.h"

#include <fmt/format.h>

#include <mutex>
#include <regex>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "transient/transient_codes.h"
#include "transient/transient_player.h"
#include "transient/transient_series.h"
#include "views/editor_secondary.h"

namespace tavora {

std::vector<std::string> TransientStudyProblems(const TTransientSeries& series, TInitData& model) {
  std::vector<std::string> lines = series.ProblemTexts();
  int zones = 0;
  {
    std::lock_guard lock(model.ModelLock);
    // The zone count is read under the model's lock, and the lock is released before the columns
    // are matched.
    zones = EditorZoneCount(model);
  }
  // A heading such as "zone3.flow" gives m[1] = "3"; with 2 zones, 3 > 2 adds a problem naming
  // that column.
  static const std::regex zone(R"(zone([0-9]+)\..*)");
  for (const auto& column : series.Columns) {
    std::smatch m;
    if (std::regex_match(column.Spec.Name, m, zone) && std::stoi(m[1].str()) > zones)
      lines.push_back(fmt::format("{}: row 1, column {}: the plant has {} cooling zones",
                                  series.File, column.Spec.Name, zones));
  }
  // The "no rows" line is added only when nothing else already explains the file.
  if (series.Empty() && lines.empty())
    lines.push_back(series.File + ": the file holds no rows of values");
  return lines;
}

namespace {

// The settings' calculation mode and file are the study's while it runs, and theirs again after.
class TStudyMode {
 public:
  // Without Setting nothing is saved or switched, but the destructor still clears the input hook
  // and resets the player.
  explicit TStudyMode(const std::string& file) {
    if (!Setting) return;
    saved_mode_ = Setting->CalcultionMode;
    saved_file_ = Setting->CalculationTransientFile;
    Setting->CalcultionMode = kModeTransientFile;
    Setting->CalculationTransientFile = file;
  }
  // Runs on every return of PlayTransientStudy after the mode is built, the refused first row
  // included.
  ~TStudyMode() {
    if (DMglobal) DMglobal->TakeInputs = nullptr;
    TransientPlayer().Reset();
    if (!Setting) return;
    Setting->CalcultionMode = saved_mode_;
    Setting->CalculationTransientFile = saved_file_;
  }
  TStudyMode(const TStudyMode&) = delete;
  TStudyMode& operator=(const TStudyMode&) = delete;

 private:
  int saved_mode_ = 0;
  std::string saved_file_;
};

}  // namespace

int PlayTransientStudy(std::shared_ptr<const TTransientSeries> series, const TStudyOptions& options,
                       std::ostream& out, std::ostream& err) {
  if (!InitData || !DMglobal) {
    err << "tavora: the model could not be started (see the log)\n";
    return 2;
  }
  // Built before the first row is applied, so that a refusal also restores the settings.
  TStudyMode mode(series->File);
  std::vector<TTransientRefusal> refused;
  {
    // The first row's conditions are the start's.
    std::lock_guard lock(InitData->ModelLock);
    // The row at time 0 sets the start's conditions; each column the model will not take comes
    // back as a refusal.
    refused = ApplySeriesAt(*InitData, *series, 0.0);
  }
  if (!refused.empty()) {
    for (const auto& r : refused)
      ReportMessage(kKindError, kCodeTransientStudy,
                    fmt::format("{}: column {}: {}", series->File, r.Name, r.Reason));
    err << "tavora: the transient file's first row was not taken: no study\n";
    return 1;
  }
  // With no Setting the printed period is 0.
  const double period = Setting ? Setting->TimeInput : 0.0;
  out << fmt::format("Transient file {}: {} rows over {:.0f} s, read every {:g} s of simulated time\n",
                     series->File, series->Times.size(), series->Duration(), period);
  TransientPlayer().Arm(series);
  InstallTransientInput(*DMglobal);
  const int status = RunOfflineStudy(options, out, err);
  // Read before the mode's destructor resets the player at return.
  const TTransientProgress played = TransientPlayer().Progress();
  out << fmt::format("  transient file played to row {} of {} ({:.0f} of {:.0f} s)\n", played.Row,
                     played.Rows, played.Time, played.Duration);
  return status;
}

int RunTransientStudy(TStudyOptions options, const std::string& file, bool time_given,
                      std::ostream& out, std::ostream& err) {
  if (!InitData || !DMglobal) {
    err << "tavora: the model could not be started (see the log)\n";
    return 2;
  }
  // The read never throws: a missing or bad file arrives as problems in the series.
  auto series = std::make_shared<TTransientSeries>(ReadTransientFile(file));
  const auto problems = TransientStudyProblems(*series, *InitData);
  if (!problems.empty()) {
    for (const auto& line : problems) ReportMessage(kKindError, kCodeTransientCell, line);
    ReportMessage(kKindError, kCodeTransientStudy,
                  fmt::format("The study does not start: the transient file {} does not fit ({} "
                              "problem{})",
                              file, problems.size(), problems.size() == 1 ? "" : "s"));
    err << "tavora: transient file refused, nothing was computed\n";
    return 1;
  }
  if (!time_given) {
    // A file of one row has Duration 0 (times count from the first row), so without --time it ends
    // here with status 2.
    if (!(series->Duration() > 0)) {
      err << "tavora: the transient file spans no time: give the study's length with --time\n";
      return 2;
    }
    // `options` is a copy, so the caller's options keep their own time.
    options.time = series->Duration();
  }
  return PlayTransientStudy(series, options, out, err);
}

}  // namespace tavora

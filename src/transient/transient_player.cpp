/*
 * Plays a transient series into the model as a run advances. InstallTransientInput hooks the run
 * control so that each solver output calls Take with the settings' mode, file and input period.
 * Take detects a new run and, in a live "Transient File" run, loads the named file; a study uses a
 * series armed beforehand. Play writes the values that changed since the last pass and updates the
 * progress the API reads. All state lives in one process-wide player behind one mutex. Arm must
 * precede the study's run, and Reset clears everything.
 */
#include "transient/transient_player.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "app/dm_global.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "solver/konti_model.h"
#include "transient/transient_codes.h"

namespace tavora {

namespace {

// Problems beyond the first 20 stay in the progress but are not sent as messages.
constexpr std::size_t kProblemsReported = 20;  ///< lines of one file's problems in the messages

std::string Text(const TTransientValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return fmt::format("{:g}", std::get<double>(value));
}

// The time of the file at run time `t`: the last tick of the input period.
double Sampled(double t, double period) {
  // !(period > 0) catches zero, negative and NaN periods, which leave the run time as it is.
  if (!(period > 0)) return t;
  // For example, t = 0.3 with period 0.1 gives 0.3 / 0.1 = 2.9999999999999996. Without the 1e-9,
  // floor would give 2 and a time of 0.2; with it, the result is 3, about 0.3.
  return std::floor(t / period + 1e-9) * period;
}

}  // namespace

const char* TransientStateName(TTransientState state) {
  switch (state) {
    case TTransientState::Idle:
      return "idle";
    case TTransientState::Playing:
      return "playing";
    case TTransientState::Ended:
      return "ended";
    case TTransientState::Failed:
      return "failed";
  }
  // This is reached only by a value outside the enumerators.
  return "idle";
}

std::vector<TTransientRefusal> ApplySeriesAt(TInitData& model, const TTransientSeries& series,
                                             double t) {
  if (series.Empty()) return {};
  // Times before the first row are read at the first row's time.
  t = std::max(t, series.Times.front());
  std::vector<std::pair<std::string, TTransientValue>> values;
  for (std::size_t c = 0; c < series.Columns.size(); ++c)
    if (auto v = series.ValueAt(c, t)) values.emplace_back(series.Columns[c].Spec.Name, *v);
  // Unlike Play, this writes every column that has a value, not only the changed ones.
  return ApplyTransientValues(model, values);
}

void TTransientPlayer::Arm(std::shared_ptr<const TTransientSeries> series) {
  std::lock_guard lock(mutex_);
  series_ = std::move(series);
  armed_ = true;
  // Clearing run_ makes the next Take start a run, which keeps an armed series.
  run_ = nullptr;
  progress_ = {};
  // series must not be null, since its File is read here.
  progress_.File = series_->File;
}

void TTransientPlayer::Reset() {
  std::lock_guard lock(mutex_);
  series_.reset();
  armed_ = false;
  run_ = nullptr;
  loaded_file_.reset();
  applied_.clear();
  reported_.clear();
  progress_ = {};
}

TTransientProgress TTransientPlayer::Progress() const {
  std::lock_guard lock(mutex_);
  return progress_;
}

void TTransientPlayer::StartRun(const TKontiModel& run) {
  // run_ is only compared with later runs and never dereferenced here.
  run_ = &run;
  first_pass_ = true;
  applied_.clear();
  reported_.clear();
  // An armed series belongs to the study and is kept across the run start.
  if (!armed_) {
    // A live run reads its file afresh: it may have been changed since the last run.
    series_.reset();
    loaded_file_.reset();
    progress_ = {};
  }
}

bool TTransientPlayer::Load(const std::string& file, double now) {
  loaded_file_ = file;
  // Play measures the file's time from origin_.
  origin_ = now;
  applied_.clear();
  progress_ = {};
  progress_.File = file;
  progress_.Live = true;
  if (file.empty()) {
    progress_.State = TTransientState::Failed;
    progress_.Problems = {"No transient file is named (\"Transient input data\")"};
    ReportMessage(kKindError, kCodeTransientFile,
                  "Transient File mode: no transient file is named; the conditions hold");
    return false;
  }
  auto series = std::make_shared<TTransientSeries>(ReadTransientFile(file));
  progress_.Problems = series->ProblemTexts();
  // If the series is empty, its problems are errors under the file code; otherwise they are
  // warnings under the cell code.
  for (std::size_t i = 0; i < progress_.Problems.size() && i < kProblemsReported; ++i)
    ReportMessage(series->Empty() ? kKindError : kKindWarning,
                  series->Empty() ? kCodeTransientFile : kCodeTransientCell,
                  progress_.Problems[i] + (series->Empty() ? "" : " (the last good value holds)"));
  if (series->Empty()) {
    progress_.State = TTransientState::Failed;
    return false;
  }
  series_ = std::move(series);
  return true;
}

void TTransientPlayer::Take(TInitData& model, const TKontiModel& run, const TKontiSnapshot& out,
                            int mode, const std::string& file, double period) {
  std::lock_guard lock(mutex_);
  // A new run: another solver, or (the same address reused) its outputs counting from 1 again.
  if (&run != run_ || out.Output <= last_output_) StartRun(run);
  last_output_ = out.Output;
  // std::exchange returns the old flag and clears it, so only the first Take of a run sees true.
  const bool first = std::exchange(first_pass_, false);
  const bool live = run.Clock == TKontiClock::Live;
  // A study runs on simulated time; a live run on its casting time, which follows the clock.
  const double now = live ? out.CastTime : out.ComputeTime;
  if (!armed_) {
    if (mode != kModeTransientFile) {
      // Only a Playing state falls back to Idle, so Ended or Failed stays visible.
      if (progress_.State == TTransientState::Playing) progress_.State = TTransientState::Idle;
      loaded_file_.reset();
      series_.reset();
      return;
    }
    if (!loaded_file_ || file != *loaded_file_) {
      // A file chosen during the run starts where the run stands; a file that failed is read
      // again only when another name is given.
      if (!Load(file, first ? 0.0 : now)) return;
      ReportMessage(kKindMessage, kCodeTransientPlaying,
                    fmt::format("Transient file {} plays: {} rows over {:.0f} s", file,
                                series_->Times.size(), series_->Duration()));
    }
  }
  if (!series_) return;
  // For example, with now 125 s, origin 100 s and a period of 10 s, the file is read at
  // Sampled(25) = 20 s.
  Play(model, Sampled(now - origin_, period));
}

void TTransientPlayer::Play(TInitData& model, double t) {
  const TTransientSeries& s = *series_;
  std::vector<std::pair<std::string, TTransientValue>> changed;
  for (std::size_t c = 0; c < s.Columns.size(); ++c) {
    const auto value = s.ValueAt(c, t);
    if (!value) continue;
    const std::string& name = s.Columns[c].Spec.Name;
    const auto held = applied_.find(name);
    // A value equal to the last one applied is skipped, so editors write only on change. applied_
    // is updated before the write, so a refused value is tried again only once it changes.
    if (held != applied_.end() && held->second == *value) continue;
    changed.emplace_back(name, *value);
    applied_[name] = *value;
    progress_.Values[name] = Text(*value);
  }
  if (!changed.empty())
    for (const auto& refusal : ApplyTransientValues(model, changed)) {
      const std::string text = fmt::format("Transient value {} not taken: {}", refusal.Name,
                                           refusal.Reason);
      // Each distinct refusal text is reported once per run, since StartRun clears reported_.
      if (reported_.insert(text).second)
        ReportMessage(kKindWarning, kCodeTransientRefused, text);
    }
  // The shown time is clamped to 0 … the file's duration.
  progress_.Time = std::min(std::max(t, 0.0), s.Duration());
  progress_.Duration = s.Duration();
  progress_.Row = s.RowsReached(t);
  progress_.Rows = static_cast<int>(s.Times.size());
  const bool ended = t >= s.Duration();
  // The end message is sent once, on the pass where the state first becomes Ended.
  if (ended && progress_.State != TTransientState::Ended)
    ReportMessage(kKindMessage, kCodeTransientEnd,
                  progress_.Live ? fmt::format("End of transient file {}: its last row holds",
                                               s.File)
                                 : fmt::format("End of transient file {}", s.File));
  progress_.State = ended ? TTransientState::Ended : TTransientState::Playing;
}

TTransientPlayer& TransientPlayer() {
  // A function-local static gives one player per process, built on first use.
  static TTransientPlayer player;
  return player;
}

void InstallTransientInput(TDMglobal& run_control) {
  run_control.TakeInputs = [](TInitData& model, TKontiModel& run, const TKontiSnapshot& out) {
    if (!Setting) return;
    std::string file = Setting->CalculationTransientFile;
    // The calculation's transient file is preferred, and the XLS setting is used when it is empty.
    if (file.empty()) file = Setting->XLSTransient;
    TransientPlayer().Take(model, run, out, Setting->CalcultionMode, file, Setting->TimeInput);
  };
}

}  // namespace tavora

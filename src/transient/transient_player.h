// Plays a transient input into a running simulation. At the start of every auxiliary pass (under
// the model lock, before the pass hands the heat's values to the solver) the player takes the
// file's values at the current time, sampled at the input period, and writes those that changed
// as the editors would; the solver computes with them from that output on.
//
// The clock is the run's: simulated time in a study, the wall clock (the run's casting time) in
// a live run. A study's file is checked whole before the start and its last row ends the study;
// a live run reads the file named by the simulation panel when "Transient File" is the
// calculation mode, plays what fits (a bad cell keeps its column's last good value, a row out of
// order is left out, each reported once) and holds the last row at the end of the file.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "transient/transient_series.h"

namespace tavora {

class TInitData;
class TDMglobal;
class TKontiModel;
struct TKontiSnapshot;

/// The calculation modes of the simulation panel.
inline constexpr int kModeStationary = 0, kModeTransient = 1, kModeTransientFile = 2;

enum class TTransientState { Idle, Playing, Ended, Failed };
const char* TransientStateName(TTransientState state);

/// What the simulation panel shows of the file.
struct TTransientProgress {
  TTransientState State = TTransientState::Idle;
  std::string File;
  bool Live = false;
  double Time = 0;      ///< s into the file
  double Duration = 0;  ///< s, the last row's time
  int Row = 0;          ///< rows reached
  int Rows = 0;
  std::map<std::string, std::string> Values;  ///< the values last written, as text
  std::vector<std::string> Problems;          ///< what did not fit, file, row and column named
};

class TTransientPlayer {
 public:
  /// A study's file, already checked: played from the run's start in simulated time.
  void Arm(std::shared_ptr<const TTransientSeries> series);
  /// Forgets the file (the next live run reads it again).
  void Reset();
  /// One pass: the caller holds the model lock. `mode` and `file` are the settings' calculation
  /// mode and transient file, `period` the input period (s).
  void Take(TInitData& model, const TKontiModel& run, const TKontiSnapshot& out, int mode,
            const std::string& file, double period);
  TTransientProgress Progress() const;

 private:
  void StartRun(const TKontiModel& run);
  bool Load(const std::string& file, double now);
  void Play(TInitData& model, double t);

  mutable std::mutex mutex_;
  std::shared_ptr<const TTransientSeries> series_;
  bool armed_ = false;           ///< a study's file (not read again at the start of a run)
  const TKontiModel* run_ = nullptr;
  int last_output_ = 0;
  bool first_pass_ = true;
  double origin_ = 0;            ///< run time at which the file's time 0 fell, s
  std::optional<std::string> loaded_file_;  ///< the file read for this run (nothing: none yet)
  std::map<std::string, TTransientValue> applied_;
  std::set<std::string> reported_;  ///< refusals said once
  TTransientProgress progress_;
};

/// The program-wide player.
TTransientPlayer& TransientPlayer();

/// Lets the run control's passes take the transient input (the application and the study).
void InstallTransientInput(TDMglobal& run_control);

/// Writes each column's value at `t` (the first row's when `t` lies before it) into the model
/// (the caller holds the model lock); what the model refused.
std::vector<TTransientRefusal> ApplySeriesAt(TInitData& model, const TTransientSeries& series,
                                             double t);

}  // namespace tavora

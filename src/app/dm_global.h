// Run control: the model start-up and shut-down, start and stop of a simulation, saving and
// erasing results, the boundary files and archived fields, and the three schedules.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/scheduler.h"
#include "solver/konti_model.h"
#include "solver/stop_flag.h"

namespace tavora {

class TInitData;
class TTemperatureFile;
class TModelHost;

class TDMglobal {
 public:
  TDMglobal();   // DataModuleCreate: log, container, caster workbook, schedules
  ~TDMglobal();  // DataModuleDestroy: orderly shut-down
  TDMglobal(const TDMglobal&) = delete;
  TDMglobal& operator=(const TDMglobal&) = delete;

  void StartofSimulation();
  void StopofSimulation();
  /// The result workbook written, empty when refused.
  std::filesystem::path SaveXLSfield();
  void EraseTmpData();
  void WriteBoundaryCondition();
  void ReadFieldFromArchiv();
  /// Starts the HTTP data server on `port` (replacing a running one); false, with a report, when
  /// it cannot listen. The address is `address`, else the settings' DataServerAddress.
  bool StartDataServer(int port, const std::string& address = {});

  bool StartYes() const { return fStartYes.load(); }
  /// A started run whose solver ended on a failure is stopped (with a report), so that it no
  /// longer counts as running and can be started again; true when it did so.
  bool EndFailedRun();
  /// State files that the current (or last) run could not write.
  int WriteFailures() const;
  bool ArchivReadYes() const { return fArchivReadYes; }

  std::string ArchivField;  ///< result workbook of an archived field to read
  /// Off-line studies let the cast length follow the simulated time; a real casting, the clock.
  bool Offline = false;
  /// Solver threads per step (1 or 2).
  int SolverThreads = 2;
  /// Simulated seconds after which the solver ends by itself, at an output (0: until stopped).
  double StopAfter = 0;
  /// A live run keeps the settings' pace against the wall clock (the application); otherwise a
  /// run computes as fast as possible (studies, tests).
  bool PaceFromSettings = false;
  /// Hands the settings' pace to the running live run (the simulation panel's Change).
  void ApplyPace();
  /// Called at the end of every auxiliary pass (channels, progress); set before the start.
  std::function<void(TKontiModel&, const TKontiSnapshot&)> AfterPass;
  /// Called at the start of every auxiliary pass, under the model lock, before the pass hands
  /// the heat's values to the solver: outside inputs (a transient file) written here are the
  /// solver's from this output on. Set before the start.
  std::function<void(TInitData&, TKontiModel&, const TKontiSnapshot&)> TakeInputs;

  /// The three schedules: 0 "ScheduleMain", 1 "ScheduleInput", 2 "ScheduleOutput".
  const TScheduler& EventList() const { return *event_list_; }

 private:
  void StartLog();
  void ReadCasterWorkbook();
  bool StartChecks();
  bool SetUpSimulation();
  void AbandonStart();
  /// The pace a run starts with (see PaceFromSettings); `continues`: from the state file.
  TPace StartingPaceOf(TKontiModel& model, bool continues);
  void ScheduleMainEvent() {}
  void ScheduleInputEvent() {}
  void ScheduleOutputEvent() {}

  std::atomic<bool> fStartYes{false};
  TPace pace_setting_ = TPace::Fast;  ///< the settings' pace the live run was last given
  bool fArchivReadYes = false;
  std::unique_ptr<TTemperatureFile> TemperatureFile;  ///< the live store an archive replaced
  std::unique_ptr<TModelHost> host_;
  std::unique_ptr<TScheduler> event_list_;
};

/// The mesh and caster values a run's solver takes besides its process inputs.
void AssignRunGeometry(TInitData& d, TKontiModel& model);

/// The roller water and the cooling loops as every run starts them (also a forecast's own
/// container).
void PrepareRunCooling(TInitData& d);

/// The program-wide run control (set by the application's start-up only).
extern std::unique_ptr<TDMglobal> DMglobal;

}  // namespace tavora

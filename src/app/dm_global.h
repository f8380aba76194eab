// Run control: the model start-up and shut-down, start and stop of a simulation, saving and
// erasing results, the boundary files and archived fields, and the three schedules.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/scheduler.h"
#include "solver/stop_flag.h"

namespace tavora {

class TTemperatureFile;

class TDMglobal {
 public:
  TDMglobal();   // DataModuleCreate: log, container, caster workbook, schedules
  ~TDMglobal();  // DataModuleDestroy: orderly shut-down
  TDMglobal(const TDMglobal&) = delete;
  TDMglobal& operator=(const TDMglobal&) = delete;

  void StartofSimulation();
  void StopofSimulation();
  void SaveXLSfield();
  void EraseTmpData();
  void WriteBoundaryCondition();
  void ReadFieldFromArchiv();

  bool StartYes() const { return fStartYes.load(); }
  bool ArchivReadYes() const { return fArchivReadYes; }

  std::string ArchivField;  ///< result workbook of an archived field to read

  /// The three schedules: 0 "ScheduleMain", 1 "ScheduleInput", 2 "ScheduleOutput".
  const TScheduler& EventList() const { return *event_list_; }

 private:
  void StartLog();
  void ScheduleMainEvent() {}
  void ScheduleInputEvent() {}
  void ScheduleOutputEvent() {}

  std::atomic<bool> fStartYes{false};
  bool fArchivReadYes = false;
  std::unique_ptr<TTemperatureFile> TemperatureFile;  ///< field of an archive read
  std::unique_ptr<TScheduler> event_list_;
};

/// The program-wide run control (set by the application's start-up only).
extern std::unique_ptr<TDMglobal> DMglobal;

}  // namespace tavora

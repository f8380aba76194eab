#include "app/dm_global.h"

#include <filesystem>
#include <thread>

#include "app/init_data.h"
#include "app/input_report.h"
#include "app/model_host.h"
#include "app/report_message.h"
#include "app/run_checks.h"
#include "app/run_pace.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/input_data.h"
#include "control/cooling_control.h"
#include "cooling/boundary_condition.h"
#include "cooling/rollers.h"
#include "cooling/secondary_cooling.h"
#include "platform/logger.h"
#include "platform/number_format.h"
#include "platform/workbook.h"
#include "quality/quality_monitor.h"
#include "results/field_files.h"
#include "results/temperature_file.h"
#include "results/virtual_values.h"
#include "server/http_daemon_xls.h"
#include "solver/evalue.h"
#include "solver/slab.h"

namespace tavora {

std::atomic<bool> StopFlag{false};
std::unique_ptr<TDMglobal> DMglobal;

namespace {
constexpr int kScheduleMain = 0, kScheduleInput = 1, kScheduleOutput = 2;
constexpr int kCodeBoundaryNotWritten = 854;
}

void TDMglobal::StartLog() {
  LogOptions log;
  log.folder = Setting && !Setting->DirTmp.empty() ? std::filesystem::path(Setting->DirTmp)
                                                   : std::filesystem::temp_directory_path();
  log.base_name =
      Setting && !Setting->ProgramFileName.empty() ? Setting->ProgramFileName : "tavora";
  TLogger::Instance().Start(log);
  TLogger::Instance().LogStartBanner();
}

TDMglobal::TDMglobal() {
  try {
    StartLog();
  } catch (const std::exception& e) {
    ReportMessage(kKindError, 140, std::string("Log file could not be started: ") + e.what());
  }
  RemoveStalePartFilesOfFolders();
  try {
    InitData = std::make_unique<TInitData>();
    if (LogDirectory.empty()) TInitData::GetDirectory();
    InitData->CreateObjets();
    if (Setting) InitData->FileNameCaster = Setting->XLSConfigCaster;
    InputData = std::make_unique<TInputData>(InitData.get());
    InputData->SetFileName(InitData->FileNameCaster);
    ReadCasterWorkbook();
  } catch (const std::exception& e) {
    ReportMessage(kKindError, 420, Translate("Exception of init class and read configuration"));
    ReportMessage(kKindMessage, 420, e.what());
  }
  event_list_ = std::make_unique<TScheduler>();
  event_list_->Add("ScheduleMain", "0 */60 * * * * *", [this] { ScheduleMainEvent(); });
  event_list_->Add("ScheduleInput", "*/10 * * * * * *", [this] { ScheduleInputEvent(); });
  event_list_->Add("ScheduleOutput", "*/10 * * * * * *", [this] { ScheduleOutputEvent(); });
  event_list_->Start(kScheduleMain);
  // The caster workbook may name a data server port; the server then starts with the model.
  if (InitData && InitData->TCPportServer > 0) StartDataServer(InitData->TCPportServer);
}

TDMglobal::~TDMglobal() {
  if (fStartYes) StopofSimulation();
  // Requests in flight read the model: the servers and their writers end before any model
  // object goes.
  if (InitData) InitData->VTCPHttpDaemonXLS.reset();
  event_list_->Stop(kScheduleMain);
  InitData.reset();
  InputData.reset();
  TemperatureFile.reset();
  host_.reset();
  if (Setting && Setting->SaveOnExit) {
    try {
      Setting->ReadWriteCFG(true);
    } catch (const std::exception& e) {
      ReportMessage(kKindError, 421, std::string("Settings workbook not written: ") + e.what());
    }
  }
  Setting.reset();
  event_list_.reset();
  TLogger::Instance().LogStopBanner();
}

void TDMglobal::StartofSimulation() {
  if (!InitData || !InitData->VoTemperature || !InitData->VoBoundaryCondition) {
    ReportMessage(kKindError, 143, "Simulation not started: the model was not created");
    return;
  }
  if (fStartYes) return;
  try {
    if (!StartChecks()) return;
    std::unique_lock lock(InitData->ModelLock);  // the data server's writers read the plant
    if (!SetUpSimulation()) return;
    lock.unlock();
    // Lowered before the thread runs: lowered after, a stop flag left from the previous run
    // could end the new run at its first step.
    StopFlag = false;
    InitData->VKontiModel->Resume();
  } catch (const std::exception& e) {
    ReportMessage(kKindError, 143, std::string("Simulation not started: ") + e.what());
    AbandonStart();
  }
}

bool TDMglobal::EndFailedRun() {
  if (!fStartYes || !InitData || !InitData->VKontiModel) return false;
  const TKontiModel& model = *InitData->VKontiModel;
  if (model.Running() || !model.Failed()) return false;
  ReportMessage(kKindWarning, 920,
                "The simulation ended on a failure (see the messages before): it is stopped and "
                "can be started again");
  StopofSimulation();
  return true;
}

bool TDMglobal::StartChecks() {
  TInitData& d = *InitData;
  if (const std::string mesh = CheckMesh(d); !mesh.empty()) {
    ReportMessage(kKindError, 144, "Simulation not started: " + mesh);
    return false;
  }
  if (const std::string folders = CheckRunFolders(d); !folders.empty()) {
    ReportMessage(kKindError, 153, "Simulation not started: " + folders);
    return false;
  }
  RaiseCastingTemperature(d);
  return true;
}

void TDMglobal::ReadCasterWorkbook() {
  CellFallbackLog cells;
  try {
    InputData->ReadData();
  } catch (...) {
    ReportCasterFindings(*InputData, cells);
    throw;
  }
  ReportCasterFindings(*InputData, cells);
}

int TDMglobal::WriteFailures() const { return host_ ? host_->WriteFailures.load() : 0; }

void TDMglobal::AbandonStart() {
  fStartYes = false;
  event_list_->Stop(kScheduleInput);
  event_list_->Stop(kScheduleOutput);
  if (InitData) InitData->VKontiModel.reset();
}

bool TDMglobal::SetUpSimulation() {
  TInitData& d = *InitData;
  // The solver of an earlier start must have ended before its objects are touched again.
  d.VKontiModel.reset();
  fStartYes = true;
  TTemperatureFile& store = *d.VoTemperature;
  store.VytvorPole();
  store.LimitLiquidLengthMin = 16000;
  store.LimitMetalurgicalLengthMax = 22000;
  store.LimitSurfaceTemperatureUnBendingMin = 800;
  store.LimitSurfaceTemperatureUnBendingMax = 900;
  store.LimitSurfaceTemperatureEndCageMin = 700;
  store.LimitSurfaceTemperatureEndCageMax = 800;
  if (TVirtualValues* channels = d.VVirtualValues.get()) {
    channels->SetValues();
    channels->OpenFile();
  }
  QualityRunStarts(d);
  d.VoEvalue->PrirazeniDoKanalu();
  d.VoBoundaryCondition->LoadOOstrik();
  d.VoBoundaryCondition->Execute();

  d.VKontiModel = std::make_unique<TKontiModel>();
  TKontiModel& model = *d.VKontiModel;
  host_ = std::make_unique<TModelHost>(d);
  host_->AfterPass = AfterPass;
  host_->TakeInputs = TakeInputs;
  model.FOwner = &d;
  model.Host = host_.get();
  AssignSolverInputs(d, model, true);
  AssignRunGeometry(d, model);
  model.Clock = Offline ? TKontiClock::Offline : TKontiClock::Live;
  model.Threads = SolverThreads;
  model.StopAfter = StopAfter;

  PrepareRunCooling(d);
  StartCoolingControl(d, Setting ? Setting->CoolingMode : std::string("plant"),
                      Setting ? Setting->DirOutput : std::string());
  event_list_->Start(kScheduleInput);
  event_list_->Start(kScheduleOutput);
  model.Pacer.Request(StartingPaceOf(model, ReportStateFile(d)));
  if (!model.StartVypoctu()) {
    AbandonStart();
    return false;
  }
  return true;
}

TPace TDMglobal::StartingPaceOf(TKontiModel& model, bool continues) {
  if (!PaceFromSettings || !Setting) return TPace::Fast;
  pace_setting_ = Setting->Pace;
  model.Pacer.CatchUpTime = Setting->CatchUpTime;
  const double age = FileAge(EnthalpyStateFileName(InitData.get()));
  const double passage = PassageTime(model.zek, model.vmpm);
  const TPace pace = StartingPace(Setting->Pace, continues, age, passage);
  if (pace != Setting->Pace)
    ReportMessage(kKindMessage, 135,
                  Format("The state file was saved %.0f s ago, within one passage of the strand "
                         "(%.0f s): no catch-up, real time from the start",
                         age, passage));
  return pace;
}

void TDMglobal::ApplyPace() {
  if (!fStartYes || !PaceFromSettings || !Setting || !InitData || !InitData->VKontiModel) return;
  TKontiModel& model = *InitData->VKontiModel;
  model.Pacer.CatchUpTime = Setting->CatchUpTime;
  // Only a new choice acts: a run that started in real time from a fresh state stays there when
  // the panel stores its unchanged catch-up.
  if (Setting->Pace == pace_setting_) return;
  pace_setting_ = Setting->Pace;
  model.Pacer.Request(Setting->Pace);
}

void AssignRunGeometry(TInitData& d, TKontiModel& model) {
  model.Tminimal = d.Tminimal;
  model.SlabLength = d.VoSlab->Length;
  model.Slabdz = d.VoSlab->dz;
  model.Slabnz = d.VoSlab->nz;
  model.CasterLength = d.VoCaster->Length();
}

void PrepareRunCooling(TInitData& d) {
  TRollers& rollers = *d.VoRollers;
  rollers.TemperatureInputWater = 15;
  rollers.PressureInputWater = 100;
  rollers.WaterFlowPerAllRoller = 1000;
  rollers.WaterFlow.fill(0);
  rollers.WaterPressure.fill(0);
  rollers.TemperatureOutputWater.fill(0);
  rollers.WaterFlow[0] = 100;
  rollers.WaterPressure[0] = 110;
  rollers.TemperatureOutputWater[0] = 35;
  // The control's zone targets are the demanded temperatures the parameters load.
  if (d.VoCoolingControl) d.VoCoolingControl->ApplyTargets();
  d.VoSecondaryCooling->InitParametersLoop();
}

void TDMglobal::StopofSimulation() {
  fStartYes = false;
  StopFlag = true;
  event_list_->Stop(kScheduleInput);
  event_list_->Stop(kScheduleOutput);
  // A pause for the threads to see the stop; a run that ended by itself (a study at its
  // simulated time) needs none.
  if (InitData && InitData->VKontiModel && InitData->VKontiModel->Running())
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The step in progress may take longer than the pause: wait for the solver's final output
  // and its auxiliary pass, so that nothing is freed or re-started under a running thread.
  if (InitData && InitData->VKontiModel) InitData->VKontiModel->WaitFor();
  if (InitData && InitData->VoCoolingControl)
    InitData->VoCoolingControl->EndRun(InitData->VKontiModel && InitData->VKontiModel->Failed());
  // The heat's channel log is complete: write it whole now rather than at the next heat.
  if (InitData && InitData->VVirtualValues) InitData->VVirtualValues->CloseFile();
  QualityRunEnds();
}

std::filesystem::path TDMglobal::SaveXLSfield() {
  // A stopped run's last computed state is saved as well: stopping first and saving then is what
  // an engineer does, and the state is still in the store. Refused only when nothing was
  // computed yet.
  const auto field = InitData && InitData->VoTemperature ? InitData->VoTemperature->Snapshot()
                                                         : nullptr;
  if (!fStartYes && !(field && field->HasField() && field->NumberCalculation > 0)) {
    ReportMessage(kKindError, 514, Translate("Do not save, simulation do not run"));
    return {};
  }
  try {
    return SaveXLSX(*InitData->VoTemperature);
  } catch (const std::exception& e) {
    ReportMessage(kKindError, 152, std::string("Result workbook not written: ") + e.what());
    return {};
  }
}

void TDMglobal::EraseTmpData() {
  if (fStartYes) {
    ReportMessage(kKindError, 514, Translate("Do not erase, simulation runs"));
    return;
  }
  if (!InitData) return;
  // The very name the solver reads, whatever the settings hold.
  std::error_code ec;
  std::filesystem::remove(EnthalpyStateFileName(InitData.get()), ec);
}

void TDMglobal::WriteBoundaryCondition() {
  try {
    if (InitData && InitData->VoBoundaryCondition)
      InitData->VoBoundaryCondition->WriteBondaryCondition();
  } catch (const std::exception& e) {
    // Swallowed for the run, but the user who pressed the button learns of it.
    LastErrorCode = kCodeBoundaryNotWritten;
    ReportMessage(kKindError, kCodeBoundaryNotWritten,
                  std::string("Boundary conditions not written: ") + e.what());
  }
}

void TDMglobal::ReadFieldFromArchiv() {
  if (fStartYes) {
    ReportMessage(kKindError, 55, Translate("The archive file don not read. Simulation run."));
    return;
  }
  try {
    ReportMessage(kKindMessage, 555, Translate("Exception read of file."));
    fArchivReadYes = true;
    // The archive changes plant objects that the data server's writers read.
    std::lock_guard lock(InitData->ModelLock);
    auto archived = std::make_unique<TTemperatureFile>(InitData.get());
    ReadTemperatureExcel(*archived, 0, {}, ArchivField);
    // The live store is kept aside (freed with the run control); an earlier archive is freed
    // here, once, by the assignment.
    if (!TemperatureFile) TemperatureFile = std::move(InitData->VoTemperature);
    InitData->VoTemperature = std::move(archived);
  } catch (const std::exception&) {
    ReportMessage(kKindError, 56, Translate("Exception read of file."));
  }
}

bool TDMglobal::StartDataServer(int port, const std::string& address) {
  if (!InitData || port <= 0) return false;
  InitData->VTCPHttpDaemonXLS.reset();
  THttpDataSources sources;
  // The writers reach the model through the container they were started with, never through
  // the program-wide pointer (gone while the container shuts the server down). The caster
  // writer reads plant objects that the auxiliary pass changes: it builds under the model lock;
  // the result workbook takes its plant values under that lock and its field from the store's
  // published snapshot. The bytes are made outside the lock.
  TInitData* owner = InitData.get();
  sources.CasterWorkbook = [owner] {
    Workbook book;
    {
      std::lock_guard lock(owner->ModelLock);
      book = TInputData(owner).BuildWorkbook();
    }
    return book.SaveToBytes();
  };
  sources.ResultWorkbook = [owner] {
    std::shared_ptr<const TFieldSnapshot> state;
    {
      // An archive read replaces the store under this lock.
      std::lock_guard lock(owner->ModelLock);
      if (!owner->VoTemperature) throw std::runtime_error("no field store");
      state = owner->VoTemperature->Snapshot();
    }
    return BuildResultWorkbook(*state, owner).SaveToBytes();
  };
  sources.StepCounter = [owner] {
    return static_cast<long long>(owner->GlobalCounterModel.load());
  };
  THttpServerOptions options;
  options.Port = port;
  if (Setting) options.BindAddress = Setting->DataServerAddress;
  if (!address.empty()) options.BindAddress = address;
  auto server = std::make_unique<TTCPHttpDaemonXLS>(std::move(sources), options);
  server->FOwner = InitData.get();
  if (!server->Start()) return false;
  {
    // The caster workbook's writers read the port under this lock.
    std::lock_guard lock(InitData->ModelLock);
    InitData->TCPportServer = server->Port();
  }
  ReportMessage(
      kKindMessage, 266,
      "Data server listening on " + options.BindAddress + ":" + std::to_string(server->Port()));
  InitData->VTCPHttpDaemonXLS = std::move(server);
  return true;
}

}  // namespace tavora

#include "app/dm_global.h"

#include <filesystem>
#include <thread>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "platform/logger.h"
#include "results/temperature_file.h"

namespace tavora {

std::atomic<bool> StopFlag{false};
std::unique_ptr<TDMglobal> DMglobal;

namespace {
constexpr int kScheduleMain = 0, kScheduleInput = 1, kScheduleOutput = 2;
}

void TDMglobal::StartLog() {
  LogOptions log;
  log.folder = Setting && !Setting->DirTmp.empty() ? std::filesystem::path(Setting->DirTmp)
                                                   : std::filesystem::temp_directory_path();
  log.base_name = Setting && !Setting->ProgramFileName.empty() ? Setting->ProgramFileName : "tavora";
  TLogger::Instance().Start(log);
  TLogger::Instance().Log({"{/}{LNumOff}{*80*}", ">>>> Start {App_name}  v {App_ver}{80@}{now}",
                           "{@12}From : {App_path}", "{@12}Prms : {App_prm-}{/}"});
}

TDMglobal::TDMglobal() {
  try {
    StartLog();
  } catch (const std::exception& e) {
    ReportMessage(kKindError, 420, std::string("Log file could not be started: ") + e.what());
  }
  try {
    InitData = std::make_unique<TInitData>();
    if (LogDirectory.empty()) TInitData::GetDirectory();
    InitData->CreateObjets();
    if (Setting) InitData->FileNameCaster = Setting->XLSConfigCaster;
  } catch (const std::exception&) {
    ReportMessage(kKindError, 420, Translate("Exception of init class and read configuration"));
  }
  event_list_ = std::make_unique<TScheduler>();
  event_list_->Add("ScheduleMain", "0 */60 * * * * *", [this] { ScheduleMainEvent(); });
  event_list_->Add("ScheduleInput", "*/10 * * * * * *", [this] { ScheduleInputEvent(); });
  event_list_->Add("ScheduleOutput", "*/10 * * * * * *", [this] { ScheduleOutputEvent(); });
  event_list_->Start(kScheduleMain);
}

TDMglobal::~TDMglobal() {
  if (fStartYes) StopofSimulation();
  event_list_->Stop(kScheduleMain);
  InitData.reset();
  if (Setting) {
    try {
      Setting->ReadWriteCFG(true);
    } catch (const std::exception& e) {
      ReportMessage(kKindError, 421, std::string("Settings workbook not written: ") + e.what());
    }
    Setting.reset();
  }
  event_list_.reset();
  TLogger::Instance().Log({"{LNumOff}", "<<<< Stop  {App_name}{80@}{now}", "{*80*}{/}"});
  TLogger::Instance().Flush();
}

void TDMglobal::StartofSimulation() {
  fStartYes = true;
  event_list_->Start(kScheduleInput);
  event_list_->Start(kScheduleOutput);
  StopFlag = false;
}

void TDMglobal::StopofSimulation() {
  fStartYes = false;
  StopFlag = true;
  event_list_->Stop(kScheduleInput);
  event_list_->Stop(kScheduleOutput);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void TDMglobal::SaveXLSfield() {
  if (!fStartYes) {
    ReportMessage(kKindError, 514, Translate("Do not save, simulation do not run"));
    return;
  }
}

void TDMglobal::EraseTmpData() {
  if (fStartYes) {
    ReportMessage(kKindError, 514, Translate("Do not erase, simulation runs"));
    return;
  }
  if (!Setting || !InitData) return;
  std::error_code ec;
  std::filesystem::remove(Setting->DirTmp + "EEET" + InitData->StrGlobalStrand() + ".BIN", ec);
}

void TDMglobal::WriteBoundaryCondition() {}

void TDMglobal::ReadFieldFromArchiv() {
  if (fStartYes) {
    ReportMessage(kKindError, 55, Translate("The archive file don not read. Simulation run."));
    return;
  }
}

}  // namespace tavora

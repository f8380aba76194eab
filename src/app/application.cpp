#include "app/application.h"

#include <filesystem>
#include <iostream>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "platform/logger.h"
#include "platform/paths.h"
#include "server/http_daemon_xls.h"

namespace tavora {

TApplication::TApplication(const std::vector<std::string>& args, const std::string& caster) {
  AppInfo info;
  info.version = TAVORA_VERSION;
  info.path = ProgramFile();
  for (const auto& a : args) info.params += (info.params.empty() ? "" : " ") + a;
  TLogger::Instance().SetAppInfo(info);

  // Errors and warnings are the user's business: they show on the terminal as well as in the log.
  SetConsoleSink([](const TMessageEntry& e) {
    std::cerr << "tavora: " << e.kind << e.code << " " << e.text << std::endl;
  });
  Setting = std::make_unique<ToSetting>();
  std::string settings_failure;
  try {
    Setting->GetFileAndDirectory();
  } catch (const std::exception& e) {
    // A broken settings workbook must not stop the program, nor send its files to a folder that
    // other runs share: the working folder's own folders are used.
    settings_failure = e.what();
    Setting->UseWorkingFolders();
  }
  settings_caster_ = Setting->XLSConfigCaster;
  if (!caster.empty()) Setting->XLSConfigCaster = caster;
  DMglobal = std::make_unique<TDMglobal>();
  // Said once the log exists, so that it is in the log too.
  if (!settings_failure.empty()) {
    ReportMessage(kKindError, 142,
                  "Settings workbook not read (" + settings_failure +
                      "): the working folder's Input, Output and Temp are used");
  }
}

TApplication::~TApplication() {
  // A workbook named on the command line is for this run: the next run without one computes
  // the settings' plant again.
  if (Setting) Setting->XLSConfigCaster = settings_caster_;
  DMglobal.reset();
  SetConsoleSink(nullptr);
}

void AnnounceServers(std::ostream& out) {
  if (!InitData || !InitData->VTCPHttpDaemonXLS) return;
  const TTCPHttpDaemonXLS& server = *InitData->VTCPHttpDaemonXLS;
  out << "data server on " << server.Options().BindAddress << ":" << server.Port() << std::endl;
}

}  // namespace tavora

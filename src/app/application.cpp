#include "app/application.h"

#include <filesystem>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "platform/logger.h"
#include "platform/paths.h"

namespace tavora {

TApplication::TApplication(const std::vector<std::string>& args, const std::string& caster) {
  AppInfo info;
  info.version = TAVORA_VERSION;
  info.path = ProgramFile();
  for (const auto& a : args) info.params += (info.params.empty() ? "" : " ") + a;
  TLogger::Instance().SetAppInfo(info);

  Setting = std::make_unique<ToSetting>();
  try {
    Setting->GetFileAndDirectory();
  } catch (const std::exception& e) {
    // A broken settings workbook must not stop the program: the defaults stay in force.
    ReportMessage(kKindError, 206, std::string("Settings workbook not read: ") + e.what());
  }
  if (!caster.empty()) Setting->XLSConfigCaster = caster;
  DMglobal = std::make_unique<TDMglobal>();
}

TApplication::~TApplication() { DMglobal.reset(); }

}  // namespace tavora

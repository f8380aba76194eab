/*
 * Holds the model container's start-up and shut-down, the program-wide folder names and the
 * container's own settings as key/value rows of a sheet. GetDirectory fills the folder globals,
 * and CreateObjets then starts the log in LogDirectory before it creates the plant objects, each
 * told its owner at once. The destructor frees those objects through DoneObjets in reverse order,
 * stopping the data server and the solver first, because both read the objects. SetFromXLS and
 * GetToXLS read and write the same keys in column 0 with their values in column 1.
 */
#include "app/init_data.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "app/report_message.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "caster/nozzle_layout.h"
#include "control/cooling_control.h"
#include "cooling/boundary_condition.h"
#include "cooling/mould.h"
#include "cooling/nozzle.h"
#include "cooling/rollers.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "platform/logger.h"
#include "platform/number_format.h"
#include "platform/paths.h"
#include "platform/workbook.h"
#include "results/temperature_file.h"
#include "results/virtual_values.h"
#include "server/http_daemon_xls.h"
#include "solver/evalue.h"
#include "solver/konti_model.h"
#include "solver/slab.h"

namespace tavora {

namespace fs = std::filesystem;

// Filled by GetDirectory: the temporary folder, always ending in a separator.
std::string TempDirectory;
// Either the project's log/scutl/ folder or TempDirectory; when empty, CreateObjets logs to the
// system temporary folder instead.
std::string LogDirectory;
std::string ProgramDirectory;
std::unique_ptr<TInitData> InitData;

namespace {}  // namespace

TInitData::TInitData() = default;

// DoneObjets comes first, so the server and solver are gone before anything they read is freed;
// the channel object is reset after it, and its reset can throw.
TInitData::~TInitData() {
  DoneObjets();
  try {
    VVirtualValues.reset();  // closes an open channel log
  } catch (const std::exception&) {
    ReportMessage(kKindError, 897, "Error Done Temperature Field");
  }
  // Set only by CreateObjets, so a container that never started the log writes no stop banner.
  if (banner_written_) {
    TLogger::Instance().LogStopBanner();
  }
}

// TMPDIR is used only when set and non-empty, else "/tmp". The inner catch keeps a failure on the
// log folder from skipping ProgramDirectory.
void TInitData::GetDirectory() {
  try {
    const char* tmp = std::getenv("TMPDIR");
    TempDirectory = WithSeparator(tmp && *tmp ? tmp : "/tmp");
    try {
      if (const char* project = std::getenv("projectdir")) {
        LogDirectory = WithSeparator(ExpandEnvironment(project)) + "log/scutl/";
        // The project's folder is used only if it already exists; it is not created here.
        if (fs::is_directory(LogDirectory)) {
          ReportMessage(kKindMessage, 30, "Set projectdirlog/scutl/");
        } else {
          LogDirectory = TempDirectory;
          ReportMessage(kKindWarning, 352, "Set temporary path");
        }
      } else {
        LogDirectory = TempDirectory;
        ReportMessage(kKindWarning, 351, "Set temporary path");
      }
    } catch (const std::exception&) {
      ReportMessage(kKindError, 402, "Error of set directory for temporary and log files");
      LastErrorCode = 402;
    }
    ProgramDirectory = ProgramFolder();
  } catch (const std::exception&) {
    ReportMessage(kKindError, 419, "Exception of temporary directory");
    LastErrorCode = 419;
  }
}

// Without a container these give strand 1 and thickness 200.
int OwnerStrand(const TInitData* owner) { return owner ? owner->GlobalStrand : 1; }
int OwnerThickness(const TInitData* owner) { return owner ? owner->GlobalThickness : 200; }

// Writes the correction back: a strand of 0 or less becomes 1. "%2.2d" pads to at least two
// digits, so 3 gives "03" and 12 gives "12".
std::string TInitData::StrGlobalStrand() {
  if (GlobalStrand <= 0) GlobalStrand = 1;
  return Format("%2.2d", GlobalStrand);
}

void TInitData::CreateObjets() {
  LogOptions log;
  log.folder = LogDirectory.empty() ? fs::temp_directory_path() : fs::path(LogDirectory);
  // With strand 1 the log's base name is "TavoraT01".
  log.base_name = "TavoraT" + StrGlobalStrand();
  try {
    TLogger::Instance().Start(log);
  } catch (const std::exception& e) {
    ReportMessage(kKindError, 141, std::string("Log file could not be started: ") + e.what());
  }
  // Written even when Start failed, and marked so the destructor writes the matching stop banner.
  TLogger::Instance().LogStartBanner();
  banner_written_ = true;

  try {
    // Keeps a settings object the application already made; only a missing one is created.
    if (!Setting) Setting = std::make_unique<ToSetting>();
  } catch (const std::exception&) {
    ReportMessage(kKindError, 886, "Error Create Objects");
  }

  try {
    CreateModelObjects();
    VVirtualValues = std::make_unique<TVirtualValues>();
    VVirtualValues->FOwner = this;
    VVirtualValues->SetValues();
    VVirtualValues->WriteCfgXLS();
    // The Tavora law of the cooling zones averages the speed and superheat histories.
    VoSecondaryCooling->ChannelHistory = [this](int channel, int iz1, int iz2) {
      return VVirtualValues ? VVirtualValues->WindowSamples(channel, iz1, iz2)
                            : std::vector<double>{};
    };
    // Set only when every model object and the channel object were made without an exception.
    created_ = true;
  } catch (const std::exception&) {
    ReportMessage(kKindError, 889, "Error Create Objects");
  }
}

void TInitData::CreateModelObjects() {
  // Owned objects, in the order they depend on each other; each gets its owner at once.
  VoSlab = std::make_unique<TSlab>();
  VoSlab->FOwner = this;
  VoCaster = std::make_unique<TCaster>();
  VoCaster->FOwner = this;
  // The segments get their owner only when the caster made them.
  if (VoCaster->VSegments) VoCaster->VSegments->FOwner = this;
  VoSteel = std::make_unique<ToSteel>();
  VoSteel->FOwner = this;
  VoMould = std::make_unique<TMould>();
  VoMould->FOwner = this;
  VoRollers = std::make_unique<TRollers>();
  VoRollers->FOwner = this;
  VoNozzles = std::make_unique<TNozzles>();
  VoNozzles->FOwner = this;
  VoNozzleLayout = std::make_unique<TNozzleLayout>();
  VoNozzleLayout->FOwner = this;
  VoSecondaryCooling = std::make_unique<TSecondaryCooling>();
  VoSecondaryCooling->FOwner = this;
  VoHeat = std::make_unique<THeat>();
  VoHeat->FOwner = this;
  VoEvalue = std::make_unique<TEvalue>();
  VoEvalue->FOwner = this;
  VoBoundaryCondition = std::make_unique<TBoundaryCondition>();
  VoBoundaryCondition->FOwner = this;
  VoTemperature = std::make_unique<TTemperatureFile>();
  VoTemperature->FOwner = this;
  VoCoolingControl = std::make_unique<TCoolingControl>(*this);
}

void TInitData::DoneObjets() {
  try {
    // The data server's writers and a running solver read every object below: both end first.
    VTCPHttpDaemonXLS.reset();
    VKontiModel.reset();
    // Freed in the reverse order of creation.
    VoCoolingControl.reset();
    VoTemperature.reset();
    VoBoundaryCondition.reset();
    VoEvalue.reset();
    VoHeat.reset();
    VoSecondaryCooling.reset();
    VoNozzleLayout.reset();
    VoNozzles.reset();
    VoRollers.reset();
    VoMould.reset();
    VoSteel.reset();
    VoCaster.reset();
    VoSlab.reset();
  } catch (const std::exception&) {
    ReportMessage(kKindError, 899, "Error Done Temperature Field");
  }
}

// Reads every row from 0 to LastRow. Keys compare upper-cased, so "tminimal" matches. An unknown
// key leaves ok true and the row is skipped. The two address keys take the text as it stands and
// never end the reading.
void TInitData::SetFromXLS(const Sheet& sheet) {
  for (int row = 0; row <= sheet.LastRow(); ++row) {
    const std::string key = UpperCase(sheet.AsText(0, row));
    auto real = [&](double& field) {
      const auto v = sheet.AsFloat(1, row);
      if (!v) return false;
      field = *v;
      return true;
    };
    auto integer = [&](int& field) {
      const auto v = sheet.AsInteger(1, row);
      if (!v) return false;
      field = static_cast<int>(*v);
      // Only a number that converts is stored: a cell reading "abc" under GLOBALSTRAND leaves the
      // strand unchanged and stops at that row.
      return true;
    };
    bool ok = true;
    if (key == "TMINIMAL")
      ok = real(Tminimal);
    else if (key == "TMAXIMAL")
      ok = real(Tmaximal);
    else if (key == "TIMEOUTPUT")
      ok = real(TimeOutput);
    else if (key == "TIMESTEP")
      ok = real(TimeStep);
    else if (key == "SHELLCRITICAL")
      ok = real(ShellCritical);
    else if (key == "GLOBALWIDTH")
      ok = integer(GlobalWidth);
    else if (key == "GLOBALTHICKNESS")
      ok = integer(GlobalThickness);
    else if (key == "GLOBALSTRAND")
      ok = integer(GlobalStrand);
    else if (key == "TCPPORTSERVER")
      ok = integer(TCPportServer);
    else if (key == "TCPPORTCLIENT")
      ok = integer(TCPportClient);
    else if (key == "TCP_IPSERVER")
      TCP_IPServer = sheet.AsText(1, row);
    else if (key == "TCP_IPCLIENT")
      TCP_IPClient = sheet.AsText(1, row);
    // A cell that does not convert ends the reading; what was read so far stays.
    if (!ok) return;
  }
}

// Writes from row 1 on and leaves row 0 untouched. The four reals take rows 1–4, the five integers
// rows 5–9, the two addresses rows 10–11 and SHELLCRITICAL row 12. SetFromXLS finds keys by name,
// so it reads these rows in any order.
void TInitData::GetToXLS(Sheet& sheet) const {
  const struct {
    const char* key;
    double value;
  } reals[] = {{"TMINIMAL", Tminimal},
               {"TMAXIMAL", Tmaximal},
               {"TIMEOUTPUT", TimeOutput},
               {"TIMESTEP", TimeStep}};
  int row = 1;
  for (const auto& r : reals) {
    sheet.SetText(0, row, r.key);
    sheet.SetFloat(1, row++, r.value);
  }
  const struct {
    const char* key;
    int value;
  } integers[] = {{"GLOBALWIDTH", GlobalWidth},
                  {"GLOBALTHICKNESS", GlobalThickness},
                  {"GLOBALSTRAND", GlobalStrand},
                  {"TCPPORTSERVER", TCPportServer},
                  {"TCPPORTCLIENT", TCPportClient}};
  for (const auto& r : integers) {
    sheet.SetText(0, row, r.key);
    sheet.SetInteger(1, row++, r.value);
  }
  sheet.SetText(0, row, "TCP_IPSERVER");
  sheet.SetText(1, row++, TCP_IPServer);
  sheet.SetText(0, row, "TCP_IPCLIENT");
  sheet.SetText(1, row++, TCP_IPClient);
  // After the older keys, so that their rows stay where readers of the older layout look.
  sheet.SetText(0, row, "SHELLCRITICAL");
  sheet.SetFloat(1, row, ShellCritical);
}

}  // namespace tavora

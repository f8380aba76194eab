/*
 * Holds the program-wide settings object and moves its fields to and from the settings workbook.
 * GetFileAndDirectory finds the workbook, creating one when none is found, and then reads it.
 * ReadCFG matches CFG rows by group and key: folders go through FolderRule, files through
 * FileRule, and pace, catch-up and cooling texts through parsers that keep the old value on bad
 * text. WriteCFG writes the fields back at fixed rows and rewrites the TRANSLATE sheet from the
 * dictionary. The dictionary map is read and changed only under dictionary_mutex_.
 */
#include "app/setting.h"

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/ui_language.h"
#include "control/cooling_mode.h"
#include "platform/number_format.h"
#include "platform/paths.h"
#include "platform/workbook.h"

namespace tavora {

namespace fs = std::filesystem;

// Null until start-up or a test assigns one; Translate and the run checks test it before use.
std::unique_ptr<ToSetting> Setting;

// Usable before start-up or in tests without a settings object: the text then comes back as given.
std::string Translate(std::string_view text) {
  // Through the dictionary, in the language the user chose (ui_language.h).
  return Setting ? ShownText(*Setting, text) : std::string(text);
}

namespace {

constexpr const char* kProgramName = "tavora";
// Width given to every header column by WriteHeader.
constexpr int kWidth30Chars = 7680;
constexpr const char* kCfgSheet = "CFG";
constexpr const char* kTranslateSheet = "TRANSLATE";
/// The longest text a workbook cell holds.
constexpr std::size_t kMaxCellText = 32767;
// Report codes for the retired DataBindAddress row and for dictionary entries too long for a cell.
constexpr int kCodeOldDataAddress = 925;
constexpr int kCodeEntryTooLong = 926;

// A workbook is a settings workbook by its sheet "CFG", wherever that stands: a caster workbook
// saved under the settings' name must neither be read as settings nor written over.
int SettingsSheet(const Workbook& book, const std::string& file, const char* doing) {
  // A negative index means no CFG sheet. The throw refuses both reading and writing, and `doing`
  // says which was refused.
  const int cfg = book.FindSheet(kCfgSheet, true);
  if (cfg < 0)
    throw WorkbookError(file + ": not a settings workbook (it has no sheet \"CFG\"); " + doing);
  return cfg;
}

// Headers go into row 0 in format F1, one widened column each. Data rows therefore start at row 1,
// and the format is reset so that later cells are written plain.
void WriteHeader(Sheet& sheet, std::initializer_list<const char*> headers) {
  int col = 0;
  sheet.SetCurrentFormat(CellFormat::F1);
  for (const char* h : headers) {
    sheet.SetColumnWidth(col, kWidth30Chars);
    sheet.SetText(col++, 0, h);
  }
  sheet.SetCurrentFormat(CellFormat::Default);
}

}  // namespace

ToSetting::ToSetting() = default;

// Resolves a folder. An empty value becomes the fallback name under the working folder, and a
// relative value is joined to the working folder. When no working folder is set, a relative value
// stays relative to the current folder. For example, with working folder /w, the value "out" names
// /w/out; if that folder can be neither found nor created, the Output folder under /w is created
// and used, and the pair is remembered for StoredFolder.
std::string ToSetting::FolderRule(const std::string& value, const char* fallback_name) {
  const fs::path base = WorkingDirectory.empty() ? fs::path() : fs::path(WorkingDirectory);
  // An empty folder would name the file-system root: it means the table's fallback folder.
  std::string folder = value.empty() ? (base / fallback_name).string() : value;
  if (fs::path(folder).is_relative() && !base.empty()) folder = (base / folder).string();
  folder = WithSeparator(folder);
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return folder;
  fs::create_directories(folder, ec);
  // Either a creation error or a result that is still no folder sends the rule to the fallback.
  if (!ec && fs::is_directory(folder)) return folder;
  // Unusable folder: point the field at a fallback folder under the working folder instead of
  // leaving it naming a place that does not exist.
  const std::string fallback = WithSeparator((base / fallback_name).string());
  fs::create_directories(fallback, ec);
  // The fallback lives in memory only: the settings workbook keeps the user's value.
  folder_fallbacks_[fallback_name] = {fallback, value};
  ReportMessage(kKindWarning, 209,
                "Folder " + value + " could not be created, " + fallback + " is used instead");
  return fallback;
}

// The user's original value is written back only while the field still equals the recorded
// fallback. Once the field holds anything else, that field is written.
std::string ToSetting::StoredFolder(const char* fallback_name, const std::string& field) const {
  const auto it = folder_fallbacks_.find(fallback_name);
  return it != folder_fallbacks_.end() && it->second.first == field ? it->second.second : field;
}

// Each folder goes through FolderRule with an empty value, so each is the named folder under the
// working folder. The temporary folder doubles as the log folder.
void ToSetting::UseWorkingFolders() {
  DirInput = FolderRule("", "Input");
  DirOutput = FolderRule("", "Output");
  DirTmp = FolderRule("", "Temp");
  DirHelp = FolderRule("", "Help");
  TempDirectory = DirTmp;
  LogDirectory = DirTmp;
}

// An existing file named as given wins; otherwise the name is tried inside DirInput. CFG rows are
// read in sheet order, so a File row above the Directory/Input row is looked up in whatever
// DirInput held then. Any other value yields an empty name.
std::string ToSetting::FileRule(const std::string& value) const {
  if (value.empty()) return {};
  std::error_code ec;
  if (fs::is_regular_file(value, ec)) return value;
  if (fs::is_regular_file(DirInput + value, ec)) return DirInput + value;
  return {};
}

void ToSetting::GetFileAndDirectory() {
  ProgramFileDirectory = ProgramFolder();
  ProgramDirectory = ProgramFileDirectory;
  ProgramFileName = kProgramName;

  // An environment variable named after the program selects the configuration folder. When it
  // names no folder, the documents folder is used, and GetMyDocumentsPath throws when there is
  // none.
  if (const char* env = std::getenv(ProgramFileName.c_str())) {
    lEnvConfigPath = WithSeparator(ExpandEnvironment(env));
    if (!fs::is_directory(lEnvConfigPath)) lEnvConfigPath = WithSeparator(GetMyDocumentsPath());
  }

  // A name already set before this call takes the workbook from the configuration folder;
  // otherwise it comes from the working folder, or the current folder when none is set.
  const std::string file_name = ProgramFileName + ".XLSX";
  if (!lXLSConfigName.empty()) {
    lXLSConfigName = lEnvConfigPath + file_name;
  } else {
    lXLSConfigName =
        WorkingDirectory.empty() ? file_name : (fs::path(WorkingDirectory) / file_name).string();
  }
  // Fallback order: the chosen name, then the copy in the program folder, then a new workbook
  // written under the chosen name.
  if (!fs::exists(lXLSConfigName)) {
    if (fs::exists(ProgramFileDirectory + file_name)) {
      lXLSConfigName = ProgramFileDirectory + file_name;
    } else {
      // No ReadCFG has run yet, so the new workbook holds the fields as they are now: the folders
      // are empty unless set earlier, and DirHelp is at its default.
      CreateXLSconfig();
    }
  }
  ReadWriteCFG(false);
}

void ToSetting::ReadWriteCFG(bool iWrite) {
  if (iWrite) {
    WriteCFG();
  } else {
    ReadCFG();
  }
}

// Rows without a known group and key are ignored, and a later duplicate row overwrites an earlier
// one.
void ToSetting::ReadCFG() {
  const Workbook book = Workbook::Open(lXLSConfigName);
  {
    const Sheet& cfg = book.At(SettingsSheet(book, lXLSConfigName, "not read"));
    for (int row = 1; row <= cfg.LastRow(); ++row) {
      const std::string group = cfg.AsText(0, row);
      const std::string key = cfg.AsText(1, row);
      const std::string text = cfg.AsText(2, row);
      auto number = [&](double fallback) { return cfg.FloatOr(2, row, fallback); };
      if (group == "Directory") {
        if (key == "Program")
          ProgramFileDirectory = text;
        else if (key == "Input")
          DirInput = FolderRule(text, "Input");
        else if (key == "Output")
          DirOutput = FolderRule(text, "Output");
        else if (key == "Temp") {
          // A Temp row moves the temporary folder and the log folder together.
          DirTmp = FolderRule(text, "Temp");
          TempDirectory = DirTmp;
          LogDirectory = DirTmp;
        } else if (key == "Help")
          DirHelp = FolderRule(text, "Help");
        else if (key == "Root")
          FolderRoot = text;
      } else if (group == "File") {
        if (key == "FileCaster")
          XLSConfigCaster = FileRule(text);
        else if (key == "FileSteel")
          XLSSteel = FileRule(text);
        else if (key == "FileTransient")
          XLSTransient = FileRule(text);
      } else if (group == "Time") {
        // CatchUp passes -1 as its fallback, so a cell that gives no number ends in
        // ReadCatchUpTime's warning rather than being taken.
        if (key == "Step")
          TimeStep = number(0.5);
        else if (key == "TimeInput")
          TimeInput = number(10);
        else if (key == "TimeOutput")
          TimeOutput = number(10);
        else if (key == "Pace")
          ReadPace(text);
        else if (key == "CatchUp")
          ReadCatchUpTime(number(-1), text);
      } else if (group == "Control" && key == "Cooling") {
        ReadCoolingMode(text);
      } else if (group == "Language" && key == "Language") {
        iLang = cfg.IntOr(2, row, 0);
        SetShownLanguage(iLang);
      } else if (group == "Server" && key == "DataAddress") {
        // An empty cell keeps the address the object already holds.
        if (!text.empty()) DataServerAddress = text;
      } else if (group == "Server" && key == "DataBindAddress") {
        // Earlier versions wrote all interfaces here whether or not anyone chose them.
        ReportMessage(kKindWarning, kCodeOldDataAddress,
                      "Settings workbook: Server / DataBindAddress (\"" + text +
                          "\") is no longer read; the data server listens on " +
                          DataServerAddress + " unless Server / DataAddress names another address");
      } else if (group == "Limit") {
        if (key == "Tmin")
          TemperatureMin = number(600);
        else if (key == "Tmax")
          TemperatureMax = number(1600);
        else if (key == "HTCmax")
          HTCmax = number(5000);
      }
    }
  }

  // Without a TRANSLATE sheet the dictionary stays as it was and error 700 is reported; the CFG
  // values read above stay in force.
  const int translate = book.FindSheet(kTranslateSheet, true);
  if (translate < 0) {
    ReportMessage(kKindError, 700, "Exception language dictionary");
    return;
  }
  const Sheet& tr = book.At(translate);
  // Held for the whole sheet, so no Translate call sees a half-filled dictionary.
  std::lock_guard lock(dictionary_mutex_);
  for (int row = 1; row <= tr.LastRow(); ++row) {
    const std::string key = tr.AsText(0, row);
    if (key.empty() && !tr.Find(0, row)) continue;  // a blank row is no entry
    // emplace never overwrites: a key already present keeps its first translation, and the
    // duplicate is reported as error 700.
    if (!DLanguage.emplace(key, tr.AsText(1, row)).second)
      ReportMessage(kKindError, 700, "Exception language dictionary");
  }
}

// An unparsable text leaves Pace unchanged and warns with the accepted names.
void ToSetting::ReadPace(const std::string& text) {
  if (const auto pace = ParsePace(text)) {
    Pace = *pace;
    return;
  }
  ReportMessage(kKindWarning, 213,
                "Settings workbook: pace \"" + text + "\" is not one of " + kPaceNames + "; " +
                    PaceName(Pace) + " is kept");
}

// The mode is stored as its canonical name, not as the text typed. An unknown text leaves
// CoolingMode unchanged.
void ToSetting::ReadCoolingMode(const std::string& text) {
  if (const auto mode = ParseCoolingMode(text)) {
    CoolingMode = std::string(CoolingModeName(*mode));
    return;
  }
  ReportMessage(kKindWarning, 630,
                "Settings workbook: cooling mode \"" + text + "\" is not one of " +
                    kCoolingModeNames + "; " + CoolingMode + " is kept");
}

// Accepts any finite value from 0 on. The caller's -1 fallback, other negatives, infinities and
// NaN keep CatchUpTime and warn with code 213, the same code a bad pace uses.
void ToSetting::ReadCatchUpTime(double value, const std::string& text) {
  if (std::isfinite(value) && value >= 0) {
    CatchUpTime = value;
    return;
  }
  ReportMessage(kKindWarning, 213,
                "Settings workbook: catch-up time \"" + text +
                    "\" is not a number of seconds from 0 on; " + Format("%g", CatchUpTime) +
                    " s is kept");
}

// Rewrites the opened workbook, which must already have a CFG sheet, at fixed rows 1 to 21 of CFG
// and from row 1 of TRANSLATE, then saves it. Row positions matter only here, since ReadCFG finds
// rows by group and key. This code clears no row beyond those it writes.
void ToSetting::WriteCFG() {
  Workbook book = Workbook::Open(lXLSConfigName);
  Sheet& cfg = book.At(SettingsSheet(book, lXLSConfigName, "not written"));
  auto text = [&](int row, const char* group, const char* key, const std::string& value) {
    cfg.SetText(0, row, group);
    cfg.SetText(1, row, key);
    cfg.SetText(2, row, value);
  };
  // An empty file name writes no value cell, so whatever column 2 of that row held is not
  // overwritten.
  auto file = [&](int row, const char* key, const std::string& value) {
    cfg.SetText(0, row, "File");
    cfg.SetText(1, row, key);
    if (!value.empty()) cfg.SetText(2, row, value);
  };
  auto number = [&](int row, const char* group, const char* key, double value) {
    cfg.SetText(0, row, group);
    cfg.SetText(1, row, key);
    cfg.SetFloat(2, row, value);
  };
  // Folders go through StoredFolder, so a fallback chosen for this run does not replace the user's
  // configured folder in the workbook.
  text(1, "Directory", "Program", ProgramFileDirectory);
  text(2, "Directory", "Input", StoredFolder("Input", DirInput));
  text(3, "Directory", "Output", StoredFolder("Output", DirOutput));
  text(4, "Directory", "Temp", StoredFolder("Temp", DirTmp));
  text(5, "Directory", "Help", StoredFolder("Help", DirHelp));
  file(6, "FileCaster", XLSConfigCaster);
  file(7, "FileSteel", XLSSteel);
  file(8, "FileTransient", XLSTransient);
  number(9, "Time", "Step", TimeStep);
  number(10, "Time", "TimeInput", TimeInput);
  number(11, "Time", "TimeOutput", TimeOutput);
  number(12, "Time", "TimeOutput", TimeOutput);
  cfg.SetText(0, 13, "Language");
  cfg.SetText(1, 13, "Language");
  cfg.SetInteger(2, 13, iLang);
  number(14, "Limit", "Tmin", TemperatureMin);
  number(15, "Limit", "Tmax", TemperatureMax);
  number(16, "Limit", "HTCmax", HTCmax);
  text(17, "Server", "DataAddress", DataServerAddress);
  text(18, "Time", "Pace", PaceName(Pace));
  number(19, "Time", "CatchUp", CatchUpTime);
  text(20, "Directory", "Root", FolderRoot);
  text(21, "Control", "Cooling", CoolingMode);

  // A workbook without TRANSLATE gets one appended with its header, and the new sheet is taken to
  // be the last index.
  int translate = book.FindSheet(kTranslateSheet, true);
  if (translate < 0) {
    WriteHeader(book.AddSheet(kTranslateSheet), {"ENGLISH", "CZECH"});
    translate = book.SheetCount() - 1;
  }
  Sheet& tr = book.At(translate);
  int row = 1;
  bool too_long = false;
  // Dictionary() returns a copy, so the lock is not held while cells are written. Entries follow
  // the map's key order.
  for (const auto& [key, value] : Dictionary()) {
    // An entry no cell can hold would make the whole save fail, and with it every setting.
    if (key.size() > kMaxCellText || value.size() > kMaxCellText) {
      too_long = true;
      continue;
    }
    tr.SetText(0, row, key);
    // A text not translated yet gets the program's own Czech text, where it has one.
    tr.SetText(1, row, value == key ? BuiltInCzech(key).value_or(value) : value);
    ++row;
  }
  if (too_long)
    ReportMessage(kKindWarning, kCodeEntryTooLong,
                  "Dictionary entries longer than a cell holds are not written");
  book.Save(lXLSConfigName);
}

// Rows that the later ReadCFG does not find leave those fields at the object's current values.
void ToSetting::CreateXLSconfig() {
  Workbook book;
  Sheet& cfg = book.AddSheet("CFG");
  WriteHeader(cfg, {"GROUP", "KEY", "VALUE"});
  const struct {
    const char* group;
    const char* key;
    std::string value;
  } texts[] = {{"Directory", "Program", ProgramFileDirectory},
               {"Directory", "Input", DirInput},
               {"Directory", "Output", DirOutput},
               {"Directory", "Temp", DirTmp},
               {"Directory", "Help", DirHelp},
               {"File", "FileCaster", XLSConfigCaster},
               {"File", "FileSteel", XLSSteel},
               {"File", "FileTransient", XLSTransient}};
  int row = 1;
  for (const auto& t : texts) {
    cfg.SetText(0, row, t.group);
    cfg.SetText(1, row, t.key);
    cfg.SetText(2, row, t.value);
    ++row;
  }
  const struct {
    const char* key;
    double value;
  } times[] = {{"Step", TimeStep}, {"TimeInput", TimeInput}, {"TimeOutput", TimeOutput}};
  for (const auto& t : times) {
    cfg.SetText(0, row, "Time");
    cfg.SetText(1, row, t.key);
    cfg.SetFloat(2, row, t.value);
    ++row;
  }
  Sheet& tr = book.AddSheet("TRANSLATE");
  WriteHeader(tr, {"ENGLISH", "CZECH"});
  const char* words[][2] = {{"Yes", "Ano"}, {"No", "Ne"}, {"Cancel", "Storno"}};
  // The bound 3 matches the three rows of `words`.
  for (int i = 0; i < 3; ++i) {
    tr.SetText(0, i + 1, words[i][0]);
    tr.SetText(1, i + 1, words[i][1]);
  }
  book.Save(lXLSConfigName);
}

// A missing key is stored mapped to itself, so it appears in TRANSLATE on the next write, ready
// for translating. An entry with an empty translation shows its key.
std::string ToSetting::Translate(std::string_view iText) {
  std::lock_guard lock(dictionary_mutex_);
  const std::string key(iText);
  auto it = DLanguage.find(key);
  if (it == DLanguage.end()) {
    DLanguage.emplace(key, key);
    return key;
  }
  return it->second.empty() ? key : it->second;
}

// Lookup works as in Translate, but storing is capped.
std::string ToSetting::TranslateOffered(std::string_view iText) {
  std::lock_guard lock(dictionary_mutex_);
  const auto it = DLanguage.find(std::string(iText));
  if (it != DLanguage.end()) return it->second.empty() ? it->first : it->second;
  // Only this method counts toward the cap, and the count is never reset for the object's life.
  // For example, a 300-byte text is returned unchanged and not stored.
  if (iText.size() <= kMaxOfferedLength && offered_added_ < kMaxOfferedTexts) {
    DLanguage.emplace(std::string(iText), std::string(iText));
    ++offered_added_;
  }
  return std::string(iText);
}

std::map<std::string, std::string> ToSetting::Dictionary() const {
  std::lock_guard lock(dictionary_mutex_);
  return DLanguage;
}

// Order: the command-line root, the settings root, the working folder, then the current folder. A
// failing current_path yields an empty string.
std::string ToSetting::ChoiceRoot() const {
  if (!FolderRootForRun.empty()) return FolderRootForRun;
  if (!FolderRoot.empty()) return FolderRoot;
  std::error_code ec;
  return WorkingDirectory.empty() ? fs::current_path(ec).string() : WorkingDirectory;
}

// Both names are made absolute against the working folder (or the current one), canonicalized and
// required to be existing folders.
bool ToSetting::InsideChoiceRoot(const std::string& folder) const {
  std::error_code ec;
  const fs::path base = WorkingDirectory.empty() ? fs::current_path(ec) : fs::path(WorkingDirectory);
  const auto resolved = [&](const std::string& name) -> std::optional<fs::path> {
    fs::path path(name);
    if (path.is_relative()) path = base / path;
    std::error_code error;
    fs::path real = fs::canonical(path, error);  // links resolved: none leads out
    if (error || !fs::is_directory(real, error)) return std::nullopt;
    return real;
  };
  const auto root = resolved(ChoiceRoot());
  // An empty folder name is refused rather than read as the working folder.
  const auto dir = folder.empty() ? std::nullopt : resolved(folder);
  if (!root || !dir) return false;
  // The folder lies inside when the root's components are its leading components. For example,
  // root /data accepts /data/runs and /data itself, but refuses /database, because "database"
  // differs from "data".
  auto d = dir->begin();
  for (auto r = root->begin(); r != root->end(); ++r, ++d)
    if (d == dir->end() || *r != *d) return false;
  return true;
}

// Valid indexes are 0 to 5. Any other reads as 0.0 after error 207 is reported.
double ToSetting::GetZCrossSection(int index) const {
  if (index < 0 || index >= static_cast<int>(FZCrossSection.size())) {
    ReportMessage(kKindError, 207, tavora::Translate("Exception secondary zone"));
    return 0.0;
  }
  return FZCrossSection[static_cast<std::size_t>(index)];
}

// An out-of-range index is ignored without any report, unlike the getter.
void ToSetting::SetZCrossSection(int index, double position) {
  if (index < 0 || index >= static_cast<int>(FZCrossSection.size())) return;
  FZCrossSection[static_cast<std::size_t>(index)] = position;
}

}  // namespace tavora

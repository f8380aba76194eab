#include "views/editor_setting.h"

#include <filesystem>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "platform/paths.h"
#include "views/editor_files.h"
#include "views/simulation.h"

namespace tavora {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr TNumberLimits kTimeStepLimits{kTimeStepMin, kTimeStepMax, 0.01};
constexpr TNumberLimits kPeriodLimits{0, 86400, 1};
constexpr std::size_t kMaxAddress = 253;

const char* const kFolders[] = {"DirInput", "DirOutput", "DirTmp", "DirHelp"};
const char* const kWorkbooks[] = {"XLSConfigCaster", "XLSSteel", "XLSTransient"};

std::string& Folder(ToSetting& s, const std::string& key) {
  return key == "DirInput"    ? s.DirInput
         : key == "DirOutput" ? s.DirOutput
         : key == "DirTmp"    ? s.DirTmp
                              : s.DirHelp;
}
std::string& WorkbookField(ToSetting& s, const std::string& key) {
  return key == "XLSConfigCaster" ? s.XLSConfigCaster
         : key == "XLSSteel"      ? s.XLSSteel
                                  : s.XLSTransient;
}

// A workbook is shown by its name in the input folder when it lies there, else as it stands.
std::string Shown(const std::string& file, const std::string& input) {
  if (!input.empty() && file.size() > input.size() && file.rfind(input, 0) == 0)
    return file.substr(input.size());
  return file;
}

class TSettingEditor : public TEditor {
 public:
  void ReportOpen() const override {
    ReportMessage(kKindMessage, 702, Translate("Open panel of global setting of program"));
  }
  void ReportClose() const override {
    ReportMessage(kKindMessage, 701, Translate("Close panel of global setting of program"));
  }

  // The time step is the solver's, as on the simulation panel: shown from the model (its caster
  // workbook may set it) and written there as well as into the settings.
  json Load(TInitData& model) const override {
    ToSetting& s = *Setting;
    json fields = {{"TimeStep", model.TimeStep}, {"TimeInput", s.TimeInput},
                   {"TimeOutput", s.TimeOutput}, {"ServerIP", s.ServerIP},
                   {"ClientIP", s.ClientIP},     {"ServerPort", s.ServerPort},
                   {"ClientPort", s.ClientPort}, {"iLang", s.iLang}};
    for (const char* key : kFolders) fields[key] = Folder(s, key);
    for (const char* key : kWorkbooks) fields[key] = Shown(WorkbookField(s, key), s.DirInput);
    return {{"fields", fields},
            {"limits",
             {{"TimeStep", LimitsJson(kTimeStepLimits)},
              {"TimeInput", LimitsJson(kPeriodLimits)},
              {"TimeOutput", LimitsJson(kPeriodLimits)},
              {"ServerPort", {1, 65535, 1}},
              {"ClientPort", {1, 65535, 1}}}},
            {"choices", {{"iLang", {"English", "Czech"}}}},
            {"workbooks", WorkbooksIn(s.DirInput, true)},
            {"settingsFile", s.lXLSConfigName}};
  }

  TEditorAnswer Apply(TInitData& model, const json& fields) const override {
    // The fields on a settings object of their own, written only when all fit.
    ToSetting staged;
    Transfer(*Setting, staged);
    staged.TimeStep = model.TimeStep;
    TEditorAnswer answer;
    TFieldReader read(fields, answer);
    read.Number("TimeStep", staged.TimeStep, kTimeStepLimits);
    read.Number("TimeInput", staged.TimeInput, kPeriodLimits);
    read.Number("TimeOutput", staged.TimeOutput, kPeriodLimits);
    read.Integer("ServerPort", staged.ServerPort, 1, 65535);
    read.Integer("ClientPort", staged.ClientPort, 1, 65535);
    read.Choice("iLang", staged.iLang, 2);
    for (const char* key : {"ServerIP", "ClientIP"}) {
      std::string& address = key[0] == 'S' ? staged.ServerIP : staged.ClientIP;
      read.Text(key, address);
      if (address.size() > kMaxAddress) read.Refuse(key, "Text too long");
    }
    for (const char* key : kFolders) ReadFolder(read, key, Folder(staged, key));
    // A workbook is shown by its name in the input folder and chosen in the (new) one.
    for (const char* key : kWorkbooks)
      ReadWorkbook(read, key, Setting->DirInput, staged.DirInput, WorkbookField(staged, key));
    if (!answer.Written()) return answer;
    Transfer(staged, *Setting);
    model.TimeStep = staged.TimeStep;
    return answer;
  }

  json Action(TInitData& model, std::string_view action, const json& body) const override {
    if (action != "save") return TEditor::Action(model, action, body);
    if (body.contains("fields")) {
      std::lock_guard lock(model.ModelLock);
      TEditorAnswer answer = Apply(model, body.at("fields"));
      if (!answer.Written()) throw TEditorRefusal(std::move(answer));
    }
    try {
      Setting->ReadWriteCFG(true);
    } catch (const std::exception& e) {
      ReportMessage(kKindError, kCodeSettingsNotSaved,
                    Translate("Configuration not saved: ") + e.what());
      throw TEditorRefusal(500, kCodeSettingsNotSaved, "Configuration not saved");
    }
    return {{"saved", Setting->lXLSConfigName}};
  }

 private:
  // The fields the editor writes (the dictionary stays with the program's settings).
  static void Transfer(const ToSetting& from, ToSetting& to) {
    for (auto m : {&ToSetting::TimeStep, &ToSetting::TimeInput, &ToSetting::TimeOutput})
      to.*m = from.*m;
    for (auto m : {&ToSetting::ServerPort, &ToSetting::ClientPort, &ToSetting::iLang})
      to.*m = from.*m;
    for (auto m : {&ToSetting::ServerIP, &ToSetting::ClientIP, &ToSetting::DirInput,
                   &ToSetting::DirOutput, &ToSetting::DirTmp, &ToSetting::DirHelp,
                   &ToSetting::XLSConfigCaster, &ToSetting::XLSSteel, &ToSetting::XLSTransient})
      to.*m = from.*m;
  }

  // A folder must exist: a page is no place to create folders on the plant's computer. It must
  // lie inside the root the settings or the command line allow, since the page's other file
  // checks only keep names inside the folders chosen here.
  static void ReadFolder(TFieldReader& read, const char* key, std::string& folder) {
    std::string value = folder;
    read.Text(key, value);
    if (value == folder) return;
    std::error_code ec;
    if (value.empty() || !fs::is_directory(value, ec))
      return read.Refuse(key, "Folder does not exist");
    if (!Setting->InsideChoiceRoot(value))
      return read.Refuse(key, "Folder outside the folders this program may use");
    folder = WithSeparator(value);
  }

  // A workbook is a name of the input folder (or empty); an unchanged value stays as it is.
  static void ReadWorkbook(TFieldReader& read, const char* key, const std::string& shown_in,
                           const std::string& input, std::string& file) {
    std::string value = Shown(file, shown_in);
    const std::string before = value;
    read.Text(key, value);
    if (value == before) return;
    if (value.empty()) return file.clear();
    const auto inside = FileInFolder(input, value);
    std::error_code ec;
    if (!inside || !IsWorkbookName(value, true))
      return read.Refuse(key, "File name leaves its folder");
    if (!fs::is_regular_file(*inside, ec)) return read.Refuse(key, "File does not exist");
    file = input + value;
  }
};

}  // namespace

std::unique_ptr<TEditor> MakeSettingEditor() { return std::make_unique<TSettingEditor>(); }

}  // namespace tavora

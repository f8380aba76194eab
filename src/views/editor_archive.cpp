/*
 * Serves the "Load Heats" archive editor. Load offers the folder choice and names the archived
 * field already read; Apply writes nothing. The "select" action lists a folder's workbooks, and
 * the "read" action reads chosen workbooks one by one through DMglobal's archive reader. Folder
 * indexes are checked against ConfiguredFolderNames, and each file name passes ChosenWorkbook, so
 * reading stays inside a configured folder.
 */
#include "views/editor_archive.h"

#include <filesystem>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "results/temperature_file.h"
#include "views/editor_files.h"

namespace tavora {

using nlohmann::json;

namespace {

constexpr int kCodeRunning = 55;
constexpr int kCodeReadFailed = 56;
// Index 1 is "Output" in ConfiguredFolderNames' order.
constexpr int kOutputFolder = 1;  // results are saved in the output folder

class TArchiveEditor : public TEditor {
 public:
  void ReportOpen() const override {}
  void ReportClose() const override {}

  json Load(TInitData&) const override {
    // The archived field the views show, if one was read.
    const std::string shown = DMglobal && DMglobal->ArchivReadYes()
                                  ? std::filesystem::path(DMglobal->ArchivField).filename().string()
                                  : std::string();
    return {{"fields", {{"Folder", kOutputFolder}, {"MultiSelect", false}}},
            {"choices", {{"Folder", ConfiguredFolderNames()}}},
            {"shown", shown}};
  }
  // The empty answer counts as written, but the model is not touched.
  TEditorAnswer Apply(TInitData&, const json&) const override { return {}; }

  json Action(TInitData& model, std::string_view action, const json& body) const override {
    if (action == "select") return {{"files", WorkbooksIn(ConfiguredFolder(FolderName(body)))}};
    if (action == "read") return Read(model, body);
    return TEditor::Action(model, action, body);
  }

 private:
  static std::string FolderName(const json& body) {
    const json fields = body.value("fields", json::object());
    // A missing Folder defaults to the output folder, while a fields value that is not an object
    // yields null and is refused.
    const json folder = fields.is_object() ? fields.value("Folder", json(kOutputFolder)) : json();
    const auto& names = ConfiguredFolderNames();
    // With three folder names, only the integers 0, 1 and 2 pass; 3, -1 or the text "1" refuse the
    // request.
    if (!folder.is_number_integer() || folder.get<int>() < 0 ||
        folder.get<std::size_t>() >= names.size())
      RefuseRequest();
    return names[folder.get<std::size_t>()];
  }

  // "Read file": each chosen workbook in turn through the run control; the last one read is
  // the field the views show.
  static json Read(TInitData& model, const json& body) {
    const std::string folder = FolderName(body);
    const json names = body.value("files", json::array());
    // A missing, non-array or empty file list is refused before anything is read.
    if (!names.is_array() || names.empty()) RefuseRequest();
    // While a run is started nothing is read, and the request is answered 409.
    if (DMglobal->StartYes()) {
      DMglobal->ReadFieldFromArchiv();  // reports 55 and reads nothing
      throw TEditorRefusal(409, kCodeRunning, "The archive file don not read. Simulation run.");
    }
    json read = json::array();
    for (const json& name : names) {
      if (!name.is_string()) RefuseRequest();
      DMglobal->ArchivField = ChosenWorkbook(folder, name.get<std::string>()).string();
      // A read is judged by whether the model's temperature object was replaced. If the pointer is
      // unchanged, the file counts as failed and later files are not tried, but files read before
      // it stay read.
      const TTemperatureFile* before = model.VoTemperature.get();
      DMglobal->ReadFieldFromArchiv();
      if (model.VoTemperature.get() == before)
        throw TEditorRefusal(422, kCodeReadFailed, "Exception read of file.");
      // The answer lists only the names read, in the order sent; the last one is the field the
      // views show.
      read.push_back(name);
    }
    return {{"read", read}};
  }
};

}  // namespace

std::unique_ptr<TEditor> MakeArchiveEditor() { return std::make_unique<TArchiveEditor>(); }

}  // namespace tavora

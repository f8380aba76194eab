/*
 * Maps the three configured folder names to the Setting's directories and lists or resolves
 * workbooks inside them. WorkbooksIn and WorkbooksOfFolders give sorted file names for the page.
 * ChosenWorkbook turns a folder name and file name chosen in the page back into a path, refusing
 * with 808 any name that FileInFolder does not place inside the folder or that fails the workbook
 * check.
 */
#include "views/editor_files.h"

#include <algorithm>

#include "app/setting.h"
#include "platform/paths.h"
#include "views/editor.h"

namespace tavora {

namespace fs = std::filesystem;

namespace {
constexpr int kCodeOutsideFolder = 808;
}

const std::vector<std::string>& ConfiguredFolderNames() {
  // The order matters: the archive editor's Folder choice is an index into this list.
  static const std::vector<std::string> names = {"Input", "Output", "Temp"};
  return names;
}

std::string ConfiguredFolder(const std::string& name) {
  // Without Setting, or for an unknown name, the folder is empty; an empty folder lists no files
  // and ChosenWorkbook refuses it.
  if (!Setting) return {};
  if (name == "Input") return Setting->DirInput;
  if (name == "Output") return Setting->DirOutput;
  if (name == "Temp") return Setting->DirTmp;
  return {};
}

bool IsWorkbookName(const fs::path& name, bool xls_too) {
  std::string ext = name.extension().string();
  // The extension is compared in lower case, so "Heat.XLSX" counts as a workbook.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".xlsx" || (xls_too && ext == ".xls");
}

nlohmann::json WorkbooksIn(const std::string& folder, bool xls_too) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code overloads make an unreadable or missing folder give a short or empty list
  // instead of throwing.
  if (!folder.empty())
    for (const auto& entry : fs::directory_iterator(folder, ec))
      if (entry.is_regular_file(ec) && IsWorkbookName(entry.path().filename(), xls_too))
        names.push_back(entry.path().filename().string());
  // Sorting gives the page a stable order regardless of the directory's own order.
  std::sort(names.begin(), names.end());
  return names;
}

nlohmann::json WorkbooksOfFolders() {
  nlohmann::json folders = nlohmann::json::array();
  for (const auto& name : ConfiguredFolderNames())
    folders.push_back({{"folder", name}, {"files", WorkbooksIn(ConfiguredFolder(name))}});
  return folders;
}

fs::path ChosenWorkbook(const std::string& folder_name, const std::string& name) {
  const std::string folder = ConfiguredFolder(folder_name);
  const auto inside = folder.empty() ? std::nullopt : FileInFolder(folder, name);
  // Both a name that leaves its folder and a name without a workbook extension get the same
  // 400/808 refusal.
  if (!inside || !IsWorkbookName(name))
    throw TEditorRefusal(400, kCodeOutsideFolder, "File name leaves its folder");
  return *inside;
}

}  // namespace tavora

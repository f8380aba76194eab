// Files that editors let the user choose: workbooks of the configured folders (input, output,
// temporary), named by folder and file name, never a path from the page.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavora {

/// "Input", "Output", "Temp".
const std::vector<std::string>& ConfiguredFolderNames();
/// The settings' folder of that name; empty for any other name.
std::string ConfiguredFolder(const std::string& name);

/// ".xlsx" (and ".xls" when `xls_too`), in any letter case.
bool IsWorkbookName(const std::filesystem::path& name, bool xls_too = false);
/// The workbook names in `folder`, sorted.
nlohmann::json WorkbooksIn(const std::string& folder, bool xls_too = false);
/// `[{"folder", "files"}]` for every configured folder.
nlohmann::json WorkbooksOfFolders();

/// The .xlsx file `name` of the configured folder `folder_name`; a name that leaves its folder
/// or is no workbook throws TEditorRefusal (808).
std::filesystem::path ChosenWorkbook(const std::string& folder_name, const std::string& name);

}  // namespace tavora

// Chart pictures of the editors' charts, written into the output folder under a name the server
// gives: the page sends the picture it drew, never a file name.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace tavora {

/// Writes the PNG picture of a "data:image/png;base64," address as `base` + ".png" in `folder`
/// (with "_1", "_2", … when that name exists), whole. Returns the path written. Throws
/// std::runtime_error when the address holds no PNG picture or the file cannot be written.
std::filesystem::path WriteChartPicture(const std::filesystem::path& folder,
                                        const std::string& base, const std::string& address);

/// An editor's chart picture action: the body's "picture" written into the output folder as
/// `base`; answers `{"file"}`. Throws TEditorRefusal (852) when no picture can be written.
nlohmann::json SaveChartPicture(const std::string& base, const nlohmann::json& body);

/// `text` with every character other than letters, digits, '-' and '_' replaced by '_', so that
/// a name taken from the model stays one file name in its folder.
std::string FileNamePart(const std::string& text);

}  // namespace tavora

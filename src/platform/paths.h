// Folder names as the program keeps them (with a trailing separator) and the program's own file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavora {

/// The folder with exactly one trailing separator ("a/b//" and "a/b" give "a/b/"; "" gives "/").
std::string WithSeparator(std::string folder);
/// The running program's file, empty when the system does not say.
std::string ProgramFile();
/// The running program's folder with a trailing separator, "./" when the system does not say.
std::string ProgramFolder();

/// The value with its $VAR and ${VAR} references expanded from the environment; unknown ones
/// become empty.
std::string ExpandEnvironment(const std::string& value);

/// `folder` / `name` when `name` is a plain relative name that stays inside `folder` (no
/// absolute path, no "..", no way out through a link); nothing otherwise.
std::optional<std::filesystem::path> FileInFolder(const std::filesystem::path& folder,
                                                  std::string_view name);

}  // namespace tavora

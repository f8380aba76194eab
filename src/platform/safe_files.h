// Files written whole and never over one another: the names of the part files a save writes
// before its rename, their removal after an interrupted run, free result names, and a probe of
// a folder's room before long work starts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavora {

/// mkstemp template of the part file written beside `target` before it is renamed into place:
/// hidden, and carrying the writing process's id, so that a later start can tell an abandoned
/// part file from one that a running process is still writing.
std::string PartFileTemplate(const std::filesystem::path& target);

/// Removes the part files in `folder` left by processes that no longer run; returns how many.
/// Never throws; a folder that cannot be read counts as clean.
int RemoveStalePartFiles(const std::filesystem::path& folder);

/// A file name that does not exist yet: Prefix+Suffix, else Prefix+N+Suffix for N = 1, 2, ...
/// (always numbered when `always_number`).
std::string UniqueFileName(const std::string& prefix, const std::string& suffix,
                           bool always_number);

/// `file` when no such file exists, else the same name with "_1", "_2", … before the extension.
std::filesystem::path FreeFileName(const std::filesystem::path& file);

/// Checks that `folder` exists (creating it) and can take a file of `bytes` bytes: a probe file
/// is created, given that room and removed. Returns an empty text when it can, else the reason.
std::string ProbeWritableFolder(const std::filesystem::path& folder, std::uintmax_t bytes);

/// Writes `bytes` into a part file beside `file` and renames it into place, so that a reader
/// never sees half a file; an existing file of that name is replaced. Throws (with the reason)
/// when it cannot; the part file is then removed.
enum class TDurability {
  Durable,  ///< forced to the disk before the rename
  /// Not forced to the disk: for files rewritten many times a minute and remade from the model
  /// whenever lost. Readers still see them whole and a crash costs one version, while the wait
  /// for the disk would hold up the work that writes them.
  Scratch,
};
void WriteFileWhole(const std::filesystem::path& file, std::string_view bytes,
                    TDurability durability = TDurability::Durable);
/// As WriteFileWhole, but an existing file is never replaced: the bytes go under `file`, or if
/// that exists under the first free name with "_1", "_2", … before the extension. Returns the
/// name written.
std::filesystem::path WriteNewFileWhole(const std::filesystem::path& file, std::string_view bytes);
/// The file's bytes, whole; empty when it cannot be read.
std::string ReadFileWhole(const std::filesystem::path& file);

}  // namespace tavora

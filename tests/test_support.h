// Shared helpers of the tests: a scratch folder per test and a recorder of reports.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/report_message.h"

namespace tavora::test {

/// A fresh folder under the temporary folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

/// Attaches a fresh message list and forgets the reporter's last text; detaches on destruction.
class MessageRecorder {
 public:
  MessageRecorder();
  ~MessageRecorder();
  std::vector<TMessageEntry> Entries() const { return list_->Entries(); }
  /// True when a report with this code (and kind, when given) was recorded.
  bool Has(int code, const std::string& kind = {}) const;
  int Count(int code) const;

 private:
  std::shared_ptr<TMessageList> list_;
};

/// Path of a committed fixture under tests/data.
std::filesystem::path DataFile(const std::string& name);

/// The application's start-up in `dir`: its settings, then the run control with the model, on
/// the built-in plant unless `caster` names a workbook.
void StartModel(const std::filesystem::path& dir, const std::string& caster = {});

/// A coarse mesh of nw × nh × nz nodes on the started model, for short runs.
void UseCoarseMesh(int nw, int nh, int nz);

/// Starts the simulation of the started model and waits until `outputs` auxiliary passes have
/// ended and the run has stopped (at most a minute); the caller saves what it needs and stops.
void RunUntilOutputs(int outputs);

}  // namespace tavora::test

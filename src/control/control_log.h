// The control's own log beside the channel log: one tab-separated line per output with the mode
// and, per zone, target, computed surface temperature, set-point, actual flow and limit, so
// that readers of the channel log's layout see nothing new there.
#pragma once

#include <filesystem>
#include <fstream>

#include "control/control_status.h"

namespace tavora {

class TControlLog {
 public:
  /// Opens (appends to) the file; the header line is written when the file is new.
  explicit TControlLog(std::filesystem::path file);
  /// One line; a line that cannot be written is reported once (W 629) and the log stops.
  void Write(const TControlStatus& s);
  const std::filesystem::path& File() const { return file_; }

 private:
  void Header(const TControlStatus& s);
  std::filesystem::path file_;
  std::ofstream out_;
  bool header_ = false;
  bool failed_ = false;
};

}  // namespace tavora

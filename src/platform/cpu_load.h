// Processor load from the kernel's counters (/proc/stat), for the status display.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tavora {

/// Samples the processor counters; the load of each value is the share of non-idle time
/// between the last two samples. Value 0 is all processors together ("cpu" line), then one
/// value per processor ("cpu0", "cpu1", …).
class TCpuLoad {
 public:
  /// Takes a first sample, so that CpuCount is known at once (CpuUsage is 0 until the next).
  explicit TCpuLoad(std::filesystem::path stat_file = "/proc/stat");

  /// Takes a new sample and keeps the previous one. An unreadable file leaves no values.
  void SampleCpuCounters();
  /// Number of load values of the last sample.
  int CpuCount() const { return static_cast<int>(current_.size()); }
  /// Load of value `index` between the last two samples, 0 … 1; 0 when no ticks passed.
  /// Throws std::out_of_range for an index outside 0 … CpuCount() − 1.
  double CpuUsage(int index) const;

 private:
  struct Counters {
    std::string name;
    std::uint64_t busy = 0;
    std::uint64_t total = 0;
  };
  std::filesystem::path stat_file_;
  std::vector<Counters> previous_;
  std::vector<Counters> current_;
};

}  // namespace tavora

#include "platform/cpu_load.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tavora {

TCpuLoad::TCpuLoad(std::filesystem::path stat_file) : stat_file_(std::move(stat_file)) {
  SampleCpuCounters();
}

void TCpuLoad::SampleCpuCounters() {
  std::vector<Counters> sample;
  std::ifstream in(stat_file_);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("cpu", 0) != 0) continue;
    std::istringstream fields(line);
    Counters c;
    fields >> c.name;
    // user nice system idle iowait irq softirq steal (guest time is already inside user).
    std::uint64_t value = 0;
    for (int i = 0; i < 8 && fields >> value; ++i) {
      c.total += value;
      if (i != 3 && i != 4) c.busy += value;
    }
    sample.push_back(std::move(c));
  }
  previous_ = std::move(current_);
  current_ = std::move(sample);
}

double TCpuLoad::CpuUsage(int index) const {
  if (index < 0 || index >= CpuCount())
    throw std::out_of_range("processor load value " + std::to_string(index) + " outside 0 … " +
                            std::to_string(CpuCount() - 1));
  const Counters& now = current_[static_cast<std::size_t>(index)];
  // Processors may come and go between samples: match the previous sample by name.
  for (const Counters& before : previous_) {
    if (before.name != now.name) continue;
    if (now.total <= before.total || now.busy < before.busy) return 0.0;
    double share =
        static_cast<double>(now.busy - before.busy) / static_cast<double>(now.total - before.total);
    return share < 0.0 ? 0.0 : (share > 1.0 ? 1.0 : share);
  }
  return 0.0;
}

}  // namespace tavora

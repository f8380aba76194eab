// The application's start-up and shut-down around every command: settings first, then the run
// control with the model container; on the way out the run control shuts the model down in order.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tavora {

class TApplication {
 public:
  /// Settings, log and model start-up in the working folder. `args` are the program's
  /// parameters (for the log banner); a non-empty `caster` replaces the settings' caster workbook
  /// for this run only.
  explicit TApplication(const std::vector<std::string>& args, const std::string& caster = {});
  ~TApplication();  // orderly shut-down
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

 private:
  std::string settings_caster_;  ///< the settings' own caster workbook, written back at the end
};

/// Prints the address of every server the program runs (one line each).
void AnnounceServers(std::ostream& out);

}  // namespace tavora

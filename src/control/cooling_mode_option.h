// The cooling mode given on the command line (`run --cooling`, `serve --cooling`): it holds for
// this program run only, as the command line's caster workbook does; the settings get their own
// mode back at the end, unless the simulation panel chose another meanwhile.
#pragma once

#include <string>

namespace tavora {

class TCoolingModeForThisRun {
 public:
  /// `given` empty: the settings' mode stays. The name is checked by the command line.
  explicit TCoolingModeForThisRun(const std::string& given);
  ~TCoolingModeForThisRun();
  TCoolingModeForThisRun(const TCoolingModeForThisRun&) = delete;
  TCoolingModeForThisRun& operator=(const TCoolingModeForThisRun&) = delete;

 private:
  std::string saved_, given_;
  bool active_ = false;
};

}  // namespace tavora

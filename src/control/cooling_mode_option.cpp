/*
 * Writes a parsed mode name into the settings for the lifetime of the object. The destructor puts
 * the saved name back only if the setting still holds the name written here.
 */
#include "control/cooling_mode_option.h"

#include "app/setting.h"
#include "control/cooling_mode.h"

namespace tavora {

TCoolingModeForThisRun::TCoolingModeForThisRun(const std::string& given) {
  const auto mode = ParseCoolingMode(given);
  if (!Setting || !mode) return;
  saved_ = Setting->CoolingMode;
  given_ = std::string(CoolingModeName(*mode));
  Setting->CoolingMode = given_;
  active_ = true;
}

TCoolingModeForThisRun::~TCoolingModeForThisRun() {
  if (active_ && Setting && Setting->CoolingMode == given_) Setting->CoolingMode = saved_;
}

}  // namespace tavora

/*
 * Picks a live run's starting pace from the settings' pace and the age of the state file it
 * continues from.
 */
#include "app/run_pace.h"

#include <chrono>

namespace tavora {

double FileAge(const std::filesystem::path& file) {
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(file, ec);
  if (ec) return -1;
  return std::chrono::duration<double>(std::filesystem::file_time_type::clock::now() - written)
      .count();
}

// For example, with a passage of 600 s, a 120 s old file gives RealTime, while a file whose age is
// unknown (-1) keeps CatchUp.
TPace StartingPace(TPace setting, bool continues, double state_age, double passage) {
  if (setting != TPace::CatchUp || !continues) return setting;
  return state_age >= 0 && state_age <= passage ? TPace::RealTime : TPace::CatchUp;
}

}  // namespace tavora

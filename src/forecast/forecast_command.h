// `tavora forecast`: a forecast from a saved state (the strand's own state file unless --state
// names another), printed as a table and written as a workbook into the output folder.
#pragma once

#include <atomic>
#include <optional>
#include <ostream>
#include <string>

namespace tavora {

struct TForecastOptions {
  std::string state;            ///< state file; empty: the strand's state file
  std::string caster;           ///< caster workbook; empty: the settings' one or the built-in plant
  std::optional<double> speed;  ///< m/min
  double ramp = 0;              ///< s
  std::optional<double> tcast;  ///< °C
  double horizon = 1200;        ///< s
  std::optional<double> limit;  ///< mm from the meniscus
  bool advice = false;          ///< also search the speed advice
  bool curve = false;           ///< the zones follow their cooling curves
  /// Cooling mode whose loops set the flows during the forecast (plant: the flows held); empty:
  /// the settings' mode, as a study takes it.
  std::string cooling;
};

/// Set by a signal: the forecast ends at its next output, nothing is written.
extern std::atomic<bool> ForecastCancel;

/// Runs on the started-up model (TApplication); returns the exit status (0 on success).
int RunForecastCommand(const TForecastOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tavora

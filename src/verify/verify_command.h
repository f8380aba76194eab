// `tavora verify`: the verification suite on the started-up model, its table on the console and
// its report with plots in the output folder.
#pragma once

#include <ostream>

namespace tavora {

struct TVerifyOptions {
  bool Quick = false;  ///< the subset that runs in well under a minute
};

/// Runs the suite; returns 0 when every check passes, 1 when one fails or cannot run, 2 when
/// the model was not started.
int RunVerifyCommand(const TVerifyOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tavora

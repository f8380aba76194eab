// The opening and closing reports of the result views (kind "M").
#pragma once

#include <string>

namespace tavora {

struct TViewReport {
  int Code = 0;
  std::string Open;   ///< English text of the opening report
  std::string Close;  ///< of the closing report
};

/// The reports of a chart view or the channel table; nullptr for other view numbers.
const TViewReport* ViewReport(int view);

}  // namespace tavora

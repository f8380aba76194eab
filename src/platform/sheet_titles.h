// The title row of a sheet the program writes: bold (format "F1") from column 0, the cells after
// it in the default format.
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/workbook.h"

namespace tavora {

/// Writes `titles` into row 0 from column 0; any range of texts (strings, C strings, views).
template <class Range>
void SetTitleRow(Sheet& sheet, const Range& titles) {
  sheet.SetCurrentFormat(CellFormat::F1);
  int col = 0;
  for (const auto& title : titles) sheet.SetText(col++, 0, std::string_view(title));
  sheet.SetCurrentFormat(CellFormat::Default);
}

inline void SetTitleRow(Sheet& sheet, std::initializer_list<std::string_view> titles) {
  SetTitleRow<std::initializer_list<std::string_view>>(sheet, titles);
}

}  // namespace tavora

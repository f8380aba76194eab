// The program settings editor ("Global setting"): times, folders, workbooks, network addresses
// and the language choice, with "Save configuration" writing the settings workbook.
#pragma once

#include <memory>

#include "views/editor.h"

namespace tavora {

/// The settings workbook could not be written.
inline constexpr int kCodeSettingsNotSaved = 842;

std::unique_ptr<TEditor> MakeSettingEditor();

}  // namespace tavora

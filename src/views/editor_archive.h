// The archive of earlier fields ("Load Heats"): the workbooks of a configured folder, and the
// chosen result workbook read as the model's field through the run control.
#pragma once

#include <memory>

#include "views/editor.h"

namespace tavora {

std::unique_ptr<TEditor> MakeArchiveEditor();

}  // namespace tavora

// The workbook editor: any workbook of the configured folders (input, output, temporary) shown
// as sheets of cells, edited, and written back whole under the name in its field, inside those
// folders only.
#pragma once

#include <memory>

#include "views/editor.h"

namespace tavora {

/// A workbook that could not be read or written.
inline constexpr int kCodeWorkbookEditor = 843;
/// The workbook editor wrote a workbook.
inline constexpr int kCodeWorkbookWritten = 844;
/// Cells the editor shows of one workbook at most.
inline constexpr std::size_t kMaxEditorCells = 200000;

std::unique_ptr<TEditor> MakeExcelEditor();

}  // namespace tavora

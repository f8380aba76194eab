// The control's sheet of the result workbook ("CONTROL"): the mode of the output and, per zone,
// target, computed surface temperature, set-point, actual flow, curve flow and limits. A sheet
// of its own after the others, which readers of the older layout skip.
#pragma once

namespace tavora {

class TInitData;
class Workbook;

/// Appends the sheet when the container has a control (nothing otherwise).
void AppendControlSheet(Workbook& wb, TInitData* owner);

}  // namespace tavora

// The quality of a saved state in the result workbook: "QUALITY" (every indicator with its value,
// limits and judgement) and "SOFT_REDUCTION" (the window, the solid fraction along the strand and
// the plan of each segment).
#pragma once

namespace tavora {

class Workbook;
class TInitData;
struct TFieldSnapshot;
struct TQualityState;

void AppendQualitySheets(Workbook& wb, const TQualityState& state);
/// The quality of `field` evaluated with the live settings (the plant read under the model lock;
/// nothing is reported). Without a field or a model nothing is added.
void AppendQualitySheets(Workbook& wb, const TFieldSnapshot& field, TInitData* owner);

}  // namespace tavora

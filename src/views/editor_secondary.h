// The secondary-cooling editor's data: the zones it offers, the values of the shown zone that
// are stored when another zone is chosen or the editor is left, the zone's cooling curve, the
// water calculation from the curves and what leaving the editor recomputes.
#pragma once

#include <memory>
#include <vector>

#include "views/editor.h"

namespace tavora {

class TInitData;
class TCoolingZone;
class TSecondaryCooling;

/// Zone numbers the editor offers: 1 to 17, and no more than the caster's loop count or the
/// zones the model holds.
inline constexpr int kMaxEditorZones = 17;
int EditorZoneCount(const TInitData& data);

/// The values of the shown zone that the editor stores.
struct TZoneInput {
  double Flow = 0;  ///< l/min
  double PressureWater = 0;
  double PressureAir = 0;
  double Corection = 1;
  int NumberNozzles = 0;
};
TZoneInput ZoneInputOf(const TCoolingZone& zone);
/// Through the zone's validated setters (flow and pressure report values outside its limits).
void StoreZone(TCoolingZone& zone, const TZoneInput& input);

/// The zone's cooling curve: its points with a speed above 0 (m/min, l/min).
struct TZoneCurve {
  std::vector<double> x, y;
};
TZoneCurve ZoneCurve(const TCoolingZone& zone);

/// "Water calculation": every zone's flow from its curve at the casting speed (m/min).
void WaterCalculation(TSecondaryCooling& cooling, double cast_speed);
/// On leaving: every zone recomputes its curve parabola and its basic settings.
void RecomputeZones(TSecondaryCooling& cooling);

/// The secondary-cooling editor ("Secondary cooling").
std::unique_ptr<TEditor> MakeSecondaryEditor();

}  // namespace tavora

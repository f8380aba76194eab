/*
 * Moves secondary-cooling zone settings between the editor and the cooling model, and rebuilds
 * zone data from that model. EditorZoneCount bounds how many zones the editor offers. ZoneInputOf
 * and StoreZone copy one zone's flow, pressures, correction and nozzle count each way. ZoneCurve
 * gathers a zone's characteristic points. WaterCalculation and RecomputeZones walk every zone
 * index the cooling reports and skip any index whose zone pointer is null.
 */
#include "views/secondary_editor.h"

#include <algorithm>

#include "app/init_data.h"
#include "caster/caster.h"
#include "cooling/secondary_cooling.h"

namespace tavora {

// Zero without cooling data; otherwise the smallest of kMaxEditorZones, the cooling's NCircle and,
// only when a caster is loaded, its circuit count, never below zero. For example, limits 12, 9 and
// 8 give 8.
int EditorZoneCount(const TInitData& data) {
  if (!data.VoSecondaryCooling) return 0;
  int count = std::min(kMaxEditorZones, data.VoSecondaryCooling->NCircle());
  if (data.VoCaster) count = std::min(count, data.VoCaster->NumberOfCircuts);
  return std::max(count, 0);
}

TZoneInput ZoneInputOf(const TCoolingZone& zone) {
  return {zone.Flow(), zone.PressureWater(), zone.PressureAir, zone.Corection,
          zone.NumberNozzles};
}

void StoreZone(TCoolingZone& zone, const TZoneInput& input) {
  zone.SetFlow(input.Flow);
  zone.SetPressureWater(input.PressureWater);
  zone.Corection = input.Corection;
  zone.PressureAir = input.PressureAir;
  zone.NumberNozzles = input.NumberNozzles;
}

// Only points with a positive V value enter, and x and y are pushed together, so a non-positive
// point in the middle is skipped rather than ending the curve.
TZoneCurve ZoneCurve(const TCoolingZone& zone) {
  TZoneCurve curve;
  for (int i = 0; i < TCoolingZone::kCurvePoints; ++i)
    if (zone.GetChC_V(i) > 0) {
      curve.x.push_back(zone.GetChC_V(i));
      curve.y.push_back(zone.GetChC_Flow(i));
    }
  return curve;
}

void WaterCalculation(TSecondaryCooling& cooling, double cast_speed) {
  for (int i = 0; i < cooling.NCircle(); ++i)
    if (TCoolingZone* zone = cooling.GetZone(i)) zone->SetFlow(zone->SetFlowDleKrivky(cast_speed));
}

void RecomputeZones(TSecondaryCooling& cooling) {
  // One look at the rest of the model serves every zone.
  const TCoolingProcess process = cooling.Process(false);
  for (int i = 0; i < cooling.NCircle(); ++i)
    if (TCoolingZone* zone = cooling.GetZone(i)) {
      zone->SetPolynomOriginal();
      zone->SetTavoraBasic(process, i);
    }
}

}  // namespace tavora

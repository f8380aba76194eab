/*
 * Turns the model's plant objects and a field snapshot into the pieces the result charts share.
 * GatherViewPlant copies the heat, steel, caster, pyrometer and zone values into a TViewPlant, and
 * the other functions then read that copy together with a TFieldSnapshot. Every caption passes
 * through ViewText. Zone surface means come from LineMean over the slices that each face's nozzle
 * range covers. Rounded and Series turn per-slice vectors into compact JSON lines, and ChartFrame
 * adds markers, band, ranges and the heat line.
 */
#include "views/view_plant.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "app/init_data.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "cooling/cooling_zone.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "platform/number_format.h"
#include "results/temperature_file.h"

namespace tavora {

using nlohmann::json;

namespace {
// Held atomically, so setting the source and reading it from different threads need no lock; null
// means the dictionary's Translate is used.
std::atomic<TViewTextSource> text_source{nullptr};
}  // namespace

void SetViewTextSource(TViewTextSource source) { text_source = source; }

std::string ViewText(std::string_view text) {
  // The pointer is loaded once, so the null test and the call use the same source even if it is
  // swapped in between.
  const TViewTextSource source = text_source;
  return source ? source(text) : Translate(text);
}

TViewPlant GatherViewPlant(TInitData& model) {
  TViewPlant p;
  // The display range is always copied; each later group is filled only when the model owns that
  // object, otherwise the TViewPlant defaults remain.
  p.Tminimal = model.Tminimal;
  p.Tmaximal = model.Tmaximal;
  if (const THeat* heat = model.VoHeat.get()) {
    p.Sequence = heat->Sequence();
    p.HeatNumber = heat->NuHeat;
    p.CastSpeed = heat->CastSpeed;
    p.TCast = heat->TCast;
    p.Level = heat->Level;
    p.CastLength = heat->CastLength;
  }
  if (const ToSteel* steel = model.VoSteel.get()) {
    p.SteelId = steel->ID_Steel;
    p.SteelGroup = steel->Group;
    p.TL = steel->Tlikvidus;
    p.TS = steel->TSolidus;
  }
  if (TCaster* caster = model.VoCaster.get()) {
    p.Length = caster->Length();
    p.MoldHeight = caster->MoldHeight;
    p.EndRadius = caster->EndRadius();
    p.EndCage = caster->EndCage();
    p.Strand = caster->Strand;
    // The count is clamped to [0, kPyrometerSlots], so a negative count gives no pyrometers and a
    // larger one stops at the slot count.
    const int n = std::clamp(caster->NumberPyrometers, 0, TCaster::kPyrometerSlots);
    for (int ix = 0; ix < n; ++ix)
      p.Pyrometers.push_back(
          {static_cast<int>(caster->GetSidePyrometers(ix)), caster->GetPozitionPyrometers(ix)});
  }
  // A zone that GetZone does not return is skipped, but numbers stay n + 1, so a skipped zone
  // leaves a gap in the numbering.
  if (const TSecondaryCooling* cooling = model.VoSecondaryCooling.get())
    for (int n = 0; n < cooling->NCircle(); ++n)
      if (const TCoolingZone* zone = cooling->GetZone(n)) p.Zones.push_back({n + 1, zone->Flow()});
  return p;
}

// Each value follows its translated word after a colon; the superheat shows 0 when TCast is not
// above TL, e.g. TCast 1540 and TL 1520 give 20.0.
std::string HeatLine(const TViewPlant& p) {
  return ViewText("Sq") + Format(":%d ", p.Sequence) + ViewText("Heat") +
         Format(":%d ", p.HeatNumber) + ViewText("Steel") + Format(":%d ", p.SteelId) +
         // A blank before "Speed" as before every other word: "Group:3Speed" reads as a typo.
         ViewText("Group") + Format(":%d ", p.SteelGroup) + ViewText("Speed") +
         Format(": %4.2f m/min ", p.CastSpeed) + ViewText("Tsuper") +
         Format(": %4.1f °C", p.SuperHeat());
}

namespace {

// Mean of T(i, j, k) over the slices of [from, to] mm (caster co-ordinate); 0 when none lies in
// the mesh.
double LineMean(const TFieldSnapshot& f, int i, int j, double from, double to, double level) {
  // A zero or negative slice spacing would break the division below, so the mean is 0.
  if (f.dz <= 0) return 0;
  // Caster mm become slice indices by truncation from the meniscus: level 100, dz 50, from 330, to
  // 480 give k1 = trunc(4.6) = 4 and k2 = trunc(7.6) = 7, slices 4 to 7; a range wholly outside
  // the mesh leaves k1 above k2.
  const int k1 = std::max(0, static_cast<int>(std::trunc((from - level) / f.dz)));
  const int k2 = std::min(f.nz - 1, static_cast<int>(std::trunc((to - level) / f.dz)));
  double sum = 0;
  int count = 0;
  // count rises once per summed slice, so an empty range keeps it 0 and the mean 0.
  for (int k = k1; k <= k2; ++k, ++count) sum += f.T(i, j, k);
  return count > 0 ? sum / count : 0;
}

}  // namespace

TZoneSurface ZoneSurfaceTemperatures(const TFieldSnapshot& f, const TViewPlant& p) {
  // Only zones that both the plant list and the field's zone arrays hold are used; a longer Zones
  // list loses its tail.
  const std::size_t n = std::min<std::size_t>(p.Zones.size(), kFieldZones);
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  // Face means start as NaN and Mean as 0, so a face without nozzles stays NaN, which Rounded
  // turns into null.
  TZoneSurface s{std::vector<double>(n, kNone), std::vector<double>(n, kNone),
                 std::vector<double>(n, kNone), std::vector<double>(n)};
  // Without a field the vectors of size n are returned as they are, not emptied.
  if (!f.HasField()) return s;
  for (std::size_t z = 0; z < n; ++z) {
    double sum = 0;
    int faces = 0;
    // A face counts only when it has nozzles in the zone, e.g. SR 900 and LR 950 with no side
    // nozzles give Mean 925.
    auto face = [&](int nozzles, double from, double to, int i, int j, double& out) {
      if (nozzles <= 0) return;
      out = LineMean(f, i, j, from, to, p.Level);
      sum += out;
      ++faces;
    };
    face(f.NuTrysek_SR[z], f.COZmin_SR[z], f.COZmax_SR[z], 0, 0, s.SR[z]);
    face(f.NuTrysek_LR[z], f.COZmin_LR[z], f.COZmax_LR[z], 0, f.nh - 1, s.LR[z]);
    face(f.NuTrysek_SIDE[z], f.COZmin_SIDE[z], f.COZmax_SIDE[z], f.nw - 1, MiddleLayer(f.nh),
         s.Side[z]);
    s.Mean[z] = faces > 0 ? sum / faces : 0;
  }
  return s;
}

std::vector<std::string> ExtendedFoot(const TFieldSnapshot& f, const TViewPlant& p) {
  const TZoneSurface surface = ZoneSurfaceTemperatures(f, p);
  std::string temperatures = ViewText("Temperature") + " [°C]: ";
  std::string flows = ViewText("Flow") + " [l/min]: ";
  for (std::size_t z = 0; z < p.Zones.size(); ++z) {
    const int n = p.Zones[z].Number;
    // Zones beyond the surface vectors print 0 instead of reading past their end.
    const double t = z < surface.Mean.size() ? surface.Mean[z] : 0;
    temperatures += Format(" %d:%.0f", n, t);
    flows += Format(" %d:%.0f", n, p.Zones[z].Flow);
  }
  // The cast length is printed in mm as stored, not converted.
  return {Format("%.2f", p.CastLength), temperatures, flows};
}

std::vector<double> StrandPositions(const TFieldSnapshot& f, double level) {
  std::vector<double> x;
  if (!f.HasField()) return x;
  x.reserve(f.nz);
  // Slice k lies k × dz below the meniscus, e.g. dz 50 and level 100 give 100, 150, 200.
  for (int k = 0; k < f.nz; ++k) x.push_back(k * f.dz + level);
  return x;
}

std::vector<double> StrandLine(const TFieldSnapshot& f, int i, int j) {
  std::vector<double> y;
  // Only slice 0 is checked for containing (i, j); the other slices use the same i and j.
  if (!f.HasField() || !f.Contains(i, j, 0)) return y;
  y.reserve(f.nz);
  for (int k = 0; k < f.nz; ++k) y.push_back(f.T(i, j, k));
  return y;
}

json Rounded(const std::vector<double>& values, int decimals) {
  // 3.14159 with 2 decimals gives round(314.159) / 100 = 3.14; NaN and infinities become JSON
  // null.
  const double scale = std::pow(10.0, decimals);
  json out = json::array();
  for (const double v : values)
    out.push_back(std::isfinite(v) ? json(std::round(v * scale) / scale) : json());
  return out;
}

json Series(const std::string& name, const std::vector<double>& x, const std::vector<double>& y) {
  return {{"name", name}, {"x", Rounded(x)}, {"y", Rounded(y)}};
}

json ChartFrame(const TViewPlant& p) {
  json markers = json::array();
  auto marker = [&](const char* label, double at) {
    markers.push_back({{"label", ViewText(label)}, {"at", at}});
  };
  marker("Level", p.Level);
  marker("Mold", p.MoldHeight);
  marker("Radius End", p.EndRadius);
  marker("Cage End", p.EndCage);
  // The band pairs solidus with liquidus, and the length axis runs from 0 to the machine length.
  return {{"title", HeatLine(p)},
          {"markers", markers},
          {"band", {{"TS", p.TS}, {"TL", p.TL}}},
          {"lengthRange", {0, p.Length}},
          {"temperatureRange", {p.Tminimal, p.Tmaximal}},
          {"lengthTitle", ViewText("Length") + " [mm]"},
          {"temperatureTitle", ViewText("Temperature") + " [°C]"}};
}

}  // namespace tavora

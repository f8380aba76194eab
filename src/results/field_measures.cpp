/*
 * Reads measures off one published field snapshot. MeasurePoints gathers the plant's positions in
 * mm from the mould top out of the container's caster, mould and steel. MeasureField turns each
 * position into a slice by subtracting the meniscus level and dividing by the slice spacing, then
 * reads lengths, the shell at the mould exit and surface temperatures. OnMachine turns points off
 * the strand or past the caster into NaN. ShellThickness prefers the stored fronts and falls back
 * to interpolating temperatures at i = 0.
 */
#include "results/field_measures.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/init_data.h"
#include "caster/caster.h"
#include "cooling/mould.h"
#include "material/steel.h"
#include "results/front_location.h"
#include "results/temperature_file.h"
#include "solver/slab.h"

namespace tavora {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

int SliceOf(const TFieldSnapshot& f, double position, double level) {
  // Nearest slice, e.g. position 800, level 100, dz 50 gives round(14) = 14. A non-positive
  // spacing, or a result that is not finite or beyond ±1e9, gives -1, which ShellThickness and
  // OnMachine both treat as no slice.
  const double s = f.dz > 0 ? std::round((position - level) / f.dz) : -1.0;
  return std::isfinite(s) && std::fabs(s) < 1e9 ? static_cast<int>(s) : -1;
}
}  // namespace

double ShellThickness(const TFieldSnapshot& f, int k, double solidus, bool from_large) {
  if (!f.HasField() || k < 0 || k >= f.nz) return kNaN;
  const std::vector<double>& front = from_large ? f.FrontLR : f.FrontSR;
  // Stored fronts decide when present: DepthAt gets the slice's distance k·dz and half the height.
  if (!front.empty()) return DepthAt(front, f.dh, k * f.dz, f.Height / 2);
  // A field analysed without its fronts: the depth where the temperature reaches the solidus.
  double previous = 0.0;
  for (int n = 0; n < f.nh; ++n) {
    // n counts nodes from the chosen face: from the small-radius face j rises from 0, from the
    // large-radius face it falls from nh-1.
    const int j = from_large ? f.nh - 1 - n : n;
    const double t = f.T(0, j, k);
    if (t >= solidus) {
      if (n == 0) return 0.0;
      // Linear interpolation between the previous node and this one, e.g. previous 1400, t 1500,
      // solidus 1450, n 3 gives fraction 0.5 and (2 + 0.5)·dh.
      const double fraction = (solidus - previous) / (t - previous);
      return (n - 1 + fraction) * f.dh;
    }
    previous = t;
  }
  // No node of the line reached the solidus, so the shells are taken to have met and half the
  // height is returned.
  return f.Height / 2;
}

std::string AccuracyNote(const TFieldSnapshot& f) {
  // The default's spacing across the thickness, for this strand's thickness.
  const double verified = f.Height / (TSlab::kDefaultNh - 1);
  if (f.nh > 1 && f.dh > verified * 1.01)
    return fmt::format(
        "Mesh coarser across the thickness than the verified default ({:.1f} mm > {:.1f} mm): "
        "shell and lengths may lie further from the mesh-converged values than the verified "
        "tolerances",
        f.dh, verified);
  // The verification suite runs the built-in plant over this span of speeds; outside it the
  // stated tolerances are not shown to hold, and the note must not claim them.
  constexpr double kVerifiedSlowest = 0.6, kVerifiedFastest = 1.6;  // m/min
  const double v = f.G_CastingSpeed;
  // A speed of 0 or below skips this check; the 1e-9 slack keeps the bounds themselves inside the
  // verified span.
  if (v > 0 && (v < kVerifiedSlowest - 1e-9 || v > kVerifiedFastest + 1e-9))
    return fmt::format(
        "Casting speed {:.2f} m/min outside the verified speeds (tavora verify, built-in plant at "
        "{:.1f} to {:.1f} m/min): the mesh-converged tolerances are not shown to hold here; at "
        "2.5 m/min the shell at the mould exit reads about 10 % thin",
        v, kVerifiedSlowest, kVerifiedFastest);
  return "Within the mesh-converged values (tavora verify, built-in plant at 0.6 to 1.6 m/min): "
         "shell at the mould exit 5 % or 0.5 mm, liquid-pool length 2 %, metallurgical length and "
         "surface temperatures 1 %; at 2.5 m/min the shell at the mould exit reads about 10 % "
         "thin";
}

bool OnMachine(const TFieldSnapshot& f, int slice, double position, double caster_length) {
  // Slice 0 and the last slice are excluded as well as any point past the caster length, so
  // MeasureField reports NaN for them.
  return position <= caster_length && slice >= 1 && slice + 1 < f.nz;
}

TMeasurePoints MeasurePoints(TInitData& d) {
  TMeasurePoints p;
  TCaster& caster = *d.VoCaster;
  p.Level = d.VoMould->Level();
  p.Solidus = d.VoSteel->GetTSolidus();
  p.CasterLength = caster.Length();
  p.MouldHeight = caster.MoldHeight;
  p.EndRadius = caster.EndRadius();
  p.EndCage = caster.EndCage();
  // Clamped to the pyrometer slots so a negative or oversized count cannot read past them.
  const int n = std::clamp(caster.NumberPyrometers, 0, TCaster::kPyrometerSlots);
  for (int i = 0; i < n; ++i) p.Pyrometers.push_back(caster.GetPozitionPyrometers(i));
  return p;
}

TFieldMeasures MeasureField(const TFieldSnapshot& f, const TMeasurePoints& p) {
  TFieldMeasures m;
  m.MetallurgicalCenter = f.MetallurgicalLengthCenter;
  m.MetallurgicalMax = f.MetallurgicalLengthMax;
  m.PoolCenter = f.LiquidPoolLengthCenter;
  m.PoolMax = f.LiquidPoolLengthMax;
  const int exit = SliceOf(f, p.MouldHeight, p.Level);
  m.ShellSR = ShellThickness(f, exit, p.Solidus, false);
  m.ShellLR = ShellThickness(f, exit, p.Solidus, true);
  auto at = [&](int slice, double position, double value) {
    return OnMachine(f, slice, position, p.CasterLength) ? value : kNaN;
  };
  m.UnBending = at(f.iUnBending, p.EndRadius, f.SurfaceTemperatureUnBending);
  m.EndCage = at(f.iEndCage, p.EndCage, f.SurfaceTemperatureEndCage);
  // Only as many pyrometers as both the plant and the snapshot's calculated temperatures hold are
  // measured, the i-th of each paired.
  for (std::size_t i = 0; i < p.Pyrometers.size() && i < f.CalculatePyrometerTemperature.size();
       ++i)
    m.Pyrometers.push_back(at(SliceOf(f, p.Pyrometers[i], p.Level), p.Pyrometers[i],
                              f.CalculatePyrometerTemperature[i]));
  return m;
}

}  // namespace tavora

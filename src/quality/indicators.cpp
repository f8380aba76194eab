/*
 * Builds the quality indicators of one field snapshot against the plant and settings.
 * JudgeIndicators appends, in a fixed order, the trough, reheating, shell, two length and per-zone
 * indicators. Each comes from a helper that sets its value, its limits, whether it is judged,
 * crossed or clearly back, and its codes and texts. Positions along the strand become slice
 * indices through SliceAt, and every helper asks Reached whether the steel of this run has got
 * there yet. Nothing here reports a warning; the vector is only returned.
 */
#include "quality/indicators.h"

#include <algorithm>
#include <cmath>

#include "platform/number_format.h"
#include "results/field_measures.h"
#include "results/temperature_file.h"
#include "views/view_plant.h"

namespace tavora {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Each code's successor (code + 1) is the message when that indicator is clearly back; the two
// trough points take 640 and 642.
constexpr int kCodeTrough = 640;        // 640/641 unbending, 642/643 straightening
constexpr int kCodeReheat = 644;        // 644/645
constexpr int kCodeSupport = 646;       // 646/647
constexpr int kCodeTorch = 648;         // 648/649
// A zone warning takes the low or high code by the side crossed; both clear with kCodeZoneBack.
constexpr int kCodeZoneLow = 650;
constexpr int kCodeZoneHigh = 651;
constexpr int kCodeZoneBack = 652;
/// How far a temperature must be back inside its limits before a warning is cleared, K.
constexpr double kDeadBand = 5;

// Rounds (position - level) / f.dz to a slice, e.g. position 12000 mm, level 100, f.dz 50 gives
// 238. Gives -1 when f.dz is not positive or the quotient is not finite or beyond ±1e9, so the int
// cast cannot overflow; SurfaceAt then gives NaN for it.
int SliceAt(const TFieldSnapshot& f, double position, double level) {
  const double s = f.dz > 0 ? std::round((position - level) / f.dz) : -1.0;
  return std::isfinite(s) && std::fabs(s) < 1e9 ? static_cast<int>(s) : -1;
}

/// The small-radius surface at a point, as the store measures the unbending point: the node on
/// the width centre, its neighbour across and its two neighbours along the strand.
double SurfaceAt(const TFieldSnapshot& f, int u) {
  // Needs a slice on each side along the strand and a second node across, so -1 from SliceAt, the
  // first or last slice, or a field one node wide give NaN instead of reading outside the field.
  if (u < 1 || u + 1 >= f.nz || f.nw < 2) return kNaN;
  return (f.T(0, 0, u) + f.T(1, 0, u) + f.T(0, 0, u - 1) + f.T(0, 0, u + 1)) / 4;
}

/// Whether the steel cast in this run has reached `position` (mm from the mould top).
bool Reached(const TQualityPlant& p, double run_time, double position) {
  // Without a run time (NaN or infinite) every point counts as reached.
  if (!std::isfinite(run_time)) return true;
  const double v = p.CastSpeed / 60 * 1000;  // mm/s
  // The travel time from the meniscus: 1.2 m/min is 20 mm/s, so a point at 10000 mm with Level 100
  // is reached after 495 s. A speed of zero or below reaches nothing.
  return v > 0 && run_time >= (position - p.Level) / v;
}

TIndicator Trough(const TFieldSnapshot& f, const TQualityPlant& p, double run_time,
                  double low, double high, const char* key, const char* what, double position,
                  int code) {
  TIndicator x;
  x.Key = std::string("trough/") + key;
  x.Group = TIndicatorGroup::Trough;
  x.Label = Format("Surface at the %s point", what);
  x.Unit = "°C";
  x.Position = position;
  x.Low = low;
  x.High = high;
  // Inverted sense: the trough is a band to keep out of, so Crossed means the value lies inside
  // [low, high].
  x.Inside = true;
  const int u = SliceAt(f, position, p.Level);
  // Past the caster length no surface is read; NaN leaves the indicator unjudged.
  x.Value = position <= p.CasterLength ? SurfaceAt(f, u) : kNaN;
  x.Judged = std::isfinite(x.Value) && Reached(p, run_time, position);
  x.Crossed = x.Judged && x.Value >= low && x.Value <= high;
  // Clear only 5 K outside the band, e.g. a trough of 700–900 °C clears below 695 or above 905; a
  // NaN value is never Clear.
  x.Clear = x.Value < low - kDeadBand || x.Value > high + kDeadBand;
  x.CodeCrossed = code;
  x.CodeCleared = code + 1;
  x.TextCrossed = Format("Surface temperature at the %s point %.0f °C lies in the ductility "
                         "trough %.0f–%.0f °C: risk of transverse cracks",
                         what, x.Value, low, high);
  x.TextCleared = Format("Surface temperature at the %s point %.0f °C is out of the ductility "
                         "trough %.0f–%.0f °C again",
                         what, x.Value, low, high);
  return x;
}

void TroughIndicators(const TFieldSnapshot& f, const TQualityPlant& p, const TQualitySettings& s,
                      double run_time, std::vector<TIndicator>& out) {
  // The settings supply the trough bounds, with the field's unbending and end-cage limits as the
  // fallbacks handed to TroughLowOr and TroughHighOr.
  const double low = s.TroughLowOr(f.LimitSurfaceTemperatureUnBendingMin,
                                   f.LimitSurfaceTemperatureEndCageMin);
  const double high = s.TroughHighOr(f.LimitSurfaceTemperatureUnBendingMax,
                                     f.LimitSurfaceTemperatureEndCageMax);
  // A caster without an unbending curve is straightened at one point: judged once.
  if (p.EndRadius - p.UnbendingStart >= f.dz)
    out.push_back(Trough(f, p, run_time, low, high, "unbending", "unbending", p.UnbendingStart,
                         kCodeTrough));
  // The straightening point is always judged, with the code pair after the unbending one.
  out.push_back(Trough(f, p, run_time, low, high, "straightening", "straightening", p.EndRadius,
                       kCodeTrough + 2));
}

/// The surface lines the reheating is judged on, with their cooling-zone boundaries.
struct TFaceLine {
  // Face name, used in the key, label and texts.
  const char* Name;
  // Boundary table of the face: entry [e][0] is the slice where a stretch starts, [e][1] its zone
  // number; Count says how many entries are filled.
  const TZoneBoundaries* Entries;
  int Count;
  // Indices passed to f.T as its first two arguments for every slice of this face's line.
  int i, j;
};

void ReheatIndicators(const TFieldSnapshot& f, const TQualityPlant& p, const TQualitySettings& s,
                      double run_time, std::vector<TIndicator>& out) {
  // SR reads (0, 0), LR the last j index (f.nh - 1), and Side the last i index with the j from
  // MiddleLayer.
  const TFaceLine faces[] = {{"SR", &f.HraniceC_SR, f.NuHraniceC_SR, 0, 0},
                             {"LR", &f.HraniceC_LR, f.NuHraniceC_LR, 0, f.nh - 1},
                             {"Side", &f.HraniceC_Side, f.NuHraniceC_SIDE, f.nw - 1, MiddleLayer(f.nh)}};
  for (const TFaceLine& face : faces) {
    std::vector<double> line(static_cast<std::size_t>(f.nz));
    for (int k = 0; k < f.nz; ++k) line[k] = f.T(face.i, face.j, k);
    // The whole line is smoothed once, then every stretch of this face is measured on the smoothed
    // values.
    line = MetreMean(line, f.dz);
    // Clamped to the table size, so a larger count from the field cannot read past it.
    const int count = std::min(face.Count, kFieldBoundaries);
    for (int e = 0; e + 1 < count; ++e) {
      // A stretch runs from one boundary to the next; the last entry only closes the previous
      // stretch.
      const int from = (*face.Entries)[e][0], to = (*face.Entries)[e + 1][0];
      const int zone = (*face.Entries)[e][1];
      // Stretches that start at slice 0, are empty or reversed, reach the last slice or have no
      // zone number make no indicator.
      if (from < 1 || to <= from || to >= f.nz || zone < 1) continue;
      TIndicator x;
      // The key holds the entry index e rather than the zone, so two stretches with the same zone
      // number still get distinct keys.
      x.Key = Format("reheat/%s/%d", face.Name, e);
      x.Group = TIndicatorGroup::Reheating;
      x.Label = Format("Reheating %s, zone %d", face.Name, zone);
      x.Unit = "K";
      x.Position = from * f.dz + p.Level;
      const TReheat r = Reheating(line, from, to, f.dz);
      x.Value = r.Rise;
      x.High = s.ReheatRise;
      x.Rate = r.Rate;
      x.RateLimit = s.ReheatRate;
      // Judged only once steel has reached the end of the stretch, since the rise is measured over
      // all of it.
      x.Judged = Reached(p, run_time, to * f.dz + p.Level);
      x.Crossed = x.Judged && (r.Rise > s.ReheatRise || r.Rate > s.ReheatRate);
      // Clear needs both the rise and the rate under 95 % of their limits, e.g. a 100 K rise limit
      // clears below 95 K.
      x.Clear = r.Rise < 0.95 * s.ReheatRise && r.Rate < 0.95 * s.ReheatRate;
      x.CodeCrossed = kCodeReheat;
      x.CodeCleared = kCodeReheat + 1;
      x.TextCrossed = Format("Surface reheating on the %s face in zone %d: %.0f K, %.0f K/m "
                             "(limits %.0f K, %.0f K/m)",
                             face.Name, zone, r.Rise, r.Rate, s.ReheatRise, s.ReheatRate);
      x.TextCleared = Format("Surface reheating on the %s face in zone %d within its limits "
                             "again (%.0f K, %.0f K/m)",
                             face.Name, zone, r.Rise, r.Rate);
      out.push_back(std::move(x));
    }
  }
}

void ShellIndicator(const TFieldSnapshot& f, const TQualityPlant& p, double run_time,
                    std::vector<TIndicator>& out) {
  // Written as !(x > 0) so that zero, negative and NaN all leave this indicator out.
  if (!(p.ShellCritical > 0)) return;
  TIndicator x;
  x.Key = "shell/mould-exit";
  x.Group = TIndicatorGroup::Shell;
  x.Label = "Shell at the mould exit";
  x.Unit = "mm";
  x.Position = p.MouldHeight;
  x.Low = p.ShellCritical;
  const int k = SliceAt(f, p.MouldHeight, p.Level);
  const double sr = ShellThickness(f, k, p.TS, false);
  const double lr = ShellThickness(f, k, p.TS, true);
  // The thinner of the two ShellThickness values (last flag false and true) is judged.
  x.Value = std::min(sr, lr);
  // Judged as the store's own warning judges it: once the surface has a shell on both faces.
  x.Judged = sr > 0 && lr > 0 && Reached(p, run_time, p.MouldHeight);
  // No codes are set, so TAlarmBook reports nothing for this indicator; Clear keeps its default
  // true.
  x.Crossed = x.Judged && x.Value < p.ShellCritical;
  out.push_back(std::move(x));
}

TIndicator LengthIndicator(const TFieldSnapshot& f, const TQualityPlant& p, double run_time,
                           double limit, const char* key, const char* what, int code) {
  TIndicator x;
  x.Key = std::string("length/") + key;
  x.Group = TIndicatorGroup::Length;
  x.Label = Format("End of solidification against the %s", what);
  x.Unit = "mm";
  x.Position = limit;
  x.High = limit;
  // Adding Level puts the end of solidification in the frame of the limit, mm from the mould top.
  x.Value = f.MetallurgicalLengthMax + p.Level;
  // A limit of zero or less, e.g. a margin at least as large as the position it is taken from, is
  // never judged.
  x.Judged = f.HasField() && limit > 0 && Reached(p, run_time, limit);
  x.Crossed = x.Judged && x.Value > limit;
  // Clear one f.dz before the limit: limit 19500 mm with f.dz 50 clears below 19450 mm.
  x.Clear = x.Value < limit - f.dz;
  x.CodeCrossed = code;
  x.CodeCleared = code + 1;
  x.TextCrossed = Format("The strand solidifies at %.0f mm, beyond the %s at %.0f mm", x.Value,
                         what, limit);
  x.TextCleared = Format("The strand solidifies at %.0f mm, before the %s at %.0f mm again",
                         x.Value, what, limit);
  return x;
}

void ZoneIndicators(const TFieldSnapshot& f, const TQualityPlant& p, const TQualitySettings& s,
                    double run_time, std::vector<TIndicator>& out) {
  TViewPlant view;
  // The zones' slices use the heat's level, so the view carries HeatLevel rather than Level.
  view.Level = p.HeatLevel;
  // Clamped so a bad zone count cannot index past the per-zone arrays of the field.
  const int zones = std::clamp(p.Zones, 0, kFieldZones);
  view.Zones.resize(static_cast<std::size_t>(zones));
  const TZoneSurface surface = ZoneSurfaceTemperatures(f, view);
  for (int z = 0; z < zones; ++z) {
    const double target = f.LimitSurfaceTemperatureSegment[z];
    const double mean = surface.Mean[z];
    // Zones without a positive target or mean, NaN included, are skipped.
    if (!(target > 0) || !(mean > 0)) continue;
    // The zone ends where its furthest face ends; it is judged once steel has reached that point.
    const double end = std::max({f.COZmax_SR[z], f.COZmax_LR[z], f.COZmax_SIDE[z]});
    TIndicator x;
    x.Key = Format("zone/%d", z + 1);
    x.Group = TIndicatorGroup::Zone;
    x.Label = Format("Zone %d surface", z + 1);
    x.Unit = "°C";
    // Earliest start over the faces whose NuTrysek entry is positive; a face without one
    // contributes end, so it cannot pull the start before a used face.
    x.Position = std::min({f.NuTrysek_SR[z] > 0 ? f.COZmin_SR[z] : end,
                           f.NuTrysek_LR[z] > 0 ? f.COZmin_LR[z] : end,
                           f.NuTrysek_SIDE[z] > 0 ? f.COZmin_SIDE[z] : end});
    x.Value = mean;
    x.Low = target - s.ZoneBand;
    x.High = target + s.ZoneBand;
    x.Judged = Reached(p, run_time, end);
    const bool low = mean < x.Low, high = mean > x.High;
    x.Crossed = x.Judged && (low || high);
    // Target 1000 °C with a band of 50 K: crossed below 950 or above 1050, clear only between 955
    // and 1045.
    x.Clear = mean > x.Low + kDeadBand && mean < x.High - kDeadBand;
    // The side crossed picks the code, as it picks "above" or "below" in the text.
    x.CodeCrossed = high ? kCodeZoneHigh : kCodeZoneLow;
    x.CodeCleared = kCodeZoneBack;
    x.TextCrossed = Format("Zone %d: mean surface temperature %.0f °C %s its target %.0f °C "
                           "± %.0f K",
                           z + 1, mean, high ? "above" : "below", target, s.ZoneBand);
    x.TextCleared = Format("Zone %d: mean surface temperature %.0f °C within its target %.0f °C "
                           "± %.0f K again",
                           z + 1, mean, target, s.ZoneBand);
    out.push_back(std::move(x));
  }
}

}  // namespace

// Zone falls out of the switch to the final return, which also answers any value outside the enum.
const char* GroupKey(TIndicatorGroup group) {
  switch (group) {
    case TIndicatorGroup::Trough: return "trough";
    case TIndicatorGroup::Reheating: return "reheating";
    case TIndicatorGroup::Shell: return "shell";
    case TIndicatorGroup::Length: return "length";
    case TIndicatorGroup::Zone: break;
  }
  return "zone";
}

// Same layout as GroupKey: Zone and any other value reach the final return.
const char* GroupCaption(TIndicatorGroup group) {
  switch (group) {
    case TIndicatorGroup::Trough: return "Ductility trough";
    case TIndicatorGroup::Reheating: return "Surface reheating";
    case TIndicatorGroup::Shell: return "Shell at mould exit";
    case TIndicatorGroup::Length: return "Metallurgical length";
    case TIndicatorGroup::Zone: break;
  }
  return "Zone surface temperature";
}

// Returns zeros when from is negative, the stretch is empty after `to` is clamped to the last
// index, or dz is not positive.
TReheat Reheating(const std::vector<double>& line, int from, int to, double dz) {
  TReheat r;
  const int last = std::min(to, static_cast<int>(line.size()) - 1);
  if (from < 0 || last <= from || !(dz > 0)) return r;
  // The greatest rise over the stretch: each slice against the coldest one before it.
  int coldest = from;
  for (int k = from + 1; k <= last; ++k) {
    if (line[k] - line[coldest] > r.Rise) {
      r.Rise = line[k] - line[coldest];
      r.From = coldest;
      r.To = k;
    }
    // The minimum moves after the comparison, so a slice is never measured against itself.
    if (line[k] < line[coldest]) coldest = k;
  }
  // The rate: the greatest rise within one metre, per metre (one slice on a coarser mesh).
  const int reach = std::max(1, static_cast<int>(std::floor(1000.0 / dz)));
  // With dz 250 mm the reach is 4 slices and the divisor 1 m, so the rate is the greatest rise
  // within 4 slices; with dz 2000 mm the reach is 1 and the divisor 2 m, halving a one-slice rise.
  const double metre = std::max(1000.0, dz) / 1000;
  // Rate starts at 0, so only rises can raise it.
  for (int k = from + 1; k <= last; ++k)
    for (int m = std::max(from, k - reach); m < k; ++m)
      r.Rate = std::max(r.Rate, (line[k] - line[m]) / metre);
  return r;
}

std::vector<double> MetreMean(const std::vector<double>& line, double dz) {
  // Half-window in slices: dz 100 mm gives 5, an 11-slice mean; dz 0 or below, or above 1000 mm,
  // gives 0 and returns the line unchanged.
  const int half = dz > 0 ? static_cast<int>(std::lround(500.0 / dz)) : 0;
  const int n = static_cast<int>(line.size());
  // Prefix sums give each mean in constant time: sum[k] is the total of the first k values.
  std::vector<double> sum(static_cast<std::size_t>(n) + 1, 0.0);
  for (int k = 0; k < n; ++k) sum[k + 1] = sum[k] + line[k];
  std::vector<double> out(line.size());
  for (int k = 0; k < n; ++k) {
    // The window is clipped at both ends, so with half 5 the first slice averages slices 0 to 5.
    const int a = std::max(0, k - half), b = std::min(n - 1, k + half);
    out[k] = (sum[b + 1] - sum[a]) / (b - a + 1);
  }
  return out;
}

std::vector<TIndicator> JudgeIndicators(const TFieldSnapshot& field, const TQualityPlant& plant,
                                        const TQualitySettings& settings, double run_time) {
  std::vector<TIndicator> out;
  // Without a field or with fewer than three slices no indicator is made and the list stays empty.
  if (!field.HasField() || field.nz < 3) return out;
  TroughIndicators(field, plant, settings, run_time, out);
  ReheatIndicators(field, plant, settings, run_time, out);
  ShellIndicator(field, plant, run_time, out);
  // Both length limits are pulled back by the same LengthMargin, e.g. a last support at 20000 mm
  // with a 500 mm margin is crossed past 19500 mm.
  out.push_back(LengthIndicator(field, plant, run_time, plant.LastSupport - settings.LengthMargin,
                                "support", "last supporting segment", kCodeSupport));
  out.push_back(LengthIndicator(field, plant, run_time, plant.EndCage - settings.LengthMargin,
                                "torch", "torch", kCodeTorch));
  ZoneIndicators(field, plant, settings, run_time, out);
  return out;
}

}  // namespace tavora

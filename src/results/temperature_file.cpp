// The field store's arrays and its analysis on plain inputs. The operations that gather those
// inputs from the model container live in temperature_file_owner.cpp.
#include "results/temperature_file.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "app/report_message.h"
#include "platform/number_format.h"
#include "results/front_location.h"

namespace tavora {

namespace {

constexpr int kSmallR = static_cast<int>(TSideType::SmallR);
constexpr int kLargeR = static_cast<int>(TSideType::LargeR);
constexpr int kSide = static_cast<int>(TSideType::Side);

/// Nearest integer, halves to even (the default rounding mode), kept inside int.
int RoundSlice(double x) {
  if (!std::isfinite(x)) return std::numeric_limits<int>::min() / 2;
  x = std::clamp(x, -1e9, 1e9);
  return static_cast<int>(std::nearbyint(x));
}

/// Truncation toward zero, kept inside int.
int TruncSlice(double x) {
  if (!std::isfinite(x)) return std::numeric_limits<int>::min() / 2;
  return static_cast<int>(std::trunc(std::clamp(x, -1e9, 1e9)));
}

/// One face's zone bookkeeping, by reference into the results.
struct ZoneFace {
  TZoneDoubles& cozmin;
  TZoneDoubles& cozmax;
  TZoneInts& count;
  TZoneInts& types_count;
  TZoneTypeTable& types;
  TZoneTypeTable& type_counts;
};

ZoneFace FaceOf(TFieldResults& r, int side) {
  switch (side) {
    case kSmallR:
      return {r.COZmin_SR,   r.COZmax_SR,    r.NuTrysek_SR, r.NuRuznychTyTrysek_SR,
              r.TyTrysek_SR, r.NuTyTrysek_SR};
    case kLargeR:
      return {r.COZmin_LR,   r.COZmax_LR,    r.NuTrysek_LR, r.NuRuznychTyTrysek_LR,
              r.TyTrysek_LR, r.NuTyTrysek_LR};
    default:
      return {r.COZmin_SIDE,   r.COZmax_SIDE,    r.NuTrysek_SIDE, r.NuRuznychTyTrysek_SIDE,
              r.TyTrysek_SIDE, r.NuTyTrysek_SIDE};
  }
}

const char* FaceName(int side) { return side == kSmallR ? "SR" : side == kLargeR ? "LR" : "side"; }

}  // namespace

// ------------------------------------------------------------------------------------------------
// Array creation

void TTemperatureFile::VytvorPole(const TFieldSetup& setup) {
  std::lock_guard field_lock(field_mutex_);
  {
    std::lock_guard lock(report_mutex_);
    reported_.clear();
  }
  Tmax = setup.Tmaximal;
  Tmin = setup.Tminimal;
  tminimal_ = setup.Tminimal;
  const bool usable = setup.nw >= 1 && setup.nh >= 1 && setup.nz >= 1 && setup.dz > 0;
  if (!usable) {
    ReportMessage(kKindError, 424,
                  Format("Mesh without nodes %d x %d x %d", setup.nw, setup.nh, setup.nz));
  }
  nw = usable ? setup.nw : 0;
  nh = usable ? setup.nh : 0;
  nz = usable ? setup.nz : 0;
  dw = setup.dw;
  dh = setup.dh;
  dz = setup.dz;
  Width = setup.Width;
  Height = setup.Height;
  Length = setup.Length;

  // Arrays, all zero.
  Erezy.assign(usable ? nz + 1 : 0, 0.0);
  Qout.assign(usable ? nz + 1 : 0, 0.0);
  FEnt.Resize(usable ? nw + 1 : 0, nh + 1, nz + 1);
  Temperature3D.Resize(usable ? nw + 1 : 0, nh + 1, nz + 1);
  Interval.Resize(usable ? nw + 1 : 0, nh + 1, {0.0, 0.0, 0.0});
  Temperature_SR.Resize(nw, nz);
  Temperature_LR.Resize(nw, nz);
  Temperature_CW.Resize(nw, nz);
  Temperature_Side.Resize(nh, nz);
  Temperature_CH.Resize(nh, nz);

  // Boundary stores.
  Hranice.fill(0);
  for (auto* pairs : {&HraniceC_SR, &HraniceC_LR, &HraniceC_Side}) {
    for (auto& p : *pairs) p = {0, 0};
  }
  NuHraniceC_SR = NuHraniceC_LR = NuHraniceC_SIDE = 0;
  for (auto* a : {&SegmentSurfaceTemperature_SR, &SegmentSurfaceTemperature_LR,
                  &SegmentSurfaceTemperature_Side, &CoolingSurfaceTemperature_SR,
                  &CoolingSurfaceTemperature_LR, &CoolingSurfaceTemperature_Side, &Esuma, &QSegment,
                  &Tekuta, &Tekutalik}) {
    a->fill(0.0);
  }
  for (auto* a : {&SegmentShell_SR, &SegmentShell_LR, &CoolingShell_SR, &CoolingShell_LR}) {
    a->fill(Height / 2);
  }
  SegmentShell_Side.fill(Width / 2);
  CoolingShell_Side.fill(Width / 2);
  MeasurePyrometerTemperature.fill(0.0);
  CalculatePyrometerTemperature.fill(0.0);
  ErrorPyrometerTemperature.fill(0.0);

  if (usable) {
    const double L = setup.MouldLevel;
    // Segment boundaries: midway between one segment's exit and the next one's entry, then the
    // last exit and the end of the caster.
    int N = static_cast<int>(setup.Segments.size());
    if (N > kFieldMaxSegments) {
      ReportOutside(Format("%d segments, the boundary store holds %d", N, kFieldMaxSegments));
      N = kFieldMaxSegments;
    }
    const auto start = [&](int s) { return setup.Segments[s][0]; };
    const auto end = [&](int s) { return setup.Segments[s][1]; };
    Hranice[0] = 0;
    for (int s = 0; s + 1 < N; ++s) {
      Hranice[s + 1] = RoundSlice(((start(s + 1) - end(s)) / 2 + end(s) - L) / dz);
    }
    if (N >= 1) Hranice[N] = RoundSlice((end(N - 1) - L) / dz);
    Hranice[N + 1] = RoundSlice((setup.CasterLength - L) / dz);

    // Unbending point and end of the cage where the caster itself places them (its bow ends
    // after the mould, the top straight part and the top curve, not a full quarter arc below
    // the mould).
    iUnBending = RoundSlice((setup.EndRadius - L) / dz);
    iEndCage = RoundSlice((setup.EndCage - L) / dz);

    // Cooling-zone boundaries per face: where the feeding zone changes along the rows, and one
    // closing entry at the last row.
    const auto zone_boundaries = [&](const std::vector<TFieldNozzleRow>& rows, TZoneBoundaries& out,
                                     int& count, const char* face) {
      count = 0;
      int zone = 0;
      for (const TFieldNozzleRow& row : rows) {
        if (row.Zone == zone) continue;
        zone = row.Zone;
        if (count >= kFieldBoundaries - 1) {
          ReportOutside(
              Format("cooling-zone boundaries of the %s face beyond %d", face, kFieldBoundaries));
          break;
        }
        out[count++] = {RoundSlice((row.Z - L) / dz), row.Zone};
      }
      if (!rows.empty()) out[count++] = {RoundSlice((rows.back().Z - L) / dz), zone};
    };
    zone_boundaries(setup.Rows[kLargeR], HraniceC_LR, NuHraniceC_LR, "LR");
    zone_boundaries(setup.Rows[kSmallR], HraniceC_SR, NuHraniceC_SR, "SR");
    zone_boundaries(setup.Rows[kSide], HraniceC_Side, NuHraniceC_SIDE, "side");
  }

  // Zone extents and nozzle counts per face.
  int zones = std::max(setup.NCircle, 0);
  if (zones > kFieldZones) {
    ReportOutside(Format("%d cooling zones, the store holds %d", zones, kFieldZones));
    zones = kFieldZones;
  }
  for (int l = 0; l < zones; ++l) {
    try {
      for (int side : {kLargeR, kSmallR, kSide}) {
        ZoneFace f = FaceOf(*this, side);
        const auto& rows = setup.Rows[side];
        double lo = setup.CasterLength;
        double hi = 0;
        f.count[l] = 0;
        f.types_count[l] = 0;
        f.types[l].fill(0);
        f.type_counts[l].fill(0);
        for (std::size_t r = 0; r < rows.size(); ++r) {
          const TFieldNozzleRow& row = rows[r];
          if (row.Zone != l + 1) continue;
          if (row.Z < lo) lo = r > 0 ? row.Z - (row.Z - rows[r - 1].Z) / 2 : row.Z;
          if (row.Z > hi) {
            if (r + 1 < rows.size()) {
              hi = row.Z + (rows[r + 1].Z - row.Z) / 2;
            } else {
              hi = r > 0 ? row.Z + (row.Z - rows[r - 1].Z) / 2 : row.Z;
            }
          }
          f.count[l] += row.NumberNozzle;
          int t = 0;
          while (t < f.types_count[l] && f.types[l][t] != row.IDNozzle) ++t;
          if (t == f.types_count[l]) {
            if (t >= kFieldZoneTypes) {
              ReportOutside(Format("nozzle type %d of zone %d on the %s face beyond %d types",
                                   row.IDNozzle, l + 1, FaceName(side), kFieldZoneTypes));
              continue;
            }
            f.types[l][t] = row.IDNozzle;
            ++f.types_count[l];
          }
          f.type_counts[l][t] += row.NumberNozzle;
        }
        if (lo >= setup.CasterLength) lo = 0;
        f.cozmin[l] = lo;
        f.cozmax[l] = hi;
      }
      NuTrysek[l] = NuTrysek_LR[l] + NuTrysek_SR[l] + 2 * NuTrysek_SIDE[l];
    } catch (const std::exception&) {
      ReportMessage(kKindError, 75, Format("Zone: %d", l));
    }
  }

  MoveBLOBUnlocked();
  PublishUnlocked();
}

// ------------------------------------------------------------------------------------------------
// Analysis

void TTemperatureFile::Analyza(const TFieldInputs& in) {
  std::lock_guard field_lock(field_mutex_);
  tminimal_ = in.Tminimal;
  G_CastingSpeed = in.CastSpeed;
  if (nw < 1 || nh < 1 || nz < 1) return;
  Tmax = in.Tminimal;
  Tmin = in.Tmaximal;
  for (int i = 0; i < nw; ++i) {
    for (int j = 0; j < nh; ++j) {
      const double* line = Temperature3D.Line(i, j);
      for (int k = 0; k < nz; ++k) {
        Tmax = std::max(Tmax, line[k]);
        Tmin = std::min(Tmin, line[k]);
      }
    }
  }
  if (Tmin >= Tmax) {
    Tmax = in.Tmaximal;
    Tmin = in.Tminimal;
  }
  Tmin = std::max(Tmin, in.Tminimal);
  Tmax = std::min(Tmax, in.Tmaximal);

  const int jc = (nh - 1) / 2;
  for (int i = 0; i < nw; ++i) {
    std::copy_n(Temperature3D.Line(i, 0), nz, Temperature_SR.Row(i));
    std::copy_n(Temperature3D.Line(i, nh - 1), nz, Temperature_LR.Row(i));
    std::copy_n(Temperature3D.Line(i, jc), nz, Temperature_CW.Row(i));
  }
  for (int j = 0; j < nh; ++j) {
    std::copy_n(Temperature3D.Line(nw - 1, j), nz, Temperature_Side.Row(j));
    std::copy_n(Temperature3D.Line(0, j), nz, Temperature_CH.Row(j));
  }
}

void TTemperatureFile::Shells(int slice, double& sr, double& lr, double& side) const {
  // b and the fronts are both distances from the meniscus.
  const double b = slice * dz;
  if (!FrontSR.empty()) sr = DepthAt(FrontSR, dh, b, Height / 2);
  if (!FrontLR.empty()) lr = DepthAt(FrontLR, dh, b, Height / 2);
  if (!FrontSide.empty()) side = DepthAt(FrontSide, dw, b, Width / 2);
}

void TTemperatureFile::PlaceFronts(const TFieldInputs& in) {
  const double front = in.TFront > in.TS ? in.TFront : in.TS;
  const TArray3D& T = Temperature3D;
  // The surface node of each line sits on the face: the shell starts where it reaches the
  // solidus; every other node is passed by the front when half its cell has solidified.
  const auto passes = [&](auto line_of, int count, std::vector<double>& out) {
    out.resize(std::max(count, 0));
    for (int n = 0; n < count; ++n)
      out[n] = LineCrossing(line_of(n), nz, dz, n == 0 ? in.TS : front, in.CasterLength);
  };
  const int centre = (nh - 1) / 2 + 1;
  passes([&](int n) { return T.Line(0, n); }, centre, FrontSR);
  passes([&](int n) { return T.Line(0, nh - 1 - n); }, centre, FrontLR);
  passes([&](int n) { return T.Line(nw - 1 - n, nh / 2); }, nw, FrontSide);
}

void TTemperatureFile::WatchShell(const TFieldInputs& in) {
  if (!(in.ShellCritical > 0) || !(in.MouldExit > 0) || !(dz > 0)) return;
  if (FrontSR.empty() || FrontLR.empty() || nh < 1 || nw < 1) return;
  const int k = RoundSlice(in.MouldExit / dz);
  if (k < 1 || k >= nz) return;
  // A run from molten steel fills the whole mould at once: until that steel has left the mould
  // the exit shows a shell that grew for less than the mould's residence time.
  const double v = in.CastSpeed / 60;  // m/s
  if (v > 0 && in.RunTime < in.MouldExit / 1000 / v) return;
  std::lock_guard field_lock(field_mutex_);
  if (!(Temperature3D(0, 0, k) < in.TS && Temperature3D(0, nh - 1, k) < in.TS)) return;
  const double b = k * dz;
  const double sr = DepthAt(FrontSR, dh, b, Height / 2);
  const double lr = DepthAt(FrontLR, dh, b, Height / 2);
  const double shell = std::min(sr, lr);
  const bool thin = shell < in.ShellCritical;
  if (thin == shell_thin_) return;
  shell_thin_ = thin;
  if (thin) {
    ReportMessage(kKindWarning, 477,
                  Format("Shell at the mould exit %.1f mm (%s face) is thinner than the critical "
                         "%.1f mm: risk of a breakout",
                         shell, sr <= lr ? "small-radius" : "large-radius", in.ShellCritical));
  } else {
    ReportMessage(kKindMessage, 478,
                  Format("Shell at the mould exit %.1f mm is again above the critical %.1f mm",
                         shell, in.ShellCritical));
  }
}

void TTemperatureFile::PlaceLiquidCoreEnd(const TFieldInputs& in) {
  const int jc = nh / 2;
  // A centre node with a neighbour on either side; an even count has no node on the centre line.
  if (nh < 3 || nh % 2 == 0) return;
  std::array<double, 3>& node = Interval(0, jc);
  const double upper = Interval(0, jc - 1)[1];
  const double lower = Interval(0, jc + 1)[1];
  // Only a core that closes inside the machine, with both neighbours solidifying there too.
  if (!(node[1] < in.CasterLength && upper < in.CasterLength && lower < in.CasterLength)) return;
  node[1] = std::min(LiquidCoreEnd(node[1], upper, lower), node[0]);
  const double v = in.CastSpeed;
  node[2] = v > 0.1 ? (node[0] - node[1]) / 1000 / (v / 60) : 0.0;
}

void TTemperatureFile::NajdiIzoCary(const TFieldInputs& in) {
  std::lock_guard field_lock(field_mutex_);
  tminimal_ = in.Tminimal;
  if (nw < 1 || nh < 1 || nz < 1) return;
  const TArray3D& T = Temperature3D;
  const double TL = in.TL;
  const double TS = in.TS;
  const double v = in.CastSpeed;
  const auto in_mesh = [&](int k) { return k >= 0 && k < nz; };

  // 1-2. Isolines: where each node along the strand falls below the liquidus and the solidus.
  CasTuhnutiMax = 0;
  MetallurgicalLengthMax = 0;
  LiquidPoolLengthMax = 0;
  for (int j = 0; j < nh; ++j) {
    for (int i = 0; i < nw; ++i) {
      // Where the node first falls below the liquidus and the solidus along the strand; a slice
      // above the meniscus that is already colder (no strand there yet) puts a crossing at the
      // slice before, never earlier.
      const double* line = T.Line(i, j);
      const double zL = LineCrossing(line, nz, dz, TL, in.CasterLength);
      const double zS = LineCrossing(line, nz, dz, TS, in.CasterLength);
      const double t = v > 0.1 ? (zS - zL) / 1000 / (v / 60) : 0.0;
      Interval(i, j) = {zS, zL, t};
    }
  }
  PlaceLiquidCoreEnd(in);
  PlaceFronts(in);
  for (int j = 0; j < nh; ++j) {
    for (int i = 0; i < nw; ++i) {
      const std::array<double, 3>& node = Interval(i, j);
      MetallurgicalLengthMax = std::max(MetallurgicalLengthMax, node[0]);
      LiquidPoolLengthMax = std::max(LiquidPoolLengthMax, node[1]);
      CasTuhnutiMax = std::max(CasTuhnutiMax, node[2]);
    }
  }
  MetallurgicalLengthCenter = Interval(0, nh / 2)[0];
  LiquidPoolLengthCenter = Interval(0, nh / 2)[1];

  // 3, 5. Shells and surface temperatures at segment boundaries and cooling-zone boundaries.
  for (int s = 0; s < kFieldBoundaries; ++s) {
    const int b = Hranice[s];
    if (!(b > 0 || s == 0)) continue;
    if (!in_mesh(b)) {
      ReportOutside(Format("segment boundary %d at slice %d", s, b));
      continue;
    }
    Shells(b, SegmentShell_SR[s], SegmentShell_LR[s], SegmentShell_Side[s]);
    SegmentSurfaceTemperature_SR[s] = T(0, 0, b);
    SegmentSurfaceTemperature_LR[s] = T(0, nh - 1, b);
    SegmentSurfaceTemperature_Side[s] = T(nw - 1, nh / 2, b);
  }
  // Each face with its own list of cooling-zone boundaries.
  struct CoolingFace {
    const TZoneBoundaries& entries;
    TBoundaryDoubles& shell;
    TBoundaryDoubles& temperature;
    int side;
  };
  for (const CoolingFace& face :
       {CoolingFace{HraniceC_SR, CoolingShell_SR, CoolingSurfaceTemperature_SR, kSmallR},
        CoolingFace{HraniceC_LR, CoolingShell_LR, CoolingSurfaceTemperature_LR, kLargeR},
        CoolingFace{HraniceC_Side, CoolingShell_Side, CoolingSurfaceTemperature_Side, kSide}}) {
    for (int s = 0; s < kFieldBoundaries; ++s) {
      const int b = face.entries[s][0];
      if (!(b > 0 || s == 0)) continue;
      if (!in_mesh(b)) {
        ReportOutside(Format("cooling-zone boundary %d of the %s face at slice %d", s,
                             FaceName(face.side), b));
        continue;
      }
      double shell[3] = {face.shell[s], face.shell[s], face.shell[s]};  // SR, LR, side
      Shells(b, shell[kSmallR], shell[kLargeR], shell[kSide]);
      face.shell[s] = shell[face.side];
      face.temperature[s] = face.side == kSmallR   ? T(0, 0, b)
                            : face.side == kLargeR ? T(0, nh - 1, b)
                                                   : T(nw - 1, nh / 2, b);
    }
  }

  // 4. Liquid fractions of the cross-section at segment boundaries, from the corners of each cell.
  const int cells = (nw - 1) * (nh - 1);
  for (int s = 0; s < kFieldBoundaries; ++s) {
    const int b = Hranice[s];
    Tekuta[s] = 0;
    Tekutalik[s] = 0;
    if (b < 1 || !in_mesh(b) || cells <= 0) continue;
    double not_solid = 0;
    double liquid = 0;
    const auto weight = [](int corners) {
      return corners == 4 ? 1.0 : corners >= 2 ? 0.5 : corners == 1 ? 0.25 : 0.0;
    };
    for (int i = 0; i < nw - 1; ++i) {
      for (int j = 0; j < nh - 1; ++j) {
        const double c[4] = {T(i, j, b), T(i + 1, j, b), T(i, j + 1, b), T(i + 1, j + 1, b)};
        int above_s = 0;
        int above_l = 0;
        for (double x : c) {
          above_s += x >= TS;
          above_l += x >= TL;
        }
        not_solid += weight(above_s);
        liquid += weight(above_l);
      }
    }
    Tekuta[s] = std::min(not_solid / cells * 100, 100.0);
    Tekutalik[s] = std::min(liquid / cells * 100, 100.0);
  }

  // 6. Pyrometers.
  const int pyrometers = std::min<int>(static_cast<int>(in.Pyrometers.size()), kFieldPyrometers);
  for (int ix = 0; ix < pyrometers; ++ix) {
    const TFieldPyrometer& p = in.Pyrometers[ix];
    const int k = TruncSlice((p.Position - in.HeatLevel) / dz);
    if (k <= 0) continue;
    if (!in_mesh(k)) {
      ReportOutside(Format("pyrometer %d at %.1f mm", ix + 1, p.Position));
      continue;
    }
    double calculated = 0;
    switch (p.Side) {
      case TOrderType::otSmall:
        calculated = T(0, 0, k);
        break;
      case TOrderType::otLarge:
        calculated = T(0, nh - 1, k);
        break;
      default:
        calculated = T(nw - 1, nh / 2, k);
        break;
    }
    CalculatePyrometerTemperature[ix] = calculated;
    ErrorPyrometerTemperature[ix] = MeasurePyrometerTemperature[ix] - calculated;
  }

  // 7. Unbending point and end of the cage: mean of the SR surface node, its neighbour across the
  // width and its two neighbours along the strand.
  const auto point = [&](int u, double lo, double hi, double& temperature, double& error,
                         const char* what) {
    if (u < 1 || u + 1 >= nz || nw < 2) {
      ReportOutside(Format("%s at slice %d", what, u));
      return;
    }
    temperature = (T(0, 0, u) + T(1, 0, u) + T(0, 0, u - 1) + T(0, 0, u + 1)) / 4;
    error = temperature > hi ? temperature - hi : temperature < lo ? temperature - lo : 0.0;
  };
  point(iUnBending, LimitSurfaceTemperatureUnBendingMin, LimitSurfaceTemperatureUnBendingMax,
        SurfaceTemperatureUnBending, ErrorSurfaceTemperatureUnBending, "unbending point");
  point(iEndCage, LimitSurfaceTemperatureEndCageMin, LimitSurfaceTemperatureEndCageMax,
        SurfaceTemperatureEndCage, ErrorSurfaceTemperatureEndCage, "end of cage");

  // 8-9. Zone temperature profiles and heat losses, faces in the order side, LR, SR.
  const int zones = std::clamp(in.NCircle, 0, kFieldZones);
  const auto zone_slices = [&](const ZoneFace& f, int l, int& k1, int& k2, const char* name) {
    k1 = TruncSlice((f.cozmin[l] - in.HeatLevel) / dz);
    k2 = TruncSlice((f.cozmax[l] - in.HeatLevel) / dz);
    if (in_mesh(k1) && in_mesh(k2)) return true;
    ReportOutside(Format("cooling zone %d on the %s face (%.1f to %.1f mm)", l + 1, name,
                         f.cozmin[l], f.cozmax[l]));
    return false;
  };
  const auto face_temperature = [&](int side, int k) {
    return side == kSide     ? T(nw - 1, (nh - 1) / 2, k)
           : side == kLargeR ? T(0, nh - 1, k)
                             : T(0, 0, k);
  };
  const auto face_enthalpy = [&](int side, int k) {
    // Cells of the face's region, each the mean of its four corner nodes times its area.
    int i0 = 0, i1 = nw - 2, j0 = 0, j1 = nh - 2;
    if (side == kSide) {
      const int m = TruncSlice(Height / 2 / dw);
      i0 = std::max(nw - 1 - m, 0);
    } else if (side == kLargeR) {
      j0 = std::max(nh / 2 - 1, 0);
    } else {
      j1 = std::min(nh / 2 - 1, nh - 2);
    }
    double sum = 0;
    for (int i = i0; i <= i1; ++i) {
      for (int j = j0; j <= j1; ++j) {
        sum += (FEnt(i, j, k) + FEnt(i + 1, j, k) + FEnt(i, j + 1, k) + FEnt(i + 1, j + 1, k)) / 4 *
               dw * dh;
      }
    }
    return sum;
  };
  for (int l = 0; l < zones; ++l) {
    if (NuTrysek[l] < 1) {
      ReportMessage(kKindError, 474, "Cooling circuit do not contain nozzle");
      continue;
    }
    for (int side : {kSide, kLargeR, kSmallR}) {
      const ZoneFace f = FaceOf(*this, side);
      if (f.count[l] <= 0) continue;
      int k1 = 0, k2 = 0;
      if (!zone_slices(f, l, k1, k2, FaceName(side))) continue;
      const double T1 = face_temperature(side, k1);
      const double T2 = face_temperature(side, k2);
      const double length = (f.cozmax[l] - f.cozmin[l]) / 1000;
      TemperatureFall[l] = T2 - T1;
      TemperatureGrad[l] = length > 0 ? TemperatureFall[l] / length : 0.0;
      TemperatureProfile[l] =
          length > 0 ? TemperatureFall[l] * TemperatureFall[l] / (length * length) : 0.0;
      TemperatureEnd[l] = T2;
    }
  }
  for (int l = 0; l < zones; ++l) {
    if (NuTrysek[l] <= 0) continue;
    try {
      HeatLost[l] = 0;
      for (int side : {kSide, kLargeR, kSmallR}) {
        const ZoneFace f = FaceOf(*this, side);
        if (f.count[l] <= 0) continue;
        int k1 = 0, k2 = 0;
        if (!zone_slices(f, l, k1, k2, FaceName(side))) continue;
        HeatLost[l] +=
            (face_enthalpy(side, k1) - face_enthalpy(side, k2)) * (f.cozmax[l] - f.cozmin[l]) / 1e9;
      }
    } catch (const std::exception&) {
      ReportMessage(kKindError, 429, "Error calculation of Heat lost");
    }
  }

  // 10. Heat content of each slice and heat released along each segment (the factor 2 stands for
  // the half of the width that is not modelled).
  const double cell = dw * dh * dz / 1e9;
  std::fill(Erezy.begin(), Erezy.begin() + nz, 0.0);
  for (int i = 0; i < nw; ++i) {
    for (int j = 0; j < nh; ++j) {
      const double* line = FEnt.Line(i, j);
      for (int k = 0; k < nz; ++k) Erezy[k] += line[k];
    }
  }
  for (int k = 0; k < nz; ++k) Erezy[k] *= cell;
  for (int k = 0; k + 1 < nz; ++k) Qout[k] = std::max(2 * (Erezy[k] - Erezy[k + 1]), 0.0);
  const int N = std::clamp(in.NSegments, 0, kFieldMaxSegments);
  for (int s = 0; s <= N + 1; ++s) {
    const int from = std::max(Hranice[s], 0);
    const int to = std::min(Hranice[s + 1], nz - 1);
    double q = 0;
    for (int k = from; k <= to; ++k) q += Qout[k];
    QSegment[s] = q;
    if (in_mesh(Hranice[s])) Esuma[s] = Erezy[Hranice[s]];
  }

  // 11. Solidification constant from the centre's metallurgical length.
  SolidificationConst = 0;
  if (MetallurgicalLengthCenter > 0 && v > 0.05) {
    const double k = in.Height / (2 * std::sqrt(MetallurgicalLengthCenter / 1000 / v));
    if (std::isfinite(k)) SolidificationConst = k;
  }
}

// ------------------------------------------------------------------------------------------------
// Buffers and the published snapshot

void TTemperatureFile::MoveBLOB() {
  std::lock_guard field_lock(field_mutex_);
  MoveBLOBUnlocked();
}

std::shared_ptr<std::vector<double>> TTemperatureFile::TakeSpare(std::size_t n) {
  if (!spare_blob_ || spare_blob_->size() != n) return nullptr;
  // Only this object and no snapshot may hold the spare for it to be written again. The count
  // is read through a copy: taking it is an acquire-release step on the count, so the last
  // reader's release of the spare happens before it is written again (a relaxed look at the
  // count and a fence would do as well, but the race detector does not follow fences).
  const std::shared_ptr<std::vector<double>> probe = spare_blob_;
  if (probe.use_count() != 2) return nullptr;
  return std::move(spare_blob_);
}

void TTemperatureFile::MoveBLOBUnlocked() {
  const std::size_t n = static_cast<std::size_t>(nw) * nh * nz;
  std::shared_ptr<std::vector<double>> temperature = TakeSpare(n);
  if (!temperature) temperature = std::make_shared<std::vector<double>>(n);
  // MoveBLOB made the current copy, so it may be written again once it is the spare.
  spare_blob_ = std::const_pointer_cast<std::vector<double>>(TemperatureBLOB);
  EntalphiBLOB.resize(n);
  std::size_t at = 0;
  for (int i = 0; i < nw; ++i) {
    for (int j = 0; j < nh; ++j) {
      std::copy_n(Temperature3D.Line(i, j), nz, temperature->data() + at);
      std::copy_n(FEnt.Line(i, j), nz, EntalphiBLOB.data() + at);
      at += static_cast<std::size_t>(nz);
    }
  }
  iDimBLOB = n * sizeof(double);
  TemperatureBLOB = std::move(temperature);
}

void TTemperatureFile::InitEnt(double iEnt) {
  std::lock_guard field_lock(field_mutex_);
  for (int i = 0; i < nw; ++i) {
    for (int j = 0; j < nh; ++j) std::fill_n(FEnt.Line(i, j), nz, iEnt);
  }
}

void TTemperatureFile::Publish() {
  std::lock_guard field_lock(field_mutex_);
  PublishUnlocked();
}

void TTemperatureFile::PublishUnlocked() {
  auto snapshot = std::make_shared<TFieldSnapshot>();
  static_cast<TFieldResults&>(*snapshot) = static_cast<const TFieldResults&>(*this);
  snapshot->Temperature = TemperatureBLOB;
  std::lock_guard lock(snapshot_mutex_);
  snapshot_ = std::move(snapshot);
}

std::shared_ptr<const TFieldSnapshot> TTemperatureFile::Snapshot() const {
  std::lock_guard lock(snapshot_mutex_);
  return snapshot_;
}

void TTemperatureFile::ReportOutside(const std::string& what) const {
  {
    std::lock_guard lock(report_mutex_);
    if (!reported_.insert(what).second) return;
  }
  ReportMessage(kKindWarning, 423, "Position outside the mesh or store: " + what);
}

// ------------------------------------------------------------------------------------------------
// Lookups

double TTemperatureFile::Tsurface(double z) const {
  if (Length <= 0) return 1300;
  return 1300 - (500 / Length) * z;
}

double TTemperatureFile::SurfaceMean(int i1, int j1, int i2, int j2, int k) const {
  if (i1 < 0 || i2 >= nw || j1 < 0 || j2 >= nh || k < 0 || k >= nz || i1 >= nw || j1 >= nh ||
      i2 < 0 || j2 < 0 || Temperature3D.Empty()) {
    return Tsurface(k);
  }
  const double mean = (Temperature3D(i1, j1, k) + Temperature3D(i2, j2, k)) / 2;
  return mean < tminimal_ ? Tsurface(k) : mean;
}

double TTemperatureFile::GetTSR(int ix1, int ix2) const {
  return SurfaceMean(ix1, 0, ix1 + 1, 0, ix2);
}

double TTemperatureFile::GetTLR(int ix1, int ix2) const {
  return SurfaceMean(ix1, nh - 1, ix1 + 1, nh - 1, ix2);
}

double TTemperatureFile::GetTSIDE(int ix1, int ix2) const {
  return SurfaceMean(nw - 1, ix1, nw - 1, ix1 + 1, ix2);
}

double TTemperatureFile::GetOneTemperature3D(int it, int jt, int kt) const {
  const auto s = Snapshot();
  if (!s->HasField() || !s->Contains(it, jt, kt)) {
    ReportMessage(kKindError, 154, "Index out of range");
    LastErrorCode = 420;
    return s->Tmin;
  }
  return s->T(it, jt, kt);
}

double TTemperatureFile::GetEntalpie(int ix1, int ix2, int ix3) const {
  return FEnt.Contains(ix1, ix2, ix3) ? FEnt(ix1, ix2, ix3) : 0.0;
}

void TTemperatureFile::SetEntalpie(int ix1, int ix2, int ix3, double hodnota) {
  if (FEnt.Contains(ix1, ix2, ix3)) FEnt(ix1, ix2, ix3) = hodnota;
}

namespace {

// Slices k0 … k1 − 1 of two neighbouring nodes, src[(k − k0) · plane] and src[… + 1], into their
// lines a[k] and b[k].
void TransposePair(const double* src, std::size_t plane, int k0, int k1, double* a, double* b) {
  int k = k0;
  for (; k + 1 < k1; k += 2, src += 2 * plane) {
    const __m128d r0 = _mm_loadu_pd(src);
    const __m128d r1 = _mm_loadu_pd(src + plane);
    _mm_storeu_pd(a + k, _mm_unpacklo_pd(r0, r1));
    _mm_storeu_pd(b + k, _mm_unpackhi_pd(r0, r1));
  }
  if (k < k1) {
    a[k] = src[0];
    b[k] = src[1];
  }
}

}  // namespace

bool TTemperatureFile::StoreSolverField(const std::vector<double>& temperature,
                                        const std::vector<double>& enthalpy) {
  std::lock_guard field_lock(field_mutex_);
  const std::size_t n = static_cast<std::size_t>(nw) * nh * nz;
  if (n == 0 || temperature.size() != n || enthalpy.size() != n) return false;
  // A transposition: blocks of slices long enough that each line gets whole cache lines per
  // block, and 2 × 2 tiles (two nodes across, two slices) moved as pairs of doubles.
  constexpr int kBlock = 64;
  const std::size_t plane = static_cast<std::size_t>(nw) * nh;
  for (int k0 = 0; k0 < nz; k0 += kBlock) {
    const int k1 = std::min(k0 + kBlock, nz);
    for (int j = 0; j < nh; ++j) {
      int i = 0;
      for (; i + 1 < nw; i += 2) {
        const std::size_t at =
            static_cast<std::size_t>(k0) * plane + static_cast<std::size_t>(j) * nw + i;
        TransposePair(temperature.data() + at, plane, k0, k1, Temperature3D.Line(i, j),
                      Temperature3D.Line(i + 1, j));
        TransposePair(enthalpy.data() + at, plane, k0, k1, FEnt.Line(i, j), FEnt.Line(i + 1, j));
      }
      for (; i < nw; ++i) {
        double* t = Temperature3D.Line(i, j);
        double* e = FEnt.Line(i, j);
        std::size_t at =
            static_cast<std::size_t>(k0) * plane + static_cast<std::size_t>(j) * nw + i;
        for (int k = k0; k < k1; ++k, at += plane) {
          t[k] = temperature[at];
          e[k] = enthalpy[at];
        }
      }
    }
  }
  return true;
}

double TTemperatureFile::GetMeasurePyrometerTemperature(int ix) const {
  std::lock_guard field_lock(field_mutex_);
  return MeasurePyrometerTemperature[PyrometerSlot(ix)];
}
void TTemperatureFile::SetMeasurePyrometerTemperature(int ix, double value) {
  std::lock_guard field_lock(field_mutex_);
  MeasurePyrometerTemperature[PyrometerSlot(ix)] = value;
}
double TTemperatureFile::GetCalculatePyrometerTemperature(int ix) const {
  std::lock_guard field_lock(field_mutex_);
  return CalculatePyrometerTemperature[PyrometerSlot(ix)];
}
void TTemperatureFile::SetCalculatePyrometerTemperature(int ix, double value) {
  std::lock_guard field_lock(field_mutex_);
  CalculatePyrometerTemperature[PyrometerSlot(ix)] = value;
}
double TTemperatureFile::GetErrorPyrometerTemperature(int ix) const {
  std::lock_guard field_lock(field_mutex_);
  return ErrorPyrometerTemperature[PyrometerSlot(ix)];
}
void TTemperatureFile::SetErrorPyrometerTemperature(int ix, double value) {
  std::lock_guard field_lock(field_mutex_);
  ErrorPyrometerTemperature[PyrometerSlot(ix)] = value;
}

}  // namespace tavora

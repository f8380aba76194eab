// A small field worked out by hand for the quality tests: 2 × 3 × 11 nodes, slices 100 mm apart
// below a meniscus 100 mm under the mould top, so slice k lies at 100·k + 100 mm. Every node of a
// slice has the same temperature unless a test sets it.
#pragma once

#include <memory>
#include <vector>

#include "quality/indicators.h"
#include "results/temperature_file.h"

namespace tavora::test {

struct SmallField {
  static constexpr int nw = 2, nh = 3, nz = 11;
  static constexpr double dz = 100, level = 100;
  std::vector<double> T = std::vector<double>(nw * nh * nz, 1000.0);

  double& At(int i, int j, int k) { return T[(i * nh + j) * nz + k]; }
  /// Every node of slice k.
  void Slice(int k, double t) {
    for (int i = 0; i < nw; ++i)
      for (int j = 0; j < nh; ++j) At(i, j, k) = t;
  }
  TFieldSnapshot Snapshot() const {
    TFieldSnapshot f;
    f.nw = nw, f.nh = nh, f.nz = nz;
    f.dw = 10, f.dh = 10, f.dz = dz;
    f.Width = 20, f.Height = 30, f.Length = nz * dz;
    f.Temperature = std::make_shared<const std::vector<double>>(T);
    return f;
  }
};

/// The plant of the small field: straightening at 600 mm, unbending from 400 mm, torch at 900
/// mm, last segment exit 800 mm, machine 1100 mm long, 1 m/min.
inline TQualityPlant SmallPlant() {
  TQualityPlant p;
  p.Level = p.HeatLevel = SmallField::level;
  p.TS = 1400, p.TL = 1500;
  p.CasterLength = 1100;
  p.MouldHeight = 300;
  p.UnbendingStart = 400;
  p.EndRadius = 600;
  p.EndCage = 900;
  p.LastSupport = 800;
  p.CastSpeed = 1;
  p.Zones = 1;
  return p;
}

}  // namespace tavora::test

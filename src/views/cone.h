// The solidification cone: two colour pictures of the temperature field along the strand, seen
// from above at mid-thickness and from the side through the width centre plane, with the
// segments, the mould, the end of the radius and of the cage, and the metallurgical and
// liquid-pool lengths.
#pragma once

#include <vector>

#include "views/picture.h"
#include "views/picture_canvas.h"

namespace tavora {

class TInitData;
struct TFieldSnapshot;

/// The plant values a drawing reads (mm, °C).
struct TConePlant {
  double TL = 1536;  ///< liquidus
  double TS = 1480;  ///< solidus
  std::vector<double>
      SegmentExits;  ///< exits of the segment slots 1 … NSegments, from the mould top
  double MoldHeight = 900;
  double EndRadius = 0;  ///< from the mould top
  double StraightPart = 700;
  double Burning = 1355;
  double Level = 100;  ///< meniscus below the mould top
  friend bool operator==(const TConePlant&, const TConePlant&) = default;
};

/// Reads the plant values; the caller holds the model lock.
TConePlant ConePlant(TInitData& model);

// Layout of both pictures, px.
inline constexpr int kConeWidth = 1060;
inline constexpr int kConeBandTop = 50;
inline constexpr int kConeFirstColumn = 20;
inline constexpr int kConeColumns = 1002;
inline constexpr int kConeTopBand = 260;
inline constexpr int kConeBottomBand = 100;
inline constexpr int kConeTopHeight = kConeBandTop + kConeTopBand + 50;
inline constexpr int kConeBottomHeight = 250;
inline constexpr int kConeLegendX = 630;
inline constexpr int kConeLegendY = 180;

/// Tmax: the highest temperature of all nodes; Tmin: the lowest above 1 °C (10⁷ when none).
TColourScale ConeScale(const TFieldSnapshot& field, double TS, double TL);

/// The pixel matrices before the overlays: the band sampled from the field (white where the
/// field has no nodes), and for the bottom picture the legend's bars.
TPixelMatrix ConeTopMatrix(const TFieldSnapshot& field, const TColourScale& scale);
TPixelMatrix ConeBottomMatrix(const TFieldSnapshot& field, const TColourScale& scale);

struct TConePictures {
  TImage Top;     ///< ImageTop
  TImage Bottom;  ///< ImageBottom
};

TConePictures DrawCone(const TFieldSnapshot& field, const TConePlant& plant);

}  // namespace tavora

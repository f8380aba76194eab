// The cross-sections: six colour pictures of the strand's cross-section at the settings'
// positions along the strand, with their labels and the legend.
#pragma once

#include <array>
#include <memory>
#include <set>
#include <vector>

#include "views/picture.h"
#include "views/picture_canvas.h"

namespace tavora {

class TInitData;
struct TFieldSnapshot;

inline constexpr int kCrossSections = 6;

/// The plant values a drawing reads (mm, °C).
struct TCrossSectionPlant {
  double TL = 1536;                        ///< liquidus
  double TS = 1480;                        ///< solidus
  std::array<double, kCrossSections> Z{};  ///< positions of the sections, mm from the meniscus
  friend bool operator==(const TCrossSectionPlant&, const TCrossSectionPlant&) = default;
};

/// Reads the plant values; the caller holds the model lock.
TCrossSectionPlant CrossSectionPlant(TInitData& model);

// Layout, px.
inline constexpr int kCrossWidth = 790;
inline constexpr int kCrossHeight = 550;
inline constexpr int kSectionWidth = 324;
inline constexpr int kSectionHeight = 118;
inline constexpr int kSectionMiddle = 162;  ///< the column on the width centre plane
inline constexpr int kCrossLegendX = 400;
inline constexpr int kCrossLegendY = 10;
/// Top-left corner of section n (0 … 5).
int SectionLeft(int n);
int SectionTop(int n);

/// A drawing is made only while the store has more than one slice and T(1, 1, 1) > 1000 °C;
/// otherwise the picture shown before stays.
bool CrossSectionsDrawable(const TFieldSnapshot& field);

/// Slice of section n, or −1 when its position lies outside the strand's slices.
int SectionSlice(const TFieldSnapshot& field, double z);

struct TCrossSectionPicture {
  TImage Image;
  std::vector<double> Outside;  ///< positions that lie outside the strand (left white)
};

/// The pixel matrix before the labels: the six sections and the legend's bars.
TPixelMatrix CrossSectionMatrix(const TFieldSnapshot& field, const TCrossSectionPlant& plant,
                                std::vector<double>* outside = nullptr);
TCrossSectionPicture DrawCrossSections(const TFieldSnapshot& field,
                                       const TCrossSectionPlant& plant);

/// The picture as the view shows it: drawn from each new state while it can be drawn; otherwise
/// the previous picture stays (before the first drawing: the empty sections with their labels).
class TCrossSectionView {
 public:
  /// Looks at `field`; returns the positions outside the strand not said before.
  std::vector<double> Update(const std::shared_ptr<const TFieldSnapshot>& field,
                             const TCrossSectionPlant& plant);
  const TImage& Image() const { return image_; }
  /// The state the picture shows; null while it shows none.
  const std::shared_ptr<const TFieldSnapshot>& Drawn() const { return drawn_; }
  /// True when the last Update drew a new picture.
  bool Changed() const { return changed_; }

 private:
  std::shared_ptr<const TFieldSnapshot> looked_at_;
  std::shared_ptr<const TFieldSnapshot> drawn_;
  TCrossSectionPlant plant_;
  TImage image_;
  bool changed_ = false;
  std::set<double> said_outside_;
};

}  // namespace tavora

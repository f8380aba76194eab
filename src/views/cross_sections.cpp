/*
 * Draws the cross-section picture: kCrossSections sections of the temperature field at set
 * positions along the strand, each mirrored about its width middle, with labels and a legend.
 * CrossSectionPlant reads the liquidus, the solidus and the positions from the model. SectionSlice
 * maps a position to a slice, and CrossSectionMatrix samples the pixels and collects the positions
 * that fall outside the field. TCrossSectionView::Update redraws only when the field or the plant
 * changes, and keeps the last drawable field so that new positions can be labelled over it.
 */
#include "views/cross_sections.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/init_data.h"
#include "app/setting.h"
#include "material/steel.h"
#include "results/temperature_file.h"

namespace tavora {

namespace {

constexpr TRgb kBlack{0, 0, 0};

// The field's own range, with the plant's solidus and liquidus; the legend bars and labels both
// use it, so they agree with the sections.
TColourScale StoreScale(const TFieldSnapshot& field, const TCrossSectionPlant& plant) {
  return {field.Tmin, field.Tmax, plant.TS, plant.TL};
}

// One section at slice k: row n at thickness position n / 117 × (nh − 1), the columns on each
// side of the middle at width position m / 162 × (nw − 1), mirrored. The outer rows and columns
// are the faces themselves (a scale of nh − 2 and nw − 2 would leave the large-radius and the
// narrow faces out, and the section would look warmer there than on the small-radius face).
void DrawSection(TPixelMatrix& m, const TFieldSnapshot& field, const TColourScale& scale, int k,
                 int left, int top) {
  // Row 0 is thickness position 0 and the last row nh − 1.
  for (int row = 0; row < kSectionHeight; ++row) {
    const TCellPosition h =
        CellPosition(static_cast<double>(row) * (field.nh - 1) / (kSectionHeight - 1), field.nh);
    for (int c = 0; c < kSectionWidth; ++c) {
      // Column kSectionMiddle is the width centre (position 0); columns 0 and 2 × kSectionMiddle
      // both reach nw − 1.
      const TCellPosition w = CellPosition(
          static_cast<double>(std::abs(c - kSectionMiddle)) * (field.nw - 1) / kSectionMiddle,
          field.nw);
      const double T = Bilinear(field.T(w.a, h.a, k), field.T(w.a + 1, h.a, k),
                                field.T(w.a, h.a + 1, k), field.T(w.a + 1, h.a + 1, k), w.g, h.g);
      m.Set(left + c, top + row, T, scale);
    }
  }
}

// Section 0 gets 'A', 1 gets 'B' and so on; the position has no decimals and is padded to five
// characters, so 1234.4 gives " 1234".
std::string SectionLabel(int n, double z) {
  const char letter = static_cast<char>('A' + n);
  char position[64];
  std::snprintf(position, sizeof position, "%5.0f", z);
  return std::string(1, letter) + " - " + std::string(1, letter) + "    (" + position + " mm)";
}

}  // namespace

TCrossSectionPlant CrossSectionPlant(TInitData& model) {
  TCrossSectionPlant p;
  // The comma operator sets both values only when the steel is present.
  if (model.VoSteel) p.TL = model.VoSteel->Tlikvidus, p.TS = model.VoSteel->TSolidus;
  // Without Setting the default positions of TCrossSectionPlant remain.
  if (Setting)
    for (int n = 0; n < kCrossSections; ++n) p.Z[n] = Setting->GetZCrossSection(n);
  return p;
}

// Sections 0 to 2 are in the left column, the others in the right; the top is 70 + (n % 3) × 168,
// so section 4 starts at 238.
int SectionLeft(int n) { return n < 3 ? 50 : 425; }
int SectionTop(int n) { return 70 + (n % 3) * 168; }

// Node (1,1,1) must be above 1000 °C; a colder field counts as not drawable.
bool CrossSectionsDrawable(const TFieldSnapshot& field) {
  return field.HasField() && field.nz > 1 && field.Contains(1, 1, 1) && field.T(1, 1, 1) > 1000;
}

// Rounds half to even: z = 250 with dz = 100 gives 2.5, so slice 2. A zero or negative dz, a
// non-finite z, and a slice below 0 or from nz on all give -1.
int SectionSlice(const TFieldSnapshot& field, double z) {
  if (!(field.dz > 0) || !std::isfinite(z)) return -1;
  const long k = RoundHalfEven(z / field.dz);
  return k >= 0 && k < field.nz ? static_cast<int>(k) : -1;
}

TPixelMatrix CrossSectionMatrix(const TFieldSnapshot& field, const TCrossSectionPlant& plant,
                                std::vector<double>* outside) {
  TPixelMatrix m(kCrossWidth, kCrossHeight);
  const TColourScale scale = StoreScale(field, plant);
  const bool sampleable = field.HasField() && field.nw >= 2 && field.nh >= 2;
  for (int n = 0; n < kCrossSections; ++n) {
    const int k = SectionSlice(field, plant.Z[n]);
    // Such a position is reported and its section left undrawn.
    if (k < 0) {
      if (outside) outside->push_back(plant.Z[n]);
    } else if (sampleable) {
      DrawSection(m, field, scale, k, SectionLeft(n), SectionTop(n));
    }
  }
  // The legend is drawn even when no section is.
  DrawLegendBars(m, scale, kCrossLegendX, kCrossLegendY);
  return m;
}

TCrossSectionPicture DrawCrossSections(const TFieldSnapshot& field,
                                       const TCrossSectionPlant& plant) {
  TCrossSectionPicture picture;
  TPictureCanvas canvas(CrossSectionMatrix(field, plant, &picture.Outside));
  for (int n = 0; n < kCrossSections; ++n)
    canvas.Text(SectionLeft(n) + kSectionMiddle, SectionTop(n) + kSectionHeight + 3,
                SectionLabel(n, plant.Z[n]), kBlack);
  DrawLegendLabels(canvas, StoreScale(field, plant), kCrossLegendX, kCrossLegendY);
  picture.Image = canvas.Finish();
  return picture;
}

std::vector<double> TCrossSectionView::Update(const std::shared_ptr<const TFieldSnapshot>& field,
                                              const TCrossSectionPlant& plant) {
  // Reset on every call; true only when the image is replaced.
  changed_ = false;
  std::vector<double> outside;
  // A null field, or the same field and plant with an image already drawn, leaves everything as it
  // is.
  if (!field || (field == looked_at_ && plant == plant_ && image_.Width > 0)) return outside;
  // Stored before the drawable check, so an undrawable field is not examined again.
  looked_at_ = field;
  const bool drawable = CrossSectionsDrawable(*field);
  // An undrawable field with unchanged positions keeps the picture drawn from the last drawable
  // field.
  if (!drawable && drawn_ && plant == plant_) return outside;
  if (!drawable && drawn_) {
    // New positions over the kept field: the labels must say where the sections are.
    TCrossSectionPicture picture = DrawCrossSections(*drawn_, plant);
    image_ = std::move(picture.Image);
  } else {
    // With no drawable field yet, an empty snapshot is drawn: blank sections, but the labels and
    // the legend.
    TCrossSectionPicture picture = DrawCrossSections(drawable ? *field : TFieldSnapshot{}, plant);
    image_ = std::move(picture.Image);
    if (drawable) {
      drawn_ = field;
      // Outside positions are reported only for a drawable field, and each value only once across
      // calls, through said_outside_.
      for (const double z : picture.Outside)
        if (said_outside_.insert(z).second) outside.push_back(z);
    }
  }
  plant_ = plant;
  changed_ = true;
  return outside;
}

}  // namespace tavora

// The boundary view's line from a hand-made copy of the maps, and its opening's failure report.
#include "views/boundary_view.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/init_data.h"
#include "results/temperature_file.h"
#include "solver/konti_model.h"
#include "solver/step_kernel.h"
#include "test_support.h"
#include "views/view_plant.h"

namespace tavora {
namespace {

using nlohmann::json;

// 2 nodes across the broad faces, 3 across the side, 4 slices of 100 mm. Coefficients encode
// (slice, node): broad faces 100·iz + i (+ 1000 on the large-radius face), side 10·iz + j.
struct Fixture {
  TBoundaryMaps maps;
  TBoundaryMesh mesh{2, 3, 4, 10, 5, 100};
  TFieldSnapshot field;
  TViewPlant plant;
  Fixture() {
    maps.Resize(2, 3, 4);
    for (int iz = 0; iz < 4; ++iz) {
      for (int i = 0; i < 2; ++i) {
        maps.ALFXH[iz * 2 + i] = 100 * iz + i;
        maps.ALFXD[iz * 2 + i] = 1000 + 100 * iz + i;
      }
      for (int j = 0; j < 3; ++j) maps.ALFY[iz * 3 + j] = 10 * iz + j;
      maps.TOMH[iz] = 20;
    }
    maps.QTOKXH[2 * 2 + 0] = 5000;  // an imposed flux at slice 2, node 0
    plant.Level = 100;
    plant.Tminimal = 600;
    // Field: every node at 1000 °C except the small-radius face's node 1, at 1200 °C.
    field.nw = 2, field.nh = 3, field.nz = 4, field.dz = 100, field.Length = 300;
    auto t = std::make_shared<std::vector<double>>(24, 1000.0);
    for (int k = 0; k < 4; ++k) (*t)[(1 * 3 + 0) * 4 + k] = 1200;
    field.Temperature = t;
  }
};

// The coefficient the solver applies to a face node without an imposed flux (the line holds
// values rounded to 0.01).
double Applied(double tm, double ts, double alfa) {
  return kernel::RadiationCoefficient(tm, ts) +
         std::max(alfa, kernel::ConvectionCoefficient(tm, ts));
}

TEST(BoundaryView, LinesAlongAndAcrossEachFace) {
  const Fixture f;
  // Surface temperatures: 1000 °C, 1100 °C where a pair of nodes holds the 1200 °C node;
  // surroundings 20 °C on the small radius, 0 °C elsewhere.
  struct Case {
    TBoundaryChoice choice;
    std::vector<double> x, alfa;
    double tm;
    std::vector<double> ts;
    const char* face;
  } cases[] = {
      // Along: the width centre of a broad face, the middle node of the side, at k × dz + level;
      // slice 2 of the small radius carries an imposed flux (checked below).
      {{1, false, false, 0}, {100, 200, 300, 400}, {1000, 1100, 1200, 1300}, 0, {1000, 1000, 1000, 1000}, "Large radius"},
      {{2, false, false, 0}, {100, 200, 300, 400}, {1, 11, 21, 31}, 0, {1000, 1000, 1000, 1000}, "Side"},
      // Across at 149 mm: slice 1; at a position beyond the mesh: the last slice.
      {{0, false, true, 149}, {0, 10}, {100, 101}, 20, {1100, 1100}, "Small radius"},
      {{2, false, true, 1e6}, {0, 5, 10}, {30, 31, 32}, 0, {1100, 1000, 1000}, "Side"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.choice.Face) + (c.choice.Across ? " across" : " along"));
    const json line = BoundaryLine(f.maps, f.mesh, f.field, f.plant, c.choice);
    EXPECT_EQ(line["series"][0]["x"], json(c.x));
    ASSERT_EQ(line["series"][0]["y"].size(), c.alfa.size());
    for (std::size_t k = 0; k < c.alfa.size(); ++k)
      EXPECT_NEAR(line["series"][0]["y"][k].get<double>(), Applied(c.tm, c.ts[k], c.alfa[k]), 0.005);
    EXPECT_EQ(line["face"], c.face);
  }
}

TEST(BoundaryView, ABareFaceShowsRadiationAndConvectionAndAFluxReplacesAlpha) {
  Fixture f;
  // Beyond the last spray row: no α, no imposed flux. The face at 1000 °C towards 20 °C still
  // gives off heat by radiation (ε 0.724) and natural convection.
  f.maps.ALFXH[3 * 2 + 0] = 0;
  f.field.Temperature = std::make_shared<std::vector<double>>(24, 1000.0);
  const json bare = BoundaryLine(f.maps, f.mesh, f.field, f.plant, {0, false, true, 300});
  EXPECT_NEAR(bare["series"][0]["y"][0].get<double>(), 118.07, 0.01);
  const json bareFlow = BoundaryLine(f.maps, f.mesh, f.field, f.plant, {0, true, true, 300});
  EXPECT_NEAR(bareFlow["series"][0]["y"][0].get<double>(), 115.71, 0.01) << "kW/m²";

  // Slice 2, node 0: an imposed 5 kW/m² replaces α = 200; at 1100 °C radiation (125.4) is larger
  // than 5000 / 1080, so the face gives off 125.4 × 1080 W/m².
  Fixture g;
  const json flux = BoundaryLine(g.maps, g.mesh, g.field, g.plant, {0, true, true, 200});
  EXPECT_NEAR(flux["series"][0]["y"][0].get<double>(), 135.46, 0.01);
  EXPECT_NEAR(flux["series"][0]["y"][1].get<double>(), Applied(20, 1100, 201) * 1.08, 0.005);
}

TEST(BoundaryView, HeatFlowWithoutAFieldUsesTheFallbackSurfaceTemperature) {
  Fixture f;
  f.field.Temperature.reset();
  // Slice 1: 1300 − 500 / 300 × 1 = 1298.33 °C; α 100, surroundings 20 °C.
  const double ts = 1300 - 500.0 / 300;
  const json line = BoundaryLine(f.maps, f.mesh, f.field, f.plant, {0, true, true, 100});
  EXPECT_NEAR(line["series"][0]["y"][0].get<double>(), Applied(20, ts, 100) * (ts - 20) / 1000,
              0.005);
  EXPECT_EQ(line["positionLabel"], "  100 mm");
}

TEST(BoundaryView, AFailedOpeningIsReportedAndTheViewStillOpens) {
  test::MessageRecorder messages;
  TInitData empty;  // no model objects
  EXPECT_FALSE(OpenBoundaryView(empty, false));
  EXPECT_TRUE(messages.Has(110, "E"));
  EXPECT_TRUE(OpenBoundaryView(empty, true)) << "during a run nothing is recomputed";
}

}  // namespace
}  // namespace tavora

// The boundary view's line from a hand-made copy of the maps, and its opening's failure report.
#include "views/boundary_view.h"

#include <gtest/gtest.h>

#include "app/init_data.h"
#include "results/temperature_file.h"
#include "solver/konti_model.h"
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

TEST(BoundaryView, LinesAlongAndAcrossEachFace) {
  const Fixture f;
  struct Case {
    TBoundaryChoice choice;
    std::vector<double> x, y;
    const char* face;
  } cases[] = {
      // Along: the width centre of a broad face, the middle node of the side, at k × dz + level.
      {{0, false, false, 0}, {100, 200, 300, 400}, {0, 100, 200, 300}, "Small radius"},
      {{1, false, false, 0}, {100, 200, 300, 400}, {1000, 1100, 1200, 1300}, "Large radius"},
      {{2, false, false, 0}, {100, 200, 300, 400}, {1, 11, 21, 31}, "Side"},
      // Across at 149 mm: slice 1; at a position beyond the mesh: the last slice.
      {{0, false, true, 149}, {0, 10}, {100, 101}, "Small radius"},
      {{2, false, true, 1e6}, {0, 5, 10}, {30, 31, 32}, "Side"},
      // Heat-flow density, kW/m²: α (T between nodes 0 and 1: 1100) − 20) + imposed flux at
      // slice 2: (200 × 1080 + 5000) / 1000.
      {{0, true, true, 200}, {0, 10}, {221, 217.08}, "Small radius"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.choice.Face) + (c.choice.Across ? " across" : " along"));
    const json line = BoundaryLine(f.maps, f.mesh, f.field, f.plant, c.choice);
    EXPECT_EQ(line["series"][0]["x"], json(c.x));
    EXPECT_EQ(line["series"][0]["y"], json(c.y));
    EXPECT_EQ(line["face"], c.face);
  }
}

TEST(BoundaryView, HeatFlowWithoutAFieldUsesTheFallbackSurfaceTemperature) {
  Fixture f;
  f.field.Temperature.reset();
  // Slice 1: 1300 − 500 / 300 × 1 = 1298.33 °C; α 100, surroundings 20 °C.
  const json line = BoundaryLine(f.maps, f.mesh, f.field, f.plant, {0, true, true, 100});
  EXPECT_NEAR(line["series"][0]["y"][0].get<double>(), 100 * (1300 - 500.0 / 300 - 20) / 1000,
              0.01);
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

#include "cooling/boundary_condition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/init_data.h"
#include "caster/heat.h"
#include "caster/nozzle_layout.h"
#include "cooling/cooling_zone.h"
#include "cooling/mould.h"
#include "cooling/nozzle.h"
#include "cooling/rollers.h"
#include "cooling/secondary_cooling.h"
#include "solver/konti_model.h"
#include "solver/slab.h"
#include "test_support.h"

namespace tavora {
namespace {

using test::MessageRecorder;
using test::ScratchDir;

// A strand 2000 mm long with 10 mm slices (nz 200), 50 mm nodes across a 1000 mm width
// (nw 11) and a 200 mm thickness (nh 5); meniscus 100 mm below the mould top. The mould sits
// in the first rows only; everything below comes from the rows placed by each test.
class BoundaryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_log_ = LogDirectory;
    LogDirectory = dir_.path().string() + "/";
    c_.CreateObjets();
    TSlab& s = *c_.VoSlab;
    s.Width = 1000, s.Height = 200;
    s.nw = 11, s.nh = 5, s.nz = 200;
    s.dw = 50, s.dh = 50, s.dz = 10;
    c_.VoHeat->Level = 100;
    c_.VoSecondaryCooling->InitLoop(1);
    c_.VoSecondaryCooling->SetTambient(25);
    c_.VoSecondaryCooling->SetTwater(18);
    TCoolingZone* zone = c_.VoSecondaryCooling->GetZone(0);
    zone->NumberNozzles = 4;
    zone->SetFlow(40);
    TNozzle* type = c_.VoNozzles->Add();
    type->LimitX = 100;  // a small spray, three map points across and along at 50 / 10 mm
    type->LimitZ1 = type->LimitZ2 = 10;
    bc_.FOwner = &c_;
  }
  void TearDown() override { LogDirectory = saved_log_; }

  void Rows(TSideType side, std::vector<TRowNozzle> rows) {
    c_.VoNozzleLayout->SetNuRow(side, static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
      c_.VoNozzleLayout->SetNozzle(static_cast<int>(i), side, rows[i]);
  }
  static TRowNozzle Row(double z, int nozzles, double excentric = 0, double pitch = 0) {
    TRowNozzle r;
    r.Z = z, r.NumberNozzle = nozzles, r.IDNozzle = 1, r.Zone = 1;
    r.Excentric = excentric, r.Pitch = pitch;
    return r;
  }

  ScratchDir dir_;
  std::string saved_log_;
  TInitData c_;
  TBoundaryCondition bc_;
};

TEST_F(BoundaryFixture, EmptyRowSetsAmbientWhichFillsForward) {
  // (1500 - 100) / 10 = node 140; the ambient then runs down to the end of the strand.
  Rows(TSideType::SmallR, {Row(1500, 0)});
  bc_.LoadOOstrik();
  bc_.Execute();
  EXPECT_DOUBLE_EQ(bc_.HorniTok[140], 25);
  EXPECT_DOUBLE_EQ(bc_.HorniTok[199], 25);
  EXPECT_DOUBLE_EQ(bc_.Alfa.SR[140][0], 0);
}

TEST_F(BoundaryFixture, OverlappingCopiesWeighTheEarlierOneByFourFifths) {
  // One row of one nozzle: m = round(1 / 2) = 0 (halves to even), so one copy at node 0.
  Rows(TSideType::SmallR, {Row(1100, 1)});
  bc_.LoadOOstrik();
  bc_.Execute();
  const double single = bc_.Alfa.SR[100][0];
  ASSERT_GT(single, 0);
  EXPECT_DOUBLE_EQ(bc_.HorniTok[100], 18);  // the water temperature under the spray

  // Two rows at the same place: A then B gives B + 0.8 A (both equal here).
  Rows(TSideType::SmallR, {Row(1100, 1), Row(1100, 1)});
  bc_.Execute();
  EXPECT_DOUBLE_EQ(bc_.Alfa.SR[100][0], single + 0.8 * single);
}

TEST_F(BoundaryFixture, CopiesPerRowOnBroadFaceAndSide) {
  // Broad face, 4 nozzles, pitch 200 mm from x = 0: m = 2, copies at nodes 0, 4 and 8.
  Rows(TSideType::LargeR, {Row(1100, 4, 0, 200)});
  // Side, 3 nozzles: m = round(3.9 / 2) = 2 copies, both at node round(0 / 50) + 5 div 2 = 2.
  Rows(TSideType::Side, {Row(1100, 3)});
  bc_.LoadOOstrik();
  bc_.Execute();
  const auto& lr = bc_.Alfa.LR[100];
  EXPECT_GT(lr[0], 0);
  EXPECT_GT(lr[4], 0);
  EXPECT_GT(lr[8], 0);
  EXPECT_DOUBLE_EQ(lr[4], lr[8]);
  EXPECT_DOUBLE_EQ(lr[10], 0);
  const double two_copies = bc_.Alfa.Side[100][2];
  EXPECT_GT(two_copies, 0);
  Rows(TSideType::Side, {Row(1100, 1)});  // one nozzle: one copy
  bc_.Execute();
  EXPECT_DOUBLE_EQ(two_copies, 1.8 * bc_.Alfa.Side[100][2]);
}

TEST_F(BoundaryFixture, SprayMapsLieCentredOnTheirNozzle) {
  // One copy at x = 250 mm (node 5) of a row at node 100. Maps of 3 and of 4 points each way
  // (LIMITX 100 / 150 mm at 50 mm, LIMITZ 20 / 30 mm at 10 mm): the nozzle axis lands on node
  // (100, 5) and the points 50 mm either side of it on nodes 4 and 6.
  for (const int even : {0, 1}) {
    SCOPED_TRACE(even ? "even point count" : "odd point count");
    TNozzle* type = c_.VoNozzles->GetNozzle(0);
    type->LimitX = 100 + 50 * even;
    type->LimitZ1 = type->LimitZ2 = 10 + 5 * even;
    Rows(TSideType::SmallR, {Row(1100, 1, -250)});
    bc_.LoadOOstrik();
    bc_.Execute();
    ASSERT_EQ(type->NX, 3 + even);
    ASSERT_EQ(type->NZ, 3 + even);
    const auto& a = bc_.Alfa.SR;
    EXPECT_GT(a[100][5], a[100][4]);
    EXPECT_DOUBLE_EQ(a[100][4], a[100][6]);
    EXPECT_GT(a[100][5], a[99][5]);
    EXPECT_GT(a[100][5], a[101][5]);
    EXPECT_EQ(a[100][3], 0);
    EXPECT_EQ(a[98][5], 0);
  }
}

TEST_F(BoundaryFixture, MouldFluxEndsWithTheMouldAfterALevelChange) {
  bc_.LoadOOstrik();
  bc_.Execute();
  const int rows = c_.VoMould->nz_m;
  ASSERT_GT(rows, 10);
  for (int f = 0; f < 3; ++f) ASSERT_GT(bc_.Qtok.Face(f)[rows - 1][0], 0);
  c_.VoHeat->Level = 150;  // the meniscus 50 mm lower: five rows fewer in the mould
  bc_.Execute();
  ASSERT_EQ(c_.VoMould->nz_m, rows - 5);
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    EXPECT_GT(bc_.Qtok.Face(f)[rows - 6][0], 0);
    for (int iz = rows - 5; iz < rows; ++iz) EXPECT_EQ(bc_.Qtok.Face(f)[iz][0], 0) << iz;
  }
}

TEST_F(BoundaryFixture, OneFaultyMouldFaceOrALevelOnAGridRowKeepsTheMouldCooling) {
  struct Case {
    const char* what;
    std::function<void(TInitData&)> set;
    int code;  // the report
  } cases[] = {
      {"no rise on the right face", [](TInitData& c) { c.VoMould->TwOutputRIGHT = 34.6; }, 880},
      {"level on grid row 1", [](TInitData& c) { c.VoHeat->Level = c.VoMould->Z0[1]; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageRecorder rec;
    c_.VoMould = std::make_unique<TMould>();
    c_.VoMould->FOwner = &c_;
    c_.VoHeat->Level = 100;
    c.set(c_);
    bc_.LoadOOstrik();
    bc_.Execute();  // the first assembly of a run
    EXPECT_FALSE(rec.Has(871));
    if (c.code) {
      EXPECT_TRUE(rec.Has(c.code));
    }
    const int rows = c_.VoMould->nz_m;
    for (int f = 0; f < 3; ++f)
      for (const int iz : {0, rows / 2, rows - 1}) {
        EXPECT_GT(bc_.Alfa.Face(f)[iz][0], 0) << "face " << f << ", row " << iz;
        EXPECT_GT(bc_.Qtok.Face(f)[iz][0], 0) << "face " << f << ", row " << iz;
      }
  }
}

TEST_F(BoundaryFixture, RowsOutsideTheMeshAndAfterTheEndAreSkipped) {
  MessageRecorder rec;
  // Node 0 at the strand's top edge: half the map lies above the mesh; the row at
  // 9000 mm lies below it; the row with Z = 0 ends the face, so the last row is ignored.
  Rows(TSideType::SmallR, {Row(100, 1), Row(9000, 1), Row(0, 1), Row(1500, 1)});
  bc_.LoadOOstrik();
  bc_.Execute();
  EXPECT_GT(bc_.Alfa.SR[0][0], 0);
  EXPECT_DOUBLE_EQ(bc_.HorniTok[0], 18);
  EXPECT_DOUBLE_EQ(bc_.Alfa.SR[140][0], 0);
  EXPECT_TRUE(rec.Has(874));
}

TEST_F(BoundaryFixture, RollerFluxSpreadsOverItsSlice) {
  c_.VoRollers->InitData(1, 0, 0);
  TRoller* roller = c_.VoRollers->GeTRoller(0, TSideType::SmallR);
  roller->Z = 1005, roller->Diameter = 140, roller->Length = 1000;
  roller->TempRoller = 150, roller->T_Amb = 40, roller->HTC = 100;
  bc_.LoadOOstrik();
  bc_.Execute();
  // node trunc((1005 - 100) / 10) = 90; flux = QFlow / (0.01 m · 1.0 m)
  ASSERT_GT(roller->QFlow(), 0);
  EXPECT_DOUBLE_EQ(bc_.Qtok.SR[90][5], roller->QFlow() / 0.01);
}

TEST_F(BoundaryFixture, WritesSixFilesAndCopiesForTheSolver) {
  Rows(TSideType::SmallR, {Row(1100, 1)});
  bc_.LoadOOstrik();
  bc_.Execute();
  for (const char* name :
       {"High01.DAT", "HighQ01.DAT", "Low01.DAT", "LowQ01.DAT", "Side01.DAT", "SideQ01.DAT"}) {
    SCOPED_TRACE(name);
    std::ifstream in(dir_ / name);
    std::string first, second;
    ASSERT_TRUE(std::getline(in, first));
    std::getline(in, second);
    EXPECT_EQ(first.substr(0, 10), "       200");
    EXPECT_EQ(second.substr(0, 10), "     0.000");
  }
  TBoundaryMaps maps;
  bc_.CopyTo(maps);
  ASSERT_EQ(maps.kk, 200);
  EXPECT_DOUBLE_EQ(maps.ALFXH[100 * 11 + 0], bc_.Alfa.SR[100][0]);
  EXPECT_DOUBLE_EQ(maps.TOMH[100], 18);
}

TEST_F(BoundaryFixture, RewritesOnlyChangedFilesWithTheTextOfAFreshWrite) {
  Rows(TSideType::SmallR, {Row(1100, 1)});
  bc_.LoadOOstrik();
  bc_.Execute();
  const char* names[] = {"High01.DAT", "HighQ01.DAT", "Low01.DAT",
                         "LowQ01.DAT", "Side01.DAT",  "SideQ01.DAT"};
  auto mark_all = [&] {
    for (const char* name : names) std::ofstream(dir_ / name) << "marker";
  };
  auto marked = [&](const char* name) {
    std::ifstream in(dir_ / name);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text == "marker";
  };
  mark_all();
  bc_.Execute();  // same inputs: nothing to write
  for (const char* name : names) EXPECT_TRUE(marked(name)) << name;

  // Only the small-radius face has a row, and a flow changes its coefficients, not its flux.
  c_.VoSecondaryCooling->GetZone(0)->SetFlow(80);
  bc_.Execute();
  EXPECT_FALSE(marked("High01.DAT"));
  for (const char* name : {"HighQ01.DAT", "Low01.DAT", "LowQ01.DAT", "Side01.DAT", "SideQ01.DAT"})
    EXPECT_TRUE(marked(name)) << name;
  // The rows kept from the first assembly and the ones formatted again make the same text as
  // a write from scratch.
  auto read = [&](const char* name) {
    std::ifstream in(dir_ / name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string incremental = read("High01.DAT");
  bc_.WriteBondaryCondition();
  EXPECT_EQ(read("High01.DAT"), incremental);

  mark_all();
  std::filesystem::remove(dir_ / "SideQ01.DAT");  // a file removed by hand comes back
  bc_.Execute();
  EXPECT_TRUE(std::filesystem::exists(dir_ / "SideQ01.DAT"));
  EXPECT_FALSE(marked("SideQ01.DAT"));
  for (const char* name : {"High01.DAT", "Side01.DAT", "Low01.DAT"})
    EXPECT_TRUE(marked(name)) << name;
}

}  // namespace
}  // namespace tavora

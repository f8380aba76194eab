// The heat balance of a real run of the built-in plant on a coarse mesh.
#include <gtest/gtest.h>

#include <cmath>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "test_support.h"
#include "verify/energy_balance.h"
#include "verify/plant_run.h"

namespace tavora {
namespace {

class EnergyBalanceTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::ScratchDir;
    test::StartModel(dir_->path());
    test::UseCoarseMesh(6, 9, 120);
    TPlantRunOptions o;
    o.MaxTime = 400;
    run_ = new TPlantRunResult(RunPlant(*InitData, o));
  }
  static void TearDownTestSuite() {
    delete run_;
    DMglobal.reset();  // the model shut down before its folder goes
    delete dir_;
  }
  static test::ScratchDir* dir_;
  static TPlantRunResult* run_;
};

test::ScratchDir* EnergyBalanceTest::dir_ = nullptr;
TPlantRunResult* EnergyBalanceTest::run_ = nullptr;

TEST_F(EnergyBalanceTest, ClosesWhileTheStrandFills) {
  const TEnergyBalance b = BalanceOf(*run_);
  EXPECT_GT(b.In, 0);
  EXPECT_GT(b.Mould, 0);
  EXPECT_GT(b.SprayAlpha + b.SprayFlux, 0);
  EXPECT_GT(b.Radiation, 0);
  EXPECT_GT(b.Stored, -b.In);
  EXPECT_LT(std::fabs(b.Residual()) / b.In, 0.005);
  EXPECT_EQ(run_->nh, 9);
  EXPECT_NEAR(run_->Final().Time, 400, 1e-9);
}

// Flows taken from maps the solver did not use leave a residual the check sees.
TEST_F(EnergyBalanceTest, OpensWhenTheFacesAreNotTheSolversOwn) {
  TPlantRunResult wrong = *run_;
  for (double& a : wrong.Maps.ALFXH) a *= 1.5;
  for (double& q : wrong.Maps.QTOKXH) q *= 1.5;
  const TEnergyBalance b = BalanceOf(wrong);
  EXPECT_GT(std::fabs(b.Residual()) / b.In, 0.01);
  EXPECT_FALSE(AllPass(BalanceRows(b, 0.005)));
}

TEST_F(EnergyBalanceTest, AFinerMeshThroughTheThicknessIsTheAskedOne) {
  TPlantRunOptions o;
  o.Nh = 17;
  o.MaxTime = 60;
  const TPlantRunResult r = RunPlant(*InitData, o);
  EXPECT_EQ(r.nh, 17);
  EXPECT_EQ(r.nw, 6);
  EXPECT_NEAR(r.dh * 16, r.yek * 1000, 1e-6);
}

}  // namespace
}  // namespace tavora

// The whole model over the operating range it accepts: the built-in plant on a coarse mesh, run
// from molten steel until the strand has passed the machine more than once, at speeds from 0.3 to
// 6 m/min and superheats from 5 to 60 K. Whatever the point, the field must stay physical.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "app/dm_global.h"
#include "app/init_data.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "cooling/boundary_condition.h"
#include "cooling/mould.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "results/temperature_file.h"
#include "solver/konti_model.h"
#include "solver/slab.h"
#include "test_support.h"

namespace tavora {
namespace {

struct PointResult {
  double metallurgical = 0;  ///< mm from the meniscus
  double machine_end = 0;    ///< mm from the meniscus
};

class OperatingRange : public ::testing::Test {
 protected:
  void SetUp() override {
    test::StartModel(dir_.path());
    test::UseCoarseMesh(6, 7, 200);
    InitData->TimeOutput = 60;
    DMglobal->Offline = true;
    DMglobal->SolverThreads = 1;
  }
  void TearDown() override { DMglobal.reset(); }

  /// Casts at `speed` (m/min) and liquidus + `superheat` from molten steel for 1.3 passages of
  /// the machine, then checks the stored field.
  PointResult Cast(double speed, double superheat) {
    SCOPED_TRACE(::testing::Message() << speed << " m/min, superheat " << superheat << " K");
    std::filesystem::remove(Setting->DirTmp + "EEET01.BIN");  // start from molten steel
    THeat& heat = *InitData->VoHeat;
    const double TL = InitData->VoSteel->GetTlikvidus();
    heat.CastSpeed = speed;
    heat.TCast = TL + superheat;
    const double level = InitData->VoMould->Level();
    PointResult r;
    r.machine_end = InitData->VoCaster->Length() - level;
    DMglobal->StopAfter = 1.3 * r.machine_end / 1000.0 / (speed / 60.0);
    DMglobal->StartofSimulation();
    EXPECT_TRUE(DMglobal->StartYes());
    TKontiModel* model = InitData->VKontiModel.get();
    if (!model) return r;
    while (model->Running()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    DMglobal->StopofSimulation();

    const auto f = InitData->VoTemperature->Snapshot();
    EXPECT_TRUE(f->HasField());
    if (!f->HasField()) return r;
    // The coldest surroundings any face sees (water, air).
    TBoundaryCondition& bc = *InitData->VoBoundaryCondition;
    double coldest = InitData->VoSecondaryCooling->Tambient();
    for (const T1Ddouble* tok : {&bc.HorniTok, &bc.DolniTok, &bc.BocniTok})
      for (double t : *tok) coldest = std::min(coldest, t);
    double lo = 1e9, hi = -1e9;
    for (int k = 0; k < f->nz; ++k)
      for (int j = 0; j < f->nh; ++j)
        for (int i = 0; i < f->nw; ++i) {
          lo = std::min(lo, f->T(i, j, k));
          hi = std::max(hi, f->T(i, j, k));
        }
    EXPECT_GE(lo, coldest);
    EXPECT_LE(hi, heat.TCast + 1e-9);
    // Below the mould the centre only cools.
    const int exit = static_cast<int>((InitData->VoCaster->MoldHeight - level) / f->dz) + 1;
    const int centre = f->nh / 2;
    for (int k = exit; k + 1 < f->nz; ++k)
      EXPECT_LE(f->T(0, centre, k + 1), f->T(0, centre, k) + 1e-6) << "slice " << k;
    r.metallurgical = f->MetallurgicalLengthMax;
    return r;
  }

  test::ScratchDir dir_;
};

TEST_F(OperatingRange, MetallurgicalLengthGrowsWithSpeedUntilItLeavesTheMachine) {
  double previous = 0;
  bool left = false;
  for (double speed : {0.3, 0.6, 1.0, 2.0, 4.0, 6.0}) {
    const PointResult r = Cast(speed, 30);
    EXPECT_GT(r.metallurgical, 0.0) << speed;
    if (r.metallurgical >= r.machine_end) {
      left = true;
    } else {
      EXPECT_FALSE(left) << "back inside the machine at " << speed << " m/min";
      EXPECT_GT(r.metallurgical, previous) << speed << " m/min";
    }
    previous = r.metallurgical;
  }
  EXPECT_TRUE(left) << "6 m/min should carry the pool beyond the machine";
}

TEST_F(OperatingRange, HotterSteelSolidifiesLater) {
  const PointResult cool = Cast(1.0, 5);
  const PointResult hot = Cast(1.0, 60);
  EXPECT_GE(hot.metallurgical, cool.metallurgical);
  EXPECT_LT(cool.metallurgical, cool.machine_end);
}

}  // namespace
}  // namespace tavora

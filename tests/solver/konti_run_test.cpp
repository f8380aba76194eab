// The solver's thread body and auxiliary thread: step sequence, outputs, stop, casting phases,
// the two clocks, drive lengths, the pass cycle and its failures, and the start's refusals.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "app/init_data.h"
#include "konti_fixture.h"
#include "test_support.h"

namespace tavora::test {
namespace {

struct OutputRecord {
  int steps = 0;
  double compute_time = 0, cast_length = 0, cast_time = 0, db_length = 0, tail_length = 0;
  int shown_slices = 0;     ///< leading slices that show the strand
  double meniscus_max = 0;  ///< hottest shown node of slice 0
  bool all_hidden = false;
  std::vector<double> T, E;  ///< the snapshot's field
};

/// Records every step and output and lets a test act at a step, an output or a pass.
class RecordingHost : public SteelHost {
 public:
  explicit RecordingHost(TKontiModel& m) : model(m) {}
  void StepDone() override {
    ++steps;
    step_lengths.push_back(model.LastStep());
    fields.push_back({model.TTT, model.EEE});
    if (on_step) on_step(steps);
  }
  void ReadDrives(double& strand, double& tail) override {
    auto reading = [this](const std::vector<double>& v) {
      return v.empty() ? 0 : v[std::min(drive_reads, int(v.size()) - 1)];
    };
    strand = reading(drive_strand);
    tail = reading(drive_tail);
    ++drive_reads;
  }
  void StoreField(const TKontiSnapshot& out) override {
    OutputRecord r;
    r.steps = steps;
    r.T = out.Temperature;
    r.E = out.Enthalpy;
    r.compute_time = out.ComputeTime;
    r.cast_length = out.CastLength;
    r.cast_time = out.CastTime;
    r.db_length = out.DBLength;
    r.tail_length = out.TailLength;
    const double none = model.Tminimal - 1;
    r.all_hidden = true;
    for (double t : out.Temperature) r.all_hidden = r.all_hidden && t == none;
    for (int z = 0; z < out.kk && out.T(0, 0, z) != none; ++z) r.shown_slices = z + 1;
    for (int y = 0; y < out.jek; ++y)
      for (int x = 0; x < out.iek; ++x) r.meniscus_max = std::max(r.meniscus_max, out.T(x, y, 0));
    outputs.push_back(r);
    if (stop_at_output == out.Output) StopFlag = true;
  }
  void AuxiliaryPass(TKontiModel& m, const TKontiSnapshot& out, bool save) override {
    saves.push_back(save);
    if (on_pass) on_pass(m, out.Output);
  }

  TKontiModel& model;
  int steps = 0;
  int stop_at_output = 1;
  std::vector<double> step_lengths;
  std::vector<std::pair<std::vector<double>, std::vector<double>>> fields;  ///< T, E per step
  std::vector<OutputRecord> outputs;
  std::vector<bool> saves;
  std::vector<double> drive_strand, drive_tail;
  int drive_reads = 0;
  std::function<void(int)> on_step;
  std::function<void(TKontiModel&, int)> on_pass;
};

/// A model of 4 × 3 × 40 nodes with 25 mm slices on the off-line clock: 100 mm per output.
struct SmallRun {
  SmallRun() : host(m) {
    FillRealisticMaps(host.maps_, 4, 3, 40, false);
    m.Host = &host;
    SetSmallStrand(m, 4, 3, 40);
    m.vmpm = 1.2;
    m.Slabdz = 25;
    m.SlabLength = 1000;
    m.Slabnz = 40;
    m.Clock = TKontiClock::Offline;
    m.OperationMode = 3;
  }
  void Run() {
    ASSERT_TRUE(m.StartVypoctu());
    StopFlag = false;
    m.Execute();
    m.WaitFor();
  }
  TKontiModel m;
  RecordingHost host;
};

TEST(KontiRun, StepsAlternateAndTheFirstOutputFollowsTheEighthStep) {
  MessageRecorder rec;
  SmallRun r;
  r.host.stop_at_output = 1;
  r.Run();
  ASSERT_EQ(r.host.outputs.size(), 1u);
  EXPECT_EQ(r.host.outputs[0].steps, 8);
  const std::vector<double> expected{0.5, 0.75, 0.5, 0.75, 0.5, 0.75, 0.5, 0.75};
  EXPECT_EQ(r.host.step_lengths, expected);
  EXPECT_EQ(r.m.ComputeTime, 5.0);
  EXPECT_TRUE(StopFlag.load());
  EXPECT_TRUE(rec.Has(111, "M"));
  EXPECT_TRUE(rec.Has(113, "M"));  // the progress line of the first output
}

TEST(KontiRun, StopBetweenOutputsMakesOneFinalOutput) {
  SmallRun r;
  r.host.stop_at_output = 0;
  r.host.on_step = [](int step) {
    if (step == 11) StopFlag = true;
  };
  r.Run();
  ASSERT_EQ(r.host.outputs.size(), 2u);
  EXPECT_EQ(r.host.outputs[1].steps, 11);
  EXPECT_EQ(r.host.steps, 11);
  EXPECT_EQ(r.m.ComputeTime, 10.0);  // a whole interval is booked for the shortened one
  // The regular output's field was left by the step before it, the early one's copied: both
  // are the field after their last step.
  for (const OutputRecord& o : r.host.outputs) {
    EXPECT_EQ(o.T, r.host.fields[o.steps - 1].first) << "output after step " << o.steps;
    EXPECT_EQ(o.E, r.host.fields[o.steps - 1].second) << "output after step " << o.steps;
  }
  EXPECT_TRUE(StopFlag.load());
  EXPECT_FALSE(r.m.Running());
  // Both passes ran and the last output is the one published.
  EXPECT_EQ(r.m.PassesDone(), 2);
  ASSERT_NE(r.m.Snapshot(), nullptr);
  EXPECT_EQ(r.m.Snapshot()->Output, 2);
}

TEST(KontiRun, DummyBarThenCastingThenNoStrand) {
  // Mode 2 from the start: output 1 shows the whole field, output 2 the slices before
  // DBLength / dz = 100 / 25 = 4, output 3 those before 200 / 25 = 8. The pass after output 2
  // switches to casting (3), which output 3 still shows hidden and output 4 no longer; the pass
  // after output 4 sets mode 0: output 5 shows no strand at all.
  MessageRecorder rec;
  SmallRun r;
  r.m.OperationMode = 2;  // before the first output
  r.host.stop_at_output = 5;
  r.host.on_pass = [](TKontiModel& m, int output) {
    if (output == 2) m.OperationMode = 3;
    if (output == 4) m.OperationMode = 0;
  };
  r.Run();
  ASSERT_EQ(r.host.outputs.size(), 5u);
  const auto& o = r.host.outputs;
  EXPECT_EQ(o[0].shown_slices, 40);
  EXPECT_EQ(o[1].shown_slices, 3);
  EXPECT_EQ(o[2].shown_slices, 7);
  EXPECT_EQ(o[3].shown_slices, 40);
  EXPECT_TRUE(o[4].all_hidden);
  EXPECT_DOUBLE_EQ(o[1].db_length, 200.0);
  EXPECT_EQ(o[2].db_length, r.m.CasterLength);  // casting: the dummy bar has left the machine
  EXPECT_TRUE(rec.Has(114, "M"));
  EXPECT_EQ(rec.Count(114), 3);  // 2, 3 and 0
  // Off-line clock: each output advances the strand by tisk · speed.
  for (std::size_t i = 0; i < o.size(); ++i) {
    EXPECT_DOUBLE_EQ(o[i].cast_length, 100.0 * (i + 1));
    EXPECT_DOUBLE_EQ(o[i].cast_time, 5.0 * (i + 1));
  }
  EXPECT_EQ(r.m.CastLengthIC, 20);  // 500 mm / 25 mm
}

TEST(KontiRun, LiveClockFollowsWallClockAndDrivesWinWhenTheyMove) {
  SmallRun r;
  r.m.Clock = TKontiClock::Live;
  r.host.stop_at_output = 2;
  r.Run();
  // With no drive lengths the strand grows by elapsed wall-clock time × speed.
  EXPECT_GT(r.m.CastTime, 0.0);
  EXPECT_NEAR(r.m.CastLength, r.m.CastTime * r.m.vps * 1000.0, 1e-9);

  SmallRun d;
  d.host.drive_strand = {1000, 1050, 1130, 1130};  // start, then three outputs
  d.host.stop_at_output = 3;
  d.Run();
  ASSERT_EQ(d.host.outputs.size(), 3u);
  EXPECT_DOUBLE_EQ(d.host.outputs[0].cast_length, 50.0);
  EXPECT_DOUBLE_EQ(d.host.outputs[1].cast_length, 130.0);
  EXPECT_DOUBLE_EQ(d.host.outputs[2].cast_length, 230.0);  // drives still: the off-line clock
}

TEST(KontiRun, TailOutBooksTheDriveStepsNotItsStandingReading) {
  // The tail-out drive reads 5000 mm, left from an earlier strand, until tail-out begins at the
  // second output; then it moves 40 mm per output while the strand drive stands still. The
  // off-line clock books 100 mm per output where no drive moves.
  SmallRun r;
  r.host.drive_tail = {5000, 5000, 5000, 5040, 5080};  // start, then four outputs
  r.host.stop_at_output = 4;
  r.host.on_pass = [](TKontiModel& m, int output) {
    if (output == 1) m.OperationMode = 7;
  };
  r.Run();
  ASSERT_EQ(r.host.outputs.size(), 4u);
  const double tail[] = {0, 100, 140, 180};
  const double cast[] = {100, 200, 240, 280};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(r.host.outputs[i].tail_length, tail[i]);
    EXPECT_DOUBLE_EQ(r.host.outputs[i].cast_length, cast[i]);
  }
}

TEST(KontiRun, StateSavedEveryFifthPassAndProgressEveryTenthOutput) {
  MessageRecorder rec;
  SmallRun r;
  r.host.stop_at_output = 11;
  r.Run();
  ASSERT_EQ(r.host.saves.size(), 11u);
  for (std::size_t i = 0; i < r.host.saves.size(); ++i)
    EXPECT_EQ(r.host.saves[i], (i + 1) % 5 == 0) << "pass " << i + 1;
  EXPECT_EQ(rec.Count(113), 2);  // outputs 1 and 11
}

TEST(KontiRun, NewCastingTemperatureTakesEffectFromTheNextOutput) {
  SmallRun r;
  r.host.stop_at_output = 3;
  r.host.on_pass = [](TKontiModel& m, int output) {
    if (output == 1) m.tp = 1500;
  };
  r.Run();
  ASSERT_EQ(r.host.outputs.size(), 3u);
  EXPECT_EQ(r.host.outputs[1].meniscus_max, 1545.0);
  EXPECT_EQ(r.host.outputs[2].meniscus_max, 1500.0);
  for (double t : r.m.TTT) ASSERT_LE(t, 1500.0);
}

// Without its evaluation a run would go on unseen (no results, no state, a study that never
// ends): the next output ends it, with a message, and the run counts as failed.
TEST(KontiRun, FailedPassEndsTheRunAtTheNextOutput) {
  MessageRecorder rec;
  SmallRun r;
  r.host.stop_at_output = 5;
  r.host.on_pass = [](TKontiModel&, int output) {
    if (output == 2) throw std::runtime_error("analysis failed");
  };
  r.Run();
  EXPECT_EQ(r.host.outputs.size(), 3u);
  EXPECT_TRUE(rec.Has(898, "E"));
  EXPECT_TRUE(rec.Has(146, "E"));
  EXPECT_TRUE(r.m.Failed());
  EXPECT_EQ(r.m.PassesDone(), 1);
  EXPECT_EQ(r.m.Snapshot()->Output, 1);
}

// A host whose store may be written by the auxiliary thread: every output reaches the store
// exactly once, before its own pass, and on the solver thread again once the passes have ended.
TEST(KontiRun, StoreOnTheAuxiliaryThreadBeforeItsPassAndOnTheSolverAfterAFailedPass) {
  struct DeferringHost : RecordingHost {
    using RecordingHost::RecordingHost;
    bool StoreOnAuxiliaryThread() const override { return true; }
    void StoreField(const TKontiSnapshot& out) override {
      stored.push_back({out.Output, std::this_thread::get_id()});
    }
    void AuxiliaryPass(TKontiModel& m, const TKontiSnapshot& out, bool save) override {
      stored_before_pass =
          stored_before_pass && !stored.empty() && stored.back().first == out.Output;
      RecordingHost::AuxiliaryPass(m, out, save);
    }
    std::vector<std::pair<int, std::thread::id>> stored;
    bool stored_before_pass = true;
  };
  MessageRecorder rec;
  TKontiModel m;
  DeferringHost host(m);
  FillRealisticMaps(host.maps_, 4, 3, 40, false);
  m.Host = &host;
  SetSmallStrand(m, 4, 3, 40);
  m.Clock = TKontiClock::Offline;
  m.OperationMode = 3;
  host.stop_at_output = 0;
  host.on_step = [](int step) {
    if (step == 36) StopFlag = true;
  };
  host.on_pass = [](TKontiModel&, int output) {
    if (output == 2) throw std::runtime_error("analysis failed");
  };
  ASSERT_TRUE(m.StartVypoctu());
  StopFlag = false;
  m.Execute();
  m.WaitFor();
  // The failed pass of output 2 ends the run at output 3, which the solver stores itself.
  ASSERT_EQ(host.stored.size(), 3u);
  const auto solver = std::this_thread::get_id();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(host.stored[static_cast<size_t>(i)].first, i + 1);
    EXPECT_EQ(host.stored[static_cast<size_t>(i)].second == solver, i >= 2) << "output " << i + 1;
  }
  EXPECT_TRUE(host.stored_before_pass);
  EXPECT_TRUE(rec.Has(898, "E"));
  EXPECT_TRUE(rec.Has(146, "E"));
}

TEST(KontiRun, ThreadBodyOnItsOwnThreadStopsAndJoins) {
  SmallRun r;
  r.host.stop_at_output = 0;
  ASSERT_TRUE(r.m.StartVypoctu());
  StopFlag = false;
  r.m.Resume();
  while (r.m.PassesDone() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  StopFlag = true;
  r.m.WaitFor();
  EXPECT_FALSE(r.m.Running());
  EXPECT_EQ(r.m.PassesDone(), static_cast<int>(r.host.outputs.size()));
}

TEST(KontiRun, StopRaisedBeforeTheThreadRunsIsNotLost) {
  SmallRun r;
  r.host.stop_at_output = 0;
  ASSERT_TRUE(r.m.StartVypoctu());
  StopFlag = true;  // the user pressed "Stop" right after "Start"
  r.m.Resume();
  r.m.WaitFor();
  EXPECT_EQ(r.host.steps, 1);
  EXPECT_EQ(r.host.outputs.size(), 1u);  // the one final output
}

TEST(KontiStart, RefusesAMeshWithoutTwoNodesAcross) {
  MessageRecorder rec;
  TKontiModel m;
  SetSmallStrand(m, 1, 3, 10);
  EXPECT_FALSE(m.StartVypoctu());
  EXPECT_TRUE(rec.Has(409, "E"));
}

TEST(KontiStart, SavedStateOfOtherNodeCountsIsIgnored) {
  class WrongState : public SteelHost {
    void ReadInitialEnthalpy(double fill, int, int, int, std::vector<double>& E) override {
      E.assign(17, fill / 2);
    }
  } host;
  TKontiModel m;
  m.Host = &host;
  SetSmallStrand(m, 4, 3, 6);
  ASSERT_TRUE(m.StartVypoctu());
  ASSERT_EQ(m.EEE.size(), 72u);
  for (std::size_t i = 0; i < m.EEE.size(); ++i) {
    EXPECT_EQ(m.EEE[i], m.EPnula);
    EXPECT_NEAR(m.TTT[i], m.tp, 1e-9);
  }
  // Tables: enthalpy per whole degree times the density at 1000 °C, ends copied.
  EXPECT_EQ(m.EPOLE0[1000 * 2], host.Enthalpy(1000) * 7400.0);
  EXPECT_EQ(m.EPOLE0[1601 * 2], m.EPOLE0[1600 * 2]);
  EXPECT_EQ(m.EPOLE0[0], 0.0);
  EXPECT_EQ(m.KPOLE0[0], m.KPOLE0[2]);
}

TEST(KontiStart, MaterialChangeRebuildsTablesAndStopsAtABadValue) {
  MessageRecorder rec;
  class Steel2 : public SteelHost {
   public:
    double Conductivity(double T) override { return bad && T > 800 ? std::nan("") : 20.0; }
    bool bad = false;
  } host;
  TKontiModel m;
  m.Host = &host;
  SetSmallStrand(m, 4, 3, 6);
  ASSERT_TRUE(m.StartVypoctu());
  const double k1601 = m.KPOLE0[1601 * 2];
  host.bad = true;
  m.ZmenaMaterialu();
  EXPECT_TRUE(rec.Has(210, "E"));
  EXPECT_EQ(m.KPOLE0[500 * 2], 20.0);    // filled before the failure
  EXPECT_EQ(m.KPOLE0[1601 * 2], k1601);  // end rows only when all rows were filled
}

TEST(KontiRun, StepCounterOfTheContainerWraps) {
  TInitData c;
  SteelHost host;
  TKontiModel m;
  m.Host = &host;
  m.FOwner = &c;
  SetSmallStrand(m, 4, 3, 6);
  ASSERT_TRUE(m.StartVypoctu());
  c.GlobalCounterModel = 999999;
  m.Step();
  EXPECT_EQ(c.GlobalCounterModel, 1000000);
  m.Step();
  EXPECT_EQ(c.GlobalCounterModel, 0);
}

}  // namespace
}  // namespace tavora::test

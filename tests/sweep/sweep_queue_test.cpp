// The work queue: a point that fails is tried once more, elsewhere when there is an elsewhere,
// and reported after its second failure; nothing is handed out twice.
#include "sweep/sweep_queue.h"

#include <gtest/gtest.h>

namespace tavora {
namespace {

TEST(SweepQueue, AFailedPointIsRetriedOnAnotherWorkerThenReported) {
  TSweepQueue q({0, 1}, 2);
  EXPECT_EQ(q.Next(0), 0u);
  EXPECT_EQ(q.Next(1), 1u);
  EXPECT_FALSE(q.Next(0));  // nothing is handed out twice
  EXPECT_TRUE(q.Ended(0, 0, false, "crashed"));
  EXPECT_FALSE(q.Next(0)) << "the retry must not go back to the worker it failed on";
  EXPECT_FALSE(q.Ended(1, 1, true, ""));
  EXPECT_EQ(q.Next(1), 0u);
  EXPECT_FALSE(q.Ended(0, 1, false, "crashed again"));
  EXPECT_TRUE(q.AllEnded());
  EXPECT_EQ(q.Done(), 1u);
  ASSERT_EQ(q.Failed().size(), 1u);
  EXPECT_EQ(q.Failed().at(0), "crashed again");
}

TEST(SweepQueue, WithOneWorkerTheRetryRunsThere) {
  TSweepQueue q({7}, 1);
  EXPECT_EQ(q.Next(0), 7u);
  EXPECT_TRUE(q.Ended(7, 0, false, "x"));
  EXPECT_EQ(q.Next(0), 7u);
  EXPECT_FALSE(q.Ended(7, 0, true, ""));
  EXPECT_TRUE(q.Failed().empty());
  EXPECT_EQ(q.Done(), 1u);
}

TEST(SweepQueue, AbandonedPointsGoBackWithoutCountingAnAttemptAndLateEndsAreIgnored) {
  TSweepQueue q({0, 1, 2}, 2);
  q.Next(1), q.Next(1), q.Next(0);
  q.Abandon(1);
  EXPECT_EQ(q.Running(), 1u);
  EXPECT_EQ(q.Waiting(), 2u);
  EXPECT_FALSE(q.Ended(0, 1, true, "")) << "an abandoned point's late end";
  EXPECT_EQ(q.Done(), 0u);
  // Abandoned points go to another worker and still have both their tries there.
  const auto again = q.Next(0);
  ASSERT_TRUE(again);
  EXPECT_TRUE(q.Ended(*again, 0, false, "x"));
}

}  // namespace
}  // namespace tavora

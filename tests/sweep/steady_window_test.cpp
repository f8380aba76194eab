// The steady rule of a point: every figure inside its tolerance over a whole passage.
#include "sweep/steady_window.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavora {
namespace {

TEST(SteadyWindow, NeedsAWholePassageInsideEveryTolerance) {
  TSteadyWindow w({10.0, 1.0});  // a length in mm, a temperature in K
  // Passage 100 s, outputs every 10 s. The first 100 s cannot cover a passage.
  for (int t = 0; t < 100; t += 10) EXPECT_FALSE(w.Add(t, {5000, 900}, 100)) << t;
  EXPECT_TRUE(w.Add(100, {5005, 900.5}, 100));
  // A jump of one figure beyond its tolerance is seen for a whole passage after it.
  EXPECT_FALSE(w.Add(110, {5005, 902}, 100));
  EXPECT_GT(w.WorstRatio(), 1.0);
  for (int t = 120; t < 210; t += 10) EXPECT_FALSE(w.Add(t, {5005, 902}, 100)) << t;
  EXPECT_TRUE(w.Add(210, {5005, 902}, 100));
}

TEST(SteadyWindow, AFigureThatComesAndGoesIsNotSteadyOneThatIsNeverThereIs) {
  TSteadyWindow w({1.0, 1.0});
  for (int t = 0; t <= 50; t += 10) w.Add(t, {1.0, NAN}, 50);
  EXPECT_TRUE(w.Add(60, {1.0, NAN}, 50)) << "a point outside the machine throughout";
  EXPECT_FALSE(w.Add(70, {1.0, 800}, 50));
  // A run starting over (time going back) forgets what it saw.
  EXPECT_FALSE(w.Add(0, {1.0, 800}, 50));
}

}  // namespace
}  // namespace tavora

#include "results/field_measures.h"

#include <gtest/gtest.h>

#include <string>

#include "results/temperature_file.h"
#include "solver/slab.h"

namespace tavora {
namespace {

// The note under the figures claims the verified tolerances only where they were shown: the
// default spacing across the thickness and the speeds the verification suite runs.
TEST(AccuracyNote, ClaimsTheVerifiedTolerancesOnlyOnTheVerifiedMeshAndSpeeds) {
  struct Case {
    double speed;
    int nh;
    const char* starts;
  } cases[] = {
      {1.0, TSlab::kDefaultNh, "Within the mesh-converged values"},
      {0.6, TSlab::kDefaultNh, "Within the mesh-converged values"},
      {1.6, TSlab::kDefaultNh, "Within the mesh-converged values"},
      {0.0, TSlab::kDefaultNh, "Within the mesh-converged values"},  // no analysis yet
      {0.1, TSlab::kDefaultNh, "Casting speed 0.10 m/min outside the verified speeds"},
      {2.4, TSlab::kDefaultNh, "Casting speed 2.40 m/min outside the verified speeds"},
      {1.0, 9, "Mesh coarser across the thickness"},
      {2.4, 9, "Mesh coarser across the thickness"},
  };
  for (const Case& c : cases) {
    TFieldSnapshot f;
    f.Height = 205;
    f.nh = c.nh;
    f.dh = f.Height / (c.nh - 1);
    f.G_CastingSpeed = c.speed;
    const std::string note = AccuracyNote(f);
    EXPECT_EQ(note.rfind(c.starts, 0), 0u) << c.speed << " m/min, nh " << c.nh << ": " << note;
  }
}

}  // namespace
}  // namespace tavora

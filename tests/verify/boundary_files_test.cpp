// The boundary files read back as the assembly's writer writes them.
#include <gtest/gtest.h>

#include "cooling/face_text.h"
#include "verify/boundary_files.h"

namespace tavora {
namespace {

// Three rows of two nodes; one coefficient fills its whole column and touches its neighbour.
TEST(BoundaryFiles, ReadBackWhatTheWriterWrites) {
  // Three rows of two nodes each, matching the 3 and 2 passed to Update below.
  const T2Ddouble alfa = {{1250.5, 123456.789}, {0, 40}, {900, 900}};
  const T2Ddouble flux = {{2.5e6, 0}, {0, 0}, {0, 1.5e4}};
  const T1Ddouble tok = {35, 30, 30};
  TFaceText text;
  // With 26.026 as the step between rows, row 2 sits at 52.052, as checked below.
  text.Update(alfa, flux, tok, 3, 2, 26.026);
  const TFaceMaps m = ParseFaceFiles("High01.DAT", text.AlfaText(), "HighQ01.DAT", text.FluxText());
  ASSERT_EQ(m.Rows, 3);
  ASSERT_EQ(m.Across, 2);
  EXPECT_NEAR(m.Position[2], 2 * 26.026, 1e-3);
  for (int r = 0; r < 3; ++r) {
    EXPECT_DOUBLE_EQ(m.Surroundings[r], tok[r]);
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(m.Alpha[r * 2 + i], alfa[r][i], 1e-3) << r << " " << i;
      // The flux is compared with a looser tolerance than the coefficient.
      EXPECT_NEAR(m.Flux[r * 2 + i], flux[r][i], 0.05) << r << " " << i;
    }
  }
}

TEST(BoundaryFiles, NameTheFileAndLineOfAFault) {
  struct Case {
    std::string alfa, flux, message;
  } cases[] = {
      {"", "", "High01.DAT: line 1"},
      {"2 1\n0 5 30\n", "2 1\n0 0\n1 0\n", "High01.DAT: 2 rows announced, 1 found"},
      {"1 2\n0 5 30\n", "1 2\n0 0 0\n", "High01.DAT: line 2: expected 4 numbers"},
      {"1 2\n0 5 6 30\n", "1 1\n0 0\n", "HighQ01.DAT holds 1 x 1"},
  };
  for (const Case& c : cases) {
    try {
      ParseFaceFiles("High01.DAT", c.alfa, "HighQ01.DAT", c.flux);
      // Reached only if parsing accepted a faulty pair.
      ADD_FAILURE() << c.message;
    } catch (const std::runtime_error& e) {
      // Matched as a fragment, so the message may say more around it.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace tavora

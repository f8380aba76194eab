// The grade record of a steel catalogue.
#include "material/steel_grade.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/report_message.h"
#include "caster/input_data.h"

namespace tavora {
namespace {

// Constructing a grade resets LastErrorCode to 0; it is set to 5 first so the reset is seen.
TEST(SteelGrade, DefaultsAndStoredValues) {
  LastErrorCode = 5;
  ToSteelGrade g;
  EXPECT_EQ(LastErrorCode, 0);
  EXPECT_EQ(ToSteelGrade::IDClass, 0);
  EXPECT_EQ(g.STEEL_NUMBER, "1.0012");
  EXPECT_EQ(g.Grade, "C15");
  EXPECT_EQ(g.STANDARD, "ISO");
  EXPECT_EQ(g.Group, 1);
  EXPECT_EQ(g.Quality, TQuality::none);
  EXPECT_EQ(g.Tlikvidus, 1536);
  EXPECT_EQ(g.TSolidus, 1480);
  EXPECT_EQ(g.LatentHeat, 267900);
  EXPECT_EQ(g.N, 0.006);
  EXPECT_EQ(g.Co, 0.0);
  // Nothing is derived from the composition.
  g.C = 0.8;
  EXPECT_EQ(g.Tlikvidus, 1536);
}

// 54 column names: the header columns, CEQV, then a max and a min column for each element, max
// first.
TEST(SteelGrade, CatalogueColumns) {
  const auto& cols = ToSteelGrade::CatalogueColumns();
  EXPECT_EQ(cols.size(), 54u);
  EXPECT_EQ(cols[0], "STEEL_ID");
  EXPECT_EQ(cols[13], "PRACTICE_CODE_CC");
  EXPECT_EQ(cols[15], "CEQV");
  EXPECT_EQ(cols[16], "C_max");
  EXPECT_EQ(cols[17], "C_min");
  EXPECT_EQ(cols[32], "Co_max");  // Co after Cr
  EXPECT_EQ(cols[52], "H_max");
  EXPECT_EQ(cols[53], "H_min");
  // The set of names has 54 members as well, so no name appears twice.
  EXPECT_EQ(std::set<std::string_view>(cols.begin(), cols.end()).size(), 54u);
}

// Each call to ReadSteelGrades appends the two grades "Test 2" and "Test 3" to the list.
TEST(SteelGrade, ReaderAppendsTheTwoTestGradesInOrder) {
  TInputData reader;
  reader.ReadSteelGrades();
  ASSERT_EQ(reader.SteelGrades.size(), 2u);
  EXPECT_EQ(reader.SteelGrades[0].Grade, "Test 2");
  EXPECT_EQ(reader.SteelGrades[1].Grade, "Test 3");
  EXPECT_EQ(reader.SteelGrades[1].STEEL_NUMBER, "1.0012");  // otherwise the defaults
  reader.ReadSteelGrades();                                 // appended, not replaced
  ASSERT_EQ(reader.SteelGrades.size(), 4u);
  EXPECT_EQ(reader.SteelGrades[2].Grade, "Test 2");
}

}  // namespace
}  // namespace tavora

// The grade list of the caster workbook reader.
#include "caster/input_data.h"

namespace tavora {

void TInputData::ReadSteelGrades() {
  for (const char* name : {"Test 2", "Test 3"}) {
    ToSteelGrade grade;
    grade.Grade = name;
    SteelGrades.push_back(std::move(grade));
  }
}

}  // namespace tavora

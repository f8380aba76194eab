// The two built-in property texts of the default low-carbon steel. They are identical except
// for the steel identifier in the title line: "<10012>" is read when a steel is created,
// "<1012>" by the built-in plant data of the caster workbook reader.
#pragma once

#include <string>

namespace tavora {

const std::string& BuiltinIdsText10012();
const std::string& BuiltinIdsText1012();

}  // namespace tavora

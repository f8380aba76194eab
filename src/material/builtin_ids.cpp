/*
 * Builds each built-in property text once, on first call, as a title line naming the steel
 * identifier followed by the shared body; the two texts differ only in that identifier.
 */
#include "material/builtin_ids.h"

namespace tavora {

namespace {

// Everything after the title line; regenerate with scripts/gen_builtin_ids.py.
constexpr const char kBody[] =
#include "material/builtin_ids_data.inc"
    ;

std::string WithTitle(const char* identifier) {
  return std::string("# THERMOPHYSICAL PROPERTIES for <") + identifier + ">.RUN\n" + kBody;
}

}  // namespace

const std::string& BuiltinIdsText10012() {
  static const std::string text = WithTitle("10012");
  return text;
}

const std::string& BuiltinIdsText1012() {
  static const std::string text = WithTitle("1012");
  return text;
}

}  // namespace tavora

// The editors by the address of their view. One line per editor.
#include "views/editor.h"
#include "views/editor_archive.h"
#include "views/editor_caster.h"
#include "views/editor_excel.h"
#include "views/editor_heat.h"
#include "views/editor_mould.h"
#include "views/editor_nozzle.h"
#include "views/editor_secondary.h"
#include "views/editor_setting.h"
#include "views/editor_slab.h"
#include "views/editor_steel.h"

namespace tavora {

namespace {
// Each key is the address of an editor's view; a repeated key would replace the editor set before
// it.
std::map<std::string, std::unique_ptr<TEditor>> MakeEditors() {
  std::map<std::string, std::unique_ptr<TEditor>> editors;
  editors["heat"] = MakeHeatEditor();
  editors["slab"] = MakeSlabEditor();
  editors["setting"] = MakeSettingEditor();
  editors["excel"] = MakeExcelEditor();
  editors["load-heats"] = MakeArchiveEditor();
  editors["steels"] = MakeSteelEditor();
  editors["mold"] = MakeMouldEditor();
  editors["secondary"] = MakeSecondaryEditor();
  editors["caster"] = MakeCasterEditor();
  editors["nozzles"] = MakeNozzleEditor();
  return editors;
}
}  // namespace

// Built once, on the first call; C++ makes that initialisation of a function-local static
// thread-safe. Every request then shares the same instance of each editor.
const std::map<std::string, std::unique_ptr<TEditor>>& Editors() {
  static const auto editors = MakeEditors();
  return editors;
}

}  // namespace tavora

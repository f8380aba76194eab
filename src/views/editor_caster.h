// The caster editor's data: the geometry fields it writes back into the caster, the fields and
// counts it only shows, and the tables of segments, nozzle rows and rollers it shows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "views/editor.h"

namespace tavora {

class TInitData;
class TCaster;

/// The caster fields the editor writes back (lengths in mm, angles in degrees).
struct TCasterInput {
  std::string Name;
  int Strand = 1;
  double MoldHeight = 0;
  double Length_Top_Straight = 0;
  double Top_CURVE_PART = 0;
  double Top_Angle = 0;
  double Radius = 0;
  double Angle = 0;
  double StraightPart = 0;
  double Burning = 0;
};
TCasterInput CasterInputOf(const TCaster& caster);
/// Writes the fields into the caster. Only the caster changes: the pyrometer and segment rows
/// already read keep their values (they are taken from the workbook when it is read).
void StoreCaster(TCaster& caster, const TCasterInput& input);

/// A table the editor shows: column captions and rows of cells (numbers or texts as text).
struct TShownTable {
  std::vector<std::string> Columns;
  std::vector<std::vector<std::string>> Rows;
};
TShownTable SegmentTable(const TCaster& caster);
/// Nozzle rows or rollers of one face: 0 small radius, 1 large radius, 2 side.
TShownTable NozzleRowTable(const TInitData& data, int face);
TShownTable RollerTable(const TInitData& data, int face);

/// The caster editor ("Setting dimension of Caster").
std::unique_ptr<TEditor> MakeCasterEditor();

}  // namespace tavora

/*
 * Converts between a caster and the input record its editor edits, and builds the read-only tables
 * the caster editor shows: the segments, and the nozzle rows and rollers of one face. Each table
 * builder returns its headings with no rows when the model object it reads is absent. Every cell
 * is turned into a string by the Number overloads, and face numbers are mapped to side types by
 * Face.
 */
#include "views/caster_editor.h"

#include "app/init_data.h"
#include "caster/caster.h"
#include "caster/nozzle_layout.h"
#include "cooling/rollers.h"
#include "platform/number_format.h"

namespace tavora {

namespace {

// Table cells are strings: doubles go through FormatFloat, ints through std::to_string.
std::string Number(double v) { return FormatFloat(v); }
std::string Number(int v) { return std::to_string(v); }

// 0 gives SmallR and 1 gives LargeR; any other number, negative or above 2, gives Side.
TSideType Face(int face) {
  return face == 0 ? TSideType::SmallR : face == 1 ? TSideType::LargeR : TSideType::Side;
}

}  // namespace

// The braces fill TCasterInput by position, so this order must follow its member order.
TCasterInput CasterInputOf(const TCaster& c) {
  return {c.Name,   c.Strand,    c.MoldHeight, c.Length_Top_Straight, c.Top_CURVE_PART,
          c.Top_Angle, c.Radius, c.Angle,      c.StraightPart,        c.Burning};
}

// Copies back the same ten fields CasterInputOf reads; a field added to TCasterInput needs adding
// in both places.
void StoreCaster(TCaster& c, const TCasterInput& in) {
  c.Name = in.Name;
  c.StraightPart = in.StraightPart;
  c.Top_CURVE_PART = in.Top_CURVE_PART;
  c.Top_Angle = in.Top_Angle;
  c.Radius = in.Radius;
  c.Burning = in.Burning;
  c.MoldHeight = in.MoldHeight;
  c.Strand = in.Strand;
  c.Length_Top_Straight = in.Length_Top_Straight;
  c.Angle = in.Angle;
}

TShownTable SegmentTable(const TCaster& caster) {
  TShownTable t{{"Segment", "Name", "Start [mm]", "End [mm]", "Width start [mm]",
                 "Width end [mm]", "Soft reduction"},
                {}};
  // Without segments the table has only its headings.
  if (!caster.VSegments) return t;
  const TSegments& s = *caster.VSegments;
  // Slot 0 is the mould; slots 1 … NSegments the segments.
  for (int i = 0; i <= s.GetNSegments() && i < TSegments::kSlots; ++i)
    t.Rows.push_back({Number(i), s.NameSgm[i], Number(s.StartSegment[i]),
                      Number(s.EndSegment[i]), Number(s.WidthSegStart[i]),
                      Number(s.WidthSegEnd[i]), Number(s.SoftReductionYes[i])});
  return t;
}

TShownTable NozzleRowTable(const TInitData& data, int face) {
  TShownTable t{{"Row", "Z [mm]", "Nozzle", "Type", "Nozzles", "Zone", "Pitch [mm]",
                 "Distance [mm]", "Excentric [mm]", "Angle [deg]", "Segment"},
                {}};
  if (!data.VoNozzleLayout) return t;
  const TNozzleLayout& layout = *data.VoNozzleLayout;
  // Rows are fetched by 0-based index and shown 1-based.
  for (int r = 0; r < layout.GetNuRow(Face(face)); ++r) {
    const TRowNozzle& n = layout.GetNozzle(r, Face(face));
    t.Rows.push_back({Number(r + 1), Number(n.Z), n.Nozzle, Number(n.IDNozzle),
                      Number(n.NumberNozzle), Number(n.Zone), Number(n.Pitch),
                      Number(n.Distance), Number(n.Excentric), Number(n.Angle),
                      Number(n.Segment)});
  }
  return t;
}

TShownTable RollerTable(const TInitData& data, int face) {
  TShownTable t{{"Row", "Z [mm]", "Number", "Diameter [mm]", "Length [mm]", "Type", "Segment"},
                {}};
  if (!data.VoRollers) return t;
  const TRollers& rollers = *data.VoRollers;
  // Rows for which GeTRoller returns null are skipped, and the shown Row number stays r + 1, so
  // the numbering can have gaps.
  for (int r = 0; r < rollers.GetNuRow(Face(face)); ++r)
    if (const TRoller* roller = rollers.GeTRoller(r, Face(face)))
      t.Rows.push_back({Number(r + 1), Number(roller->Z), Number(roller->Number),
                        Number(roller->Diameter), Number(roller->Length),
                        Number(roller->RollerType), Number(roller->Segment)});
  return t;
}

}  // namespace tavora

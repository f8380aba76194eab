/*
 * Builds the caster editor. CasterInputOf and StoreCaster copy the writable geometry between
 * TCaster and TCasterInput. The table functions turn segments, nozzle rows and rollers into rows
 * of text, and CasterJson joins fields, limits, counts and tables for both Load and the "read"
 * action. Apply reads every field over a copy of the current input and stores it only when no
 * field was refused. The kNumbers table drives loading, limiting and writing of the numeric fields
 * through member pointers, so one entry covers all three.
 */
#include "views/editor_caster.h"

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/nozzle_layout.h"
#include "cooling/nozzle.h"
#include "cooling/rollers.h"
#include "platform/number_format.h"

namespace tavora {

namespace {

std::string Number(double v) { return FormatFloat(v); }
// Integers are shown without a fractional part, so counts and ids read as "6", not as a formatted
// float.
std::string Number(int v) { return std::to_string(v); }

// The nozzle type a row names, with the type's name where the list has it ("6: 612.450.16").
std::string TypeName(const TInitData& data, int id) {
  // Row ids count from 1 while GetNozzle takes a 0-based index. Without a nozzle list, a matching
  // type or a type name, only the id is shown, e.g. "6".
  const TNozzle* type = data.VoNozzles ? data.VoNozzles->GetNozzle(id - 1) : nullptr;
  return type && !type->Nozzle.empty() ? Number(id) + ": " + type->Nozzle : Number(id);
}

TSideType Face(int face) {
  // 0 is small radius and 1 large radius; any other value, not only 2, means the side.
  return face == 0 ? TSideType::SmallR : face == 1 ? TSideType::LargeR : TSideType::Side;
}

}  // namespace

TCasterInput CasterInputOf(const TCaster& c) {
  return {c.Name,      c.Strand, c.MoldHeight, c.Length_Top_Straight, c.Top_CURVE_PART,
          c.Top_Angle, c.Radius, c.Angle,      c.StraightPart,        c.Burning};
}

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
  TShownTable t{{"Segment", "Name", "Start [mm]", "End [mm]", "Width start [mm]", "Width end [mm]",
                 "Soft reduction"},
                {}};
  // Without segments the table has its captions and no rows.
  if (!caster.VSegments) return t;
  // The loop stops at NSegments or at kSlots, whichever comes first, so a count above the slots
  // never reads past the arrays.
  const TSegments& s = *caster.VSegments;
  // Slot 0 is the mould; slots 1 … NSegments the segments.
  for (int i = 0; i <= s.GetNSegments() && i < TSegments::kSlots; ++i)
    t.Rows.push_back({Number(i), s.NameSgm[i], Number(s.StartSegment[i]), Number(s.EndSegment[i]),
                      Number(s.WidthSegStart[i]), Number(s.WidthSegEnd[i]),
                      Number(s.SoftReductionYes[i])});
  return t;
}

TShownTable NozzleRowTable(const TInitData& data, int face) {
  TShownTable t{{"Row", "Z [mm]", "Nozzle", "Type", "Nozzles", "Zone", "Pitch [mm]",
                 "Distance [mm]", "Excentric [mm]", "Angle [deg]", "Segment"},
                {}};
  if (!data.VoNozzleLayout) return t;
  const TNozzleLayout& layout = *data.VoNozzleLayout;
  // Rows are read 0-based but shown 1-based (r + 1).
  for (int r = 0; r < layout.GetNuRow(Face(face)); ++r) {
    const TRowNozzle& n = layout.GetNozzle(r, Face(face));
    t.Rows.push_back({Number(r + 1), Number(n.Z), n.Nozzle, TypeName(data, n.IDNozzle),
                      Number(n.NumberNozzle), Number(n.Zone), Number(n.Pitch), Number(n.Distance),
                      Number(n.Excentric), Number(n.Angle), Number(n.Segment)});
  }
  return t;
}

TShownTable RollerTable(const TInitData& data, int face) {
  TShownTable t{{"Row", "Z [mm]", "Number", "Diameter [mm]", "Length [mm]", "Type", "Segment"}, {}};
  if (!data.VoRollers) return t;
  const TRollers& rollers = *data.VoRollers;
  // A row for which GeTRoller gives null is skipped, but the later rows keep their numbers: with
  // row 3 missing, the rows shown are 1, 2, 4.
  for (int r = 0; r < rollers.GetNuRow(Face(face)); ++r)
    if (const TRoller* roller = rollers.GeTRoller(r, Face(face)))
      t.Rows.push_back({Number(r + 1), Number(roller->Z), Number(roller->Number),
                        Number(roller->Diameter), Number(roller->Length),
                        Number(roller->RollerType), Number(roller->Segment)});
  return t;
}

}  // namespace tavora

// --- the editor ------------------------------------------------------------------------------

namespace tavora {

using nlohmann::json;

namespace {

constexpr TNumberLimits kLength{0, 100000, 1};  ///< mm
constexpr TNumberLimits kAngle{0, 180, 0.1};    ///< degrees
// Limits the Strand field to 1 … 99.
constexpr int kMaxStrand = 99;                  ///< the strand is written with two digits

// One numeric caster field: its JSON key, the TCasterInput member it reads and writes, and its
// limits.
struct TCasterNumber {
  const char* key;
  double TCasterInput::*member;
  TNumberLimits limits;
};
// Both CasterJson and Apply iterate this table, so the loaded fields, their limits and the written
// fields always agree.
constexpr TCasterNumber kNumbers[] = {
    {"MoldHeight", &TCasterInput::MoldHeight, {1, 5000, 1}},
    {"Radius", &TCasterInput::Radius, {1, 100000, 1}},
    {"Angle", &TCasterInput::Angle, kAngle},
    {"Length_Top_Straight", &TCasterInput::Length_Top_Straight, kLength},
    {"Top_CURVE_PART", &TCasterInput::Top_CURVE_PART, kLength},
    {"Top_Angle", &TCasterInput::Top_Angle, kAngle},
    {"StraightPart", &TCasterInput::StraightPart, kLength},
    {"Burning", &TCasterInput::Burning, kLength},
};

json TableJson(const TShownTable& t) { return {{"columns", t.Columns}, {"rows", t.Rows}}; }

json CasterJson(TInitData& model) {
  // Without a caster object, Need throws the 503/420 refusal before anything is built.
  TCaster& c = Need(model.VoCaster);
  const TCasterInput in = CasterInputOf(c);
  json fields = {{"Name", in.Name}, {"Strand", in.Strand}};
  json limits = {{"Strand", LimitsJson({1, kMaxStrand, 1})}};
  for (const auto& n : kNumbers) {
    fields[n.key] = in.*n.member;
    limits[n.key] = LimitsJson(n.limits);
  }
  // With no segments object, NSegments is shown as 0.
  const int segments = c.VSegments ? c.VSegments->GetNSegments() : 0;
  json tables = {{"Segments", TableJson(SegmentTable(c))}};
  // The order matches Face's 0, 1, 2, giving keys such as "Nozzle SR" and "Roller Side".
  const char* faces[] = {"SR", "LR", "Side"};
  for (int f = 0; f < 3; ++f) {
    tables[std::string("Nozzle ") + faces[f]] = TableJson(NozzleRowTable(model, f));
    tables[std::string("Roller ") + faces[f]] = TableJson(RollerTable(model, f));
  }
  return {{"fields", fields},
          {"limits", limits},
          {"shown",
           {{"MoldUppPart", c.MoldUppPart},
            {"Length", c.Length()},
            {"NuStrand", c.NuStrand},
            {"NumberOfNozzles_SR", c.NumberOfNozzles_SR},
            {"NumberOfNozzles_LR", c.NumberOfNozzles_LR},
            {"NumberOfNozzles_SIDE", c.NumberOfNozzles_SIDE},
            {"NumberOfRollers_SR", c.NumberOfRollers_SR},
            {"NumberOfRollers_LR", c.NumberOfRollers_LR},
            {"NumberOfRollers_SIDE", c.NumberOfRollers_SIDE},
            {"NSegments", segments},
            {"NumberPyrometers", c.NumberPyrometers},
            {"NUMBERTHERMOCOUPLEBPS", c.NUMBERTHERMOCOUPLEBPS},
            {"NumberOfCircuts", c.NumberOfCircuts}}},
          {"tables", tables}};
}

class TCasterEditor : public TEditor {
 public:
  void ReportOpen() const override {
    ReportMessage(kKindMessage, 590, Translate("Open panel of caster configuration"));
  }
  void ReportClose() const override {
    ReportMessage(kKindMessage, 147, Translate("Write and close panel of caster configuration"));
  }

  json Load(TInitData& model) const override { return CasterJson(model); }

  TEditorAnswer Apply(TInitData& model, const json& fields) const override {
    TEditorAnswer answer;
    TFieldReader read(fields, answer);
    TCaster& caster = Need(model.VoCaster);
    // Starting from the caster's current values lets absent fields keep them.
    TCasterInput in = CasterInputOf(caster);
    read.Text("Name", in.Name);
    read.Integer("Strand", in.Strand, 1, kMaxStrand);
    for (const auto& n : kNumbers) read.Number(n.key, in.*n.member, n.limits);
    // Example: if Radius is "abc", nothing is stored, even a valid Name. If Radius is 200000, it
    // is clamped to 100000, noted and stored.
    if (answer.Written()) StoreCaster(caster, in);
    return answer;
  }

  json Action(TInitData& model, std::string_view action, const json& body) const override {
    // Only "read" is handled here; any other action gets the base 404 refusal.
    if (action != "read") return TEditor::Action(model, action, body);
    // "Read Caster Config XLSX": the shown fields and the segment table again from the caster.
    std::lock_guard lock(model.ModelLock);
    return CasterJson(model);
  }
};

}  // namespace

std::unique_ptr<TEditor> MakeCasterEditor() { return std::make_unique<TCasterEditor>(); }

}  // namespace tavora

// The caster workbook reader and writer, and the built-in plant.
#include "caster/input_data.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "caster/builtin_plant.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "caster/nozzle_layout.h"
#include "caster/plant_checks.h"
#include "caster/powder.h"
#include "caster/segments.h"
#include "control/builtin_control.h"
#include "control/cooling_control.h"
#include "cooling/cooling_zone.h"
#include "cooling/mould.h"
#include "cooling/nozzle.h"
#include "cooling/rollers.h"
#include "cooling/secondary_cooling.h"
#include "material/builtin_ids.h"
#include "material/steel.h"
#include "platform/number_format.h"
#include "platform/workbook.h"
#include "quality/quality_settings.h"
#include "solver/slab.h"

namespace tavora {

std::unique_ptr<TInputData> InputData;

namespace {

namespace fs = std::filesystem;
namespace bp = builtin_plant;

/// The sheet each role is read from (names compared upper-cased).
struct Role {
  std::string_view name;
  int TInputData::*index;
};
constexpr Role kRoles[] = {
    {"CONFIG", &TInputData::NuConfig},
    {"TAV_CASTER", &TInputData::NuCaster},
    {"TAV_STRAND", &TInputData::NuStrand},
    {"TAV_PYROMETERS", &TInputData::NuPyrometer},
    {"TAV_SLAB", &TInputData::NuSlab},
    {"TAV_SEGMENT", &TInputData::NuSegment},
    {"TAV_ROLLER_LOC", &TInputData::NuRollerLoc},
    {"TAV_NOZZLE_LOC", &TInputData::NuNozzleLoc},
    {"TAV_MOLD", &TInputData::NuMold},
    {"TAV_MOLD_DISTRIBUTION", &TInputData::NuMold2},
    {"TAV_BPS", &TInputData::NuBPS},
    {"TAV_NOZZLE", &TInputData::NuNozzle},
    {"TAV_SEC_COOLING", &TInputData::NuSecondaryCooling},
    {"TAV_PRACT_COOL_LOOP", &TInputData::NuCoolingCurve},
    {"HEAT", &TInputData::NuHeat},
    {"TAV_POWDER", &TInputData::NuPowder},
};

/// The sheets of the saved caster description, in order.
constexpr std::string_view kSavedSheets[] = {"CONFIG",
                                             "TAV_SLAB",
                                             "TAV_CASTER",
                                             "TAV_STRAND",
                                             "TAV_PYROMETERS",
                                             "TAV_SEGMENT",
                                             "TAV_ROLLER_LOC",
                                             "TAV_NOZZLE_LOC",
                                             "TAV_NOZZLE",
                                             "TAV_MOLD",
                                             "TAV_MOLD_DISTRIBUTION",
                                             "TAV_SEC_COOLING",
                                             "TAV_PRACT_COOL_LOOP",
                                             "TAV_POWDER",
                                             "HEAT",
                                             "TAV_BPS"};

constexpr int kCodeCopyRenamed = 460;

/// The curve number the reader asks for; the copy is written under it so that it reads back.
constexpr int kCurveRead = 1;

template <class T>
T& Need(const std::unique_ptr<T>& object, const char* what) {
  if (!object) throw std::runtime_error(std::string("the model has no ") + what);
  return *object;
}

/// A fresh, empty nozzle-type list in place of the container's: the readers append to the list,
/// and nozzle rows name types by their position in it.
TNozzles& FreshNozzles(TInitData& owner) {
  owner.VoNozzles = std::make_unique<TNozzles>();
  owner.VoNozzles->FOwner = &owner;
  return *owner.VoNozzles;
}

/// The container's key/value sheet under a title row (which the reader, matching keys, skips).
void WriteConfigSheet(const TInitData& owner, Sheet& sheet) {
  sheet.SetCurrentFormat(CellFormat::F1);
  sheet.SetText(0, 0, "KEY");
  sheet.SetText(1, 0, "VALUE");
  sheet.SetCurrentFormat(CellFormat::Default);
  owner.GetToXLS(sheet);
}

void ApplyRoller(TRoller& r, const bp::RollerRecord& rec, int number, bool with_segment) {
  r.Z = rec.z;
  r.Diameter = rec.diameter;
  r.Length = rec.length;
  r.Number = number;
  r.RollerType = rec.type;
  r.HTC = rec.htc;
  r.TempRoller = rec.t_roller;
  r.T_Amb = rec.t_ambient;
  if (with_segment) r.Segment = rec.segment;
}

void ApplyNozzleRow(TRowNozzle& row, const bp::NozzleRowRecord& rec, bool small_radius) {
  row.Z = rec.z;
  row.IDNozzle = rec.type;
  row.Excentric = rec.excentric;
  row.NumberNozzle = rec.nozzles;
  row.Zone = rec.loop;
  row.Pitch = rec.pitch;
  row.Distance = rec.distance;
  row.Experiment = rec.experiment;
  if (small_radius) {
    row.Segment = rec.segment;
    row.Angle = rec.angle;
  }
}

}  // namespace

TInputData::TInputData(TInitData* owner) : FOwner(owner) {
  // The program-wide number format ("," thousands, "." decimal) is fixed in
  // platform/number_format; nothing to switch here.
}

TInputData::~TInputData() = default;

TInitData& TInputData::Owner() const {
  if (FOwner) return *FOwner;
  if (InitData) return *InitData;
  throw std::runtime_error("no model container to fill");
}

// --- reading -------------------------------------------------------------------------------

void TInputData::ReadData() {
  ReadXLSX(0, nullptr);
  if (!FInitXLSXYes) ReadInternal();
  SaveXLSX(0, nullptr);
}

std::string TInputData::CopyFileName() const {
  std::string name = OutputFileName();
  if (FReadPath.empty()) return name;
  auto same_file = [this](const std::string& candidate) {
    std::error_code ec;
    if (fs::equivalent(FReadPath, candidate, ec)) return true;
    return fs::absolute(FReadPath, ec).lexically_normal() ==
           fs::absolute(candidate, ec).lexically_normal();
  };
  if (!same_file(name)) return name;
  // The copy would replace the workbook it was read from (with its HEAT sheet and whatever
  // sheets the user added): it goes beside it under a name of its own.
  const fs::path path(name);
  const std::string copy =
      (path.parent_path() / (path.stem().string() + "-copy" + path.extension().string())).string();
  ReportMessage(kKindWarning, kCodeCopyRenamed,
                Format("The copy of the caster workbook would replace the workbook read (%s); "
                       "it is written as %s",
                       FReadPath.string().c_str(), copy.c_str()));
  return copy;
}

void TInputData::ReadXLSX(int iOut, const std::string* OutputData) {
  try {
    Workbook XLS;
    if (iOut == 1) {
      if (!OutputData) throw std::runtime_error("no workbook bytes given");
      XLS = Workbook::FromBytes(*OutputData, "caster workbook");
    } else {
      // No workbook named is the usual way to compute the built-in plant, not an error (the
      // start-up says which plant it computes).
      if (FFileName.empty()) {
        FInitXLSXYes = false;
        return;
      }
      fs::path file(FFileName);
      std::error_code ec;
      if (file.is_relative() && !fs::exists(file, ec) && Setting && !Setting->DirInput.empty()) {
        file = fs::path(Setting->DirInput) / file;
      }
      FReadPath = file;
      XLS = Workbook::Open(file);
    }
    FindSheets(XLS);
    ReadObjects(XLS);
    KeepQualitySheet(XLS);
    FInitXLSXYes = true;
  } catch (const std::exception& e) {
    ReportMessage(kKindError, 115, Translate("Excel file not exist") + " - " + e.what());
    FInitXLSXYes = false;
  }
}

void TInputData::KeepQualitySheet(const Workbook& XLS) {
  const int n = XLS.FindSheet(kQualitySheet, true);
  QualitySheet = n >= 0 ? std::make_shared<const Sheet>(XLS.At(n)) : nullptr;
}

void TInputData::FindSheets(const Workbook& XLS) {
  for (const Role& role : kRoles) this->*role.index = -1;
  NuLists = XLS.SheetCount();
  NameList.clear();
  for (int i = 0; i < NuLists; ++i) {
    NameList.push_back(UpperCase(XLS.At(i).Name()));
    for (const Role& role : kRoles) {
      if (NameList.back() == role.name) this->*role.index = i;
    }
  }
}

namespace {

// Parts a workbook must bring itself: without segment rows the segments keep the values of the
// plant read before (or none), and nozzles of the layout without their sheet would take the
// nozzle types of that plant.
std::vector<std::string> MissingParts(const Workbook& XLS, int segment_sheet, int nozzle_sheet,
                                      const TCaster& caster) {
  std::vector<std::string> missing;
  if (segment_sheet < 0 || XLS.At(segment_sheet).LastRow() < 1)
    missing.push_back("TAV_SEGMENT: no segment rows");
  const int nozzles =
      caster.NumberOfNozzles_SR + caster.NumberOfNozzles_LR + caster.NumberOfNozzles_SIDE;
  if (nozzle_sheet < 0 && nozzles > 0)
    missing.push_back("TAV_NOZZLE: sheet missing, the nozzle layout needs its nozzle types");
  return missing;
}

}  // namespace

void TInputData::ReadObjects(const Workbook& XLS) {
  TInitData& o = Owner();
  TCaster& caster = Need(o.VoCaster, "caster");
  TSlab& slab = Need(o.VoSlab, "strand cross-section");

  if (NuConfig >= 0) o.SetFromXLS(XLS.At(NuConfig));
  caster.SetFromXLS(XLS, NuCaster, NuStrand, NuPyrometer);
  RefuseIf(CountProblems(caster), "caster workbook refused");
  slab.SetFromXLS(XLS, NuSlab);
  RefuseIf(MeshFindings(slab), "caster workbook refused");
  // The caster's length is the mesh length, before any position along the strand is read.
  slab.Length = caster.Length();
  slab.SetElementLengths();
  Need(caster.VSegments, "segment list").SetFromXLS(XLS, NuSegment);

  TRollers& rollers = Need(o.VoRollers, "roller list");
  rollers.InitData(caster.NumberOfRollers_SR, caster.NumberOfRollers_LR,
                   caster.NumberOfRollers_SIDE);
  rollers.SetFromXLS(XLS, NuRollerLoc);

  TNozzleLayout& layout = Need(o.VoNozzleLayout, "nozzle layout");
  layout.InitData(caster.NumberOfNozzles_SR, caster.NumberOfNozzles_LR,
                  caster.NumberOfNozzles_SIDE);
  layout.SetFromXLS(XLS, NuNozzleLoc);

  TMould& mould = Need(o.VoMould, "mould");
  mould.SetFromXLS(XLS, NuMold, NuMold2);
  mould.SetBPSFromXLS(XLS, NuBPS);
  if (NuPowder >= 0) Need(mould.VoPowder, "mould powder").SetFromXLS(XLS.At(NuPowder));

  // Reading appends; a re-read would otherwise leave the old types in front of the new ones.
  if (NuNozzle >= 0) FreshNozzles(o).SetFromXLS(XLS, NuNozzle);

  TSecondaryCooling& cooling = Need(o.VoSecondaryCooling, "secondary cooling");
  cooling.InitLoop(caster.NumberOfCircuts);
  cooling.SetFromXLS(XLS, NuSecondaryCooling);
  cooling.SetCurveFromXLS(XLS, kCurveRead, NuCoolingCurve);
  if (o.VoCoolingControl) {
    // Zone targets and loop gains: sheets of their own, absent from older workbooks.
    o.VoCoolingControl->Parameters = {};
    ReadControlSheets(XLS, o.GlobalStrand, o.GlobalThickness, cooling.NCircle(),
                      o.VoCoolingControl->Parameters);
  }

  Need(o.VoHeat, "heat").SetFromXLS(XLS, NuHeat, 0);
  RefuseIf(PlausibilityProblems(o), "caster workbook refused");
  RefuseIf(MissingParts(XLS, NuSegment, NuNozzle, caster), "caster workbook refused");
}

// --- writing -------------------------------------------------------------------------------

std::string TInputData::OutputFileName() const {
  std::string name = Need(Owner().VoCaster, "caster").Name;
  for (char& c : name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  const std::string file = "Caster-" + name + ".XLSX";
  const std::string folder = Setting ? Setting->DirOutput : std::string();
  return folder.empty() ? file : (fs::path(folder) / file).string();
}

Workbook TInputData::BuildWorkbook() {
  TInitData& o = Owner();
  Workbook XLS;
  for (std::string_view name : kSavedSheets) XLS.AddSheet(std::string(name));
  // The container's settings (times, strand, thickness), the mesh and the heat go with the
  // plant: read back, the copy then gives the same model. Readers of the earlier layout, which
  // left "CONFIG" and "TAV_SLAB" empty and had no "HEAT", skip what they do not know.
  WriteConfigSheet(o, XLS.At(0));
  TSlab& slab = Need(o.VoSlab, "strand cross-section");
  slab.GetToXLS(XLS, 1);
  slab.GetRowToXLS(XLS.At(1));
  TCaster& caster = Need(o.VoCaster, "caster");
  caster.GetToXLS(XLS, 2, 3, 4);
  Need(caster.VSegments, "segment list").GetToXLS(XLS, 5);
  Need(o.VoRollers, "roller list").GetToXLS(XLS, 6);
  Need(o.VoNozzleLayout, "nozzle layout").GetToXLS(XLS, 7);
  Need(o.VoNozzles, "nozzle list").GetFromXLS(XLS, 8);
  TMould& mould = Need(o.VoMould, "mould");
  mould.GetToXLS(XLS, 9, 10);
  TSecondaryCooling& cooling = Need(o.VoSecondaryCooling, "secondary cooling");
  cooling.GetToXLS(XLS, 11);
  cooling.GetCurveFromXLS(XLS, kCurveRead, 12);
  Need(mould.VoPowder, "mould powder").GetToXLS(XLS, 13);
  Need(o.VoHeat, "heat").GetToXLS(XLS.At(14));
  mould.GetBPSToXLS(XLS.At(15));
  if (o.VoCoolingControl)
    WriteControlSheets(XLS, o.GlobalStrand, o.GlobalThickness, cooling.NCircle(),
                       o.VoCoolingControl->Parameters);
  // The quality limits as read, per-steel rows too; without a sheet the defaults in force, so
  // that an engineer editing the copy finds every key.
  Sheet& quality = XLS.AddSheet(kQualitySheet);
  if (QualitySheet) {
    quality = *QualitySheet;
    quality.SetName(kQualitySheet);
  } else {
    WriteQualitySheet(TQualitySettings{}, quality);
  }
  return XLS;
}

void TInputData::SaveXLSX(int iOut, std::string* OutputData) {
  const Workbook XLS = BuildWorkbook();
  if (iOut == 1 && OutputData) {
    *OutputData = XLS.SaveToBytes();
  } else {
    XLS.Save(CopyFileName());
  }
}

std::string TInputData::SaveToBytes() {
  std::string bytes;
  SaveXLSX(1, &bytes);
  return bytes;
}

// --- the built-in plant ----------------------------------------------------------------------

void TInputData::ReadInternal() {
  try {
    ReadInternalSteps();
  } catch (const std::exception& e) {
    ReportMessage(kKindError, 512,
                  std::string("Chyba pøi ètení dat z databáze") + " - " + e.what());
  }
}

void TInputData::ReadInternalSteps() {
  TInitData& o = Owner();
  TCaster& caster = Need(o.VoCaster, "caster");
  TSlab& slab = Need(o.VoSlab, "strand cross-section");
  TSegments& segments = Need(caster.VSegments, "segment list");
  QualitySheet = nullptr;  // the built-in plant has the default quality limits

  // 1. The machine, with the parts above the arc that its angles imply (left at their earlier
  // values the machine would end before its own last segment).
  caster.Name = bp::kName;
  caster.CasterType = TCasterType::ctSlab;
  caster.NuStrand = bp::kNuStrand;
  caster.Strand = bp::kStrand;
  caster.MoldHeight = bp::kMoldHeight;
  caster.Length_Top_Straight = bp::kLengthTopStraight;
  caster.Top_CURVE_PART = bp::kTopCurvePart;
  caster.Top_Angle = bp::kTopAngle;
  caster.Radius = bp::kRadius;
  caster.Angle = bp::kAngle;
  caster.Bottom_Curve_Part = bp::kBottomCurvePart;
  caster.BOTTOM_Angle = bp::kBottomAngle;
  caster.StraightPart = bp::kStraightPart;
  caster.Burning = bp::kBurning;
  slab.Length = caster.Length();
  slab.SetElementLengths();

  // 2. Counts.
  segments.SetNSegments(bp::kSegmentCount);
  caster.NumberOfCircuts = bp::kLoopCount;
  caster.NumberOfNozzles_SR = bp::kRowsSR;
  caster.NumberOfNozzles_LR = bp::kRowsLR;
  caster.NumberOfNozzles_SIDE = bp::kRowsSide;
  caster.NumberOfRollers_SR = bp::kRowsSR;
  caster.NumberOfRollers_LR = bp::kRowsLR;
  caster.NumberOfRollers_SIDE = bp::kRowsSide;

  // 3. Segments: slot 0 the mould, slot k the machine's segment k - 1.
  const auto seg = bp::Segments();
  for (int k = 0; k < static_cast<int>(seg.size()); ++k) {
    const bp::SegmentRecord& s = seg[static_cast<std::size_t>(k)];
    segments.SetStartSegment(k, s.start);
    segments.SetEndSegment(k, s.end);
    segments.SetSirkaSegStart(k, s.opening_start);
    segments.SetSirkaSegEnd(k, s.opening_end);
    segments.SetSoftReductionYes(k, s.soft_reduction);
    segments.SetSR_Width_Start_Min(k, s.sr_start_min);
    segments.SetSR_Width_Start_Max(k, s.sr_start_max);
    segments.SetSR_Width_End_Min(k, s.sr_end_min);
    segments.SetSR_Width_End_Max(k, s.sr_end_max);
  }
  segments.SetNSegment(0, "Mold");
  for (int k = 1; k < bp::kSegmentCount; ++k) segments.SetNSegment(k, Format("Seg.%d", k - 1));

  // 4. Strand width.
  if (bp::kStrandWidth > 100 && bp::kStrandWidth < 1600) slab.SetWidth(bp::kStrandWidth);

  // 5. Mould faces, geometry and powder.
  TMould& mould = Need(o.VoMould, "mould");
  const bp::MouldRecord& m = bp::Mould();
  mould.Mold_Type = m.mold_type;
  mould.Thickness = m.thickness;
  mould.ActualWidth = m.width;
  mould.Amplitude = m.amplitude;
  mould.Frequency = m.frequency;
  mould.IDpowder = m.powder;
  mould.TwInputSR = mould.defTW_Input_SR = m.tw_in_sr;
  mould.TwOutputSR = mould.defTW_Output_SR = m.tw_out_sr;
  mould.FlowSR = mould.defFlow_SR = m.flow_sr;
  mould.TwInputLR = mould.defTW_Input_LR = m.tw_in_lr;
  mould.TwOutputLR = mould.defTW_Output_LR = m.tw_out_lr;
  mould.FlowLR = mould.defFLOW_LR = m.flow_lr;
  mould.TwInputLEFT = mould.defTW_Input_LEFT = m.tw_in_left;
  mould.TwOutputLEFT = mould.defTW_Output_LEFT = m.tw_out_left;
  mould.FlowLEFT = mould.defFlow_LEFT = m.flow_left;
  mould.TwInputRIGHT = mould.defTW_Input_RIGHT = m.tw_in_right;
  mould.TwOutputRIGHT = mould.defTW_Output_RIGHT = m.tw_out_right;
  mould.FlowRIGHT = mould.defFlow_RIGHT = m.flow_right;

  // 6. Nozzle types, on a list of their own (rows name types by position).
  TNozzles& nozzles = FreshNozzles(o);
  for (const bp::NozzleTypeRecord& t : bp::NozzleTypes()) {
    TNozzle& n = *nozzles.Add();
    n.ID = t.id;
    n.MinFlow = t.min_flow;
    n.MaxFlow = t.max_flow;
    n.MinPressure = t.min_pressure;
    n.MaxPressure = t.max_pressure;
    n.MaxAirFlow = t.max_air_flow;
    n.Angle_W = t.angle_w;
    n.Angle_L = t.angle_l;
    n.Width250 = t.width250;
    n.Width500 = t.width500;
    n.LimitX = t.limit_x;
    n.LimitZ1 = n.LimitZ2 = t.limit_z / 2.0;
    n.HeightYes = t.height_yes;
    for (int c = 0; c < TNozzleParameters::kCurves; ++c) {
      const bp::NozzleCurve& curve = t.curves[static_cast<std::size_t>(c)];
      n.SetPressureAir(c, curve.air_pressure);
      n.SetKoef_PF(c, curve.water_exponent);
      n.SetKoef_PFB(c, curve.water_factor);
      n.SetKoef_AIR(c, curve.air_exponent);
      n.SetKoef_AIRB(c, curve.air_factor);
      n.SetExperiment(c, curve.experiment);
    }
    n.InitCharacteristic();
  }
  const auto labels = bp::NozzleLabels();
  for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
    if (TNozzle* n = nozzles.GetNozzle(i)) n->Nozzle = labels[static_cast<std::size_t>(i)];
  }

  // 7. Rollers.
  TRollers& rollers = Need(o.VoRollers, "roller list");
  rollers.InitData(caster.NumberOfRollers_SR, caster.NumberOfRollers_LR,
                   caster.NumberOfRollers_SIDE);
  const std::pair<TSideType, std::span<const bp::RollerRecord>> roller_faces[] = {
      {TSideType::SmallR, bp::RollersSR()},
      {TSideType::LargeR, bp::RollersLR()},
      {TSideType::Side, bp::RollersSide()}};
  for (const auto& [side, table] : roller_faces) {
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
      // The row number counts from 1, as the roller sheet numbers its rows.
      if (TRoller* r = rollers.GeTRoller(i, side)) {
        ApplyRoller(*r, table[static_cast<std::size_t>(i)], i + 1, side == TSideType::SmallR);
      }
    }
  }

  // 8. Nozzle rows.
  TNozzleLayout& layout = Need(o.VoNozzleLayout, "nozzle layout");
  layout.InitData(caster.NumberOfNozzles_SR, caster.NumberOfNozzles_LR,
                  caster.NumberOfNozzles_SIDE);
  const std::pair<TSideType, std::span<const bp::NozzleRowRecord>> row_faces[] = {
      {TSideType::SmallR, bp::NozzleRowsSR()},
      {TSideType::LargeR, bp::NozzleRowsLR()},
      {TSideType::Side, bp::NozzleRowsSide()}};
  for (const auto& [side, table] : row_faces) {
    const bool small_radius = side == TSideType::SmallR;
    const int count = std::min(static_cast<int>(table.size()), layout.GetNuRow(side));
    for (int i = 0; i < count; ++i) {
      TRowNozzle& row = layout.GetNozzle(i, side);
      ApplyNozzleRow(row, table[static_cast<std::size_t>(i)], small_radius);
      if (small_radius) {
        const TNozzle* type = nozzles.GetNozzle(row.IDNozzle - 1);
        row.Nozzle = type ? type->Nozzle : std::string();
      } else {
        row.Nozzle = std::to_string(row.IDNozzle);
      }
      row.TSurface = small_radius ? 750 : 1000;
      row.TAmbient = 20;
    }
  }

  // 9. Loops as configured.
  TSecondaryCooling& cooling = Need(o.VoSecondaryCooling, "secondary cooling");
  cooling.InitLoop(bp::kLoopCount);
  const auto loops = bp::Loops();
  cooling.SetTwater(loops.front().t_water);
  cooling.SetTambient(loops.front().t_ambient);
  for (int i = 0; i < static_cast<int>(loops.size()); ++i) {
    TCoolingZone* zone = cooling.GetZone(i);
    if (!zone) continue;
    const bp::LoopRecord& l = loops[static_cast<std::size_t>(i)];
    zone->SetFlow(l.flow);
    zone->NumberNozzles = l.nozzles;
    zone->SetPressureWater(l.pressure);
    zone->PressureAir = l.air_pressure;
    zone->Corection = l.correction;
    zone->Speed = l.speed;
    zone->MinFlow = l.min_flow;
    zone->MaxFlow = l.max_flow;
    zone->Tambient = l.t_ambient;
    // The loop's own water temperature follows the shared one, as the loop sheet carries it.
    zone->Twater = l.t_water;
  }

  // 10. Steel: identity, composition and range, the built-in property text.
  ToSteel& steel = Need(o.VoSteel, "steel");
  const bp::SteelRecord& st = bp::Steel();
  steel.ID_Steel = st.id;
  steel.Group = st.group;
  const auto& elements = ToSteel::Elements();
  for (std::size_t i = 0; i < elements.size() && i < st.elements.size(); ++i) {
    steel.*elements[i].actual = st.elements[i].content;
    steel.*elements[i].min = st.elements[i].min;
    steel.*elements[i].max = st.elements[i].max;
  }
  steel.ReadIDSStringS(BuiltinIdsText1012());
  steel.Evalue();
  // Reading a property text clears the admissible ranges with the rest of the composition;
  // without them again every element would be reported out of range.
  for (std::size_t i = 0; i < elements.size() && i < st.elements.size(); ++i) {
    steel.*elements[i].min = st.elements[i].min;
    steel.*elements[i].max = st.elements[i].max;
  }
  steel.ControlOfComposition();

  // 11. Heat.
  THeat& heat = Need(o.VoHeat, "heat");
  const bp::HeatRecord& h = bp::Heat();
  heat.TCast = h.t_cast;
  heat.Level = h.level;
  heat.CastSpeed = h.cast_speed;
  heat.OperationMode = h.operation_mode;
  heat.CastingMode = h.casting_mode;

  // 12. Mould operating values.
  const bp::MouldProcessRecord& mp = bp::MouldProcess();
  mould.Level_MIN = mp.level_min;
  mould.Level_MAX = mp.level_max;
  mould.Level_DEF = mp.level_def;
  mould.NegativeStrip = mp.negative_strip;
  mould.OldWidth = mp.old_width;
  mould.NewWidth = mp.new_width;
  mould.TwInput = mp.tw_input;
  mould.PressureWaterInput = mp.pressure_input;
  mould.TwInputSR = mp.tw_in_sr;
  mould.TwInputLR = mp.tw_in_lr;
  mould.TwInputLEFT = mp.tw_in_left;
  mould.TwInputRIGHT = mp.tw_in_right;

  // 13. Loops while the heat is cast.
  const bp::CoolingWaterRecord& water = bp::CoolingWater();
  const auto process = bp::LoopProcess();
  double total = 0;
  for (const bp::LoopProcessRecord& p : process) total += p.flow;
  cooling.SetTwater(water.t_water);
  cooling.Setpwater(water.pressure);
  cooling.SetFlowTotal(total);
  for (int i = 0; i < static_cast<int>(process.size()); ++i) {
    try {
      ReportMessage(kKindMessage, 61, Format("Set secondary cooling of zone %d", i));
      TCoolingZone* zone = cooling.GetZone(i);
      if (!zone) throw std::out_of_range("no such zone");
      zone->SetFlow(process[static_cast<std::size_t>(i)].flow);
      zone->SetPressureWater(process[static_cast<std::size_t>(i)].pressure);
    } catch (const std::exception&) {
      ReportMessage(kKindError, 405, "Exception se secondary cooling");
    }
  }

  // 14. Cooling curves; a point without a positive speed is no point.
  const auto curves = bp::Curves();
  for (int i = 0; i < static_cast<int>(curves.size()); ++i) {
    TCoolingZone* zone = cooling.GetZone(i);
    if (!zone) continue;
    const bp::CurveRecord& c = curves[static_cast<std::size_t>(i)];
    zone->No_CoolingCurve = c.curve;
    zone->Intensity = c.intensity;
    zone->ChK_Min_O = c.min_flow;
    zone->ChK_Max_O = c.max_flow;
    for (int k = 0; k < TCoolingZone::kCurvePoints; ++k) {
      const double v = c.speed[static_cast<std::size_t>(k)];
      zone->SetChC_V(k, v > 0 ? v : 0.0);
      zone->SetChC_Flow(k, v > 0 ? c.flow[static_cast<std::size_t>(k)] : 0.0);
    }
  }

  // 15. Pyrometers.
  const auto pyrometers = bp::Pyrometers();
  caster.SetNumberPyrometers(static_cast<int>(pyrometers.size()));
  for (int i = 0; i < static_cast<int>(pyrometers.size()); ++i) {
    const bp::PyrometerRecord& p = pyrometers[static_cast<std::size_t>(i)];
    caster.SetSidePyrometers(i, static_cast<TOrderType>(p.face));
    caster.SetPozitionPyrometers(i, p.position);
    ReportMessage(kKindMessage, 4,
                  "Set position of pyrometers (TavCasterPyrometers) " + FormatFloat(p.position));
  }

  // 16. Zone targets and loop parameters of the cooling control.
  if (o.VoCoolingControl) o.VoCoolingControl->Parameters = BuiltinPlantControl();
}

}  // namespace tavora

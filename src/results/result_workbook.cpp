// The result workbook ("Field-…"): one computed state, from the store's snapshot and the plant.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "app/init_data.h"
#include "app/model_types.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "caster/segments.h"
#include "cooling/cooling_zone.h"
#include "cooling/mould.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "control/control_sheet.h"
#include "platform/number_format.h"
#include "platform/safe_files.h"
#include "platform/workbook.h"
#include "quality/quality_sheets.h"
#include "results/field_files.h"
#include "results/result_workbook_layout.h"
#include "results/temperature_file.h"
#include "solver/slab.h"

namespace tavora {

namespace fs = std::filesystem;

namespace {

using namespace result_layout;

// Local time for the DATE/TIME value cell (column 1, row 1).
std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

/// Segments in use, bounded to the store of segment boundaries.
int SegmentCount(const Plant& p) {
  // Negative counts become 0, and the upper bound is the smaller of the segment slots and the
  // boundary store.
  if (!p.segments) return 0;
  return std::clamp(p.segments->NSegments, 0, std::min(TSegments::kSlots, kFieldBoundaries));
}

/// The caster's cooling circuits, bounded to the zone store (a larger count is reported once).
int CircuitCount(const Plant& p) {
  // The warning is issued on each call; BuildHeatSheet makes one call per workbook.
  if (!p.caster) return 0;
  const int c = p.caster->NumberOfCircuts;
  if (c > kFieldZones) {
    ReportMessage(kKindWarning, 119,
                  Format("Result workbook: %d cooling circuits, only the first %d are written", c,
                         kFieldZones));
  }
  return std::clamp(c, 0, kFieldZones);
}

// Puts each label in column 0 and its column headers in the following columns of the same row. Z,
// N and C set how many numbered headers the zone, segment and circuit rows get.
void WriteHeatLabels(Sheet& s, int Z, int N, int C) {
  auto row = [&](int r, std::initializer_list<const char*> labels) {
    int c = 0;
    for (const char* t : labels) {
      // A null entry leaves its cell empty but still advances the column.
      if (t) s.SetText(c, r, t);
      ++c;
    }
  };
  row(0, {"DATE/TIME", "DATE", "TIME"});
  row(1, {"DATE/TIME"});
  row(2, {"SEQENCE/HEAT", "SEQENCE", "HEAT"});
  row(3, {"SEQENCE/HEAT"});
  row(4, {"STEEL", "GRADE", "GROUP", "FILE"});
  row(5, {"STEEL"});
  s.SetText(0, 6, "COMPOSITION");
  for (int i = 0; i < 19; ++i) s.SetText(i + 1, 6, kCompositionLabels[i]);
  row(7, {"COMPOSITION"});
  row(8, {"TEMPERATURE", "LIQUDUS", "SOLIDUS", "CASTING"});
  row(9, {"TEMPERATURE"});
  row(10, {"CASTING SPEED"});
  row(11, {"MOLD", "LEVEL", "FREQVENCI", "AMPLITUDE"});
  row(12, {"MOLD"});
  row(13, {"COOLING MOLD", "A", "B", "TINPUT", "TOUTPUT", "FLOW", "DT", "Q"});
  for (int i = 0; i < 4; ++i) s.SetText(0, 14 + i, kMouldRows[i].label);
  row(18, {"SECONDARY COOLING", "T WATER", "T AIR"});
  row(19, {"SECONDARY COOLING"});
  row(20, {"SECONDARY COOLING"});
  // Zone numbers 1…Z head columns 1…Z, over the flow and pressure values of rows 21–23.
  for (int c = 1; c <= Z; ++c) s.SetInteger(c, 20, c);
  row(21, {"WATER FLOW"});
  row(22, {"WATER PRESSSURE"});
  row(23, {"AIR PRESSSURE"});
  row(24, {"SEGMENT COOLING"});
  // Columns 1…N−1 are headed 0…N−2 for the segment cooling rows 25–27.
  for (int c = 1; c <= N - 1; ++c) s.SetInteger(c, 24, c - 1);
  row(25, {"SEGMENT COOLING TI"});
  row(26, {"SEGMENT COOLING TO"});
  row(27, {"SEGMENT COOLING FL"});
  row(28, {"SOFT REDUCTION", "MOLD"});
  // Column 1 keeps "MOLD", and columns 2…N are headed 0…N−2.
  for (int c = 2; c <= N; ++c) s.SetInteger(c, 28, c - 2);
  row(29, {"SOFT REDUCTION I"});
  row(30, {"SOFT REDUCTION O"});
  row(31, {"BPS"});
  row(32, {"BPS SR"});
  row(33, {"BPS SR"});
  row(34, {"BPS LR"});
  row(35, {"BPS LR"});
  row(36, {"BPS Left"});
  row(37, {"BPS Left"});
  row(38, {"BPS Right"});
  row(39, {"BPS Right"});
  row(40, {"SIZE", "THICKNESS", "WIDTH", "LENGTH", "MOLD"});
  // Columns 5…N+3 are headed 0…N−2, after the four size labels of columns 1–4.
  for (int c = 5; c <= N + 3; ++c) s.SetInteger(c, 40, c - 5);
  row(41, {"SIZE"});
  row(42, {"SIZE"});
  row(43, {"VALUE", "LIQUID", "METALLURGICAL", "LIQUID MAX", "METALLURGICAL MAX", "CONSTANT",
           "TEMP UND", "TEMP END"});
  row(44, {"REAL"});
  row(45, {"MIN"});
  row(46, {"MAX"});
  row(47, {"PYROMETERS"});
  for (int c = 1; c <= kFieldPyrometers; ++c) s.SetInteger(c, 47, c);
  row(48, {"SIDE"});
  row(49, {"Z"});
  row(50, {"MEASURE"});
  row(51, {"EVALUE"});
  row(52, {"TP SEGMENT", "MOLD"});
  for (int c = 2; c <= N; ++c) s.SetInteger(c, 52, c - 1);
  row(53, {"SR"});
  row(54, {"LR"});
  row(55, {"SIDE"});
  row(56, {"SR"});
  row(57, {"LR"});
  row(58, {"SIDE"});
  row(59, {"TP ZONE"});
  for (int c = 1; c <= C; ++c) s.SetInteger(c, 59, c);
  // Rows 60–65 (temperatures) and 66–71 (shells) share the six start/end labels, matching the row
  // index that WriteZoneEdges uses.
  for (int i = 0; i < 6; ++i) {
    s.SetText(0, 60 + i, kZoneEdgeLabels[i]);
    s.SetText(0, 66 + i, kZoneEdgeLabels[i]);
  }
}

/// Rows 60–71: start and end values of each zone per face from the cooling-zone boundary lists.
void WriteZoneEdges(Sheet& s, const TFieldResults& r, int C) {
  // Each face pairs a boundary list, whose entry e has its zone number in [e][1], with the
  // per-entry temperatures and shells.
  struct Face {
    const TZoneBoundaries& list;
    const TBoundaryDoubles& temperature;
    const TBoundaryDoubles& shell;
  };
  const std::array<Face, 3> faces = {{
      {r.HraniceC_SR, r.CoolingSurfaceTemperature_SR, r.CoolingShell_SR},
      {r.HraniceC_LR, r.CoolingSurfaceTemperature_LR, r.CoolingShell_LR},
      {r.HraniceC_Side, r.CoolingSurfaceTemperature_Side, r.CoolingShell_Side},
  }};
  // cells[row − 60][c − 1]
  std::array<std::array<double, kFieldZones>, 12> cells{};
  for (int c = 1; c <= C; ++c) {
    for (int f = 0; f < 3; ++f) {
      const Face& face = faces[f];
      for (int part = 0; part < 2; ++part) {  // 0 temperatures, 1 shells
        const TBoundaryDoubles& values = part == 0 ? face.temperature : face.shell;
        // Row offset is part·6 + face·2 (+1 for the end value). Example: LR shell end lands at 6 +
        // 2 + 1 = 9, which is row 69.
        double& start = cells[part * 6 + f * 2][c - 1];
        double& end = cells[part * 6 + f * 2 + 1][c - 1];
        // Start takes the first matching entry with a nonzero value. End takes the value after
        // each matching entry while the next entry's zone is ≥ c, so the last match wins. Example:
        // zones [1, 1, 2] give zone 1 start = values[0] and end = values[2].
        for (int e = 0; e < kFieldBoundaries; ++e) {
          if (face.list[e][1] != c) continue;
          if (start == 0) start = values[e];
          // The entry after the last one does not exist: the list ends there.
          if (e + 1 < kFieldBoundaries && face.list[e + 1][1] >= c) end = values[e + 1];
        }
      }
    }
  }
  // Every cell is written, so a zone with no matching entry shows 0.
  for (int row = 0; row < 12; ++row) {
    for (int c = 1; c <= C; ++c) s.SetFloat(c, 60 + row, cells[row][c - 1]);
  }
}

// Each plant-object block is skipped when its pointer is null, which leaves those value cells
// empty. Values from the snapshot are always written.
void WriteHeatValues(Sheet& s, const TFieldSnapshot& r, const Plant& p, int Z, int N, int C) {
  s.SetText(1, 1, NowText());
  if (p.heat) {
    s.SetInteger(1, 3, p.heat->Sequence());
    s.SetInteger(2, 3, p.heat->NuHeat);
  }
  if (p.steel) {
    s.SetText(1, 5, p.steel->Grade);
    s.SetInteger(2, 5, p.steel->Group);
    s.SetText(3, 5, p.steel->FileName);
    for (int i = 0; i < 19; ++i) {
      // A label with no matching element gives a null member, and its cell is left empty.
      if (double ToSteel::*m = ContentOf(kCompositionLabels[i])) s.SetFloat(i + 1, 7, p.steel->*m);
    }
    // Recomputed from the composition on a copy: a server thread never writes the live steel.
    ToSteel steel = *p.steel;
    s.SetFloat(1, 9, steel.GetTlikvidus());
    s.SetFloat(2, 9, steel.GetTSolidus());
  }
  if (p.heat) {
    s.SetFloat(3, 9, p.heat->TCast);
    s.SetFloat(1, 10, p.heat->CastSpeed);
    s.SetFloat(1, 12, p.heat->Level);
  }
  if (p.mould) {
    s.SetFloat(2, 12, p.mould->Frequency);
    s.SetFloat(3, 12, p.mould->Amplitude);
    for (int i = 0; i < 4; ++i) {
      const MouldRow& m = kMouldRows[i];
      const int row = 14 + i;
      s.SetFloat(1, row, p.mould->*m.a);
      s.SetFloat(2, row, p.mould->*m.b);
      s.SetFloat(3, row, p.mould->*m.tin);
      s.SetFloat(4, row, p.mould->*m.tout);
      s.SetFloat(5, row, p.mould->*m.flow);
      // dt is a member function, so the value is computed when the sheet is built rather than read
      // from a field.
      s.SetFloat(6, row, (p.mould->*m.dt)());
      s.SetFloat(7, row, p.mould->*m.q);
    }
  }
  if (p.cooling) {
    s.SetFloat(1, 19, p.cooling->Twater());
    s.SetFloat(2, 19, p.cooling->Tambient());
    for (int c = 1; c <= Z; ++c) {
      const TCoolingZone* zone = p.cooling->GetZone(c - 1);
      if (!zone) continue;
      s.SetFloat(c, 21, zone->Flow());
      s.SetFloat(c, 22, zone->PressureWater());
      s.SetFloat(c, 23, zone->PressureAir);
    }
  }
  if (p.segments) {
    for (int c = 1; c <= N - 1; ++c) {
      s.SetFloat(c, 25, p.segments->GetT_Input(c));
      s.SetFloat(c, 26, p.segments->GetT_Output(c));
      s.SetFloat(c, 27, p.segments->GetFlow(c));
    }
    for (int c = 1; c <= N; ++c) {
      s.SetFloat(c, 29, p.segments->GetSirkaSegStart(c - 1));
      s.SetFloat(c, 30, p.segments->GetSirkaSegEnd(c - 1));
    }
  }
  if (p.mould) {
    const TMould& m = *p.mould;
    struct Bps {
      int row;
      int count;
      double (TMould::*hi)(int) const;
      double (TMould::*low)(int) const;
    };
    // Each entry fills two rows: hi values in the first row and low values in the one below, from
    // column 1 on.
    for (const Bps& b :
         {Bps{32, m.NBreakPS_SR, &TMould::GetBreakPSTHiSR, &TMould::GetBreakPSTLowSR},
          Bps{34, m.NBreakPS_LR, &TMould::GetBreakPSTHiLR, &TMould::GetBreakPSTLowLR},
          Bps{36, m.NBreakPS_LV, &TMould::GetBreakPSTHiLV, &TMould::GetBreakPSTLowLV},
          Bps{38, m.NBreakPS_PR, &TMould::GetBreakPSTHiPV, &TMould::GetBreakPSTLowPV}}) {
      // The count is clamped to the slot store, so a negative or oversized count cannot index past
      // it.
      const int count = std::clamp(b.count, 0, TMould::kBreakSlots);
      for (int c = 1; c <= count; ++c) {
        s.SetFloat(c, b.row, (m.*b.hi)(c - 1));
        s.SetFloat(c, b.row + 1, (m.*b.low)(c - 1));
      }
    }
  }
  // The mesh the arrays were made for; the live mesh before any arrays exist.
  const bool has_mesh = r.nw > 0;
  // Parsed as has_mesh ? r.… : (p.slab ? p.slab->… : 0), so with no mesh and no slab the cell is
  // 0.
  s.SetFloat(1, 41, has_mesh ? r.Height : p.slab ? p.slab->Height : 0);
  s.SetFloat(2, 41, has_mesh ? r.Width : p.slab ? p.slab->Width : 0);
  s.SetFloat(3, 41, has_mesh ? r.Length : p.slab ? p.slab->Length : 0);
  s.SetFloat(1, 42, has_mesh ? r.dh : p.slab ? p.slab->dh : 0);
  s.SetFloat(2, 42, has_mesh ? r.dw : p.slab ? p.slab->dw : 0);
  s.SetFloat(3, 42, has_mesh ? r.dz : p.slab ? p.slab->dz : 0);
  if (p.segments) {
    for (int c = 4; c <= N + 3; ++c) {
      s.SetFloat(c, 41, p.segments->GetStartSegment(c - 4));
      s.SetFloat(c, 42, p.segments->GetEndSegment(c - 4));
    }
  }
  const std::array<double, 7> real = {r.LiquidPoolLengthCenter,   r.MetallurgicalLengthCenter,
                                      r.LiquidPoolLengthMax,      r.MetallurgicalLengthMax,
                                      r.SolidificationConst,      r.SurfaceTemperatureUnBending,
                                      r.SurfaceTemperatureEndCage};
  // Rows 44–46 hold actual, minimum and maximum per column. For the four length columns, MAX
  // repeats the MIN limits. The constant column gets 0 for both.
  const std::array<double, 7> min = {r.LimitLiquidLengthMin,
                                     r.LimitMetalurgicalLengthMax,
                                     r.LimitLiquidLengthMin,
                                     r.LimitMetalurgicalLengthMax,
                                     0,
                                     r.LimitSurfaceTemperatureUnBendingMin,
                                     r.LimitSurfaceTemperatureEndCageMin};
  std::array<double, 7> max = min;
  max[5] = r.LimitSurfaceTemperatureUnBendingMax;
  max[6] = r.LimitSurfaceTemperatureEndCageMax;
  for (int c = 1; c <= 7; ++c) {
    s.SetFloat(c, 44, real[c - 1]);
    s.SetFloat(c, 45, min[c - 1]);
    s.SetFloat(c, 46, max[c - 1]);
  }
  // Side and position come from the caster only when it is present. The measured and computed
  // temperatures are always written for all kFieldPyrometers columns.
  for (int c = 1; c <= kFieldPyrometers; ++c) {
    if (p.caster) {
      s.SetInteger(c, 48, static_cast<int>(p.caster->GetSidePyrometers(c - 1)));
      s.SetFloat(c, 49, p.caster->GetPozitionPyrometers(c - 1));
    }
    s.SetFloat(c, 50, r.MeasurePyrometerTemperature[c - 1]);
    s.SetFloat(c, 51, r.CalculatePyrometerTemperature[c - 1]);
  }
  // One column per segment, 1…N, for rows 53–58.
  for (int c = 1; c <= N; ++c) {
    s.SetFloat(c, 53, r.SegmentSurfaceTemperature_SR[c - 1]);
    s.SetFloat(c, 54, r.SegmentSurfaceTemperature_LR[c - 1]);
    s.SetFloat(c, 55, r.SegmentSurfaceTemperature_Side[c - 1]);
    s.SetFloat(c, 56, r.SegmentShell_SR[c - 1]);
    s.SetFloat(c, 57, r.SegmentShell_LR[c - 1]);
    s.SetFloat(c, 58, r.SegmentShell_Side[c - 1]);
  }
  WriteZoneEdges(s, r, C);
}

// Row 0 holds the positions across (c · spacing) and column 0 the distances along the strand (k ·
// dz). Each array row c becomes sheet column c + 1. Example: k = 3 with dz = 10 is labelled 30 in
// sheet row 4. Both sizes are clipped to the array and to the mesh counts.
void WriteLineSheet(Workbook& wb, const char* name, const TArray2D<double>& a, int across,
                    double spacing, int nz, double dz) {
  Sheet& s = wb.AddSheet(name);
  const int rows = std::min(a.Rows(), across);
  const int cols = std::min(a.Cols(), nz);
  s.SetCurrentFormat(CellFormat::F1);
  for (int c = 0; c < rows; ++c) s.SetFloat(c + 1, 0, c * spacing);
  for (int k = 0; k < cols; ++k) s.SetFloat(0, k + 1, k * dz);
  s.SetCurrentFormat(CellFormat::Default);
  for (int c = 0; c < rows; ++c) {
    const double* line = a.Row(c);
    for (int k = 0; k < cols; ++k) s.SetFloat(c + 1, k + 1, line[k]);
  }
}

// Width positions run across columns and height positions down rows. Only cells present in
// Interval are written. which = 0 fills the SOLIDUS sheet and which = 1 the LIQIDUS sheet.
void WriteIsolineSheet(Workbook& wb, const char* name, const TFieldResults& r, int which) {
  Sheet& s = wb.AddSheet(name);
  s.SetCurrentFormat(CellFormat::F1);
  for (int i = 0; i < r.nw; ++i) s.SetFloat(i + 1, 0, i * r.dw);
  for (int j = 0; j < r.nh; ++j) s.SetFloat(0, j + 1, j * r.dh);
  s.SetCurrentFormat(CellFormat::Default);
  for (int i = 0; i < r.nw; ++i) {
    for (int j = 0; j < r.nh; ++j) {
      if (r.Interval.Contains(i, j)) s.SetFloat(i + 1, j + 1, r.Interval(i, j)[which]);
    }
  }
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// Result workbook

namespace {

// The "HEAT" sheet reads the plant objects, which the auxiliary pass changes under the model
// lock: it is built under that lock. The other sheets come from the immutable snapshot and are
// built outside it, so that a slow writer never holds up the solver.
Sheet BuildHeatSheet(const TFieldSnapshot& r, TInitData* owner) {
  // A default unique_lock owns no mutex, so without an owner nothing is locked. The lock is
  // released when the sheet is returned.
  std::unique_lock<std::mutex> lock;
  if (owner) lock = std::unique_lock(owner->ModelLock);
  const Plant p = PlantOf(owner);
  // A negative circuit count from NCircle becomes 0 zones.
  const int Z = p.cooling ? std::max(p.cooling->NCircle(), 0) : 0;
  const int N = SegmentCount(p);
  const int C = CircuitCount(p);
  Sheet heat("HEAT");
  heat.SetColumnWidth(0, 30 * 256);
  heat.SetCurrentFormat(CellFormat::F1);
  WriteHeatLabels(heat, Z, N, C);
  heat.SetCurrentFormat(CellFormat::Default);
  WriteHeatValues(heat, r, p, Z, N, C);
  return heat;
}

Workbook BuildFromSnapshot(const TFieldSnapshot& r, TInitData* owner) {
  Workbook wb;
  // HEAT is added first, so it is always the workbook's first sheet.
  wb.AddSheet("HEAT") = BuildHeatSheet(r, owner);

  // The width lines (CW, SR, LR) use nw and dw, and the height lines (CH, SIDE) use nh and dh.
  WriteLineSheet(wb, "T_CW", r.Temperature_CW, r.nw, r.dw, r.nz, r.dz);
  WriteLineSheet(wb, "T_CH", r.Temperature_CH, r.nh, r.dh, r.nz, r.dz);
  WriteLineSheet(wb, "T_SR", r.Temperature_SR, r.nw, r.dw, r.nz, r.dz);
  WriteLineSheet(wb, "T_LR", r.Temperature_LR, r.nw, r.dw, r.nz, r.dz);
  WriteLineSheet(wb, "T_SIDE", r.Temperature_Side, r.nh, r.dh, r.nz, r.dz);
  WriteIsolineSheet(wb, "SOLIDUS", r, 0);
  WriteIsolineSheet(wb, "LIQIDUS", r, 1);
  AppendQualitySheets(wb, r, owner);
  AppendControlSheet(wb, owner);
  return wb;
}

// The folder is DirOutput, or "." when it is unset or empty, and a slash is appended when missing.
// Example: "out", heat 1234 and calculation 7 give "out/Field-1234-7.xlsx".
fs::path WorkbookName(const TFieldSnapshot& r, TInitData* owner) {
  std::string folder = Setting ? Setting->DirOutput : std::string();
  if (folder.empty()) folder = ".";
  if (folder.back() != '/') folder += '/';
  // Heat 0 when there is no owner or no heat object.
  const int heat = owner && owner->VoHeat ? owner->VoHeat->NuHeat : 0;
  return fs::path(folder + "Field-" + std::to_string(heat) + "-" +
                  std::to_string(r.NumberCalculation) + ".xlsx");
}

}  // namespace

// The temporary shared_ptr lives until the end of the full expression, so the snapshot outlives
// the build.
Workbook BuildResultWorkbook(const TTemperatureFile& store) {
  return BuildFromSnapshot(*store.Snapshot(), store.FOwner);
}

Workbook BuildResultWorkbook(const TFieldSnapshot& state, TInitData* owner) {
  return BuildFromSnapshot(state, owner);
}

fs::path ResultWorkbookName(const TTemperatureFile& store) {
  return WorkbookName(*store.Snapshot(), store.FOwner);
}

// iOut = 1 returns the workbook bytes through OutputData and an empty path. Any other value saves
// a file and returns its name.
fs::path SaveXLSX(const TTemperatureFile& store, int iOut, std::string* OutputData) {
  ReportMessage(kKindMessage, 116, "Export of output temperature field");
  // Checked before building, so a missing stream fails without the cost of a workbook.
  if (iOut == 1 && !OutputData) {
    throw std::invalid_argument("SaveXLSX: no stream to write the result workbook into");
  }
  // One published state for the name and the contents.
  const std::shared_ptr<const TFieldSnapshot> snapshot = store.Snapshot();
  const Workbook wb = BuildFromSnapshot(*snapshot, store.FOwner);
  if (iOut == 1) {
    *OutputData = wb.SaveToBytes();
    return {};
  }
  // An earlier result of the same heat and count is kept: this one takes the next free name.
  const fs::path base = WorkbookName(*snapshot, store.FOwner);
  // FreeFileName is asked again on each attempt, so a name another writer took in the meantime is
  // skipped. The 101st FileExistsError is rethrown.
  for (int attempt = 0;; ++attempt) {
    const fs::path file = FreeFileName(base);
    try {
      wb.Save(file, false);
      return file;
    } catch (const FileExistsError&) {
      if (attempt >= 100) throw;  // another writer keeps taking the names: give up
    }
  }
}

}  // namespace tavora

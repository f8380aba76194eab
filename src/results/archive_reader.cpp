// The archive reader: a result workbook read back into a fresh field store.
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
#include "platform/number_format.h"
#include "platform/workbook.h"
#include "results/field_files.h"
#include "results/result_workbook_layout.h"
#include "results/temperature_file.h"
#include "solver/slab.h"

namespace tavora {

namespace fs = std::filesystem;

namespace {

using namespace result_layout;

// Archive reading helpers

/// Largest mesh an archive may ask for (nodes in all); beyond it the workbook is refused rather
/// than the program running out of memory.
constexpr long long kMaxArchiveNodes = 10'000'000;
// Limit per direction, checked on top of the limit for the total node count.
constexpr long long kMaxArchiveCount = 100'000;

/// Reads value cells, remembering those that are empty or not a number.
class CellReader {
 public:
  explicit CellReader(const Sheet& sheet) : sheet_(sheet) {}

  // Empty, non-numeric, infinite and NaN cells are all recorded as bad, and out keeps its previous
  // value.
  bool Float(int col, int row, double& out) {
    const std::optional<double> v = sheet_.AsFloat(col, row);
    if (!v || !std::isfinite(*v)) return Bad(col, row);
    out = *v;
    return true;
  }
  // A value outside int range is recorded as bad instead of being truncated.
  bool Int(int col, int row, int& out) {
    const std::optional<long long> v = sheet_.AsInteger(col, row);
    if (!v || *v < INT_MIN || *v > INT_MAX) return Bad(col, row);
    out = static_cast<int>(*v);
    return true;
  }
  // Only an absent cell is bad; any cell that is present is read as its text.
  bool Text(int col, int row, std::string& out) {
    if (!sheet_.Find(col, row)) return Bad(col, row);
    out = sheet_.AsText(col, row);
    return true;
  }
  /// Assigns the cell to `field` when it converts.
  void Into(int col, int row, double& field) {
    double v = 0;
    if (Float(col, row, v)) field = v;
  }
  const std::vector<std::string>& BadCells() const { return bad_; }

 private:
  // Returns false so that each reader can report failure with a single return statement.
  bool Bad(int col, int row) {
    bad_.push_back(CellRef(sheet_, col, row));
    return false;
  }
  const Sheet& sheet_;
  std::vector<std::string> bad_;
};

struct ArchiveMesh {
  double Height = 0, Width = 0, Length = 0;  ///< mm
  double dh = 0, dw = 0, dz = 0;             ///< mm
};

/// Node count the strand's mesh derives from a length and an element length (an element length
/// below 1 mm taken as 1 mm, nearest integer with halves to even, plus 1).
long double DerivedCount(double length, double element) {
  // For example, a width of 1500 mm gives 750 / dw 10 = 75, plus 1 = 76 nodes. long double keeps
  // the product checked later from overflowing.
  return std::nearbyint(static_cast<long double>(length) / std::max(element, 1.0)) + 1;
}

ArchiveMesh ReadArchiveMesh(const Sheet& s, const std::string& what) {
  ArchiveMesh m;
  struct Item {
    int col, row;
    double ArchiveMesh::*field;
  };
  for (const Item& it : {Item{1, 41, &ArchiveMesh::Height}, Item{2, 41, &ArchiveMesh::Width},
                         Item{3, 41, &ArchiveMesh::Length}, Item{1, 42, &ArchiveMesh::dh},
                         Item{2, 42, &ArchiveMesh::dw}, Item{3, 42, &ArchiveMesh::dz}}) {
    const std::optional<double> v = s.AsFloat(it.col, it.row);
    // Any non-positive or non-finite size throws before the store or the plant is touched.
    if (!v || !std::isfinite(*v) || *v <= 0) {
      throw WorkbookError(what + ": cell " + CellRef(s, it.col, it.row) + " (\"" +
                          s.AsText(it.col, it.row) +
                          "\") is not a positive size of the mesh; nothing was read");
    }
    m.*it.field = *v;
  }
  // The width count is taken over half the width.
  const long double nw = DerivedCount(m.Width / 2, m.dw);
  const long double nh = DerivedCount(m.Height, m.dh);
  const long double nz = DerivedCount(m.Length, m.dz);
  // For example, 76 × 251 × 3001 nodes is about 57 million, far above the node limit, so the mesh
  // is refused.
  const bool usable = nw >= 2 && nh >= 2 && nz >= 2 && nw <= kMaxArchiveCount &&
                      nh <= kMaxArchiveCount && nz <= kMaxArchiveCount &&
                      nw * nh * nz <= kMaxArchiveNodes;
  if (!usable) {
    throw WorkbookError(what + Format(": the mesh of sheet \"%s\" (%.0Lf x %.0Lf x %.0Lf nodes) "
                                      "is not usable; nothing was read",
                                      s.Name().c_str(), nw, nh, nz));
  }
  return m;
}

/// Reads a line sheet into a line array within the mesh; notes a sheet of another size.
void ReadLineSheet(const Workbook& wb, const char* name, TArray2D<double>& a,
                   std::vector<std::string>& notes, std::vector<std::string>& bad) {
  const int index = wb.FindSheet(name, true);
  if (index < 0) return;  // a missing sheet leaves its array at 0
  const Sheet& s = wb.At(index);
  // The array's rows are positions across the section and its columns are slices along the strand;
  // sheet cells are offset by one in both.
  const int across = a.Rows();
  const int nz = a.Cols();
  // A size mismatch is only noted; reading carries on within the mesh.
  if (s.LastCol() != across || s.LastRow() != nz) {
    notes.push_back(
        Format("sheet \"%s\" holds %d x %d values, the mesh %d x %d (cells beyond "
               "the mesh are not read, missing ones are 0)",
               name, std::max(s.LastCol(), 0), std::max(s.LastRow(), 0), across, nz));
  }
  int bad_cells = 0;
  for (int c = 0; c < across; ++c) {
    double* line = a.Row(c);
    for (int k = 0; k < nz; ++k) {
      // Absent cells are skipped and leave their array entry as it is.
      const Cell* cell = s.Find(c + 1, k + 1);
      if (!cell) continue;
      const std::optional<double> v = s.AsFloat(c + 1, k + 1);
      if (v && std::isfinite(*v)) {
        line[k] = *v;
      } else if (bad_cells++ == 0) {
        bad.push_back(CellRef(s, c + 1, k + 1));
      }
    }
  }
  if (bad_cells > 1) bad.push_back(Format("%d more in sheet \"%s\"", bad_cells - 1, name));
}

void ReadIsolineSheet(const Workbook& wb, const char* name, TTemperatureFile& store, int which,
                      std::vector<std::string>& notes, std::vector<std::string>& bad) {
  const int index = wb.FindSheet(name, true);
  if (index < 0) return;
  const Sheet& s = wb.At(index);
  if (s.LastCol() != store.nw || s.LastRow() != store.nh) {
    notes.push_back(
        Format("sheet \"%s\" holds %d x %d values, the mesh %d x %d (cells beyond "
               "the mesh are not read, missing ones are 0)",
               name, std::max(s.LastCol(), 0), std::max(s.LastRow(), 0), store.nw, store.nh));
  }
  int bad_cells = 0;
  for (int i = 0; i < store.nw; ++i) {
    for (int j = 0; j < store.nh; ++j) {
      // Only nodes inside store.Interval are read; cells for other nodes are ignored.
      if (!store.Interval.Contains(i, j) || !s.Find(i + 1, j + 1)) continue;
      const std::optional<double> v = s.AsFloat(i + 1, j + 1);
      if (v && std::isfinite(*v)) {
        store.Interval(i, j)[which] = *v;
      } else if (bad_cells++ == 0) {
        bad.push_back(CellRef(s, i + 1, j + 1));
      }
    }
  }
  if (bad_cells > 1) bad.push_back(Format("%d more in sheet \"%s\"", bad_cells - 1, name));
}

// For example, 15 items with most 12 join the first 12 and add " and 3 more".
std::string Joined(const std::vector<std::string>& items, std::size_t most,
                   const char* separator = ", ") {
  std::string text;
  for (std::size_t i = 0; i < items.size() && i < most; ++i) {
    if (i > 0) text += separator;
    text += items[i];
  }
  if (items.size() > most) text += Format(" and %zu more", items.size() - most);
  return text;
}

}  // namespace

void ReadTemperatureExcel(TTemperatureFile& store, int iOut, std::string_view OutputData,
                          const fs::path& iFileName) {
  // iOut 1 reads the workbook from bytes in memory, any other value opens the file; what names the
  // source in every message.
  const std::string what = iOut == 1 ? std::string("result workbook") : iFileName.string();
  const Workbook wb = iOut == 1 ? Workbook::FromBytes(OutputData, what) : Workbook::Open(iFileName);
  TInitData* owner = store.FOwner;
  // Checked before anything is read, since the plant parts come from the owner.
  if (!owner) throw WorkbookError(what + ": the field store has no model container");
  const int heat_index = wb.FindSheet("HEAT", true);
  if (heat_index < 0) {
    throw WorkbookError(what + ": no sheet \"HEAT\", not a result workbook; nothing was read");
  }
  const Sheet& s = wb.At(heat_index);
  // The mesh decides every array: checked before anything is changed.
  const ArchiveMesh mesh = ReadArchiveMesh(s, what);

  // Any plant part may be missing, so each section below is guarded by its own check.
  const Plant p = PlantOf(owner);
  CellReader rd(s);
  std::vector<std::string> notes;

  // 1. Heat, steel, temperatures, casting speed, level and oscillation.
  if (p.heat) {
    int v = 0;
    // SetSequence is called only when the cell converts; NuHeat is written directly, and likewise
    // only on success.
    if (rd.Int(1, 3, v)) p.heat->SetSequence(v);
    rd.Int(2, 3, p.heat->NuHeat);
  }
  if (p.steel) {
    rd.Text(1, 5, p.steel->Grade);
    rd.Int(2, 5, p.steel->Group);
    rd.Text(3, 5, p.steel->FileName);
    for (int i = 0; i < 19; ++i) {
      // Only composition labels that map to a member of the steel are read; the others are
      // skipped.
      if (double ToSteel::*m = ContentOf(kCompositionLabels[i])) rd.Into(i + 1, 7, p.steel->*m);
    }
    rd.Into(1, 9, p.steel->Tlikvidus);
    rd.Into(2, 9, p.steel->TSolidus);
  }
  if (p.heat) {
    rd.Into(3, 9, p.heat->TCast);
    rd.Into(1, 10, p.heat->CastSpeed);
    rd.Into(1, 12, p.heat->Level);
  }
  // 2. Mould cooling (the DT column is derived, not read).
  if (p.mould) {
    rd.Into(2, 12, p.mould->Frequency);
    rd.Into(3, 12, p.mould->Amplitude);
    for (int i = 0; i < 4; ++i) {
      const MouldRow& m = kMouldRows[i];
      const int row = 14 + i;
      rd.Into(1, row, p.mould->*m.a);
      rd.Into(2, row, p.mould->*m.b);
      rd.Into(3, row, p.mould->*m.tin);
      rd.Into(4, row, p.mould->*m.tout);
      rd.Into(5, row, p.mould->*m.flow);
      rd.Into(7, row, p.mould->*m.q);
    }
  }
  // 3., 4. Secondary cooling and its zones, up to the first column without a zone number.
  if (p.cooling) {
    double v = 0;
    if (rd.Float(1, 19, v)) p.cooling->SetTwater(v);
    if (rd.Float(2, 19, v)) p.cooling->SetTambient(v);
    std::vector<std::string> missing;
    for (int c = 1; c <= kFieldZones; ++c) {
      // The zone loop stops at the first column of row 20 without an integer zone number.
      if (!s.AsInteger(c, 20)) break;
      TCoolingZone* zone = p.cooling->GetZone(c - 1);
      // Zones the cooling does not have are collected for a single note, and reading continues
      // with the next column.
      if (!zone) {
        missing.push_back(std::to_string(c));
        continue;
      }
      if (rd.Float(c, 21, v)) zone->SetFlow(v);
      if (rd.Float(c, 22, v)) zone->SetPressureWater(v);
      rd.Into(c, 23, zone->PressureAir);
    }
    if (!missing.empty()) {
      notes.push_back(Format("zones %s are not in the secondary cooling (%d zones)",
                             Joined(missing, 20).c_str(), p.cooling->NCircle()));
    }
  }
  // 6. The mesh, then the arrays for it.
  if (p.slab) {
    // Assigning the mesh is safe here because ReadArchiveMesh has already checked every size.
    p.slab->Height = mesh.Height;
    p.slab->Width = mesh.Width;
    p.slab->Length = mesh.Length;
    p.slab->dh = mesh.dh;
    p.slab->dw = mesh.dw;
    p.slab->dz = mesh.dz;
    // Counts from the archived element lengths first: the lengths alone name the mesh.
    p.slab->SetNumbersOfNodes();
    p.slab->SetElementLengths();
  }
  // Called after the node counts are set, because the reads below index by store.nw, nh, nz and by
  // the array sizes.
  store.VytvorPole();
  // 7. Lengths, constant, surface temperatures and limits (the row-46 length limits remain).
  rd.Into(1, 44, store.LiquidPoolLengthCenter);
  rd.Into(2, 44, store.MetallurgicalLengthCenter);
  rd.Into(3, 44, store.LiquidPoolLengthMax);
  rd.Into(4, 44, store.MetallurgicalLengthMax);
  rd.Into(5, 44, store.SolidificationConst);
  rd.Into(6, 44, store.SurfaceTemperatureUnBending);
  rd.Into(7, 44, store.SurfaceTemperatureEndCage);
  for (int row : {45, 46}) {
    rd.Into(1, row, store.LimitLiquidLengthMin);
    rd.Into(2, row, store.LimitMetalurgicalLengthMax);
    rd.Into(3, row, store.LimitLiquidLengthMin);
    rd.Into(4, row, store.LimitMetalurgicalLengthMax);
  }
  rd.Into(6, 45, store.LimitSurfaceTemperatureUnBendingMin);
  rd.Into(7, 45, store.LimitSurfaceTemperatureEndCageMin);
  rd.Into(6, 46, store.LimitSurfaceTemperatureUnBendingMax);
  rd.Into(7, 46, store.LimitSurfaceTemperatureEndCageMax);
  // 8. Pyrometers: only the slots in use, so that a later column never lands, clamped, on an
  // earlier pyrometer's slot.
  const int pyrometers = p.caster ? std::clamp(p.caster->NumberPyrometers, 0, kFieldPyrometers) : 0;
  for (int ix = 0; ix < pyrometers; ++ix) {
    int face = 0;
    if (rd.Int(ix + 1, 48, face)) {
      // Faces outside 0 … otRight are noted, and the pyrometer's side stays unchanged.
      if (face >= 0 && face <= static_cast<int>(TOrderType::otRight)) {
        p.caster->SetSidePyrometers(ix, static_cast<TOrderType>(face));
      } else {
        notes.push_back(
            Format("%s holds face %d, not 0 … 3", CellRef(s, ix + 1, 48).c_str(), face));
      }
    }
    double v = 0;
    if (rd.Float(ix + 1, 49, v)) p.caster->SetPozitionPyrometers(ix, v);
    if (rd.Float(ix + 1, 50, v)) store.SetMeasurePyrometerTemperature(ix, v);
    if (rd.Float(ix + 1, 51, v)) store.SetCalculatePyrometerTemperature(ix, v);
  }
  for (int ix = pyrometers; ix < kFieldPyrometers; ++ix) {
    // Unused columns are only checked for non-zero temperatures; the first one found produces a
    // single note for the whole tail.
    if (s.FloatOr(ix + 1, 50, 0) != 0 || s.FloatOr(ix + 1, 51, 0) != 0) {
      notes.push_back(Format("pyrometers %d … %d of the workbook are not in the caster (%d in use)",
                             ix + 1, kFieldPyrometers, pyrometers));
      break;
    }
  }
  // 9. Line arrays and isoline maps, within the mesh.
  std::vector<std::string> bad = rd.BadCells();
  ReadLineSheet(wb, "T_CW", store.Temperature_CW, notes, bad);
  ReadLineSheet(wb, "T_CH", store.Temperature_CH, notes, bad);
  ReadLineSheet(wb, "T_SR", store.Temperature_SR, notes, bad);
  ReadLineSheet(wb, "T_LR", store.Temperature_LR, notes, bad);
  ReadLineSheet(wb, "T_SIDE", store.Temperature_Side, notes, bad);
  ReadIsolineSheet(wb, "SOLIDUS", store, 0, notes, bad);
  ReadIsolineSheet(wb, "LIQIDUS", store, 1, notes, bad);
  // 10. The five lines into the field; every other node stays 0.
  const int nw = store.nw, nh = store.nh, nz = store.nz;
  TArray3D& T = store.Temperature3D;
  // The lines are copied only when the 3D array holds the whole mesh and the mesh is not empty.
  if (T.NI() >= nw && T.NJ() >= nh && T.NK() >= nz && nw > 0 && nh > 0) {
    for (int i = 0; i < nw; ++i) {
      for (int k = 0; k < nz; ++k) {
        T(i, 0, k) = store.Temperature_SR(i, k);
        T(i, nh - 1, k) = store.Temperature_LR(i, k);
        // The centre-width line goes to layer (nh − 1)/2, which is layer 2 for both nh 5 and nh 6.
        T(i, (nh - 1) / 2, k) = store.Temperature_CW(i, k);
      }
    }
    // This loop runs second, so at i = 0 and i = nw − 1 the CH and side values overwrite what the
    // first loop wrote there.
    for (int j = 0; j < nh; ++j) {
      for (int k = 0; k < nz; ++k) {
        T(nw - 1, j, k) = store.Temperature_Side(j, k);
        T(0, j, k) = store.Temperature_CH(j, k);
      }
    }
  }
  // Called only after every array and line has been filled.
  store.MoveBLOB();
  store.Publish();

  if (!bad.empty()) {
    // The bad-cell list is placed first, ahead of the size and zone notes.
    notes.insert(notes.begin(),
                 "cells left as they were (empty or not a number): " + Joined(bad, 12));
  }
  if (!notes.empty()) {
    // All notes go out in one warning (557), joined with "; ", and none of them stops the read.
    ReportMessage(kKindWarning, 557, what + ": " + Joined(notes, notes.size(), "; "));
  }
}

}  // namespace tavora

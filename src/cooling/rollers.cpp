/*
 * Keeps the rollers of three faces in a row-by-face store of owned pointers, works out one
 * roller's heat loss, and reads and writes the roller sheet. Add, Delete, Clear and SetNuRow keep
 * each face's count in NuRow equal to its filled slots, and grow the store through EnsureCapacity;
 * InitData rebuilds every face. GetToXLS writes each face's rows under the owner's strand with
 * 1-based row numbers. SetFromXLS uses those numbers to find a roller that already exists, so
 * reading a sheet fills existing rollers and never adds any.
 */
#include "cooling/rollers.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>
#include <string_view>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "platform/number_format.h"
#include "platform/workbook.h"

namespace tavora {

namespace {

// Column titles of the sheet. The Col values below follow the same order, so a Col value is both
// the column number and the index of its title.
constexpr std::array<std::string_view, 13> kTitles = {
    "ROLLER_ID", "STRAND_NO", "LOCATION", "ROW_NO", "Z_DISTANCE", "DIAMETER", "TYPE",
    "SEGMENT",   "LENGHT",    "HEATFLOW", "T_AMB",  "T_SURFACE",  "AUX"};

enum Col {
  kRollerId, kStrandNo, kLocation, kRowNo, kZ, kDiameter, kType, kSegment, kLength, kHeatFlow,
  kTAmb, kTSurface, kAux
};

// The faces in the order in which InitData takes its three counts.
constexpr TSideType kSides[3] = {TSideType::SmallR, TSideType::LargeR, TSideType::Side};

}  // namespace

void TRoller::EvalueQflow() {
  // Example: Diameter 200 and Length 1500 give pi · 200 · 1500 / 2 · 1e-6 ≈ 0.471 m².
  const double area = std::numbers::pi * Diameter * Length / 2.0 * 1e-6;  // half the mantle, m²
  const double qc = area * HTC / 10.0 * (TempRoller - T_Amb);
  const double tr = (TempRoller + 273.0) / 100.0;
  const double ta = (T_Amb + 273.0) / 100.0;
  // With kelvin temperatures divided by 100, 5.67 times their fourth powers equals σT⁴ of the
  // Stefan–Boltzmann law; the radiative part is then multiplied by 0.5.
  const double qr = area * 0.5 * 5.67 * (tr * tr * tr * tr - ta * ta * ta * ta);
  if (qc >= 0) QFlow_ = qc + qr;
}

TRollers::TRollers() { EnsureCapacity(LenOfRow); }

// Capacity only grows, in steps of 10. Asking for 23 rows from a capacity of 10 raises LenOfRow to
// 30 and sizes the store to 31 rows; rows are never released.
void TRollers::EnsureCapacity(int rows) {
  while (LenOfRow < rows) LenOfRow += 10;
  // The store keeps one spare row beyond its capacity.
  if (static_cast<int>(FRoller.size()) < LenOfRow + 1) FRoller.resize(LenOfRow + 1);
}

TRoller* TRollers::Add(TSideType iSide) {
  const int s = Idx(iSide);
  // Grows the store first, so that the slot at index NuRow[s] exists before it is taken.
  EnsureCapacity(NuRow[s] + 1);
  auto& slot = FRoller[NuRow[s]][s];
  slot = std::make_unique<TRoller>();
  ++NuRow[s];
  return slot.get();
}

void TRollers::Delete(int Nc, TSideType iSide) {
  const int s = Idx(iSide);
  if (Nc < 0 || Nc >= NuRow[s]) return;
  // Moves each later roller up one row, ownership included; the last slot is then empty and is
  // reset before the count drops.
  for (int r = Nc; r + 1 < NuRow[s]; ++r) FRoller[r][s] = std::move(FRoller[r + 1][s]);
  FRoller[NuRow[s] - 1][s].reset();
  --NuRow[s];
}

void TRollers::Clear(TSideType iSide) {
  const int s = Idx(iSide);
  for (int r = 0; r < NuRow[s]; ++r) FRoller[r][s].reset();
  NuRow[s] = 0;
}

TRoller* TRollers::GeTRoller(int index, TSideType index2) {
  const int s = Idx(index2);
  if (index < 0 || index >= NuRow[s]) return nullptr;
  return FRoller[index][s].get();
}

const TRoller* TRollers::GeTRoller(int index, TSideType index2) const {
  const int s = Idx(index2);
  if (index < 0 || index >= NuRow[s]) return nullptr;
  return FRoller[index][s].get();
}

void TRollers::SeTRoller(int index, TSideType index2, const TRoller& value) {
  // Copies the values into the existing object, so pointers already returned by GeTRoller keep
  // pointing at this roller.
  if (TRoller* r = GeTRoller(index, index2)) *r = value;
}

// Bounds the count, then removes rows from the end or appends default rollers one at a time, so
// the rows that stay keep their place.
void TRollers::SetNuRow(TSideType index, int value) {
  const int s = Idx(index);
  value = std::clamp(value, 0, kMaxRows);
  while (NuRow[s] > value) Delete(NuRow[s] - 1, index);
  while (NuRow[s] < value) Add(index);
}

void TRollers::InitData(int No_SmallR, int No_LargeR, int No_Bok) {
  int counts[3] = {No_SmallR, No_LargeR, No_Bok};
  for (int s = 0; s < 3; ++s) {
    // A negative count creates nothing, because the loop below does not run.
    if (counts[s] > kMaxRows) {
      ReportMessage(kKindWarning, 123,
                    Format("%d roller rows asked for on face %d; %d created", counts[s], s,
                           kMaxRows));
      counts[s] = kMaxRows;
    }
    Clear(kSides[s]);
    // Number is the 0-based row here, while the sheet numbers rows from 1.
    for (int r = 0; r < counts[s]; ++r) Add(kSides[s])->Number = r;
  }
}

void TRollers::SetFromXLS(const Workbook& XLS, int NuList) {
  if (NuList < 0 || NuList >= XLS.SheetCount()) return;
  SetFromXLS(XLS.At(NuList));
}

void TRollers::SetFromXLS(const Sheet& sheet) {
  int outside = 0;
  for (int row = 1; row <= sheet.LastRow(); ++row) {
    try {
      // One sheet may hold the rollers of several strands: rows numbered for another strand
      // than the container's are not this model's (a row without a strand number is).
      if (const auto strand = sheet.AsInteger(kStrandNo, row);
          FOwner && strand && *strand != FOwner->GlobalStrand) {
        continue;
      }
      // A missing location or row number gives -1, and the checks below skip it.
      const int side = sheet.IntOr(kLocation, row, -1);
      const int number = sheet.IntOr(kRowNo, row, -1);
      if (side < 0 || side > 2) continue;
      // Rows are never created here: a number above the face's count is only counted for the
      // warning after the loop.
      if (number < 1 || number > NuRow[side]) {
        // Row 0 is what an unnumbered roller is written as; it is not an error.
        if (number > NuRow[side]) ++outside;
        continue;
      }
      // This slot is filled, because number lies within 1 .. NuRow[side].
      TRoller& r = *FRoller[number - 1][side];
      // A cell that does not convert gives 0; an empty one quietly, any other with a report.
      std::string bad;
      // Names the column only when the cell exists, so an empty cell sets 0 without a report.
      auto note = [&](int col) {
        if (sheet.Find(col, row)) bad += (bad.empty() ? "" : ", ") + std::string(kTitles[col]);
      };
      auto real = [&](int col, double& field) {
        const auto v = sheet.AsFloat(col, row);
        field = v ? *v : 0.0;
        if (!v) note(col);
      };
      auto integer = [&](int col, int& field) {
        const auto v = sheet.AsInteger(col, row);
        field = v ? static_cast<int>(*v) : 0;
        if (!v) note(col);
      };
      // Number takes the sheet's 1-based value in place of the 0-based one that InitData gave.
      r.Number = number;
      real(kDiameter, r.Diameter);
      real(kZ, r.Z);
      integer(kSegment, r.Segment);
      integer(kType, r.RollerType);
      real(kLength, r.Length);
      real(kHeatFlow, r.HTC);
      real(kTAmb, r.T_Amb);
      real(kTSurface, r.TempRoller);
      // row + 1 gives the row's position counting the title row as row 1.
      if (!bad.empty()) {
        ReportMessage(kKindError, 120,
                      Translate("XLS Rollers error") +
                          Format(" - sheet %s row %d: %s set to 0", sheet.Name().c_str(), row + 1,
                                 bad.c_str()));
      }
    } catch (const std::exception&) {
      // An exception ends only this row; the following rows are still read.
      ReportMessage(kKindError, 120, Translate("XLS Rollers error"));
    }
  }
  if (outside > 0) {
    ReportMessage(kKindWarning, 121,
                  Format("Sheet %s: %d roller rows beyond the caster's roller rows skipped",
                         sheet.Name().c_str(), outside));
  }
}

void TRollers::GetToXLS(Workbook& XLS, int NuList) const {
  if (NuList < 0 || NuList >= XLS.SheetCount()) return;
  GetToXLS(XLS.At(NuList));
}

void TRollers::GetToXLS(Sheet& sheet) const {
  sheet.SetCurrentFormat(CellFormat::F1);
  // The title row is written in format F1 and the data rows in the default format.
  for (int c = 0; c < static_cast<int>(kTitles.size()); ++c) sheet.SetText(c, 0, kTitles[c]);
  sheet.SetCurrentFormat(CellFormat::Default);
  // Under the container's strand, which the reader keeps, so that the rows read back.
  const int strand = OwnerStrand(FOwner);
  // ROLLER_ID keeps counting across faces: with 3 rollers on face 0 and 2 on face 1, rows 1 .. 3
  // hold face 0 and rows 4 .. 5 hold face 1.
  int row = 1;
  for (int s = 0; s < 3; ++s) {
    for (int i = 0; i < NuRow[s]; ++i, ++row) {
      try {
        const TRoller& r = *FRoller[i][s];
        sheet.SetInteger(kRollerId, row, row);
        sheet.SetInteger(kStrandNo, row, strand);
        sheet.SetInteger(kLocation, row, s);
        // The row's place in the store, so that reading puts every roller back where it was
        // (Number is 0-based for rollers that no sheet has numbered yet).
        sheet.SetInteger(kRowNo, row, i + 1);
        sheet.SetFloat(kZ, row, r.Z);
        sheet.SetFloat(kDiameter, row, r.Diameter);
        sheet.SetInteger(kType, row, r.RollerType);
        sheet.SetInteger(kSegment, row, r.Segment);
        sheet.SetFloat(kLength, row, r.Length);
        sheet.SetFloat(kHeatFlow, row, r.HTC);
        sheet.SetFloat(kTAmb, row, r.T_Amb);
        sheet.SetFloat(kTSurface, row, r.TempRoller);
        // AUX is always written as 0, and SetFromXLS does not read it.
        sheet.SetInteger(kAux, row, 0);
      } catch (const std::exception&) {
        ReportMessage(kKindError, 120, Translate("XLS Rollers error"));
      }
    }
  }
}

}  // namespace tavora

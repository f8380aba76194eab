/*
 * Keeps the spray-nozzle rows of three strand faces in one growable table, where entry i holds row
 * i of each face and FNuRow holds each face's own row count. Add, SetNuRow and InitData grow the
 * table in steps of kGrowth and create rows only where none exist; GetNozzle checks the index
 * against the face's count. SetFromXLS reads the sheet row by row, keeps only rows whose strand
 * and thickness match the owner's, and reports a bad row without stopping. GetToXLS writes a
 * header, then every row under the owner's strand and thickness so that a later read takes them
 * back.
 */
#include "caster/nozzle_layout.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/init_data.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "platform/number_format.h"
#include "platform/workbook.h"

namespace tavora {

namespace {

/// A row of the sheet that cannot be stored: the reason goes with the report.
struct RowError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Converts the cell or throws RowError quoting the cell's text, so the row's report names both the
// key and what was found.
double NeedFloat(const Sheet& sheet, int col, int row, const char* key) {
  std::optional<double> v = sheet.AsFloat(col, row);
  if (!v) throw RowError(Format("%s \"%s\" is not a number", key, sheet.AsText(col, row).c_str()));
  return *v;
}

int NeedInt(const Sheet& sheet, int col, int row, const char* key) {
  std::optional<int> v = sheet.AsInt(col, row);
  if (!v)
    throw RowError(Format("%s \"%s\" is not a whole number", key, sheet.AsText(col, row).c_str()));
  return *v;
}

}  // namespace

// The table starts at LenOfRow (kGrowth) entries, with every face empty.
TNozzleLayout::TNozzleLayout() { FRowNozzle.resize(LenOfRow); }

void TNozzleLayout::Add(TSideType iSide) {
  const int face = static_cast<int>(iSide);
  const int count = FNuRow[face] + 1;
  // The table grows one step at a time: with 10 rows and LenOfRow 10, count 11 exceeds 10, so
  // LenOfRow becomes 20 and the new row goes into entry 10.
  if (count > LenOfRow) {
    LenOfRow += kGrowth;
    FRowNozzle.resize(LenOfRow);
  }
  FRowNozzle[count - 1][face] = std::make_unique<TRowNozzle>();
  FNuRow[face] = count;
}

void TNozzleLayout::Clear(TSideType iSide) {
  const int face = static_cast<int>(iSide);
  // Only this face's slot is reset in each entry, so rows of the other faces stay; LenOfRow does
  // not shrink.
  for (auto& entry : FRowNozzle) entry[face].reset();
  FNuRow[face] = 0;
}

TRowNozzle& TNozzleLayout::GetNozzle(int i, TSideType iSide) {
  const int face = static_cast<int>(iSide);
  // The face is checked before it indexes FNuRow; the message numbers rows from 1.
  if (face < 0 || face >= kFaces || i < 0 || i >= FNuRow[face])
    throw std::out_of_range(Format("Nozzle row %d outside the face's %d rows", i + 1,
                                   face >= 0 && face < kFaces ? FNuRow[face] : 0));
  return *FRowNozzle[i][face];
}

const TRowNozzle& TNozzleLayout::GetNozzle(int i, TSideType iSide) const {
  // The const overload reuses the checked non-const one and modifies nothing through the cast.
  return const_cast<TNozzleLayout*>(this)->GetNozzle(i, iSide);
}

void TNozzleLayout::SetNozzle(int i, TSideType iSide, const TRowNozzle& row) {
  GetNozzle(i, iSide) = row;
}

// For example, count 25 with LenOfRow 10 raises the capacity to 20 and then 30; rows above a
// lowered count stay allocated but become unreachable.
void TNozzleLayout::SetNuRow(TSideType iSide, int count) {
  const int face = static_cast<int>(iSide);
  count = std::max(count, 0);
  while (count > LenOfRow) LenOfRow += kGrowth;
  if (static_cast<int>(FRowNozzle.size()) < LenOfRow) FRowNozzle.resize(LenOfRow);
  for (int i = 0; i < count; ++i) {
    // Only missing rows are created, so rows below the count keep their values.
    if (!FRowNozzle[i][face]) FRowNozzle[i][face] = std::make_unique<TRowNozzle>();
  }
  FNuRow[face] = count;
}

void TNozzleLayout::InitData(int No_MalyR, int No_VelkyR, int No_Bok) {
  const int counts[kFaces] = {No_MalyR, No_VelkyR, No_Bok};
  for (int face = 0; face < kFaces; ++face) {
    const TSideType side = static_cast<TSideType>(face);
    SetNuRow(side, counts[face]);
    // IDNozzle, Segment, Angle and Experiment are not reset here, so rows that already existed
    // keep those values.
    for (int i = 0; i < FNuRow[face]; ++i) {
      TRowNozzle& row = *FRowNozzle[i][face];
      row.Z = 0;
      row.Excentric = 0;
      row.NumberNozzle = 0;
      row.Nozzle = "0";
      row.Zone = 0;
      row.Pitch = 0;
      row.Distance = 0;
      row.TAmbient = 0;
      row.TSurface = 0;
    }
  }
  ReportMessage(
      kKindMessage, 20,
      Format(Translate("Set of Nozzle Numbers %d, %d, %d").c_str(), No_MalyR, No_VelkyR, No_Bok));
}

void TNozzleLayout::SetFromXLS(const Workbook& XLS, int NuList) {
  try {
    // An index outside the workbook returns without reading, and any exception from the read is
    // dropped here.
    if (NuList < 0 || NuList >= XLS.SheetCount()) return;
    SetFromXLS(XLS.At(NuList));
  } catch (...) {
  }
}

void TNozzleLayout::SetFromXLS(const Sheet& sheet) {
  const int strand = OwnerStrand(FOwner);
  const int thickness = OwnerThickness(FOwner);
  const int last = sheet.LastRow();
  for (int r = 1; r <= last; ++r) {
    try {
      // A missing strand or thickness cell defaults to r. A missing face or row number gives -1,
      // which skips the row silently, as does a row of another strand or thickness.
      const int row_strand = sheet.IntOr(1, r, r);
      const int row_thickness = sheet.IntOr(2, r, r);
      const int face = sheet.IntOr(3, r, -1);
      const int row_no = sheet.IntOr(4, r, -1);
      if (face < 0 || row_no < 0 || row_strand != strand || row_thickness != thickness) continue;
      // The sheet cannot add rows: a face above 2 or a row number beyond the face's current count
      // is reported, not created.
      if (face >= kFaces) throw RowError(Format("LOCATION %d is not a face", face));
      if (row_no < 1 || row_no > FNuRow[face])
        throw RowError(Format("ROW_NO %d outside 1..%d", row_no, FNuRow[face]));
      // Every cell first, so that a bad one leaves the row as it was.
      TRowNozzle values = *FRowNozzle[row_no - 1][face];
      values.Z = NeedFloat(sheet, 6, r, "Z_DISTANCE");
      values.Excentric = NeedFloat(sheet, 8, r, "EXCCENTRIC");
      values.IDNozzle = NeedInt(sheet, 7, r, "NOZZLE_ID");
      values.NumberNozzle = NeedInt(sheet, 9, r, "NUMBER_NOZZLES");
      values.Zone = NeedInt(sheet, 10, r, "LOOP_NO");
      values.Pitch = NeedFloat(sheet, 11, r, "PITCH");
      values.Distance = NeedFloat(sheet, 12, r, "DISTANCE");
      values.Angle = NeedFloat(sheet, 13, r, "ANGLE");
      // The stored row is overwritten only after every cell has converted.
      values.Segment = NeedInt(sheet, 5, r, "SEGMENT");
      *FRowNozzle[row_no - 1][face] = values;
    } catch (const std::exception& e) {
      // r + 1 gives the row in the sheet's 1-based numbering, because the header is at index 0.
      ReportMessage(kKindError, 120,
                    Translate("XLS Rollers error") + Format(" (sheet \"%s\", row %d: %s)",
                                                            sheet.Name().c_str(), r + 1, e.what()));
    } catch (...) {
      ReportMessage(kKindError, 120, Translate("XLS Rollers error"));
    }
  }
}

void TNozzleLayout::GetToXLS(Workbook& XLS, int NuList) const {
  try {
    if (NuList < 0 || NuList >= XLS.SheetCount()) return;
    GetToXLS(XLS.At(NuList));
  } catch (...) {
  }
}

void TNozzleLayout::GetToXLS(Sheet& sheet) const {
  // The column order matches what SetFromXLS reads: 1 strand, 2 thickness (headed "WIDTH"), 3
  // face, 4 row number.
  static const char* const kKeys[] = {"ROW_ID",     "STRAND_NO",      "WIDTH",      "LOCATION",
                                      "ROW_NO",     "SEGMENT",        "Z_DISTANCE", "NOZZLE_ID",
                                      "EXCCENTRIC", "NUMBER_NOZZLES", "LOOP_NO",    "PITCH",
                                      "DISTANCE",   "ANGLE",          "EXPERIMENT"};
  try {
    sheet.SetCurrentFormat(CellFormat::F1);
    for (int c = 0; c < 15; ++c) sheet.SetText(c, 0, kKeys[c]);
    sheet.SetCurrentFormat(CellFormat::Default);
    // The rows go under the strand and thickness the reader keeps, so that they read back.
    const int strand = OwnerStrand(FOwner);
    const int thickness = OwnerThickness(FOwner);
    // r runs across all faces. For example, 2 small-radius rows and 3 large-radius rows get ROW_ID
    // 1 to 5, while ROW_NO restarts at 1 for each face.
    int r = 0;
    for (int face = 0; face < kFaces; ++face) {
      for (int i = 0; i < FNuRow[face]; ++i) {
        const TRowNozzle& row = *FRowNozzle[i][face];
        ++r;
        sheet.SetInteger(0, r, r);
        sheet.SetInteger(1, r, strand);
        sheet.SetInteger(2, r, thickness);
        sheet.SetInteger(3, r, face);
        sheet.SetInteger(4, r, i + 1);
        sheet.SetInteger(5, r, row.Segment);
        sheet.SetFloat(6, r, row.Z);
        sheet.SetInteger(7, r, row.IDNozzle);
        sheet.SetFloat(8, r, row.Excentric);
        sheet.SetInteger(9, r, row.NumberNozzle);
        sheet.SetInteger(10, r, row.Zone);
        sheet.SetFloat(11, r, row.Pitch);
        sheet.SetFloat(12, r, row.Distance);
        sheet.SetFloat(13, r, row.Angle);
        // The EXPERIMENT column is written as 0 for every row.
        sheet.SetFloat(14, r, 0);
      }
    }
  } catch (...) {
  }
  // The default format is restored here too, even when writing stopped partway through an
  // exception.
  sheet.SetCurrentFormat(CellFormat::Default);
}

}  // namespace tavora

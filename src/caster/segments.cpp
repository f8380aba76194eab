/*
 * Keeps the segment store in range and moves it to and from the segment sheet. Slot clamps every
 * accessor index, and SetNSegments bounds the count with a warning. The reader and the writer map
 * sheet rows to slots as slot = SEGMENT_NO + 1, so SEGMENT_NO -1 is slot 0, the mould. Reading
 * takes only the rows of the owner's strand and thickness and warns once about rows beyond the
 * store; writing emits one row per segment in use.
 */
#include "caster/segments.h"

#include <algorithm>

#include "app/init_data.h"
#include "app/report_message.h"
#include "platform/number_format.h"
#include "platform/workbook.h"

namespace tavora {

namespace {

constexpr int kCodeNSegments = 586;
constexpr int kCodeSegmentRows = 587;

}  // namespace

TSegments::TSegments() {
  // The default names run from Seg.0 to Seg.19, one per slot.
  for (int i = 0; i < kSlots; ++i) NameSgm[i] = Format("Seg.%d", i);
}

// With NSegments 5: Slot(-3) = 0, Slot(3) = 3 and Slot(7) = 5. If NSegments was set to 25 on the
// field directly, Slot(22) is still bounded to 19.
int TSegments::Slot(int i) const {
  if (i < 0) i = 0;
  if (i > NSegments) i = NSegments;
  return std::clamp(i, 0, kSlots - 1);
}

void TSegments::SetNSegments(int value) {
  // For example, 25 becomes 20 with a warning and -2 becomes 0; values from 0 to 20 pass silently.
  if (value < 0 || value > kSlots) {
    const int bounded = std::clamp(value, 0, kSlots);
    ReportMessage(kKindWarning, kCodeNSegments,
                  Format("Number of segments %d outside 0..%d, %d used", value, kSlots, bounded));
    value = bounded;
  }
  NSegments = value;
}

void TSegments::SetFromXLS(const Workbook& XLS, int NuList) {
  try {
    if (NuList < 0 || NuList >= XLS.SheetCount()) return;
    SetFromXLS(XLS.At(NuList));
  } catch (...) {
  }
}

void TSegments::SetFromXLS(const Sheet& sheet) {
  int skipped = 0;
  int first_skipped = 0;
  try {
    const int strand = OwnerStrand(FOwner);
    const int thickness = OwnerThickness(FOwner);
    const int last = sheet.LastRow();
    for (int r = 1; r <= last; ++r) {
      // A non-numeric strand cell counts as 1, and a non-numeric thickness or number counts as the
      // row index r.
      const int row_strand = sheet.IntOr(1, r, 1);
      const int row_thickness = sheet.IntOr(2, r, r);
      const int number = sheet.IntOr(3, r, r);
      // Rows of another strand or thickness, and numbers below -1, are skipped without a warning.
      if (row_strand != strand || row_thickness != thickness || number < -1) continue;
      // SEGMENT_NO 3 lands in slot 4. SEGMENT_NO 19 would need slot 20, which is kSlots, so that
      // row is counted as skipped.
      const int slot = number + 1;
      if (slot >= kSlots) {
        // Only the first skipped row is remembered; it is reported 1-based as first_skipped + 1.
        if (skipped++ == 0) first_skipped = r;
        continue;
      }
      NameSgm[slot] = sheet.AsText(4, r);
      // Only columns 4 to 10 are read. The SR maximum and exit columns that GetToXLS writes keep
      // their current values here.
      StartSegment[slot] = sheet.FloatOr(5, r, 0);
      EndSegment[slot] = sheet.FloatOr(6, r, 0);
      WidthSegStart[slot] = sheet.FloatOr(7, r, 0);
      WidthSegEnd[slot] = sheet.FloatOr(8, r, 0);
      SoftReductionYes[slot] = sheet.IntOr(9, r, 0);
      SR_Width_Start_Min[slot] = sheet.FloatOr(10, r, 0);
    }
  } catch (...) {
  }
  // The warning sits after the try block, so it is still issued when an exception stops the
  // reading partway.
  if (skipped > 0) {
    ReportMessage(kKindWarning, kCodeSegmentRows,
                  Format("Sheet \"%s\": %d row(s) with SEGMENT_NO above %d skipped (first: row %d)",
                         sheet.Name().c_str(), skipped, kSlots - 2, first_skipped + 1));
  }
}

void TSegments::GetToXLS(Workbook& XLS, int NuList) const {
  try {
    if (NuList < 0 || NuList >= XLS.SheetCount()) return;
    GetToXLS(XLS.At(NuList));
  } catch (...) {
  }
}

void TSegments::GetToXLS(Sheet& sheet) const {
  static const char* const kKeys[] = {
      "SEGEMNT_ID",       "STRAND_NO",        "THICKNESS",          "SEGMENT_NO",
      "SEGMENT_NAME",     "LENGTH_START",     "LENGTH_END",         "WIDTH_START",
      "WIDTH_END",        "SOFTREDUCTIONYES", "SR_WIDTH_START_MIN", "SR_WIDTH_START_MAX",
      "SR_WIDTH_END_MIN", "SR_WIDTH_END_MAX"};
  try {
    sheet.SetCurrentFormat(CellFormat::F1);
    for (int c = 0; c < 14; ++c) sheet.SetText(c, 0, kKeys[c]);
    sheet.SetCurrentFormat(CellFormat::Default);
    const int strand = OwnerStrand(FOwner);
    const int thickness = OwnerThickness(FOwner);
    // The clamp keeps the loop inside the arrays even when NSegments was set past kSlots on the
    // field.
    const int count = std::clamp(NSegments, 0, kSlots);
    for (int i = 0; i < count; ++i) {
      try {
        const int r = i + 1;
        sheet.SetInteger(0, r, i + 1);
        sheet.SetInteger(1, r, strand);
        sheet.SetInteger(2, r, thickness);
        // Writes SEGMENT_NO as i - 1, the inverse of the reader's slot = number + 1; slot 0 goes
        // out as -1, in sheet row 1 with id 1.
        sheet.SetInteger(3, r, i - 1);
        sheet.SetText(4, r, NameSgm[i]);
        sheet.SetFloat(5, r, StartSegment[i]);
        sheet.SetFloat(6, r, EndSegment[i]);
        sheet.SetFloat(7, r, WidthSegStart[i]);
        sheet.SetFloat(8, r, WidthSegEnd[i]);
        sheet.SetInteger(9, r, SoftReductionYes[i]);
        sheet.SetFloat(10, r, SR_Width_Start_Min[i]);
        sheet.SetFloat(11, r, SR_Width_Start_Max[i]);
        sheet.SetFloat(12, r, SR_Width_End_Min[i]);
        sheet.SetFloat(13, r, SR_Width_End_Max[i]);
      } catch (...) {
        // A failed row is abandoned; the next one is still written.
      }
    }
  } catch (...) {
  }
  // Reset after the try block, so a failed write does not leave F1 as the current format.
  sheet.SetCurrentFormat(CellFormat::Default);
}

}  // namespace tavora

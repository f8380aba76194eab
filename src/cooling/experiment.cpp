/*
 * Reads a nozzle experiment workbook. "BasicInfo" supplies scalar parameters row by row in column
 * 1, "Characteristic" supplies pressure and flow points column by column, and "Experiments"
 * supplies one row per experiment. For each experiment whose HTC entry is not "NO" and whose named
 * sheet exists, a TOneExperiment is parsed from that sheet. Without BasicInfo nothing is read. A
 * non-number in BasicInfo stops that sheet only, while the other sheets take bad cells as 0 with
 * one warning per sheet. The experiment count read from BasicInfo bounds both the Experiments rows
 * and the per-experiment sheets.
 */
#include "cooling/experiment.h"

#include <algorithm>
#include <optional>

#include "app/report_message.h"
#include "app/setting.h"
#include "platform/number_format.h"
#include "platform/workbook.h"

namespace tavora {

namespace {

/// A numeric cell of an experiment workbook: an empty cell reads as 0, a cell that holds
/// something other than a number gives nullopt.
std::optional<double> Number(const Sheet& sheet, int col, int row) {
  // An empty cell reads as 0, so only text in a cell counts as a failure.
  if (!sheet.Find(col, row)) return 0.0;
  return sheet.AsFloat(col, row);
}

std::optional<int> Whole(const Sheet& sheet, int col, int row) {
  if (!sheet.Find(col, row)) return 0;
  const auto v = sheet.AsInteger(col, row);
  if (!v) return std::nullopt;
  // Values outside the int range saturate instead of wrapping.
  return static_cast<int>(std::clamp<long long>(*v, -2147483647LL, 2147483647LL));
}

void NotANumber(const std::string& what, const Sheet& sheet, int col, int row,
                const char* consequence) {
  // Rows and columns are reported counting from 1.
  ReportMessage(kKindWarning, 118,
                Format("%s, sheet %s, row %d column %d: \"%s\" is not a number; %s", what.c_str(),
                       sheet.Name().c_str(), row + 1, col + 1, sheet.AsText(col, row).c_str(),
                       consequence));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TOneExperiment

void TOneExperiment::SetFromXLS(const Sheet& sheet) {
  const int last_row = sheet.LastRow();
  const int last_col = sheet.LastCol();
  // Named columns: the first empty name ends the table.
  int n = 0;
  while (n + 1 <= last_col && !sheet.AsText(n + 1, 0).empty()) ++n;
  // Rows 0 to 3 hold the names, x, Tmin and Tmax, so data occupies rows 4 to last_row. A last_row
  // of 10 gives 7 rows.
  const int rows = std::max(0, last_row - 3);
  Name.assign(n, std::string());
  xCoordinates.assign(n, 0.0);
  Tmin.assign(n, 0.0);
  Tmax.assign(n, 0.0);
  zCoordinates.assign(rows, 0.0);
  // Alfa is indexed [z row][column].
  Alfa.assign(rows, std::vector<double>(n, 0.0));

  auto read = [&](int col, int row, double& field) {
    const auto v = Number(sheet, col, row);
    if (!v) {
      NotANumber("Experiment coefficients", sheet, col, row, "reading of the sheet ends");
      return false;
    }
    field = *v;
    return true;
  };
  for (int c = 1; c <= n; ++c) {
    Name[c - 1] = sheet.AsText(c, 0);
    if (!read(c, 1, xCoordinates[c - 1]) || !read(c, 2, Tmin[c - 1]) ||
        !read(c, 3, Tmax[c - 1])) {
      // An early return leaves the arrays sized but NuColum, NuZ, NuBand and NuPoint unchanged.
      return;
    }
  }
  for (int row = 4; row <= last_row; ++row) {
    if (!read(0, row, zCoordinates[row - 4])) return;
    for (int c = 1; c <= n; ++c) {
      if (!read(c, row, Alfa[row - 4][c - 1])) return;
    }
  }
  NuColum = n;
  NuZ = last_row;
  // The first change in x marks the band width. An x of {0, 0, 0, 10, 10, 10} gives NuBand = 3 and
  // NuPoint = 2. When every x is equal, both keep their values.
  for (int c = 1; c < n; ++c) {
    if (xCoordinates[c] != xCoordinates[c - 1]) {
      NuBand = c;
      NuPoint = NuColum / NuBand;
      break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// TExperiment

void TExperiment::InitCalculation(double idx, double idz) { LayOutMap(idx, idz); }

void TExperiment::ReadExperimentExcel(int iOut, std::string_view OutputData,
                                      const std::string& iFileName) {
  ReportMessage(kKindMessage, 117, Translate("Read experiment data of nozzle"));
  // With iOut == 1 the workbook is parsed from OutputData in memory. Otherwise the file is opened,
  // and the file name also labels messages.
  const Workbook xls = iOut == 1 ? Workbook::FromBytes(OutputData, iFileName)
                                 : Workbook::Open(iFileName);
  ReadExperimentExcel(xls, iFileName);
}

void TExperiment::ReadExperimentExcel(const Workbook& XLS, const std::string& what) {
  const int basic = XLS.FindSheet("BasicInfo");
  if (basic < 0) return;

  {
    const Sheet& s = XLS.At(basic);
    // Column 1, one value per row; the first cell that is not a number ends the block.
    auto real = [&](int row, double& field) {
      const auto v = Number(s, 1, row);
      if (!v) {
        NotANumber(what, s, 1, row, "the rest of the sheet is not read");
        return false;
      }
      field = *v;
      return true;
    };
    auto whole = [&](int row, int& field) {
      const auto v = Whole(s, 1, row);
      if (!v) {
        NotANumber(what, s, 1, row, "the rest of the sheet is not read");
        return false;
      }
      field = *v;
      return true;
    };
    // The block runs as an immediately invoked lambda so that a bad cell ends only this block and
    // the other sheets are still read.
    [&] {
      NozzleName = s.AsText(1, 0);
      if (!whole(1, Version) || !whole(2, NumberPoint) || !real(3, DistacePoint) ||
          !whole(4, NumberTempInterval) || !whole(5, NumberSpeedInterval)) {
        return;
      }
      int count = 0;
      if (!whole(6, count)) return;
      // The clamp keeps every later per-experiment index within the arrays.
      NumberExperiment = std::clamp(count, 0, kExperiments);
      if (!real(7, Distance) || !real(8, Pitch) || !real(9, Angle_W) || !real(10, Angle_L)) {
        return;
      }
      for (int i = 0; i < kExperiments; ++i) {
        // Rows 11 onward hold one individual point distance per experiment slot.
        if (!real(11 + i, DistacePointIndiv[i])) return;
      }
      if (!real(21, LimitX)) return;
      real(22, LimitZ1);
    }();
  }

  if (const int ch = XLS.FindSheet("Characteristic"); ch >= 0) {
    const Sheet& s = XLS.At(ch);
    bool bad = false;
    auto real = [&](int col, int row, double& field) {
      const auto v = Number(s, col, row);
      // A bad cell becomes 0, and the bad flag limits the warning to one per sheet.
      field = v ? *v : 0.0;
      if (!v && !bad) {
        bad = true;
        NotANumber(what, s, col, row, "taken as 0");
      }
    };
    const int last = s.LastCol();
    for (int c = 1; c <= std::min(last, kPoints); ++c) {
      const int i = c - 1;
      // Row 0 is read into the same field for every column, so the last column's value remains.
      real(c, 0, PressureAir[0]);
      real(c, 1, ChPressure[i]);
      real(c, 2, ChFlow[i][0]);
      real(c, 3, ChFlowAir[i][0]);
    }
    if (last > kPoints) {
      ReportMessage(kKindWarning, 118,
                    Format("%s, sheet %s: the characteristic holds %d points; columns %d to %d "
                           "ignored",
                           what.c_str(), s.Name().c_str(), kPoints, kPoints + 2, last + 1));
    }
  }

  if (const int ex = XLS.FindSheet("Experiments"); ex >= 0) {
    const Sheet& s = XLS.At(ex);
    bool bad = false;
    auto real = [&](int col, int row, double& field) {
      const auto v = Number(s, col, row);
      field = v ? *v : 0.0;
      if (!v && !bad) {
        bad = true;
        NotANumber(what, s, col, row, "taken as 0");
      }
    };
    // Row 0 is the header, so experiment r sits in row r.
    for (int r = 1; r <= NumberExperiment; ++r) {
      const int i = r - 1;
      NameExperiments[i] = s.AsText(0, r);
      real(1, r, FlowExperiments[i]);
      real(2, r, SpeedExperiments[i]);
      real(3, r, AirPressureExperiments[i]);
      real(4, r, PressureExperiments[i]);
      HTCExperiments[i] = s.AsText(5, r);
      TempExperiments[i] = s.AsText(6, r);
      DistributionExperiments[i] = s.AsText(7, r);
    }
  }

  for (int i = 0; i < NumberExperiment; ++i) {
    // Skipped experiments, and those whose sheet is missing, keep whatever DataExperiment already
    // held.
    if (HTCExperiments[i] == "NO" || NameExperiments[i].empty()) continue;
    const int sheet = XLS.FindSheet(NameExperiments[i]);
    if (sheet < 0) continue;
    // A successful lookup replaces any earlier parse of that slot.
    DataExperiment[i] = std::make_unique<TOneExperiment>();
    DataExperiment[i]->SetFromXLS(XLS.At(sheet));
  }
}

}  // namespace tavora

// What a sweep hands its user: the table of every point (factors, figures, status, warnings)
// as one CSV file and one workbook, and the plots of the reported figures against the first
// factor, one line per value of the second (one plot per value of any further factors), as PNG
// and SVG. All are made from the points' records in their folders, so that a resumed sweep
// reports the points of every run, and each file is written whole.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sweep/sweep_plan.h"

namespace tavora {

class Workbook;

/// Files of a sweep's folder.
inline constexpr const char* kSweepTableCsv = "results.csv";
inline constexpr const char* kSweepTableXlsx = "results.xlsx";
inline constexpr const char* kSweepPlotFolder = "plots";
inline constexpr const char* kSweepStateFile = "sweep.json";
inline constexpr const char* kPointFailureFile = "failure.txt";

/// The folder of point `index` (0-based) inside the sweep's folder: "point-0001" ….
std::filesystem::path PointFolder(const std::filesystem::path& sweep, std::size_t index);

struct TSweepRow {
  std::size_t Point = 0;       ///< 1-based
  std::vector<double> Factors;  ///< one value per factor of the plan
  std::string Status;           ///< "steady", "time limit", "failed" or "not computed"
  nlohmann::json Figures;       ///< key → number or null
  std::vector<std::string> Warnings;
};

struct TSweepTable {
  std::vector<std::string> FactorNames;
  std::vector<std::string> FigureKeys;  ///< the fixed figures, then the zone ends found
  std::vector<TSweepRow> Rows;
};

/// The table of the plan's points from the records in the sweep's folder; a point without a
/// current record is "failed" when its folder holds a failure note, else "not computed".
TSweepTable BuildSweepTable(const TSweepPlan& plan, const std::filesystem::path& sweep);

/// The CSV text: a header row of keys, one row per point; numbers in their shortest form that
/// reads back to the same double, empty cells for figures that have none.
std::string SweepCsv(const TSweepTable& table);
/// The same table as a workbook (sheet "SWEEP", key row in the label format; sheet "FIGURES"
/// with each column's caption and unit).
Workbook SweepWorkbook(const TSweepTable& table);

/// Writes the plots of the plan's reported figures into `folder`; returns the files' names
/// without extension (each has a .png and a .svg).
std::vector<std::string> WriteSweepPlots(const TSweepPlan& plan, const TSweepTable& table,
                                         const std::filesystem::path& folder);

/// The table (CSV and workbook) and the plots of the sweep, all written whole.
void WriteSweepResults(const TSweepPlan& plan, const std::filesystem::path& sweep);

}  // namespace tavora

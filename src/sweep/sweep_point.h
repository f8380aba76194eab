// One point of a sweep, computed by a process of its own in the point's folder: the plant with
// the point's factor values, from molten steel until the run itself finds the strand steady (or
// its time limit comes), on one solver thread; then the point's record and its result workbook,
// each written whole.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace tavora {

/// Files of a point's folder.
inline constexpr const char* kPointInputsFile = "point.json";
inline constexpr const char* kPointResultFile = "result.json";
inline constexpr const char* kPointWorkbookFile = "Field-steady.xlsx";
inline constexpr const char* kPointLogFile = "point.log";

/// Computes the point that `inputs` describes (TSweepPlan::PointInputs) and returns its record:
/// {"inputs": inputs, "status": "steady" | "time limit", "figures": {key: value or null},
///  "simulated_time", "wall", "warnings": [...]}. The result workbook of the final state is
/// written to `workbook` when it is not empty. Throws std::runtime_error when the point cannot
/// be computed (a plant that cannot be read, a zone it does not have, a failed solver).
nlohmann::json ComputeSweepPoint(const nlohmann::json& inputs, const std::filesystem::path& workbook,
                                 std::ostream* progress = nullptr);

/// The process of one point: reads point.json in the current folder, computes the point and
/// writes result.json and the workbook there. Exit status 0 when the record is written.
int RunSweepPoint(std::ostream& out, std::ostream& err);

/// true when `folder` holds a complete record of exactly this point (same inputs).
bool PointComplete(const std::filesystem::path& folder, const nlohmann::json& inputs);

/// The record of `folder`, or null when there is none or it cannot be read.
nlohmann::json ReadPointRecord(const std::filesystem::path& folder);

}  // namespace tavora

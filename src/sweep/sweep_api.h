// The web application's view of the sweeps in the output folder: GET /api/sweeps lists them
// with their progress, GET /api/sweeps/NAME gives one sweep's table and plots, and
// GET /api/sweeps/NAME/plots/FILE one plot (PNG or SVG). Read only; names are checked so that
// nothing outside the output folder's sweep folders can be reached.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tavora {

class TApiRoutes;

/// The three GET routes, on the server's route table.
void RegisterSweepApi(TApiRoutes& http);

/// The sweeps in `output` (folders "sweep-NAME" holding a state file), newest first.
nlohmann::json ListSweeps(const std::filesystem::path& output);
/// One sweep's state, table (from its CSV) and plot names; nullopt when there is no such sweep.
std::optional<nlohmann::json> SweepDetails(const std::filesystem::path& output, const std::string& name);
/// The rows of a CSV text (quoted cells as the sweep writes them).
std::vector<std::vector<std::string>> ParseCsv(const std::string& text);

}  // namespace tavora

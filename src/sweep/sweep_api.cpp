/*
 * Serves the sweeps of the output folder over three read-only GET routes. Listing and details both
 * read each sweep folder's state file, and a folder whose state does not parse to a JSON object
 * counts as no sweep. Details add the table parsed from the sweep's CSV and the plot names that
 * exist as both PNG and SVG. Names taken from the URL are matched against strict patterns before
 * any path is built, and the plot route also requires a regular file.
 */
#include "sweep/sweep_api.h"

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "app/setting.h"
#include "platform/safe_files.h"
#include "sweep/sweep_point.h"
#include "sweep/sweep_results.h"
#include "ui/api_routes.h"
#include "ui/compact_answer.h"
#include "ui/ui_api.h"

namespace tavora {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// This code goes with every 404 answer from these routes.
constexpr int kCodeNoSweep = 729;

// Only letters, digits, dot, underscore and hyphen are allowed, so a name can never hold a path
// separator.
const std::regex kName(R"([A-Za-z0-9._-]{1,80})");
const std::regex kPlot(R"([A-Za-z0-9._-]{1,200}\.(png|svg))");

fs::path OutputFolder() {
  // Uses the settings' output folder when one is set, and otherwise the relative folder Output.
  return Setting && !Setting->DirOutput.empty() ? fs::path(Setting->DirOutput) : fs::path("Output");
}

// Plots by name without extension, each listed once it has both forms.
std::vector<std::string> Plots(const fs::path& folder) {
  std::set<std::string> png, svg;
  std::error_code ec;
  // A missing or unreadable plot folder sets ec and gives no plots instead of throwing.
  for (const auto& e : fs::directory_iterator(folder / kSweepPlotFolder, ec)) {
    const fs::path p = e.path();
    (p.extension() == ".png" ? png : svg).insert(p.stem().string());
  }
  // std::set keeps the stems sorted and unique, so the list comes out in alphabetical order.
  std::vector<std::string> both;
  for (const auto& n : png)
    if (svg.count(n)) both.push_back(n);
  return both;
}

json StateOf(const fs::path& folder) {
  // Parsed without exceptions. Text that does not parse to an object becomes null, which every
  // caller treats as no such sweep.
  const json state = json::parse(ReadFileWhole(folder / kSweepStateFile), nullptr, false);
  return state.is_object() ? state : json();
}

}  // namespace

// Scans one character at a time with a quoted flag. Inside quotes, a doubled quote gives one
// quote, and commas and newlines are kept. Outside quotes, a comma ends a cell, a newline ends a
// row, and a carriage return is dropped. For example, a,"b,""c""" followed by a newline gives one
// row with the cells a and b,"c".
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    any = true;
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') cell += '"', ++i;
      else if (c == '"') quoted = false;
      else cell += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(std::move(cell));
      cell.clear();
    } else if (c == '\n') {
      row.push_back(std::move(cell));
      rows.push_back(std::move(row));
      cell.clear(), row.clear(), any = false;
    } else if (c != '\r') {
      cell += c;
    }
  }
  // any is set when the current line has a character, so a last line without a newline is kept,
  // but a trailing newline adds no empty row.
  if (any) {
    row.push_back(std::move(cell));
    rows.push_back(std::move(row));
  }
  return rows;
}

json ListSweeps(const fs::path& output) {
  std::vector<std::pair<fs::file_time_type, json>> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(output, ec)) {
    const std::string folder = e.path().filename().string();
    // Only directories whose names begin with sweep- are considered.
    if (!e.is_directory(ec) || folder.rfind("sweep-", 0) != 0) continue;
    json state = StateOf(e.path());
    if (state.is_null()) continue;
    // The sweep's name is the folder name after the six-character prefix sweep-.
    state["name"] = folder.substr(6);
    state["plots"] = Plots(e.path());
    // When the time cannot be read, last_write_time returns file_time_type::min(), so that sweep
    // sorts last.
    found.emplace_back(fs::last_write_time(e.path() / kSweepStateFile, ec), state);
  }
  // Sorted in descending order, so the sweep whose state was written most recently comes first.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  json list = json::array();
  for (auto& f : found) list.push_back(std::move(f.second));
  return list;
}

std::optional<json> SweepDetails(const fs::path& output, const std::string& name) {
  // The name is checked before it becomes part of a path.
  if (!std::regex_match(name, kName)) return std::nullopt;
  const fs::path folder = output / ("sweep-" + name);
  json state = StateOf(folder);
  if (state.is_null()) return std::nullopt;
  const auto rows = ParseCsv(ReadFileWhole(folder / kSweepTableCsv));
  // The first CSV row is the header. An empty table gives no columns and no rows.
  json table = {{"columns", rows.empty() ? json::array() : json(rows[0])}, {"rows", json::array()}};
  for (std::size_t r = 1; r < rows.size(); ++r) table["rows"].push_back(rows[r]);
  state["name"] = name;
  return json{{"state", state}, {"table", table}, {"plots", Plots(folder)}};
}

void RegisterSweepApi(TApiRoutes& http) {
  http.Get("/api/sweeps", [](const httplib::Request&, httplib::Response& res) {
    SendJson(res, {{"sweeps", ListSweeps(OutputFolder())}});
  });
  http.Get(R"(/api/sweeps/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
    const auto details = SweepDetails(OutputFolder(), req.matches[1].str());
    if (!details) return SendError(res, 404, kCodeNoSweep, "No such sweep in the output folder");
    SendCompactJson(req, res, details->dump());
  });
  http.Get(R"(/api/sweeps/([^/]+)/plots/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1].str(), plot = req.matches[2].str();
    // Both parts are checked here as well, because this route does not pass through SweepDetails.
    if (!std::regex_match(name, kName) || !std::regex_match(plot, kPlot))
      return SendError(res, 404, kCodeNoSweep, "No such plot");
    const fs::path file = OutputFolder() / ("sweep-" + name) / kSweepPlotFolder / plot;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return SendError(res, 404, kCodeNoSweep, "No such plot");
    // Plots are rewritten while a sweep runs, so they must not be cached.
    res.set_header("Cache-Control", "no-store");
    // The content type follows the extension that kPlot allowed: png, and otherwise svg.
    res.set_content(ReadFileWhole(file), plot.ends_with(".png") ? "image/png" : "image/svg+xml");
  });
}

}  // namespace tavora

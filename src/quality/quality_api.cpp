/*
 * Serves the quality monitor over HTTP. QualityJson builds one JSON object from a TQualityState
 * and its history, putting together the settings, plant, soft-reduction plan, indicators, group
 * lights and history from the helpers below. RegisterQualityApi binds it to /api/quality and adds
 * a route for the monitor's HTML report. Numbers pass through Num, which rounds them and turns
 * non-finite values into null.
 */
#include "quality/quality_api.h"

#include <httplib.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "quality/quality_monitor.h"
#include "ui/api_routes.h"
#include "ui/compact_answer.h"
#include "views/view_plant.h"

namespace tavora {

namespace {

using json = nlohmann::json;

// Rounds to the given decimals, e.g. Num(12.3456) gives 12.35 and Num(1234.56, 1) gives 1234.6;
// NaN and infinity, such as unset limits or positions, become null.
json Num(double v, int decimals = 2) {
  if (!std::isfinite(v)) return nullptr;
  const double scale = std::pow(10.0, decimals);
  return std::round(v * scale) / scale;
}

json SettingsJson(const TQualityState& s) {
  const TQualitySettings& q = s.Settings;
  // The trough bounds come from the state rather than the settings and get one decimal; the other
  // settings are passed unrounded.
  return {{"fsStart", q.SoftReductionStart}, {"fsEnd", q.SoftReductionEnd},
          {"totalReduction", q.TotalReduction}, {"troughLow", Num(s.TroughLow, 1)},
          {"troughHigh", Num(s.TroughHigh, 1)}, {"reheatRise", q.ReheatRise},
          {"reheatRate", q.ReheatRate},         {"zoneBand", q.ZoneBand},
          {"lengthMargin", q.LengthMargin}};
}

json SoftReductionJson(const TQualityState& s) {
  const TSoftReductionPlan& p = s.Plan;
  json segments = json::array();
  // One object per planned segment, in plan order; the place goes out as its WindowPlaceName text.
  for (const TSegmentPlan& x : p.Segments)
    segments.push_back({{"name", x.Name},
                        {"slot", x.Slot},
                        {"start", Num(x.Start)},
                        {"end", Num(x.End)},
                        {"place", WindowPlaceName(x.Place)},
                        {"inWindow", Num(x.InWindow, 1)},
                        {"share", Num(x.Share, 3)},
                        {"canReduce", x.CanReduce},
                        {"reduction", Num(x.Reduction, 3)},
                        {"openingStart", Num(x.OpeningStart, 3)},
                        {"openingEnd", Num(x.OpeningEnd, 3)},
                        {"outOfRange", x.OutOfRange},
                        {"note", x.Note}});
  // Rounded works on the profile arrays element by element: positions to 0.1, centre and section
  // to four decimals.
  return {{"window",
           {{"start", Num(p.Window.Start, 1)},
            {"end", Num(p.Window.End, 1)},
            {"fsStart", s.Settings.SoftReductionStart},
            {"fsEnd", s.Settings.SoftReductionEnd}}},
          {"note", p.Note},
          {"anyCanReduce", p.AnyCanReduce},
          {"covered", Num(p.Covered, 1)},
          {"applied", Num(p.Applied, 3)},
          {"totalReduction", s.Settings.TotalReduction},
          {"segments", segments},
          {"profile",
           {{"x", Rounded(s.Profile.Position, 1)},
            {"centre", Rounded(s.Profile.Centre, 4)},
            {"section", Rounded(s.Profile.Section, 4)}}}};
}

json IndicatorsJson(const TQualityState& s) {
  json out = json::array();
  // Flags go out as they stand; an unset Low, High, Rate or RateLimit (NaN) arrives as null.
  for (const TIndicator& x : s.Indicators)
    out.push_back({{"key", x.Key},
                   {"group", GroupKey(x.Group)},
                   {"label", x.Label},
                   {"unit", x.Unit},
                   {"position", Num(x.Position, 1)},
                   {"value", Num(x.Value, 2)},
                   {"low", Num(x.Low, 2)},
                   {"high", Num(x.High, 2)},
                   {"inside", x.Inside},
                   {"rate", Num(x.Rate, 1)},
                   {"rateLimit", Num(x.RateLimit, 1)},
                   {"judged", x.Judged},
                   {"crossed", x.Crossed}});
  return out;
}

json GroupsJson(const TQualityState& s) {
  json out = json::array();
  // GroupState is indexed by the enum's integer value, so the lights follow the order of
  // TIndicatorGroup.
  const auto states = s.GroupState();
  for (const TIndicatorGroup g : kIndicatorGroups)
    out.push_back({{"key", GroupKey(g)},
                   {"caption", GroupCaption(g)},
                   {"state", states[static_cast<int>(g)]}});
  return out;
}

json HistoryJson(const std::vector<TQualityHistoryPoint>& history) {
  // Column layout: time, window start and window end are parallel arrays, and groups holds one
  // array per group key with one entry per history point.
  json time = json::array(), start = json::array(), end = json::array();
  json groups = json::object();
  // Every group key is created first, so an empty history still yields an empty array for each
  // group.
  for (const TIndicatorGroup g : kIndicatorGroups) groups[GroupKey(g)] = json::array();
  for (const TQualityHistoryPoint& h : history) {
    time.push_back(Num(h.Time, 1));
    start.push_back(Num(h.WindowStart, 1));
    end.push_back(Num(h.WindowEnd, 1));
    for (const TIndicatorGroup g : kIndicatorGroups)
      groups[GroupKey(g)].push_back(h.Groups[static_cast<int>(g)]);
  }
  return {{"time", time}, {"windowStart", start}, {"windowEnd", end}, {"groups", groups}};
}

json PlantJson(const TQualityPlant& p) {
  return {{"level", Num(p.Level, 1)},          {"mouldHeight", Num(p.MouldHeight, 1)},
          {"unbendingStart", Num(p.UnbendingStart, 1)}, {"endRadius", Num(p.EndRadius, 1)},
          {"endCage", Num(p.EndCage, 1)},      {"lastSupport", Num(p.LastSupport, 1)},
          {"casterLength", Num(p.CasterLength, 1)}};
}

}  // namespace

json QualityJson(const TQualityState& s, const std::vector<TQualityHistoryPoint>& history) {
  // evaluated is true once the profile has positions; the report entry is the fixed path of the
  // second route.
  return {{"output", s.Output},
          {"time", Num(s.RunTime, 1)},
          {"heat", s.Heat},
          {"steel", s.SteelId},
          {"speed", Num(s.CastSpeed, 3)},
          {"castLength", Num(s.CastLength, 1)},
          {"evaluated", !s.Profile.Position.empty()},
          {"settings", SettingsJson(s)},
          {"plant", PlantJson(s.Plant)},
          {"softReduction", SoftReductionJson(s)},
          {"indicators", IndicatorsJson(s)},
          {"groups", GroupsJson(s)},
          {"history", HistoryJson(history)},
          {"report", "/api/quality/report"}};
}

void RegisterQualityApi(TApiRoutes& http) {
  http.Get("/api/quality", [](const httplib::Request& req, httplib::Response& res) {
    const TQualityMonitor& monitor = QualityMonitor();
    // The dumped text is handed to SendCompactJson to answer the request.
    SendCompactJson(req, res, QualityJson(*monitor.State(), monitor.History()).dump());
  });
  http.Get("/api/quality/report", [](const httplib::Request&, httplib::Response& res) {
    const std::string page = QualityMonitor().ReportHtml();
    // An empty page means no report yet: 404 with a plain-text hint instead of an empty HTML body.
    if (page.empty()) {
      res.status = 404;
      res.set_content("No quality report yet: start a simulation.", "text/plain; charset=utf-8");
      return;
    }
    // no-store keeps a browser from showing a cached report once the monitor's report has changed.
    res.set_header("Cache-Control", "no-store");
    res.set_content(page, "text/html; charset=utf-8");
  });
}

}  // namespace tavora

// The figures a sweep reports for each point: their keys (table columns, plan's "report"),
// captions and units. The surface temperature at each cooling zone's end is one figure per zone
// ("zone_3_end"), so the list depends on the plant.
#pragma once

#include <string>
#include <vector>

namespace tavora {

struct TSweepFigure {
  std::string Key;      ///< column name
  std::string Caption;  ///< plot title and axis
  std::string Unit;
};

/// The figures every point has, in table order (the zone ends follow them).
const std::vector<TSweepFigure>& FixedSweepFigures();
/// The figure of `key`, including "zone_N_end"; an empty Key when unknown.
TSweepFigure SweepFigure(const std::string& key);
bool IsSweepFigure(const std::string& key);
/// The known keys as one text, for messages.
std::string SweepFigureKeys();
/// Plotted when the plan names none.
std::vector<std::string> DefaultReportedFigures();
/// "zone_N_end".
std::string ZoneEndKey(int zone);

}  // namespace tavora

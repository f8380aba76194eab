// The channel table (view 24): the value channels on four pages under fifteen headings.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavora {

class TVirtualValues;

/// The pages' captions: "Input", "Output", "Data Input", "Data Output".
const std::vector<std::string>& ChannelPages();
/// The fifteen headings, one per channel property: "ID", "Name", "Abbrev", "Type", "Group",
/// "Unit", "Dec", "Width", "Minimum", "Maximum", "Default", "From", "To", "Active", "Save".
const std::vector<std::string>& ChannelHeadings();
/// True for the groups of values that come into the model (plant and process); the others
/// (solidification, temperatures, shells) are what it computes.
bool InputGroup(const std::string& group);

/// Every channel, in order, as one row of the fifteen properties and its current value; each
/// page lists the indices of its rows. "Input" and "Output" show the properties, "Data Input"
/// and "Data Output" the same channels with their current values.
nlohmann::json ChannelTable(TVirtualValues& channels);

}  // namespace tavora

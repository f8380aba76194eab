/*
 * Builds the JSON of the channel table: one row per channel with its fifteen properties and its
 * current value, and four pages that list rows by index. Each channel goes to the inputs or the
 * outputs by its group. Pages 0 and 2 list the inputs, pages 1 and 3 the outputs, and only the
 * last two are flagged to show values.
 */
#include "views/channel_table.h"

#include <algorithm>

#include "results/virtual_values.h"
#include "views/view_plant.h"

namespace tavora {

using nlohmann::json;

const std::vector<std::string>& ChannelPages() {
  // ChannelTable relies on this order: the parity of the index picks inputs or outputs, and index
  // 2 or more turns the values on.
  static const std::vector<std::string> pages = {"Input", "Output", "Data Input", "Data Output"};
  return pages;
}

// Must follow the order in which ChannelTable pushes each row's properties.
const std::vector<std::string>& ChannelHeadings() {
  static const std::vector<std::string> headings = {
      "ID",      "Name",    "Abbrev",  "Type", "Group", "Unit",   "Dec", "Width",
      "Minimum", "Maximum", "Default", "From", "To",    "Active", "Save"};
  return headings;
}

// Matches are exact and case-sensitive; any group not among the three names, an empty one
// included, counts as input.
bool InputGroup(const std::string& group) {
  static const char* const computed[] = {"Solidify", "Temperature", "Shell"};
  return std::none_of(std::begin(computed), std::end(computed),
                      [&](const char* g) { return group == g; });
}

json ChannelTable(TVirtualValues& channels) {
  json rows = json::array(), inputs = json::array(), outputs = json::array();
  for (int n = 0; n < channels.NMaxChannels(); ++n) {
    const TVirtualValue& c = channels.GetChannel(n);
    // The current value is the sixteenth element, after the fifteen properties; its heading is
    // sent on its own as valueHeading.
    rows.push_back({c.ID, c.Name, c.Abbreviation, c.Typ, c.Group, c.UUnit, c.Ndec, c.Nwidth,
                    c.Minimum, c.Maximum, c.Standard, c.L_From, c.L_To, c.Active, c.Save,
                    channels.ValueOf(n)});
    (InputGroup(c.Group) ? inputs : outputs).push_back(n);
  }
  json headings = json::array();
  for (const auto& h : ChannelHeadings()) headings.push_back(ViewText(h));
  json pages = json::array();
  const auto& captions = ChannelPages();
  // Page 0 and page 2 get inputs, pages 1 and 3 outputs; "values" is true for pages 2 and 3.
  for (std::size_t p = 0; p < captions.size(); ++p)
    pages.push_back({{"caption", ViewText(captions[p])},
                     {"rows", p % 2 == 0 ? inputs : outputs},
                     {"values", p >= 2}});
  return {{"headings", headings},
          {"valueHeading", ViewText("Value")},
          {"pages", pages},
          {"rows", rows}};
}

}  // namespace tavora

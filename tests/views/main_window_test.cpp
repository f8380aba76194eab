// The main window's menu, addresses, refresh list and processor display.
#include "views/main_window.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavora {
namespace {

// The captions are flattened in menu order, each category's caption with a colon followed by its
// entries. The whole expected list then fixes both the names and the order.
TEST(MainWindow, MenuHasTheCategoriesAndEntriesInOrder) {
  const auto& menu = MainMenu();
  ASSERT_EQ(menu.size(), 4u);
  std::vector<std::string> captions;
  for (const auto& category : menu) {
    captions.push_back(category.Caption + ":");
    for (const auto& e : category.Entries) captions.push_back(e.Caption);
  }
  const std::vector<std::string> expected = {"Main:",
                                             "Home",
                                             "Simulation",
                                             "Exit",
                                             "Input:",
                                             "Slab",
                                             "Steels",
                                             "Heat",
                                             "Mold",
                                             "Secondary",
                                             "Caster",
                                             "Boundary",
                                             "Output:",
                                             "Temperature history",
                                             "Temperature field",
                                             "Surface temperature",
                                             "3 band graph",
                                             "9 temperature curve",
                                             "Cone",
                                             "Liquidus/Solidus",
                                             "Time of solidification",
                                             "Secondary cooling",
                                             "Cross sections",
                                             "Quality",
                                             "Soft reduction",
                                             "Tools:",
                                             "Nozzles",
                                             "Graph of Heat",
                                             "Table",
                                             "Compare",
                                             "Load Heats",
                                             "Forecast",
                                             "Sweeps"};
  EXPECT_EQ(captions, expected);
  // "Graph of Heat" and "Compare" open nothing; the output entries open their views.
  EXPECT_EQ(menu[3].Entries[1].View, kViewNone);
  EXPECT_EQ(menu[3].Entries[3].View, kViewNone);
  EXPECT_EQ(menu[2].Entries[1].View, kViewTemperatureField);
  // The hint is compared character for character.
  EXPECT_EQ(menu[0].Entries[1].Hint, "Start and stop of fimulation");
}

// An address is the caption in lower case, with spaces and the slash each turned into a dash. So
// "Liquidus/Solidus" becomes "liquidus-solidus".
TEST(MainWindow, AddressesAreTheLowerCaseCaptionWithDashes) {
  const std::pair<const char*, const char*> cases[] = {
      {"Home", "home"},
      {"Temperature history", "temperature-history"},
      {"Liquidus/Solidus", "liquidus-solidus"},
      {"3 band graph", "3-band-graph"},
      {"Load Heats", "load-heats"}};
  for (const auto& [caption, address] : cases) EXPECT_EQ(ViewAddress(caption), address) << caption;
}

// Every view from 0 to kViewForecast is checked. Only views 10, 12 to 15, 18 to 23 and
// kViewForecast are refreshed by the timer.
TEST(MainWindow, TimerRefreshesOnlyTheListedViews) {
  for (int view = 0; view <= kViewForecast; ++view) {
    const bool listed = view == 10 || (view >= 12 && view <= 15) || (view >= 18 && view <= 23) ||
                        view == kViewForecast;
    EXPECT_EQ(RefreshedByTimer(view), listed) << view;
  }
}

// The display shows the largest load times 100 when that load lies in 0 … 1, and 0 otherwise.
// {0.25, 0.5, 0.1} gives 50 and {−0.1, 0.3} gives 30, since 0.3 is the largest. {1.2}, an empty
// list and NaN give 0, while 1.0 still gives 100.
TEST(MainWindow, ProcessorDisplayTakesTheBusiestValueAndZeroOutsideTheRange) {
  struct Case {
    std::vector<double> loads;
    double shown;
  } cases[] = {
      {{0.25, 0.5, 0.1}, 50}, {{1.2}, 0}, {{-0.1, 0.3}, 30}, {{}, 0}, {{NAN}, 0}, {{1.0}, 100}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ProcessorDisplayLoad(c.loads), c.shown);
  // The text keeps one decimal in a field five wide. 7.25 shows as 7.2, the tie going to the even
  // digit.
  EXPECT_EQ(ProcessorText(0), "CPU:   0.0 %");
  EXPECT_EQ(ProcessorText(100), "CPU: 100.0 %");
  EXPECT_EQ(ProcessorText(7.25), "CPU:   7.2 %");
}

}  // namespace
}  // namespace tavora

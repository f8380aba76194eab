#include "app/ui_language.h"

#include <gtest/gtest.h>

#include "app/setting.h"

namespace tavora {
namespace {

// What a caption or message reads in either language: the dictionary's own Czech text wins, the
// program's Czech list fills what the dictionary repeats, and English keeps the program's words
// but for the captions that read as typos.
TEST(UiLanguage, ShownTextByLanguageAndDictionary) {
  struct Case {
    int language;
    const char* text;
    const char* dictionary;
    const char* shown;
  } cases[] = {
      {1, "Start", "Spustit", "Spustit"},           // the dictionary's translation
      {1, "Simulation", "Simulation", "Simulace"},  // not translated there: the built-in text
      {1, "A text of its own", "A text of its own", "A text of its own"},
      {0, "Simulation", "Simulace", "Simulation"},  // English: the program's words
      {0, "Sheel", "Sheel", "Shell"},               // a caption that reads as a typo, corrected
      {0, "Stacionary", "Stacionární", "Stationary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetShownLanguage(c.language);
    EXPECT_EQ(ShownFor(c.text, c.dictionary), c.shown);
  }
  SetShownLanguage(0);
}

// Messages pass through the same choice: with English chosen a Czech dictionary does not turn
// the log Czech; the text still enters the dictionary, ready to be translated.
TEST(UiLanguage, MessagesFollowTheChoiceAndGrowTheDictionary) {
  Setting = std::make_unique<ToSetting>();
  EXPECT_EQ(Translate("Simulation panel is open"), "Simulation panel is open");
  EXPECT_EQ(Setting->Dictionary().count("Simulation panel is open"), 1u);
  SetShownLanguage(1);
  EXPECT_EQ(Translate("Simulation panel is open"), "Panel simulace otevřen");
  SetShownLanguage(0);
  Setting.reset();
}

}  // namespace
}  // namespace tavora

// The language the program's captions and messages are shown in. The dictionary of the settings
// (sheet "TRANSLATE", columns "ENGLISH" and "CZECH") holds the Czech texts; with "English" chosen
// the program's own words stand, with a few captions whose program text reads as a typo shown
// corrected (the dictionary keeps them as its keys). Czech texts the dictionary does not have
// yet come from the program's own list, which also fills the dictionary's Czech column when the
// settings are written, ready to be edited there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavora {

class ToSetting;

/// 0 "English", 1 "Czech" (the settings' iLang, as all threads read it).
int ShownLanguage();
void SetShownLanguage(int language);

/// The program's own Czech text of a caption or message, when it has one.
std::optional<std::string> BuiltInCzech(std::string_view text);

/// The English text shown for a caption whose program text reads as a typo ("Sheel").
std::optional<std::string> CorrectedEnglish(std::string_view text);

/// The text to show for `text` in the shown language; `text` enters the dictionary if new.
std::string ShownText(ToSetting& setting, std::string_view text);

/// The text to show for `text`, whose dictionary entry reads `dictionary`.
std::string ShownFor(std::string_view text, const std::string& dictionary);

}  // namespace tavora

#pragma once
// The C library's locale as UTF-8 text: what the regional formats and the
// date texts need from the platform, kept out of the formatting rules.

#include <ctime>
#include <string>

namespace telvor {

// One strftime conversion ("%p", "%b", "%Ex"...) under the current LC_TIME, as UTF-8.
std::string LocaleStrftime(const std::string& conversion, const std::tm& tm);

// Text in the codeset of the locale of `category` (LC_TIME, LC_NUMERIC...), as UTF-8.
std::string LocaleBytesToUtf8(const std::string& text, int category);

// A Windows date or time picture ("dd.MM.yyyy", "h:mm:ss tt") as a strftime pattern
// that FormatDateTime renders ("%d.%m.%Y", "%-I:%M:%S %p").
std::string WindowsPictureToStrftime(const std::string& picture);

} // namespace telvor

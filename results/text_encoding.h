#pragma once

#include <optional>
#include <string>

#include "base/problem.h"

namespace telvor {

bool IsValidUtf8(const std::string& s);
// Number of code points of valid UTF-8.
std::size_t Utf8Length(const std::string& s);
// The text in CP1251: NotInEncoding when a character has no CP1251 form, BadData when
// the text is no UTF-8.
Result<std::string> Utf8ToCp1251(const std::string& utf8);
std::string Cp1251ToUtf8(const std::string& cp1251);

// `text` fit for one line of a message on any terminal: control characters and
// bytes that are no UTF-8 become escapes (\n, \t, \x1B, \u0085), and a text
// longer than `maxBytes` is cut, ending in "...".
std::string EscapedForMessage(const std::string& text, std::size_t maxBytes = 200);
// A path for a message: escaped as above, and when long its middle left out so
// that the start and the file name stay.
std::string PathForMessage(const std::string& path, std::size_t maxBytes = 160);

} // namespace telvor

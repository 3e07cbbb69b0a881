#pragma once

#include <optional>
#include <string>

namespace telvor {

bool IsValidUtf8(const std::string& s);
// Number of code points of valid UTF-8.
std::size_t Utf8Length(const std::string& s);
// nullopt when a character has no CP1251 form.
std::optional<std::string> Utf8ToCp1251(const std::string& utf8);
std::string Cp1251ToUtf8(const std::string& cp1251);

} // namespace telvor

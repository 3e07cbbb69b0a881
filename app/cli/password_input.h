#pragma once
// The operator's password from standard input: hidden as it is typed on a terminal, one line
// from a pipe. The hiding is each platform's own (password_input_posix.cpp, _win32.cpp).

#include <iosfwd>
#include <optional>
#include <string>

namespace telvor::cli {

class Console;

// One line of `in` without its line end; `hidden`: not echoed where `in` is the terminal.
std::optional<std::string> ReadPasswordLine(std::istream& in, bool hidden);

// One line of `in` without its line end, as typed or piped.
std::optional<std::string> ReadLineOf(std::istream& in);

void Wipe(std::string& secret);

// The password, asked twice on a terminal; nullopt, said, when it was not given or the two differ.
std::optional<std::string> AskPassword(Console& console);

} // namespace telvor::cli

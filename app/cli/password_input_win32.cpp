/*
 * Reads a hidden line through the console itself, and any other input as a plain line.
 */
#include "app/cli/password_input.h"

#include "ui/workstation/win32/win32_console.h"

namespace telvor::cli {

std::optional<std::string> ReadPasswordLine(std::istream& in, bool hidden) {
    if (hidden && StandardInputIsConsole()) {
        return ReadConsoleLineHidden();
    }
    return ReadLineOf(in);
}

} // namespace telvor::cli

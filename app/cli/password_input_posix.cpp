/*
 * Reads a password line with the terminal's echo switched off for the time of the reading.
 */
#include "app/cli/password_input.h"

#include <termios.h>
#include <unistd.h>

namespace telvor::cli {

std::optional<std::string> ReadPasswordLine(std::istream& in, bool hidden) {
    termios saved{};
    // False when standard input is no terminal; the line is then read without touching any
    // terminal mode.
    const bool terminal = hidden && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::optional<std::string> line = ReadLineOf(in);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    }
    return line;
}

} // namespace telvor::cli

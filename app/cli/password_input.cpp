/*
 * Reads the operator's password and overwrites copies that are no longer needed. AskPassword takes
 * one line from a pipe, or two hidden lines from a terminal that must match.
 */
#include "app/cli/password_input.h"

#include <istream>
#include <sodium.h>

#include "app/cli/console.h"

namespace telvor::cli {

std::optional<std::string> ReadLineOf(std::istream& in) {
    std::string line;
    // An empty line is still a line; nullopt means the input ended or failed before one could be
    // read.
    if (!std::getline(in, line)) {
        return std::nullopt;
    }
    // getline drops only the LF, so "abc\r\n" would otherwise leave "abc\r" as the password.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

void Wipe(std::string& secret) {
    // Zeroed before clear(), which only sets the length and leaves the old characters in memory.
    if (!secret.empty()) {
        sodium_memzero(secret.data(), secret.size());
    }
    secret.clear();
}

std::optional<std::string> AskPassword(Console& console) {
    CommandLineStreams& s = console.Streams();
    if (!s.inIsTerminal) {
        return ReadPasswordLine(s.in, false);
    }
    console.Err(CommandLine::tr("Пароль оператора (пустой — без пароля): "));
    std::optional<std::string> first = ReadPasswordLine(s.in, true);
    console.Err(QStringLiteral("\n") + CommandLine::tr("Повторите пароль: "));
    std::optional<std::string> second = ReadPasswordLine(s.in, true);
    console.Err(QStringLiteral("\n"));
    if (!first || !second) {
        return std::nullopt;
    }
    // Compared first, because Wipe empties the string.
    const bool same = *first == *second;
    Wipe(*second);
    if (!same) {
        Wipe(*first);
        console.Message(CommandLine::tr("пароли не совпадают, настройки не изменены."));
        return std::nullopt;
    }
    return first;
}

} // namespace telvor::cli

#pragma once
// Text for the console the program was started from. Qt writes UTF-8 on POSIX whatever the
// locale says, so a console in another character set (ru_RU.KOI8-R, ru_RU.CP1251) would show
// Russian garbled: messages are converted to the locale's character set (console_text_posix.cpp;
// the Windows console takes UTF-8, console_text_win32.cpp).

#include <QString>

#include <string>

namespace telvor {

// The character set of the C library's current locale ("UTF-8", "KOI8-R"); empty where the
// console takes UTF-8 (Windows, after SetConsoleOutputCP).
std::string ConsoleCharset();

// `text` in `charset`; UTF-8 when the charset is empty, UTF-8 or plain ASCII (the C locale,
// whose consoles are UTF-8 nearly always). A character the charset lacks becomes '?'.
std::string ConsoleBytes(const QString& text, const std::string& charset);

} // namespace telvor

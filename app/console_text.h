#pragma once
// Text for the console the program was started from. Qt writes UTF-8 on POSIX whatever the
// locale says, so a console in another character set (ru_RU.KOI8-R, ru_RU.CP1251) would show
// Russian garbled: messages are converted to the locale's character set here.

#include <QString>

#include <streambuf>
#include <string>
#include <system_error>

namespace telvor {

// The character set of the C library's current locale ("UTF-8", "KOI8-R"); empty where the
// console takes UTF-8 (Windows, after SetConsoleOutputCP).
std::string ConsoleCharset();

// `text` in `charset`; UTF-8 when the charset is empty, UTF-8 or plain ASCII (the C locale,
// whose consoles are UTF-8 nearly always). A character the charset lacks becomes '?'.
std::string ConsoleBytes(const QString& text, const std::string& charset);

#ifndef _WIN32
// A standard descriptor the program was started without (`>&-`) is held by /dev/null opened
// for reading: no file the program opens takes its number and the messages meant for it,
// and every write to it fails as a write to a closed descriptor does.
void HoldClosedStandardDescriptors();

// Standard output written straight to its descriptor, so that the reason a write failed (a
// full disk, /dev/full, a closed descriptor) is the system's own, caught when it happens.
class StandardOutputBuffer final : public std::streambuf {
public:
    StandardOutputBuffer();
    ~StandardOutputBuffer() override;
    StandardOutputBuffer(const StandardOutputBuffer&) = delete;
    StandardOutputBuffer& operator=(const StandardOutputBuffer&) = delete;

    // Writes what is held and closes the descriptor: the first failure of any write or of
    // the close, none when everything reached it.
    std::error_code Close();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int sync() override;

private:
    bool WriteHeld();
    bool Write(const char* data, std::size_t size);

    char held_[8192];
    std::error_code error_;
    bool closed_ = false;
};
#endif

} // namespace telvor

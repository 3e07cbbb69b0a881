/*
 * Finds the locale's character set through nl_langinfo and converts messages from UTF-8 to it with
 * iconv, falling back to UTF-8 where no conversion is needed or available.
 */
#include "app/console_text.h"

#include <QByteArray>

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>

namespace telvor {

namespace {

bool TakesUtf8(const std::string& charset) {
    QByteArray name = QByteArray::fromStdString(charset).toUpper();
    name.replace("-", "").replace("_", "");
    return name.isEmpty() || name == "UTF8" || name == "ANSIX3.41968" || name == "ASCII" ||
           name == "USASCII" || name == "646";
}

} // namespace

// The C library starts in the "C" locale, so the user's charset shows only after setlocale has
// been called.
std::string ConsoleCharset() {
    const char* codeset = ::nl_langinfo(CODESET);
    return codeset != nullptr ? codeset : "";
}

std::string ConsoleBytes(const QString& text, const std::string& charset) {
    QByteArray utf8 = text.toUtf8();
    if (TakesUtf8(charset)) {
        return utf8.toStdString();
    }
    iconv_t cd = ::iconv_open(charset.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return utf8.toStdString();
    }
    std::string out;
    char* in = utf8.data();
    std::size_t inLeft = static_cast<std::size_t>(utf8.size());
    char buffer[256];
    // Each round converts as much as fits into 256 bytes; iconv moves in and inLeft forward
    // itself, so the next round continues where it stopped.
    while (inLeft > 0) {
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        const std::size_t done = ::iconv(cd, &in, &inLeft, &to, &toLeft);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (done == static_cast<std::size_t>(-1) && errno == EILSEQ) {
            // Skip the whole UTF-8 sequence the charset lacks.
            out += '?';
            // The first byte is dropped unconditionally, which guarantees progress; the
            // continuation bytes (10xxxxxx) after it follow.
            do {
                ++in;
                --inLeft;
            } while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
        } else if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            break; // a cut sequence: cannot come from a QString
        }
    }
    ::iconv_close(cd);
    return out;
}

} // namespace telvor

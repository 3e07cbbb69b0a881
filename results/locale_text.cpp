/*
 * Gets date and time texts from the C library in the current locale and hands them on as UTF-8,
 * and translates Windows date pictures into strftime patterns. On Windows the text is formatted as
 * wide characters and converted directly; elsewhere strftime yields bytes in the locale's codeset,
 * which LocaleBytesToUtf8 identifies and converts. Bytes that cannot be converted become question
 * marks instead of an error, so callers get displayable text but no sign of the loss.
 */
#include "results/locale_text.h"

#include <clocale>
#include <cwchar>

#include "results/text_encoding.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#endif

namespace telvor {

namespace {

// The cast matters where char is signed: a byte such as 0xD0 would otherwise be negative and pass
// as ASCII.
bool IsAscii(const std::string& s) {
    for (const char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Last resort for bytes no converter understood: keep what is ASCII.
std::string AsciiOnly(const std::string& s) {
    std::string out;
    for (const char c : s) {
        out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    }
    return out;
}

#ifdef _WIN32

std::string WideToUtf8(const wchar_t* text, int length) {
    if (length <= 0) {
        return {};
    }
    // The first call only measures, the second fills the buffer. With an explicit length no
    // terminator is counted, so size is exactly the length of the string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    }
    return out;
}

#else

// nl_langinfo(CODESET) describes LC_CTYPE only, while LC_TIME or LC_NUMERIC may be set to a locale
// with another codeset. The name of the category's locale is therefore opened as a temporary
// LC_CTYPE locale and asked instead. If that fails, the codeset of the current LC_CTYPE is used.
std::string CodesetOf(int category) {
    const char* name = std::setlocale(category, nullptr);
    if (name != nullptr) {
        locale_t loc = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
        if (loc != static_cast<locale_t>(nullptr)) {
            // Copied into a string before freelocale, because the returned pointer may belong to
            // the locale object.
            std::string codeset = nl_langinfo_l(CODESET, loc);
            freelocale(loc);
            return codeset;
        }
    }
    return nl_langinfo(CODESET);
}

bool IsUtf8Name(std::string name) {
    // Upper-cased by ASCII arithmetic, so the comparison does not depend on the locale being
    // examined.
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return name == "UTF-8" || name == "UTF8";
}

#endif

} // namespace

#ifdef _WIN32

std::string LocaleStrftime(const std::string& conversion, const std::tm& tm) {
    // The mark makes even an empty conversion produce one character, so a count of 0 means
    // failure. It is skipped again below with buffer + 1 and n - 1.
    std::wstring format = L"#";
    for (const char c : conversion) {
        // Widening byte by byte is right for ASCII only, which strftime conversions such as "%p"
        // are.
        format += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    wchar_t buffer[256];
    const std::size_t n = std::wcsftime(buffer, 256, format.c_str(), &tm);
    return n == 0 ? std::string() : WideToUtf8(buffer + 1, static_cast<int>(n - 1));
}

std::string LocaleBytesToUtf8(const std::string& text, int category) {
    (void)category;
    if (IsAscii(text)) {
        return text;
    }
    // Narrow text is read in the system's ANSI code page whatever the category.
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) {
        return AsciiOnly(text);
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return WideToUtf8(wide.data(), size);
}

#else

std::string LocaleStrftime(const std::string& conversion, const std::tm& tm) {
    // A leading mark tells an empty result (the Russian %p) from a failure.
    const std::string format = "#" + conversion;
    char buffer[512];
    const std::size_t n = std::strftime(buffer, sizeof buffer, format.c_str(), &tm);
    if (n == 0) {
        return {};
    }
    return LocaleBytesToUtf8(std::string(buffer + 1, n - 1), LC_TIME);
}

std::string LocaleBytesToUtf8(const std::string& text, int category) {
    // ASCII text is returned before any codeset lookup; this assumes the locale's codeset contains
    // ASCII unchanged.
    if (IsAscii(text)) {
        return text;
    }
    const std::string codeset = CodesetOf(category);
    if (IsUtf8Name(codeset)) {
        // No conversion is needed here, but the bytes are still validated so that the result is
        // UTF-8 in either case.
        return IsValidUtf8(text) ? text : AsciiOnly(text);
    }
    iconv_t cd = iconv_open("UTF-8", codeset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return AsciiOnly(text);
    }
    std::string input = text;
    // Room for four output bytes per input byte, plus some spare. If it were ever too small, iconv
    // would report an error and the fallback below would apply.
    std::string output(text.size() * 4 + 16, '\0');
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    const std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    // An invalid or cut-off sequence makes iconv stop partway. The partial output is dropped and
    // the whole text goes through AsciiOnly, so no text is silently shortened.
    if (rc == static_cast<std::size_t>(-1) || inLeft != 0) {
        return AsciiOnly(text);
    }
    // outLeft counts the unused bytes, so this trims the buffer to what iconv wrote.
    output.resize(output.size() - outLeft);
    return output;
}

#endif

// Walks the picture in runs of one repeated character, since the run length selects the form: "d
// MMMM yyyy" splits into d, a space, MMMM, a space and yyyy and becomes "%-d %B %Y". Quoted text
// is copied as it stands, so "d 'de' MMMM" gives "%-d de %B" and its letters are not taken for
// fields. A quote that is never closed runs to the end of the picture.
std::string WindowsPictureToStrftime(const std::string& picture) {
    std::string out;
    std::size_t i = 0;
    while (i < picture.size()) {
        const char c = picture[i];
        if (c == '\'') {
            // Quoted literal text; two quotes inside stand for one.
            ++i;
            while (i < picture.size()) {
                if (picture[i] == '\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                        out += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                // A percent sign is doubled, or strftime would read it and the next character as a
                // conversion.
                out += picture[i] == '%' ? std::string("%%") : std::string(1, picture[i]);
                ++i;
            }
            continue;
        }
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c) {
            ++run;
        }
        switch (c) {
        case 'd':
            // One letter drops the leading zero, two keep it, three give the short name, and four
            // or more the full name.
            out += run == 1 ? "%-d" : run == 2 ? "%d" : run == 3 ? "%a" : "%A";
            break;
        case 'M':
            out += run == 1 ? "%-m" : run == 2 ? "%m" : run == 3 ? "%b" : "%B";
            break;
        case 'y':
            out += run == 1 ? "%-y" : run == 2 ? "%y" : "%Y";
            break;
        case 'h':
            out += run == 1 ? "%-I" : "%I";
            break;
        case 'H':
            out += run == 1 ? "%-H" : "%H";
            break;
        case 'm':
            out += run == 1 ? "%-M" : "%M";
            break;
        case 's':
            out += run == 1 ? "%-S" : "%S";
            break;
        case 't':
            out += "%p";
            break;
        case 'g':
            break; // era names are not used by the report's calendars
        case '%':
            // Each percent sign in the run needs two in the pattern, so a run of 2 becomes four.
            out.append(2 * run, '%');
            break;
        default:
            out.append(run, c);
            break;
        }
        i += run;
    }
    return out;
}

} // namespace telvor

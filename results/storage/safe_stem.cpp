/*
 * Builds the file name stem of an examination from its local time and the subject's code. The code
 * may hold any bytes, so it is decoded as UTF-8 character by character, and whatever is not a
 * plain letter, digit, hyphen or underscore becomes an underscore. Different codes can therefore
 * give the same stem, and numbered candidates tell them apart.
 */
#include "results/storage/safe_stem.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string_view>

namespace telvor {

namespace {

// Decodes one UTF-8 sequence at `pos`; 0 when it is malformed (then one byte is consumed).
std::size_t DecodeUtf8(const std::string& s, std::size_t pos, char32_t& cp) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    std::size_t length = 0;
    // The smallest code point that needs this length; a lower one is an overlong form. C0 80
    // decodes to 0, below 0x80, and is refused.
    char32_t min = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1Fu, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0Fu, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07u, min = 0x10000;
    } else {
        return 0;
    }
    if (pos + length > s.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: D0 90 gives 0x10, then 0x10 << 6 | 0x10 = 0x410,
        // the Cyrillic capital А.
        cp = (cp << 6) | (byte(pos + i) & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return length;
}

bool IsCyrillicLetter(char32_t cp) {
    // The Cyrillic blocks without their combining marks and signs (U+0482..U+0489).
    return (cp >= 0x0400 && cp <= 0x0481) || (cp >= 0x048A && cp <= 0x052F);
}

bool IsKeptAscii(char32_t cp) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '-' ||
           cp == '_';
}

// Windows reserves these names in any letter case, so the comparison is made in upper case.
bool IsWindowsDeviceName(const std::string& name) {
    std::string upper;
    for (char c : name) {
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    if (std::find(plain.begin(), plain.end(), upper) != plain.end()) {
        return true;
    }
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '0' &&
           upper[3] <= '9';
}

} // namespace

std::string SafeCodePart(const std::string& code) {
    std::string result;
    std::size_t characters = 0;
    std::size_t pos = 0;
    // The limit counts characters, not bytes, so a two-byte Cyrillic letter is never cut in half.
    while (pos < code.size() && characters < kMaxCodeCharacters) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(code, pos, cp);
        if (length == 0) {
            result += '_';
            // Moving one byte lets decoding resume at the next valid character; a cut-off E2 82 at
            // the end gives two underscores.
            pos += 1;
        } else {
            if (IsKeptAscii(cp) || IsCyrillicLetter(cp)) {
                result.append(code, pos, length);
            } else {
                result += '_';
            }
            pos += length;
        }
        ++characters;
    }
    if (result.empty() || result == "." || result == "..") {
        result = "_";
    }
    // Checked last, on the final text, since replacement and the length limit can change it: "con"
    // becomes "con_".
    if (IsWindowsDeviceName(result)) {
        result += '_';
    }
    return result;
}

std::string MakeStem(const LocalDateTime& t, const std::string& code) {
    char stamp[32];
    // Zero padding makes names sort by time, and hyphens stand in for colons, which Windows
    // forbids in file names.
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-%02d_", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return stamp + SafeCodePart(code);
}

std::string StemCandidate(const std::string& base, int n) {
    // The first candidate is the bare stem; numbering starts at "-2".
    return n <= 1 ? base : base + "-" + std::to_string(n);
}

} // namespace telvor

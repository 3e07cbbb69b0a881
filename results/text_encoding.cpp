/*
 * Converts text between UTF-8 and CP1251, and turns arbitrary bytes into text that can be shown in
 * a one-line message. Validation, conversion to CP1251 and escaping all walk the input through one
 * strict decoder, which moves the index past a character on success and leaves it alone on
 * failure. They differ in what a failure means: validation answers false, conversion gives up with
 * a problem, and escaping shows the offending byte and goes on. One table serves both directions
 * of the CP1251 conversion, by index one way and by search the other. Nothing is kept between
 * calls.
 */
#include "results/text_encoding.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace telvor {

namespace {

// Code page 1251, bytes 0x80..0xFF. 0x98 has no character; it maps to U+0098
// both ways, as the WHATWG encoding standard does, so no byte is lost.
constexpr std::array<char32_t, 128> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // F8
};

// Decodes one code point at s[i]; advances i. False on any ill-formed sequence
// (overlong forms, surrogates, beyond U+10FFFF, truncation).
bool DecodeOne(const std::string& s, std::size_t& i, char32_t& out) {
    // Plain char may be signed, and then bytes from 0x80 up would compare as negative. The caller
    // must make sure that i is inside the text, since the first byte is read unchecked.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        out = b0;
        ++i;
        return true;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // C0 and C1 could only begin overlong forms, and F5 and above would pass U+10FFFF, so neither
    // is taken as a lead byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
        cp = b0 & 0x1Fu;
        minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        cp = b0 & 0x0Fu;
        minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        cp = b0 & 0x07u;
        minimum = 0x10000;
    } else {
        return false;
    }
    // The bytes left include the lead, so they must outnumber the continuation bytes: E2 needs two
    // more, and with only 2 bytes left it is refused before anything past the end is read.
    if (s.size() - i <= static_cast<std::size_t>(extra)) {
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(i + static_cast<std::size_t>(k));
        if ((b & 0xC0u) != 0x80u) {
            return false;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // The lead byte alone does not rule out every overlong form: E0 80 AF decodes to 0x2F, below
    // the 0x800 that three bytes must reach.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return false;
    }
    out = cp;
    i += static_cast<std::size_t>(extra) + 1;
    return true;
}

// Does not check for surrogates or the upper limit, so cp must be a valid code point; the table
// and ASCII give no others. U+0416 becomes D0 96.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// "U+0141".
std::string CodePointName(char32_t cp) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
    return name;
}

} // namespace

bool IsValidUtf8(const std::string& s) {
    std::size_t i = 0;
    char32_t cp = 0;
    while (i < s.size()) {
        if (!DecodeOne(s, i, cp)) {
            return false;
        }
    }
    return true;
}

std::size_t Utf8Length(const std::string& s) {
    // Counting lead bytes also gives a sensible width for text that is not valid.
    std::size_t n = 0;
    for (const char c : s) {
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) {
            ++n;
        }
    }
    return n;
}

Result<std::string> Utf8ToCp1251(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        const std::size_t at = i;
        if (!DecodeOne(utf8, i, cp)) {
            return Problem{ProblemCode::BadData, "", "no UTF-8 at byte " + std::to_string(at)};
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        bool found = false;
        // The position in the table gives the byte: U+0416 stands at index 70, so it is written as
        // 0x80 + 70 = 0xC6.
        for (std::size_t k = 0; k < kCp1251High.size(); ++k) {
            if (kCp1251High[k] == cp) {
                out += static_cast<char>(0x80 + k);
                found = true;
                break;
            }
        }
        if (!found) {
            // One such character fails the whole text; no substitute is put in and the part
            // already converted is dropped.
            return Problem{ProblemCode::NotInEncoding, "", CodePointName(cp) + " has no form in CP1251"};
        }
    }
    return out;
}

std::string Cp1251ToUtf8(const std::string& cp1251) {
    std::string out;
    // Two bytes per character is only a starting size; 0x88 becomes U+20AC, which takes three, and
    // the string then grows.
    out.reserve(cp1251.size() * 2);
    for (const char c : cp1251) {
        const auto b = static_cast<unsigned char>(c);
        // The table has an entry for each of the 128 high bytes, so this direction cannot fail.
        AppendUtf8(out, b < 0x80 ? char32_t{b} : kCp1251High[b - 0x80u]);
    }
    return out;
}

namespace {

// ASCII, so that a console in any character set shows it.
constexpr std::string_view kEllipsis = "...";

// The escape of one code point, or empty when it is shown as it is.
std::string EscapeOf(char32_t cp) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    switch (cp) {
    case U'\n':
        return "\\n";
    case U'\r':
        return "\\r";
    case U'\t':
        return "\\t";
    default:
        break;
    }
    if (cp < 0x20 || cp == 0x7F) {
        return {'\\', 'x', kHex[cp >> 4], kHex[cp & 0xF]};
    }
    if (cp >= 0x80 && cp <= 0x9F) {
        return {'\\', 'u', '0', '0', kHex[cp >> 4], kHex[cp & 0xF]};
    }
    return {};
}

// Escapes from `text` until `limit` bytes of output; `cut` tells whether input was left over.
std::string EscapeUpTo(const std::string& text, std::size_t limit, bool& cut) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        char32_t cp = 0;
        std::string piece;
        if (DecodeOne(text, i, cp)) {
            piece = EscapeOf(cp);
            if (piece.empty()) {
                piece = text.substr(start, i - start);
            }
        } else {
            const auto b = static_cast<unsigned char>(text[start]);
            piece = {'\\', 'x', kHex[b >> 4], kHex[b & 0xF]};
            // Skips just the bad byte, so that a good character after a broken sequence survives:
            // E2 41 gives \xE2 and then A.
            i = start + 1;
        }
        // A piece goes in whole or not at all, so the cut never splits an escape or a multi-byte
        // character, and the output stays within the limit.
        if (out.size() + piece.size() > limit) {
            cut = true;
            return out;
        }
        out += piece;
    }
    cut = false;
    return out;
}

// The last whole characters of `text` that fit in `limit` bytes.
std::string Utf8Tail(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    std::size_t from = text.size() - limit;
    // Moves forward off continuation bytes, so the tail may be shorter than the limit but does not
    // begin inside a character.
    while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0u) == 0x80u) {
        ++from;
    }
    return text.substr(from);
}

} // namespace

std::string EscapedForMessage(const std::string& text, std::size_t maxBytes) {
    bool cut = false;
    // The first pass gets the full limit, so a text that just fits is not shortened for a mark it
    // does not need.
    std::string out = EscapeUpTo(text, maxBytes, cut);
    if (!cut) {
        return out;
    }
    // Room for the mark: cut again, shorter.
    out = EscapeUpTo(text, maxBytes > kEllipsis.size() ? maxBytes - kEllipsis.size() : 0, cut);
    // With the default 200, at most 197 bytes stand before the mark; with maxBytes of 3 or less
    // the mark stands alone.
    return out + std::string(kEllipsis);
}

std::string PathForMessage(const std::string& path, std::size_t maxBytes) {
    bool cut = false;
    // Paths are short by nature; this only bounds the work on one that is not.
    const std::string escaped = EscapeUpTo(path, 64u * 1024u, cut);
    if (!cut && escaped.size() <= maxBytes) {
        return escaped;
    }
    const std::size_t room = maxBytes > kEllipsis.size() ? maxBytes - kEllipsis.size() : 0;
    // For 160 bytes the room is 157: the head takes up to 52 and the tail whatever the head left,
    // at least 105. As the head never exceeds a third of the room, the subtraction below cannot
    // wrap.
    const std::string head = EscapeUpTo(path, room / 3, cut);
    // Escaping never makes text shorter, so the last `room` raw bytes are enough to draw the tail
    // from; the outer cut then trims what the escapes added.
    const std::string tail = Utf8Tail(EscapeUpTo(Utf8Tail(path, room), 64u * 1024u, cut), room - head.size());
    return head + std::string(kEllipsis) + tail;
}

} // namespace telvor

/*
 * Derives the subject and session labels that name the dataset's folders and files. A code made
 * only of ASCII letters and digits and not too long serves as its own label; others are reduced to
 * Latin letters and digits and end in a hash of the whole code. BidsLabels looks at all codes
 * together and gives those whose labels clash a longer hash. Labels must stay the same from one
 * export to the next, so a change to the table, cuts or hashes renames existing subjects.
 */
#include "results/storage/bids_labels.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>

namespace telvor {

namespace {

struct Transliteration {
    char32_t capital;
    char32_t small;
    const char* latin; // small letters; a capital gives a capital first letter
};

// ICAO Doc 9303, Part 3: the Russian alphabet, and the Ukrainian and Belarusian letters beside it.
constexpr Transliteration kCyrillic[] = {
    {U'А', U'а', "a"},  {U'Б', U'б', "b"},    {U'В', U'в', "v"},  {U'Г', U'г', "g"},  {U'Д', U'д', "d"},
    {U'Е', U'е', "e"},  {U'Ё', U'ё', "e"},    {U'Ж', U'ж', "zh"}, {U'З', U'з', "z"},  {U'И', U'и', "i"},
    {U'Й', U'й', "i"},  {U'К', U'к', "k"},    {U'Л', U'л', "l"},  {U'М', U'м', "m"},  {U'Н', U'н', "n"},
    {U'О', U'о', "o"},  {U'П', U'п', "p"},    {U'Р', U'р', "r"},  {U'С', U'с', "s"},  {U'Т', U'т', "t"},
    {U'У', U'у', "u"},  {U'Ф', U'ф', "f"},    {U'Х', U'х', "kh"}, {U'Ц', U'ц', "ts"}, {U'Ч', U'ч', "ch"},
    {U'Ш', U'ш', "sh"}, {U'Щ', U'щ', "shch"}, {U'Ъ', U'ъ', "ie"}, {U'Ы', U'ы', "y"},  {U'Ь', U'ь', ""},
    {U'Э', U'э', "e"},  {U'Ю', U'ю', "iu"},   {U'Я', U'я', "ia"}, {U'Ґ', U'ґ', "g"},  {U'Є', U'є', "ie"},
    {U'І', U'і', "i"},  {U'Ї', U'ї', "i"},    {U'Ў', U'ў', "u"},
};

// The Latin letters of one Cyrillic letter, nothing for any other character.
std::string Latin(char32_t c) {
    for (const Transliteration& t : kCyrillic) {
        if (c == t.small) {
            return t.latin;
        }
        if (c == t.capital) {
            std::string latin = t.latin;
            if (!latin.empty()) {
                // Only the first letter is raised: a capital giving "shch" becomes "Shch".
                latin[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(latin[0])));
            }
            return latin;
        }
    }
    return {};
}

bool AsciiAlnum(unsigned char c) {
    // The range test keeps bytes of multi-byte characters out, whatever the locale makes of them.
    return c < 0x80 && std::isalnum(c);
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string LongHash(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        // Unsigned overflow wraps, as the hash requires. The cast stops a negative char from
        // spreading its sign over the upper bits.
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

bool IsOwnLabel(const std::string& code) {
    return !code.empty() && code.size() <= kMaxBidsLabel && std::all_of(code.begin(), code.end(), [](char c) {
        return AsciiAlnum(static_cast<unsigned char>(c));
    });
}

} // namespace

std::string ShortHash(const std::string& bytes) {
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash));
    return hex;
}

std::string BidsLetters(const std::string& code) {
    std::string letters;
    for (std::size_t i = 0; i < code.size();) {
        const auto c = static_cast<unsigned char>(code[i]);
        if (AsciiAlnum(c)) {
            letters += static_cast<char>(c);
            ++i;
            continue;
        }
        // Every Cyrillic letter is two bytes of UTF-8; anything else is passed over whole.
        if ((c & 0xE0) == 0xC0 && i + 1 < code.size() &&
            (static_cast<unsigned char>(code[i + 1]) & 0xC0) == 0x80) {
            // Joins five bits of the first byte with six of the second: D0 96 gives 0x416, the
            // capital that becomes "Zh".
            letters += Latin(
                static_cast<char32_t>(((c & 0x1F) << 6) | (static_cast<unsigned char>(code[i + 1]) & 0x3F)));
            i += 2;
            continue;
        }
        // Longer characters and stray bytes end up here and are dropped byte by byte.
        ++i;
    }
    return letters;
}

std::string BidsSubjectLabel(const std::string& code) {
    if (IsOwnLabel(code)) {
        return code;
    }
    // The letters are ASCII by now, so the cut cannot split a character. "0-07" gives "007" plus
    // eight digits.
    return BidsLetters(code).substr(0, kMaxBidsLabel - 8) + ShortHash(code);
}

std::vector<std::string> BidsLabels(const std::vector<std::string>& codes) {
    // Compared in lower case because some file systems do not tell "AB" from "ab". The set counts
    // a repeated code once, so several examinations of one subject are no clash.
    std::map<std::string, std::set<std::string>> codesOf; // lower-case label: the codes giving it
    for (const std::string& code : codes) {
        codesOf[Lower(BidsSubjectLabel(code))].insert(code);
    }
    std::vector<std::string> labels;
    for (const std::string& code : codes) {
        std::string label = BidsSubjectLabel(code);
        // Every code in the clash changes, not just the later ones, so the result does not depend
        // on their order.
        if (codesOf[Lower(label)].size() > 1) {
            label = BidsLetters(code).substr(0, kMaxBidsLabel - 16) + LongHash(code);
        }
        labels.push_back(label);
    }
    return labels;
}

std::string BidsSessionLabel(const LocalDateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

} // namespace telvor

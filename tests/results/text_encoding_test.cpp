/*
 * Checks conversion between CP1251 and UTF-8, strict UTF-8 validation, character counting, and the
 * escaping and shortening of text and paths shown in messages. The conversion is compared byte by
 * byte with iconv and then pinned with literal bytes, so a few results stand without the C
 * library. Validation and escaping run from tables whose rows carry a name for the test report.
 * The tests share no state and can run in any order.
 */
#include "results/text_encoding.h"

#include "support/case_name.h"
#include <gtest/gtest.h>
#include <iconv.h>

namespace telvor {
namespace {

// The C library's converter, as an independent reference for the table.
std::optional<std::string> Iconv(const char* from, const char* to, const std::string& text) {
    // iconv_open takes the target encoding first, the reverse of this helper's parameter order.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string input = text;
    // A UTF-8 character takes at most four bytes, so four per input byte is enough room here, and
    // the extra four keep the buffer non-empty for empty text.
    std::string output(text.size() * 4 + 4, '\0');
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    const std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    // Closing before rc is examined releases the descriptor on the failure path too.
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) {
        return std::nullopt;
    }
    // iconv lowers outLeft by what it wrote. One Cyrillic CP1251 byte gets a buffer of 8, leaves
    // outLeft at 6, and the result is cut to 2 bytes.
    output.resize(output.size() - outLeft);
    return output;
}

TEST(Cp1251, EveryByteMatchesTheCLibrary) {
    // The counter is an int because an 8-bit type could not reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98) {
            continue; // no character in the code page
        }
        const std::string byte(1, static_cast<char>(b));
        const std::optional<std::string> reference = Iconv("CP1251", "UTF-8", byte);
        ASSERT_TRUE(reference.has_value()) << b;
        EXPECT_EQ(Cp1251ToUtf8(byte), *reference) << b;
        EXPECT_EQ(Utf8ToCp1251(*reference).value(), byte) << b;
    }
}

TEST(Cp1251, UnassignedByteSurvivesTheRoundTrip) {
    const std::string byte = "\x98";
    // The byte maps to the code point of the same value: U+0098 is C2 98 in UTF-8, since 2 * 64 +
    // 0x18 = 0x98.
    EXPECT_EQ(Cp1251ToUtf8(byte), "\xC2\x98");
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(byte)).value(), byte);
}

TEST(Cp1251, ReportTextConverts) {
    EXPECT_EQ(Utf8ToCp1251("Код: 417").value(), std::string("\xCA\xEE\xE4: 417"));
    // These three lie outside the run 0xC0 to 0xFF that holds the other Cyrillic letters of this
    // test, so an offset rule for that run would miss them.
    EXPECT_EQ(Utf8ToCp1251("Ёё №").value(), std::string("\xA8\xB8 \xB9"));
    EXPECT_EQ(Cp1251ToUtf8("\xCD\xE0\xE1\xEE\xF0"), "Набор");
}

TEST(Cp1251, CharactersOutsideTheCodePageHaveNoForm) {
    // The first character without a form is the one reported, even after text that converts, as
    // with the second case. The offset in the last case counts bytes from 0, so the bad byte after
    // "ok" is byte 2.
    const struct {
        const char* text;
        Problem problem;
    } cases[] = {
        {"Łódź", {ProblemCode::NotInEncoding, "", "U+0141 has no form in CP1251"}},
        {"Код \u5E74", {ProblemCode::NotInEncoding, "", "U+5E74 has no form in CP1251"}},
        {"\xF0\x9F\x98\x80", {ProblemCode::NotInEncoding, "", "U+1F600 has no form in CP1251"}},
        {"ok\xFF", {ProblemCode::BadData, "", "no UTF-8 at byte 2"}}, // not UTF-8 at all
    };
    for (const auto& c : cases) {
        const Result<std::string> converted = Utf8ToCp1251(c.text);
        ASSERT_FALSE(converted.ok()) << c.text;
        EXPECT_EQ(converted.problem(), c.problem) << c.text;
    }
}

struct Utf8Case {
    const char* name;
    // A std::string keeps its length, so a case can hold a NUL byte inside.
    std::string bytes;
    bool valid;
};

class Utf8ValidityTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ValidityTest, Strict) {
    EXPECT_EQ(IsValidUtf8(GetParam().bytes), GetParam().valid);
}

// Pairs sit on both sides of a limit: F4 8F BF BF is U+10FFFF, the last code point, and F4 90 80
// 80 would be U+110000. Overlong forms and surrogates have a regular bit pattern but are still
// invalid, so checking lead and continuation bytes alone would not pass these cases.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8ValidityTest,
    ::testing::Values(
        Utf8Case{"empty", "", true}, Utf8Case{"ascii", "417 T.T.", true},
        Utf8Case{"cyrillic", "Тестов", true}, Utf8Case{"three_bytes", "\xE2\x82\xAC", true},
        Utf8Case{"four_bytes", "\xF0\x9F\x98\x80", true}, Utf8Case{"highest", "\xF4\x8F\xBF\xBF", true},
        Utf8Case{"nul_inside", std::string("a\0b", 3), true}, Utf8Case{"lone_continuation", "\x80", false},
        Utf8Case{"cp1251_byte", "\xCA\xEE\xE4", false}, Utf8Case{"truncated", "\xD0", false},
        Utf8Case{"truncated_three", "\xE2\x82", false}, Utf8Case{"overlong_slash", "\xC0\xAF", false},
        Utf8Case{"overlong_three", "\xE0\x80\xAF", false}, Utf8Case{"surrogate", "\xED\xA0\x80", false},
        Utf8Case{"beyond_unicode", "\xF4\x90\x80\x80", false}, Utf8Case{"ff", "\xFF", false},
        Utf8Case{"bad_second", "\xD0\x41", false}),
    testing::CaseName());

TEST(Utf8Length, CountsCharacters) {
    EXPECT_EQ(Utf8Length(""), 0u);
    // One ASCII letter and three Cyrillic ones take 1 + 3 * 2 = 7 bytes but count as 4.
    EXPECT_EQ(Utf8Length("Nдоп"), 4u);
    EXPECT_EQ(Utf8Length("\xF0\x9F\x98\x80!"), 2u);
}

struct EscapeCase {
    const char* name;
    std::string text;
    std::size_t maxBytes;
    std::string shown;
};

class EscapedForMessageTest : public ::testing::TestWithParam<EscapeCase> {};

// Besides the exact text, each row must satisfy the general promises: within the byte limit, valid
// UTF-8 and free of ASCII control bytes. The limit includes the dots of a cut.
TEST_P(EscapedForMessageTest, ShowsEveryByteOnOneBoundedLine) {
    const EscapeCase& c = GetParam();
    const std::string shown = EscapedForMessage(c.text, c.maxBytes);
    EXPECT_EQ(shown, c.shown);
    EXPECT_LE(shown.size(), c.maxBytes);
    EXPECT_TRUE(IsValidUtf8(shown));
    for (const char ch : shown) {
        // Without the cast, the bytes of Cyrillic letters would be negative where char is signed
        // and fail the comparison.
        EXPECT_GE(static_cast<unsigned char>(ch), 0x20u) << shown;
        EXPECT_NE(ch, '\x7F') << shown;
    }
}

// A cut reserves three bytes for the dots. With a limit of 9, six bytes remain, which is three
// Cyrillic letters. With a limit of 8, five remain: "abcd" fits, but the two-byte escape after it
// would end at six, so it is dropped whole.
INSTANTIATE_TEST_SUITE_P(
    Texts, EscapedForMessageTest,
    ::testing::Values(EscapeCase{"plain", "sets[2].keys", 200, "sets[2].keys"},
                      EscapeCase{"cyrillic", "Иванов И.И.", 200, "Иванов И.И."},
                      EscapeCase{"newline_and_colour", "a\nb\x1B[31mRED", 200, "a\\nb\\x1B[31mRED"},
                      EscapeCase{"nul_tab_return_delete", std::string("x\0y\t\r\x7F", 6), 200,
                                 "x\\x00y\\t\\r\\x7F"},
                      EscapeCase{"c1_control",
                                 "a\xC2\x85"
                                 "b\xC2\x9B",
                                 200, "a\\u0085b\\u009B"},
                      EscapeCase{"not_utf8", "\xD2\xE5\xF1", 200, "\\xD2\\xE5\\xF1"},
                      EscapeCase{"cut", std::string(300, 'k'), 20, std::string(17, 'k') + "..."},
                      // A cut never splits a character or an escape.
                      EscapeCase{"cut_between_characters", "абвгд", 9, "абв..."},
                      EscapeCase{"cut_before_an_escape", "abcd\n", 8, "abcd\\n"},
                      EscapeCase{"cut_before_an_escape_too_long", "abcd\nefgh", 8, "abcd..."},
                      EscapeCase{"exact_fit", "abcdefgh", 8, "abcdefgh"}),
    testing::CaseName());

TEST(PathForMessage, KeepsTheStartAndTheFileNameOfALongPath) {
    EXPECT_EQ(PathForMessage("/home/op/TELVOR-Quent/a.json", 160), "/home/op/TELVOR-Quent/a.json");
    // The path is far above the limit of 80, so the middle has to give way while the start and the
    // 20-byte last part stay.
    const std::string longPath = "/home/" + std::string(1000, 'd') + "/2024-12-21_417.json";
    const std::string shown = PathForMessage(longPath, 80);
    EXPECT_LE(shown.size(), 80u);
    EXPECT_TRUE(shown.starts_with("/home/d")) << shown;
    EXPECT_TRUE(shown.ends_with("dd/2024-12-21_417.json")) << shown;
    EXPECT_NE(shown.find("..."), std::string::npos) << shown;
    // Escaped in both parts; Cyrillic tails stay whole characters.
    const std::string odd = "/tmp/\n" + std::string(500, 'x') + "/Результаты\x1B.json";
    // The last part takes 30 bytes once escaped: the slash, ten two-byte letters, a four-byte
    // escape and ".json". That leaves room within 60 for the dots and the escaped start.
    const std::string oddShown = PathForMessage(odd, 60);
    EXPECT_LE(oddShown.size(), 60u);
    EXPECT_TRUE(IsValidUtf8(oddShown));
    EXPECT_TRUE(oddShown.starts_with("/tmp/\\n")) << oddShown;
    EXPECT_TRUE(oddShown.ends_with("/Результаты\\x1B.json")) << oddShown;
}

} // namespace
} // namespace telvor

#include "results/text_encoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace telvor {
namespace {

// The C library's converter, as an independent reference for the table.
std::optional<std::string> Iconv(const char* from, const char* to, const std::string& text) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string input = text;
    std::string output(text.size() * 4 + 4, '\0');
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    const std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) {
        return std::nullopt;
    }
    output.resize(output.size() - outLeft);
    return output;
}

TEST(Cp1251, EveryByteMatchesTheCLibrary) {
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98) {
            continue; // no character in the code page
        }
        const std::string byte(1, static_cast<char>(b));
        const std::optional<std::string> reference = Iconv("CP1251", "UTF-8", byte);
        ASSERT_TRUE(reference.has_value()) << b;
        EXPECT_EQ(Cp1251ToUtf8(byte), *reference) << b;
        EXPECT_EQ(Utf8ToCp1251(*reference), byte) << b;
    }
}

TEST(Cp1251, UnassignedByteSurvivesTheRoundTrip) {
    const std::string byte = "\x98";
    EXPECT_EQ(Cp1251ToUtf8(byte), "\xC2\x98");
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(byte)), byte);
}

TEST(Cp1251, ReportTextConverts) {
    EXPECT_EQ(Utf8ToCp1251("Код: 417"), std::string("\xCA\xEE\xE4: 417"));
    EXPECT_EQ(Utf8ToCp1251("Ёё №"), std::string("\xA8\xB8 \xB9"));
    EXPECT_EQ(Cp1251ToUtf8("\xCD\xE0\xE1\xEE\xF0"), "Набор");
}

TEST(Cp1251, CharactersOutsideTheCodePageHaveNoForm) {
    EXPECT_FALSE(Utf8ToCp1251("Łódź").has_value());
    EXPECT_FALSE(Utf8ToCp1251("\u5E74").has_value());
    EXPECT_FALSE(Utf8ToCp1251("\xF0\x9F\x98\x80").has_value());
    EXPECT_FALSE(Utf8ToCp1251("\xFF").has_value()); // not UTF-8 at all
}

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

class Utf8ValidityTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ValidityTest, Strict) {
    EXPECT_EQ(IsValidUtf8(GetParam().bytes), GetParam().valid);
}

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
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(Utf8Length, CountsCharacters) {
    EXPECT_EQ(Utf8Length(""), 0u);
    EXPECT_EQ(Utf8Length("Nдоп"), 4u);
    EXPECT_EQ(Utf8Length("\xF0\x9F\x98\x80!"), 2u);
}

} // namespace
} // namespace telvor

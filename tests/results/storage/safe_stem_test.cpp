/*
 * Checks how a code typed for an examination becomes a piece of a file name, and how that piece
 * joins the date and time into a stem. SafeCodePart is driven by a table of codes with their
 * expected text, then by long codes and by byte values 1 to 255. MakeStem is shown to apply the
 * same replacement, and StemCandidate to number the stems that follow the first.
 */
#include "results/storage/safe_stem.h"

#include <gtest/gtest.h>

#include "results/text_encoding.h"

namespace telvor {
namespace {

struct CodeCase {
    const char* label;
    // A std::string and not a pointer, so that the nul_byte case can carry a zero byte in its
    // middle.
    std::string code;
    std::string safe;
};

class SafeCodePartTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(SafeCodePartTest, KeepsLettersDigitsDashUnderscoreOnly) {
    EXPECT_EQ(SafeCodePart(GetParam().code), GetParam().safe);
}

// A refused character becomes one underscore, so "../../etc/x" begins with six. The é takes two
// bytes yet gives one underscore, while invalid bytes give one each. Device names get an
// underscore appended in either letter case.
INSTANTIATE_TEST_SUITE_P(
    Codes, SafeCodePartTest,
    ::testing::Values(CodeCase{"digits", "417", "417"}, CodeCase{"latin_dash_underscore", "Ab-9_x", "Ab-9_x"},
                      CodeCase{"cyrillic", "Иванов-Ёж", "Иванов-Ёж"},
                      CodeCase{"parent_escape", "../../etc/x", "______etc_x"},
                      CodeCase{"slash", "a/b", "a_b"}, CodeCase{"backslash", "a\\b", "a_b"},
                      CodeCase{"drive", "C:x", "C_x"}, CodeCase{"empty", "", "_"},
                      CodeCase{"spaces", "   ", "___"}, CodeCase{"dot", ".", "_"},
                      CodeCase{"dotdot", "..", "__"}, CodeCase{"device_con", "CON", "CON_"},
                      CodeCase{"device_lower", "nul", "nul_"}, CodeCase{"device_com1", "COM1", "COM1_"},
                      CodeCase{"device_lpt9", "lpt9", "lpt9_"}, CodeCase{"not_device", "CONS", "CONS"},
                      CodeCase{"not_device_com", "COM10", "COM10"}, CodeCase{"control", "a\tb\nc", "a_b_c"},
                      CodeCase{"nul_byte", std::string("a\0b", 3), "a_b"},
                      CodeCase{"latin1_letter", "café", "caf_"},
                      CodeCase{"cyrillic_sign",
                               "\xD2\x83"
                               "a",
                               "_a"},
                      CodeCase{"invalid_utf8", "a\xFF\xC3", "a__"}, CodeCase{"emoji", "a😀b", "a_b"},
                      CodeCase{"quotes_stars", "\"*?<>|", "______"}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(SafeCodePart, CutsLongCodesAtSixtyFourCharactersNotBytes) {
    const std::string latin(300, 'x');
    EXPECT_EQ(SafeCodePart(latin), std::string(64, 'x'));

    // This letter takes two bytes in UTF-8, so a cut at 64 bytes would leave 32 letters, not 64.
    std::string cyrillic;
    for (int i = 0; i < 100; ++i) {
        cyrillic += "ж";
    }
    const std::string cut = SafeCodePart(cyrillic);
    EXPECT_TRUE(IsValidUtf8(cut));
    EXPECT_EQ(Utf8Length(cut), 64u);
}

TEST(SafeCodePart, NeverYieldsASeparatorOrADot) {
    std::string everyByte;
    for (int b = 1; b < 256; ++b) {
        everyByte += static_cast<char>(b);
    }
    // Pieces of 40 stay under the cut at 64 characters; in one string the later bytes would be
    // dropped unchecked.
    for (std::size_t start = 0; start < everyByte.size(); start += 40) {
        const std::string safe = SafeCodePart(everyByte.substr(start, 40));
        EXPECT_EQ(safe.find_first_of("/\\.:"), std::string::npos) << safe;
        EXPECT_FALSE(safe.empty());
    }
}

TEST(MakeStem, DateTimeThenSafeCode) {
    // Milliseconds are dropped, not rounded: 999 leaves the second at 04.
    EXPECT_EQ(MakeStem({2024, 3, 9, 7, 5, 4, 999}, "a/b"), "2024-03-09_07-05-04_a_b");
    EXPECT_EQ(MakeStem({2025, 12, 31, 23, 59, 59, 0}, ""), "2025-12-31_23-59-59__");
}

TEST(StemCandidate, FirstIsTheBaseThenNumbered) {
    EXPECT_EQ(StemCandidate("s", 1), "s");
    EXPECT_EQ(StemCandidate("s", 2), "s-2");
    EXPECT_EQ(StemCandidate("s", 11), "s-11");
}

} // namespace
} // namespace telvor

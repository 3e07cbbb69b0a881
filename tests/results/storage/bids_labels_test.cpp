/*
 * Checks the code-to-label conversion in two tables and the session label in one direct test.
 * BidsLetters is tested as the step that picks and transliterates characters, and BidsLabels as
 * the step that turns a whole list of codes into labels, adding hex digits of a hash where letters
 * alone would not tell two codes apart. Neither table shares state between cases, so a new rule
 * needs only a new row.
 */
#include "results/storage/bids_labels.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace telvor {
namespace {

struct LettersCase {
    const char* name;
    std::string code;
    std::string letters;
};

class BidsLettersTest : public ::testing::TestWithParam<LettersCase> {};

TEST_P(BidsLettersTest, AsciiKeptCyrillicByIcaoTheRestDropped) {
    EXPECT_EQ(BidsLetters(GetParam().code), GetParam().letters);
}

// Only unaccented Latin letters, digits and the listed Cyrillic letters give output; one letter
// may give several, so Щ becomes Shch, while a soft sign gives nothing. Broken UTF-8 costs only
// the broken byte: in the bytes D0 '1' D0 D0 98 the first and second D0 have no valid second byte
// and go, '1' stays, and D0 98 is И, giving "1I".
INSTANTIATE_TEST_SUITE_P(
    Codes, BidsLettersTest,
    ::testing::Values(LettersCase{"ascii", "A-17/b 9", "A17b9"},
                      LettersCase{"russian_small", "абвгдеёжзийклмнопрстуфхцчшщъыьэюя",
                                  "abvgdeezhziiklmnoprstufkhtschshshchieyeiuia"},
                      LettersCase{"russian_capitals", "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ",
                                  "ABVGDEEZhZIIKLMNOPRSTUFKhTsChShShchIeYEIuIa"},
                      LettersCase{"ukrainian_and_belarusian", "ҐЄІЇЎ ґєіїў", "GIeIIUgieiiu"},
                      LettersCase{"a_name", "Ёлкина-Щукина Ю. Э.", "ElkinaShchukinaIuE"},
                      LettersCase{"soft_sign_alone", "Ь-ь", ""},
                      LettersCase{"cyrillic_and_digits", "П-12", "P12"},
                      // Other scripts and Latin letters with marks are not transliterated.
                      LettersCase{"greek_and_accents", "Ωμέγα-7 é", "7"},
                      LettersCase{"three_and_four_bytes", "日本9\xF0\x9F\x98\x80x", "9x"},
                      LettersCase{"stray_bytes",
                                  "\xD0"
                                  "1\xD0\xD0\x98",
                                  "1I"},
                      LettersCase{"lead_byte_at_the_end", "7\xD0", "7"}),
    testing::CaseName());

struct LabelCase {
    const char* name;
    std::vector<std::string> codes;
    std::vector<std::string> labels;
};

// Needed because the std::string constructor repeats a single character, not a text. A count of
// zero or less gives an empty string.
std::string Repeated(const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += part;
    }
    return text;
}

class BidsLabelsTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(BidsLabelsTest, FromTheCodeAloneWithAHashWhereAnythingWasChanged) {
    EXPECT_EQ(BidsLabels(GetParam().codes), GetParam().labels);
    // The same whatever else is exported, and in whatever order.
    for (std::size_t i = 0; i < GetParam().codes.size(); ++i) {
        std::vector<std::string> reversed(GetParam().codes.rbegin(), GetParam().codes.rend());
        // Code i stands at size - 1 - i in the reversed list: with three codes, code 0 is looked
        // up at index 2.
        EXPECT_EQ(BidsLabels(reversed)[reversed.size() - 1 - i], GetParam().labels[i]) << i;
    }
}

// The hash follows the kept letters: "0-07" gives "007" and then d82c890f, while "007" needs no
// hash. Past 64 characters the label is 56 + 8 = 64 long again, so 40 times "Ivanov-" leaves nine
// whole names and "Iv" before the hash.
INSTANTIATE_TEST_SUITE_P(
    Codes, BidsLabelsTest,
    ::testing::Values(
        LabelCase{"plain", {"417", "A12"}, {"417", "A12"}},
        LabelCase{
            "punctuation_dropped_and_hashed", {"0-07", "007", "00-7"}, {"007d82c890f", "007", "0072ea59b35"}},
        LabelCase{"same_code_same_label", {"0-07", "0-07"}, {"007d82c890f", "007d82c890f"}},
        LabelCase{"spaces_count", {" 42", "42"}, {"428106a019", "42"}},
        LabelCase{"cyrillic", {"Иванов", "=Сидоров"}, {"Ivanov2f9714e4", "Sidorov1e30160c"}},
        LabelCase{"nothing_kept", {"", "=+-@"}, {"811c9dc5", "eeb34f34"}},
        LabelCase{"not_applicable", {"n/a"}, {"na3613e041"}},
        // Some file systems ignore letter case: both codes take the longer hash.
        LabelCase{"case_alone", {"ab", "AB", "7"}, {"ab089c4407b545986a", "AB09086407b5a0edaa", "7"}},
        // Up to 64 letters and digits as they are; past that the first 56 and a hash of all.
        LabelCase{"at_the_bound", {std::string(64, 'q')}, {std::string(64, 'q')}},
        LabelCase{"past_the_bound",
                  {std::string(65, 'q'), std::string(64, 'q') + "r"},
                  {std::string(56, 'q') + "1fd6901c", std::string(56, 'q') + "22d694d5"}},
        LabelCase{"a_code_of_240_letters",
                  {Repeated("Ivanov-", 40)},
                  {"IvanovIvanovIvanovIvanovIvanovIvanovIvanovIvanovIvanovIv114abc45"}}),
    testing::CaseName());

// The 999 in the seventh place is cut off, not rounded up into the seconds, and the last value,
// set or absent, does not reach the label.
TEST(BidsSessionLabel, TheRegistrationToTheSecond) {
    EXPECT_EQ(BidsSessionLabel({2025, 3, 1, 10, 0, 0, 999, 180}), "20250301T100000");
    EXPECT_EQ(BidsSessionLabel({2024, 12, 21, 9, 5, 7, 0, std::nullopt}), "20241221T090507");
}

} // namespace
} // namespace telvor

#include "method/selection.h"

#include <cstddef>

namespace telvor {

std::string RebuildSelectionLine(const std::array<bool, kPanelCells>& marked,
                                 const std::array<std::string, kPanelCells>& texts) {
    std::string line;
    for (std::size_t p = 0; p < kPanelCells; ++p) {
        if (marked[p]) {
            line += texts[p];
            line += "  ";
        }
    }
    return line;
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

void CaptureAnswers(TestRecord& record, const std::string& line) {
    const int set = record.CurrentSet;
    if (set < 1 || set > kSets) {
        return;
    }
    // Length / 4 rounded to nearest; the line is built by us, so it is a multiple of 4.
    int count = static_cast<int>((line.size() + 2) / 4);
    if (count > kPanelCells) {
        count = kPanelCells;
    }
    for (int r = 1; r <= count; ++r) {
        const std::size_t first = static_cast<std::size_t>(4 * r - 4);
        // A malformed entry is left as "no answer" rather than guessed at.
        if (first + 1 >= line.size() || !IsDigit(line[first]) || !IsDigit(line[first + 1])) {
            continue;
        }
        const int value = (line[first] - '0') * 10 + (line[first + 1] - '0');
        record.AnswerSheet[r][set].Answer = static_cast<std::uint8_t>(value);
    }
}

} // namespace telvor

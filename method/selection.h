#pragma once

#include <array>
#include <string>

#include "method/test_record.h"

namespace telvor {

// Marked cells' texts in panel order, each followed by two spaces.
// marked[p-1] and texts[p-1] belong to answer cell p.
std::string RebuildSelectionLine(const std::array<bool, kPanelCells>& marked,
                                 const std::array<std::string, kPanelCells>& texts);

// Parses the selection line into the Answer column of record.CurrentSet.
void CaptureAnswers(TestRecord& record, const std::string& line);

} // namespace telvor

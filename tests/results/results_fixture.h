#pragma once
// Files of tests/results/data and the made-up examination they describe.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "results/report.h"
#include "results/results_file.h"

namespace telvor::testing {

inline std::string DataPath(const std::string& name) {
    return std::string(TELVOR_RESULTS_DATA_DIR) + "/" + name;
}

inline std::string ReadData(const std::string& name) {
    std::ifstream in(DataPath(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing fixture " << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lines of a UTF-8 text fixture written with LF.
inline ReportLines ReadLines(const std::string& name) {
    ReportLines lines;
    std::istringstream in(ReadData(name));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The examination behind the example report: 417, Тестов Т.Т., 21.12.2024.
inline ExaminationData ExampleData() {
    Result<ExaminationData> parsed = ReadResultsJson(ReadData("example.json"));
    if (!parsed) {
        ADD_FAILURE() << "example.json: " << parsed.problem().where << ": " << parsed.problem().detail;
        return {};
    }
    return std::move(parsed).value();
}

} // namespace telvor::testing

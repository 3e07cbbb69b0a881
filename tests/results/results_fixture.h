#pragma once
// Files of tests/results/data and the made-up examination they describe.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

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

// A case of hostile_results.json: example.json with the values of `set` at their JSON pointers.
struct HostileResults {
    std::string name;
    nlohmann::json set;
    nlohmann::json document;
    std::optional<std::string> refused; // the field the reader names; nullopt: it reads the file
    bool byFileName = false;            // the case is the file's name, not its contents
};

inline void PrintTo(const HostileResults& c, std::ostream* os) {
    *os << c.name;
}

inline std::vector<HostileResults> HostileResultsTable() {
    const nlohmann::json table = nlohmann::json::parse(ReadData("hostile_results.json"));
    std::vector<HostileResults> cases;
    for (const nlohmann::json& c : table["cases"]) {
        HostileResults hostile{c["name"], c["set"], nlohmann::json::parse(ReadData("example.json")),
                               std::nullopt, c.contains("file_name_latin1")};
        for (const auto& [pointer, value] : c["set"].items()) {
            hostile.document[nlohmann::json::json_pointer(pointer)] = value;
        }
        if (!c["refused"].is_null()) {
            hostile.refused = c["refused"].get<std::string>();
        }
        cases.push_back(std::move(hostile));
    }
    return cases;
}

} // namespace telvor::testing

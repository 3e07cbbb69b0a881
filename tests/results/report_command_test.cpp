/*
 * Runs the report command in process and checks its exit status, its output text and its error
 * text. A test picks a locale with Use and then calls Report, which hands the command two string
 * streams and returns what was left in them. The order matters, since the number and date forms
 * follow the locale: the same fixture prints 33.80 and a 12-hour clock under en_US. Successful
 * runs give status 0 and are compared with stored report texts; the runs in the BadRun table must
 * give status 2, nothing on out and one line on err.
 */
#include "results/report_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "results/locale_guard.h"
#include "results/results_fixture.h"

namespace telvor {
namespace {

using telvor::testing::DataPath;
using telvor::testing::ReadData;
using telvor::testing::ReadLines;

struct CommandRun {
    // Neither 0 nor 2, the two statuses the tests expect, so an unset status cannot pass as a
    // result.
    int status = -1;
    std::string out;
    std::string err;
};

CommandRun Report(std::vector<std::string> args) {
    std::ostringstream out;
    std::ostringstream err;
    CommandRun run;
    run.status = RunReportCommand(args, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// Ends the last line too, so {"a", ""} becomes "a\r\n\r\n"; joining with separators would lose the
// final line end.
std::string WithCrLf(const ReportLines& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

class ReportCommandTest : public telvor::testing::LocaleTest {};

TEST_F(ReportCommandTest, Utf8UnderRussianSettings) {
    Use("ru_RU.UTF-8");
    const CommandRun run = Report({"--report", DataPath("example.json")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, WithCrLf(ReadLines("example_report_ru.txt")));
    EXPECT_EQ(run.out.substr(0, 2), "\xD0\xA0"); // "Р", no byte order mark in front
}

TEST_F(ReportCommandTest, Cp1251Bytes) {
    Use("ru_RU.UTF-8");
    const CommandRun run = Report({"--report", DataPath("example.json"), "--encoding", "cp1251"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The expected bytes were made by another converter from the UTF-8 text.
    EXPECT_EQ(run.out, ReadData("example_report_ru.cp1251"));
    EXPECT_EQ(run.out.substr(0, 3), "\xD0\xE5\xE7"); // "Рез"
    // The last report line is empty: one CR LF ends the line before it and the second is its own.
    EXPECT_EQ(run.out.substr(run.out.size() - 4), "\r\n\r\n");
}

TEST_F(ReportCommandTest, SameTextWhenTheLocaleItselfIsCp1251) {
    Use("ru_RU.CP1251");
    // Covers the joined option form and the upper-case name, where the test above uses two
    // arguments and lower case.
    const CommandRun run = Report({"--report", DataPath("example.json"), "--encoding=CP1251"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, ReadData("example_report_ru.cp1251"));
}

TEST_F(ReportCommandTest, EnglishSettings) {
    Use("en_US.UTF-8");
    const CommandRun run = Report({DataPath("example.json")});
    ASSERT_EQ(run.status, 0);
    // The line ends on both sides pin the whole line, so extra text before or after it would fail.
    // The labels stay Russian; the date puts the month first.
    EXPECT_NE(run.out.find("\r\nКод: 417  Имя: Тестов Т.Т.  Дата ПФО: 12/21/2024 10:15:02 AM\r\n"),
              std::string::npos);
    EXPECT_NE(run.out.find("\r\n33.80\r\n4.62\r\n"), std::string::npos);
}

TEST_F(ReportCommandTest, IncompleteExaminations) {
    Use("ru_RU.UTF-8");
    // Unfinished examinations must print a prefix of the full report: four header lines after
    // registration, and two more once the instruction is over.
    const ReportLines full = ReadLines("example_report_ru.txt");
    const CommandRun registered = Report({"--report", DataPath("incomplete_registered.json")});
    EXPECT_EQ(registered.status, 0);
    EXPECT_EQ(registered.out, WithCrLf(ReportLines(full.begin(), full.begin() + 4)));
    const CommandRun started = Report({"--report", DataPath("incomplete_started.json")});
    EXPECT_EQ(started.status, 0);
    EXPECT_EQ(started.out, WithCrLf(ReportLines(full.begin(), full.begin() + 6)));
}

struct BadRun {
    // Becomes the last part of the test's name, where GoogleTest takes letters, digits and
    // underscores.
    const char* name;
    std::vector<std::string> args; // "@x" stands for the fixture x
    const char* errorPart;         // must appear in the one line on err
    bool usage = false;            // about the command line rather than the file
};

// GoogleTest finds this through the namespace of BadRun; without it a failing case would be
// printed as raw bytes.
void PrintTo(const BadRun& run, std::ostream* os) {
    *os << run.name;
}

class ReportCommandFailureTest : public telvor::testing::LocaleTest,
                                 public ::testing::WithParamInterface<BadRun> {};

TEST_P(ReportCommandFailureTest, OneLineOnErrAndStatusTwo) {
    Use("ru_RU.UTF-8");
    std::vector<std::string> args;
    std::string file;
    for (const std::string& arg : GetParam().args) {
        // A bare "@" leaves an empty name after substr(1), so the "directory" case passes the path
        // DataPath gives for no file name.
        args.push_back(arg.rfind('@', 0) == 0 ? DataPath(arg.substr(1)) : arg);
        if (arg.rfind('@', 0) == 0) {
            file = args.back();
        }
    }
    const CommandRun run = Report(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty());
    // The first line feed must be the last character, which means one terminated line. The
    // emptiness check has to come first: for an empty string both sides would be npos and the
    // comparison would pass.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(GetParam().errorPart), std::string::npos) << run.err;
    // Errors about the command line start with the program's name, errors about a file with the
    // path as it was passed.
    const std::string start = GetParam().usage ? std::string("telvor-quent: ") : file + ": ";
    EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ReportCommandFailureTest,
    ::testing::Values(
        BadRun{"missing_file", {"--report", "@no_such_file.json"}, "cannot open"},
        BadRun{"directory", {"--report", "@"}, "cannot read"},
        BadRun{"not_json", {"--report", "@not_json.txt"}, "not JSON"},
        BadRun{"truncated", {"--report", "@truncated.json"}, "sets[1]"},
        BadRun{"invalid_utf8", {"--report", "@name_in_cp1251.json"}, "subject.name: invalid UTF-8"},
        BadRun{"eight_keys", {"--report", "@bad_keys.json"}, "sets[2].keys: expected 9 numbers"},
        BadRun{"negative_clicks", {"--report", "@negative_clicks.json"}, "sets[4].clicks"},
        BadRun{"not_in_cp1251",
               {"--report", "@name_not_in_cp1251.json", "--encoding", "cp1251"},
               "subject.name"},
        BadRun{"no_file", {"--report"}, "usage", true},
        BadRun{"encoding_without_value", {"--report", "@example.json", "--encoding"}, "usage", true},
        BadRun{"unknown_encoding", {"--report", "@example.json", "--encoding", "koi8-r"}, "koi8-r", true},
        BadRun{"two_files", {"--report", "@example.json", "@example.json"}, "unexpected", true},
        BadRun{"unknown_option", {"--report", "@example.json", "--html"}, "--html", true}),
    [](const auto& tested) { return std::string(tested.param.name); });

// The same fixture is refused in the table above when cp1251 is asked for, so the refusal depends
// on the encoding and not on the name itself.
TEST_F(ReportCommandTest, NameOutsideCp1251IsFineInUtf8) {
    Use("ru_RU.UTF-8");
    const CommandRun run = Report({"--report", DataPath("name_not_in_cp1251.json")});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Имя: Łukasz Ż.  Дата"), std::string::npos);
}

} // namespace
} // namespace telvor

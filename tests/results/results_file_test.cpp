/*
 * Checks the JSON results file from both sides: what ReadResultsJson accepts or refuses, and what
 * WriteResultsJson puts out. Good data goes from ExaminationData to text and back through Read and
 * must come back equal; bad text goes through ReadError, which expects a refusal and hands back
 * its Problem. The validation tables break one thing in a valid document and compare the path of
 * the named field. Further tables cover syntax errors, nesting depth and error messages, and the
 * time and offset parsers are tried on their own. The last part does the same for the optional
 * screen record.
 */
#include "results/results_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

#include "results/iso_time.h"
#include "results/results_fixture.h"
#include "support/case_name.h"

namespace telvor {
namespace {

using telvor::testing::ExampleData;
using telvor::testing::ReadData;
using Json = nlohmann::json;
using namespace std::chrono_literals;

// For texts that must be accepted. A refusal is recorded as a failure with its field and detail,
// and an empty examination is returned, so the calling test goes on and may report further
// mismatches.
ExaminationData Read(const std::string& text) {
    Result<ExaminationData> parsed = ReadResultsJson(text);
    if (!parsed) {
        ADD_FAILURE() << parsed.problem().where << ": " << parsed.problem().detail;
        return {};
    }
    // Moves the data out of the local result instead of copying its sets and events.
    return std::move(parsed).value();
}

// The refusal, always as bad data: `where` names the field, `detail` says what is wrong.
Problem ReadError(const std::string& text) {
    Result<ExaminationData> parsed = ReadResultsJson(text);
    if (parsed) {
        // Some inputs here are megabytes long, so the failure message shows at most the first 200
        // bytes.
        ADD_FAILURE() << "accepted: " << text.substr(0, 200);
        return {};
    }
    EXPECT_EQ(parsed.problem().code, ProblemCode::BadData);
    return parsed.problem();
}

TEST(ResultsFile, ReadsTheExample) {
    const ExaminationData data = ExampleData();
    EXPECT_TRUE(data.complete);
    EXPECT_EQ(data.code, "417");
    EXPECT_EQ(data.name, "Тестов Т.Т.");
    EXPECT_EQ(data.registeredAt, (LocalDateTime{2024, 12, 21, 10, 15, 2, 345}));
    EXPECT_EQ(data.instructionMs, 95000ms);
    EXPECT_EQ(data.exampleClicks, 12);
    EXPECT_EQ(data.finishedAt, (LocalDateTime{2024, 12, 21, 10, 20, 41, 120}));
    // From 10:15:02 to 10:20:41 is 339 s. The duration in the example is whole seconds; with the
    // milliseconds of the two times it would be 338.775 s.
    EXPECT_EQ(data.durationMs, 339000ms);
    ASSERT_EQ(data.sets.size(), 5u);
    const SetRecord& first = data.sets[0];
    EXPECT_EQ(first.set, 1);
    EXPECT_EQ(first.keys, (std::array<int, kTargets>{35, 19, 45, 87, 53, 26, 61, 78, 47}));
    EXPECT_EQ(first.answers, (std::vector<int>{43, 45, 26, 63, 47, 35, 53, 87, 37}));
    EXPECT_EQ(first.clicks, 13);
    // Agrees with the clock readings below: the handler's 1055201 less the end of the exposure,
    // 1015001, is 40200 ms.
    EXPECT_EQ(first.timeMs, 40200ms);
    ASSERT_EQ(first.events.size(), 13u);
    EXPECT_EQ(first.events[0], (ClickEvent{1800ms, 2, true}));
    // Readings of a clock, not lengths: the exposure lasted 1015001 - 1000000 = 15001 ms.
    EXPECT_EQ(first.exposure, (Exposure{ClockTime(1000000ms), ClockTime(1015001ms)}));
    EXPECT_EQ(first.enterEventMs, 1055198ms);
    EXPECT_EQ(first.enterHandlerMs, ClockTime(1055201ms));
    // Written before the program's version and the UTC offsets were recorded.
    EXPECT_EQ(data.programVersion, std::nullopt);
    EXPECT_EQ(data.registeredAt.utcOffsetMinutes, std::nullopt);
    EXPECT_EQ(data.finishedAt->utcOffsetMinutes, std::nullopt);
}

TEST(ResultsFile, RecordsTheProgramVersionAndTheUtcOffsets) {
    // A new examination starts with the running program's version. The example above reads back
    // with none, so the reader has to clear this default when a file lacks the field instead of
    // claiming the current version.
    EXPECT_EQ(ExaminationData{}.programVersion, std::string(ProgramVersion()));
    ExaminationData data = ExampleData();
    data.programVersion = "2.1.0";
    data.registeredAt.utcOffsetMinutes = 180;
    // Negative and not a whole hour: -330 is -(5 * 60 + 30), written "-05:30". The sign belongs to
    // the whole offset, minutes included.
    data.finishedAt->utcOffsetMinutes = -330;
    const std::string written = WriteResultsJson(data);
    const Json j = Json::parse(written);
    EXPECT_EQ(j["program_version"], "2.1.0");
    // The local time keeps its form without an offset; the offset goes into a field of its own.
    EXPECT_EQ(j["registered_at"], "2024-12-21T10:15:02.345");
    EXPECT_EQ(j["registered_utc_offset"], "+03:00");
    EXPECT_EQ(j["finished_utc_offset"], "-05:30");
    EXPECT_EQ(Read(written), data);
    // A clock with an offset no reader accepts leaves it out rather than spoil the file.
    data.registeredAt.utcOffsetMinutes = 15 * 60;
    EXPECT_FALSE(Json::parse(WriteResultsJson(data)).contains("registered_utc_offset"));
    EXPECT_EQ(Read(WriteResultsJson(data)).registeredAt.utcOffsetMinutes, std::nullopt);
}

TEST(ResultsFile, TheOperatorIsKeptWhereThereWasOne) {
    ExaminationData data = ExampleData();
    // With no operator the field is left out, not written as null.
    EXPECT_FALSE(Json::parse(WriteResultsJson(data)).contains("operator"));
    data.operatorName = "Иванова А.А.";
    const std::string written = WriteResultsJson(data);
    EXPECT_EQ(Json::parse(written)["operator"], Json({{"name", "Иванова А.А."}}));
    EXPECT_EQ(Read(written), data);
}

TEST(ResultsFile, TheRegionalFormsOfTheReportAreKeptWhereTheyWereRecorded) {
    ExaminationData data = ExampleData();
    data.formats.reset();
    EXPECT_FALSE(Json::parse(WriteResultsJson(data)).contains("regional_formats"));
    // With no recorded forms, ReportFormats returns the ones passed as its second argument.
    EXPECT_EQ(ReportFormats(Read(WriteResultsJson(data)), RegionalFormats::English()),
              RegionalFormats::English());
    // English forms are recorded and Russian ones offered as the fallback below, so a report that
    // wrongly used the fallback would differ.
    data.formats = RegionalFormats::English();
    const std::string written = WriteResultsJson(data);
    EXPECT_EQ(Json::parse(written)["regional_formats"],
              Json({{"decimal_separator", "."}, {"short_date", "%m/%d/%Y"}, {"long_time", "%I:%M:%S %p"}}));
    EXPECT_EQ(Read(written), data);
    // The report of the file is the one written at the examination, whatever the reader's forms.
    EXPECT_EQ(RenderReport(Read(written), ReportFormats(Read(written), RegionalFormats::Russian())),
              RenderReport(data, RegionalFormats::English()));
}

TEST(ResultsFile, RoundTripKeepsEverything) {
    ExaminationData data = ExampleData();
    // The edits reach the states a set may be in: no exposure, no event time for Enter, no events,
    // a negative time and no answers. They sit in different sets, so one cannot hide another.
    data.sets[1].exposure.reset();
    data.sets[1].enterEventMs.reset();
    data.sets[2].events.clear();
    data.sets[3].timeMs = -250ms; // across a clock step: kept as it is
    data.sets[4].answers.clear();
    // Quotes and a backslash must be escaped in JSON; a lost or doubled escape would change the
    // name on reading.
    data.name = "Тестов \"Т\" Т.\\";
    const std::string written = WriteResultsJson(data);
    EXPECT_EQ(Read(written), data);
    // The writing is stable: the same data gives the same bytes.
    EXPECT_EQ(WriteResultsJson(Read(written)), written);
}

// The display's refreshes of each exposure and how the examination was timed.
ExaminationData WithTiming() {
    ExaminationData data = ExampleData();
    for (SetRecord& set : data.sets) {
        // Set 1 starts at refresh 61000, set 2 at 62000, so values mixed up between sets would
        // show.
        const auto onset = static_cast<std::uint64_t>(60'000 + 1000 * set.set);
        set.exposure->onsetRefresh = RefreshStamp{onset, std::chrono::microseconds(999'999'400)};
        // 900 refreshes of 16.666 ms are 14,999,400 microseconds, so the stamps agree with the
        // refresh period given below.
        set.exposure->offsetRefresh =
            RefreshStamp{onset + 900, std::chrono::microseconds(999'999'400 + 14'999'400)};
        set.exposure->refreshPeriodNs = 16'666'000ns;
        set.exposure->frames = kFramesOnRefresh;
    }
    // One exposure on the timer, the window having been resized under it.
    Exposure& resized = *data.sets[2].exposure;
    // The loop above has already filled these in; they are cleared because an exposure on the
    // timer has no refreshes to name.
    resized.onsetRefresh.reset();
    resized.offsetRefresh.reset();
    resized.refreshPeriodNs.reset();
    resized.frames = kFramesOnTimer;
    resized.framesNote = "the frame is 1280x1005, the window 1280x1024";
    // The record for the whole examination carries the timer and the same note as the one exposure
    // that used it, though the other four ran on the display's refreshes.
    data.timing = TimingRecord{kFramesOnTimer, resized.framesNote, "realtime", "SCHED_FIFO 1"};
    return data;
}

TEST(ResultsFile, RefreshesAndTimingAreWrittenAndReadBack) {
    ExaminationData data = WithTiming();
    // Leaves an onset without an offset: one refresh may be known without the other, and the
    // missing one is left out of the file.
    data.sets[3].exposure->offsetRefresh.reset();
    const std::string written = WriteResultsJson(data);
    EXPECT_EQ(Read(written), data);
    const Json j = Json::parse(written);
    EXPECT_EQ(j["sets"][0]["exposure"]["onset_refresh"]["counter"], 61'000);
    // 999,999,400 + 14,999,400 microseconds.
    EXPECT_EQ(j["sets"][0]["exposure"]["offset_refresh"]["us"], 1'014'998'800);
    EXPECT_EQ(j["sets"][0]["exposure"]["refresh_period_ns"], 16'666'000);
    EXPECT_EQ(j["sets"][0]["exposure"]["frames"], "display-refresh");
    // An empty note is still written, as an empty string, unlike the optional refresh stamps,
    // which are left out.
    EXPECT_EQ(j["sets"][0]["exposure"]["frames_note"], "");
    EXPECT_FALSE(j["sets"][3]["exposure"].contains("offset_refresh"));
    EXPECT_EQ(j["sets"][2]["exposure"]["frames"], "timer");
    EXPECT_EQ(j["sets"][2]["exposure"]["frames_note"], "the frame is 1280x1005, the window 1280x1024");
    EXPECT_EQ(j["timing"]["frames"], "timer");
    EXPECT_EQ(j["timing"]["priority_detail"], "SCHED_FIFO 1");
}

TEST(ResultsFile, WorkstationRecordIsWrittenAndReadBack) {
    ExaminationData data = WithTiming();
    // In the order platform, unavailable, failed, frames, as the checks below show. The two lists
    // have different contents, so swapping them would be noticed.
    data.workstation = WorkstationRecord{
        "xwayland", {"pointer-motion", "pointer-placement"}, {"keyboard-layout"}, kFramesOnXwaylandPresent};
    const std::string written = WriteResultsJson(data);
    EXPECT_EQ(Read(written), data);
    const Json j = Json::parse(written);
    EXPECT_EQ(j["workstation"]["platform"], "xwayland");
    EXPECT_EQ(j["workstation"]["unavailable"], Json::array({"pointer-motion", "pointer-placement"}));
    EXPECT_EQ(j["workstation"]["failed"], Json::array({"keyboard-layout"}));
    EXPECT_EQ(j["workstation"]["frames"], "xwayland-present");
    // The report is the method's: the desktop changes nothing in it.
    const RegionalFormats formats = RegionalFormats::Russian();
    // The left side has gone through a file with the workstation record, the right side never had
    // one; the reports must still be equal.
    EXPECT_EQ(RenderReport(Read(written), formats), RenderReport(WithTiming(), formats));
    // A file without it reads as before.
    EXPECT_FALSE(Read(WriteResultsJson(WithTiming())).workstation.has_value());
    EXPECT_FALSE(Json::parse(WriteResultsJson(WithTiming())).contains("workstation"));
}

// Files written before the refreshes and the timing were kept read as they did, and
// the new fields change nothing the report says.
TEST(ResultsFile, FilesWithoutTheTimingFieldsReadAndReportAsBefore) {
    const ExaminationData old = ExampleData();
    EXPECT_FALSE(old.timing.has_value());
    EXPECT_FALSE(old.sets[0].exposure->onsetRefresh.has_value());
    EXPECT_FALSE(old.sets[0].exposure->refreshPeriodNs.has_value());
    // The frames and note fields are plain strings, so their absence from a file reads as empty
    // text and not as a missing value.
    EXPECT_EQ(old.sets[0].exposure->frames, "");
    EXPECT_EQ(old.sets[0].exposure->framesNote, "");
    const ExaminationData timed = Read(WriteResultsJson(WithTiming()));
    const RegionalFormats formats = RegionalFormats::Russian();
    // Compares an examination with all the timing fields, taken through a file, with one that has
    // none of them.
    EXPECT_EQ(RenderReport(timed, formats), RenderReport(old, formats));
}

// Other programs' files and older ones depend on these names, so they are checked on the parsed
// JSON; a round trip alone would pass if reader and writer were renamed together.
TEST(ResultsFile, WrittenFormKeepsTheAgreedNamesAndNulls) {
    ExaminationData data = ExampleData();
    data.complete = false;
    data.finishedAt.reset();
    data.durationMs.reset();
    data.sets.resize(2);
    data.sets[1].exposure.reset();
    const Json j = Json::parse(WriteResultsJson(data));
    EXPECT_EQ(j["format"], "telvor-quent-results");
    EXPECT_EQ(j["version"], 1);
    EXPECT_EQ(j["complete"], false);
    EXPECT_EQ(j["subject"]["name"], "Тестов Т.Т.");
    EXPECT_EQ(j["registered_at"], "2024-12-21T10:15:02.345");
    EXPECT_EQ(j["instruction_ms"], 95000);
    // The document is const, and operator[] on a const object needs the key to exist, so contains
    // comes first. It also tells a written null from a field left out.
    EXPECT_TRUE(j.contains("finished_at") && j["finished_at"].is_null());
    EXPECT_TRUE(j.contains("duration_ms") && j["duration_ms"].is_null());
    EXPECT_EQ(j["sets"][0]["time_ms"], 40200);
    EXPECT_EQ(j["sets"][0]["exposure"]["offset_ms"], 1015001);
    EXPECT_EQ(j["sets"][0]["events"][0]["marked"], true);
    // A missing exposure is left out, unlike the finish time above, which is written as null.
    EXPECT_FALSE(j["sets"][1].contains("exposure"));
    EXPECT_EQ(j["sets"][1]["panel"].size(), 36u);
}

// The smallest examination that must survive a file: someone is registered and nothing has been
// started. The instruction time and the example clicks are null together, and the list of sets is
// empty.
TEST(ResultsFile, RegisteredOnlyFileHasNulls) {
    ExaminationData data;
    data.code = "12";
    data.name = "Б.";
    data.registeredAt = {2024, 12, 21, 9, 0, 0, 0};
    const Json j = Json::parse(WriteResultsJson(data));
    EXPECT_TRUE(j["instruction_ms"].is_null());
    EXPECT_TRUE(j["example_clicks"].is_null());
    EXPECT_TRUE(j["sets"].empty());
    EXPECT_EQ(Read(WriteResultsJson(data)), data);
}

TEST(ResultsFile, OptionalPerSetFieldsMayBeLeftOut) {
    Json j = Json::parse(ReadData("example.json"));
    for (auto& set : j["sets"]) {
        set.erase("events");
        set.erase("exposure");
        set.erase("enter_event_ms");
        // Null is accepted here as well as a missing field; the other three are erased.
        set["enter_handler_ms"] = nullptr;
    }
    const ExaminationData data = Read(j.dump());
    EXPECT_TRUE(data.sets[0].events.empty());
    EXPECT_FALSE(data.sets[0].exposure.has_value());
    EXPECT_FALSE(data.sets[4].enterHandlerMs.has_value());
}

// One way to spoil a valid document. The edit changes the parsed JSON in place, and field is the
// full path the reader must name, with indexes counted from 0: "sets[2].keys" belongs to set 3.
struct Broken {
    const char* name;
    std::function<void(Json&)> edit;
    const char* field;
};

class ResultsFileValidationTest : public ::testing::TestWithParam<Broken> {};

// Starts from the valid example each time, so the edit is the one reason for a refusal. The path
// is compared whole, since a parent or neighbouring field would mislead whoever has to repair the
// file.
TEST_P(ResultsFileValidationTest, NamesTheBadField) {
    Json j = Json::parse(ReadData("example.json"));
    GetParam().edit(j);
    // The document goes through dump, which throws on invalid UTF-8; inputs with broken bytes are
    // therefore given as raw text in the syntax table further down.
    const Problem error = ReadError(j.dump());
    EXPECT_EQ(error.where, GetParam().field) << error.detail;
    EXPECT_FALSE(error.detail.empty());
}

// Takes the index from 0, not the set number, and returns a reference so that an edit reaches the
// document itself.
Json& Set(Json& j, int i) {
    return j["sets"][static_cast<std::size_t>(i)];
}

// Besides types and ranges, the cases pin rules between fields: the two instruction fields are
// null together, as are the finish time and duration, answers must be on the panel and in its
// order, and the keys must be distinct. Where the contents of a list are wrong the path has an
// index; where its length is wrong it names the list.
INSTANTIATE_TEST_SUITE_P(
    Fields, ResultsFileValidationTest,
    ::testing::Values(
        Broken{"not_an_object", [](Json& j) { j = Json::array(); }, ""},
        Broken{"format_missing", [](Json& j) { j.erase("format"); }, "format"},
        Broken{"format_other", [](Json& j) { j["format"] = "telvor-quent-report"; }, "format"},
        Broken{"version_2", [](Json& j) { j["version"] = 2; }, "version"},
        Broken{"version_text", [](Json& j) { j["version"] = "1"; }, "version"},
        Broken{"complete_text", [](Json& j) { j["complete"] = "yes"; }, "complete"},
        Broken{"subject_missing", [](Json& j) { j.erase("subject"); }, "subject"},
        Broken{"code_number", [](Json& j) { j["subject"]["code"] = 417; }, "subject.code"},
        Broken{"code_tab", [](Json& j) { j["subject"]["code"] = "41\t7"; }, "subject.code"},
        Broken{"name_newline", [](Json& j) { j["subject"]["name"] = "Тестов\nТ.Т."; }, "subject.name"},
        Broken{"name_c1_control", [](Json& j) { j["subject"]["name"] = "Тестов\u0085"; }, "subject.name"},
        Broken{"name_delete", [](Json& j) { j["subject"]["name"] = "Т\x7F"; }, "subject.name"},
        Broken{"name_missing", [](Json& j) { j["subject"].erase("name"); }, "subject.name"},
        Broken{"operator_text", [](Json& j) { j["operator"] = "Иванова"; }, "operator"},
        Broken{"operator_name_missing", [](Json& j) { j["operator"] = Json::object(); }, "operator.name"},
        Broken{"operator_name_number", [](Json& j) { j["operator"] = {{"name", 1}}; }, "operator.name"},
        Broken{"operator_name_newline", [](Json& j) { j["operator"] = {{"name", "a\nb"}}; }, "operator.name"},
        Broken{"formats_text", [](Json& j) { j["regional_formats"] = "ru"; }, "regional_formats"},
        Broken{"formats_date_missing",
               [](Json& j) { j["regional_formats"] = {{"decimal_separator", ","}, {"long_time", "%H"}}; },
               "regional_formats.short_date"},
        Broken{"formats_separator_number",
               [](Json& j) {
                   // The other two forms are valid strings, so the number used as a separator is
                   // what gets refused.
                   j["regional_formats"] = {{"decimal_separator", 1}, {"short_date", "%d"}, {"long_time", "%H"}};
               },
               "regional_formats.decimal_separator"},
        Broken{"registered_garbled", [](Json& j) { j["registered_at"] = "21.12.2024 10:15"; }, "registered_at"},
        Broken{"offset_no_colon", [](Json& j) { j["registered_utc_offset"] = "+0300"; }, "registered_utc_offset"},
        Broken{"offset_number", [](Json& j) { j["registered_utc_offset"] = 180; }, "registered_utc_offset"},
        Broken{"offset_too_far", [](Json& j) { j["finished_utc_offset"] = "+14:30"; }, "finished_utc_offset"},
        Broken{"version_of_program_number", [](Json& j) { j["program_version"] = 2; }, "program_version"},
        Broken{"version_of_program_empty", [](Json& j) { j["program_version"] = ""; }, "program_version"},
        Broken{"registered_month_13", [](Json& j) { j["registered_at"] = "2024-13-21T10:15:02.345"; },
               "registered_at"},
        Broken{"registered_feb_29_2023", [](Json& j) { j["registered_at"] = "2023-02-29T10:15:02"; }, "registered_at"},
        Broken{"instruction_float", [](Json& j) { j["instruction_ms"] = 95000.5; }, "instruction_ms"},
        Broken{"instruction_missing", [](Json& j) { j.erase("instruction_ms"); }, "instruction_ms"},
        Broken{"example_clicks_negative", [](Json& j) { j["example_clicks"] = -1; }, "example_clicks"},
        Broken{"example_clicks_alone", [](Json& j) { j["example_clicks"] = nullptr; }, "example_clicks"},
        Broken{"finished_garbled", [](Json& j) { j["finished_at"] = "soon"; }, "finished_at"},
        Broken{"duration_alone", [](Json& j) { j["duration_ms"] = nullptr; }, "duration_ms"},
        Broken{"complete_but_unfinished",
               [](Json& j) {
                   // Both fields are cleared together, because a null in one alone is refused at
                   // that field, as "duration_alone" shows. What remains is an examination marked
                   // complete without an end, and the refusal names "complete".
                   j["finished_at"] = nullptr;
                   j["duration_ms"] = nullptr;
               },
               "complete"},
        Broken{"finished_with_four_sets",
               [](Json& j) {
                   // Removes the fifth set. The finish time stays, and it is the field named,
                   // because a finished test needs all five.
                   j["sets"].erase(4);
               },
               "finished_at"},
        Broken{"sets_without_start",
               [](Json& j) {
                   // Everything that would contradict a missing instruction is cleared except the
                   // sets. Left as it was, the finish time or the complete mark could be refused
                   // in place of "instruction_ms".
                   j["complete"] = false;
                   j["finished_at"] = nullptr;
                   j["duration_ms"] = nullptr;
                   j["instruction_ms"] = nullptr;
                   j["example_clicks"] = nullptr;
               },
               "instruction_ms"},
        Broken{"sets_object", [](Json& j) { j["sets"] = Json::object(); }, "sets"},
        Broken{"six_sets", [](Json& j) { j["sets"].push_back(j["sets"][0]); }, "sets"},
        Broken{"set_number_order", [](Json& j) { std::swap(Set(j, 1), Set(j, 2)); }, "sets[1].set"},
        Broken{"set_number_zero", [](Json& j) { Set(j, 0)["set"] = 0; }, "sets[0].set"},
        Broken{"keys_eight", [](Json& j) { Set(j, 2)["keys"].erase(8); }, "sets[2].keys"},
        Broken{"keys_ten", [](Json& j) { Set(j, 2)["keys"].push_back(14); }, "sets[2].keys"},
        Broken{"key_repeated", [](Json& j) { Set(j, 0)["keys"][4] = 35; }, "sets[0].keys[4]"},
        Broken{"key_multiple_of_ten", [](Json& j) { Set(j, 0)["keys"][1] = 20; }, "sets[0].keys[1]"},
        Broken{"key_equal_digits", [](Json& j) { Set(j, 0)["keys"][1] = 33; }, "sets[0].keys[1]"},
        Broken{"key_three_digits", [](Json& j) { Set(j, 0)["keys"][1] = 190; }, "sets[0].keys[1]"},
        Broken{"key_text", [](Json& j) { Set(j, 0)["keys"][1] = "19"; }, "sets[0].keys[1]"},
        Broken{"panel_35", [](Json& j) { Set(j, 3)["panel"].erase(35); }, "sets[3].panel"},
        Broken{"panel_repeated", [](Json& j) { Set(j, 3)["panel"][1] = Set(j, 3)["panel"][0]; }, "sets[3].panel[1]"},
        Broken{"panel_without_a_key",
               [](Json& j) {
                   // 19 is a key of set 1; 14 is neither a key nor on this panel.
                   for (auto& v : Set(j, 0)["panel"]) {
                       // Keeps 14 free for the second loop. If it were on the panel already, that
                       // loop would make a repeat, and the refusal would name an element instead
                       // of the panel.
                       if (v == 14) {
                           v = 15;
                       }
                   }
                   for (auto& v : Set(j, 0)["panel"]) {
                       if (v == 19) {
                           // The panel still has 36 numbers, but key 19 is no longer among them,
                           // so no single element is wrong and the path stops at the panel.
                           v = 14;
                       }
                   }
               },
               "sets[0].panel"},
        Broken{"answers_37",
               [](Json& j) {
                   // The panel's own numbers are valid answers in the right order, 36 of them. One
                   // more makes 37, so the length is at issue and the path has no index.
                   Set(j, 0)["answers"] = Set(j, 0)["panel"];
                   Set(j, 0)["answers"].push_back(12);
               },
               "sets[0].answers"},
        Broken{"answer_zero", [](Json& j) { Set(j, 1)["answers"][3] = 0; }, "sets[1].answers[3]"},
        Broken{"answer_100", [](Json& j) { Set(j, 1)["answers"][3] = 100; }, "sets[1].answers[3]"},
        Broken{"answer_off_the_panel", [](Json& j) { Set(j, 1)["answers"][0] = 11; }, "sets[1].answers[0]"},
        Broken{"answers_out_of_panel_order",
               [](Json& j) { std::swap(Set(j, 1)["answers"][0], Set(j, 1)["answers"][1]); }, "sets[1].answers[1]"},
        Broken{"clicks_negative", [](Json& j) { Set(j, 4)["clicks"] = -3; }, "sets[4].clicks"},
        Broken{"clicks_huge", [](Json& j) { Set(j, 4)["clicks"] = 4294967296LL; }, "sets[4].clicks"},
        Broken{"time_missing", [](Json& j) { Set(j, 4).erase("time_ms"); }, "sets[4].time_ms"},
        Broken{"time_float", [](Json& j) { Set(j, 4)["time_ms"] = 27.8; }, "sets[4].time_ms"},
        Broken{"time_beyond_int64", [](Json& j) { Set(j, 4)["time_ms"] = 18446744073709551615ULL; },
               "sets[4].time_ms"},
        Broken{"event_cell_37", [](Json& j) { Set(j, 0)["events"][2]["cell"] = 37; }, "sets[0].events[2].cell"},
        Broken{"event_marked_number", [](Json& j) { Set(j, 0)["events"][2]["marked"] = 1; },
               "sets[0].events[2].marked"},
        Broken{"event_ms_missing", [](Json& j) { Set(j, 0)["events"][0].erase("ms"); }, "sets[0].events[0].ms"},
        Broken{"exposure_text", [](Json& j) { Set(j, 0)["exposure"] = "15 s"; }, "sets[0].exposure"},
        Broken{"exposure_offset_missing", [](Json& j) { Set(j, 0)["exposure"].erase("offset_ms"); },
               "sets[0].exposure.offset_ms"},
        Broken{"enter_event_text", [](Json& j) { Set(j, 0)["enter_event_ms"] = "late"; }, "sets[0].enter_event_ms"},
        Broken{"refresh_text", [](Json& j) { Set(j, 0)["exposure"]["onset_refresh"] = "60"; },
               "sets[0].exposure.onset_refresh"},
        Broken{"refresh_counter_negative",
               [](Json& j) { Set(j, 0)["exposure"]["onset_refresh"] = {{"counter", -1}, {"us", 5}}; },
               "sets[0].exposure.onset_refresh.counter"},
        Broken{"refresh_time_missing",
               [](Json& j) { Set(j, 0)["exposure"]["offset_refresh"] = {{"counter", 1}}; },
               "sets[0].exposure.offset_refresh.us"},
        Broken{"offset_refresh_before_onset",
               [](Json& j) {
                   // The counter steps back from 900 to 899 while the time moves on from 5 to 6,
                   // so it is the counter that must be refused.
                   Set(j, 0)["exposure"]["onset_refresh"] = {{"counter", 900}, {"us", 5}};
                   Set(j, 0)["exposure"]["offset_refresh"] = {{"counter", 899}, {"us", 6}};
               },
               "sets[0].exposure.offset_refresh.counter"},
        Broken{"refresh_period_zero", [](Json& j) { Set(j, 0)["exposure"]["refresh_period_ns"] = 0; },
               "sets[0].exposure.refresh_period_ns"},
        Broken{"timing_not_object", [](Json& j) { j["timing"] = "fifo"; }, "timing"},
        Broken{"timing_priority_number", [](Json& j) { j["timing"] = {{"priority", 1}}; }, "timing.priority"},
        Broken{"timing_note_control", [](Json& j) { j["timing"] = {{"frames_note", "a\x01"}}; },
               "timing.frames_note"},
        Broken{"workstation_not_object", [](Json& j) { j["workstation"] = "x11"; }, "workstation"},
        Broken{"workstation_platform_missing", [](Json& j) { j["workstation"] = Json::object(); },
               "workstation.platform"},
        Broken{"workstation_platform_spaces", [](Json& j) { j["workstation"] = {{"platform", "x 11"}}; },
               "workstation.platform"},
        Broken{"workstation_platform_long",
               [](Json& j) { j["workstation"] = {{"platform", std::string(65, 'x')}}; }, "workstation.platform"},
        Broken{"workstation_unavailable_text",
               [](Json& j) { j["workstation"] = {{"platform", "x11"}, {"unavailable", "cursor"}}; },
               "workstation.unavailable"},
        Broken{"workstation_unavailable_too_many",
               [](Json& j) {
                   // The 33 entries are short and alike; the refusal names the list and not one of
                   // its entries, so it is the count that is too large.
                   j["workstation"] = {{"platform", "x11"}, {"unavailable", Json(std::vector<std::string>(33, "a"))}};
               },
               "workstation.unavailable"},
        Broken{"workstation_failed_number",
               [](Json& j) { j["workstation"] = {{"platform", "x11"}, {"failed", {"cursor", 4}}}; },
               "workstation.failed[1]"},
        Broken{"workstation_frames_control",
               [](Json& j) { j["workstation"] = {{"platform", "x11"}, {"frames", "a\x02"}}; }, "workstation.frames"},
        Broken{"exposure_frames_number", [](Json& j) { Set(j, 1)["exposure"]["frames"] = 3; },
               "sets[1].exposure.frames"},
        Broken{"exposure_note_control", [](Json& j) { Set(j, 1)["exposure"]["frames_note"] = "a\x07"; },
               "sets[1].exposure.frames_note"}),
    testing::CaseName());

// The hostile table every reader and writer of the lab is tried on: a time or a count out of
// the range a results file holds is refused with its field named; what the reader takes,
// negative times within the range too, it writes back as the file held it.
class HostileResultsTest : public ::testing::TestWithParam<telvor::testing::HostileResults> {};

// Each row of the table is a whole document. A row with a refused field must fail at that field;
// the others must be read, and the values they set must come out of the writer unchanged.
TEST_P(HostileResultsTest, RefusedWithItsFieldOrKeptAsItIs) {
    const telvor::testing::HostileResults& c = GetParam();
    const std::string text = c.document.dump();
    if (c.refused) {
        const Problem error = ReadError(text);
        EXPECT_EQ(error.where, *c.refused) << error.detail;
        EXPECT_FALSE(error.detail.empty());
        // A refused document gives no data, so the checks of written values below do not apply.
        return;
    }
    const ExaminationData data = Read(text);
    const Json written = Json::parse(WriteResultsJson(data));
    // The keys of this object are JSON pointers into the document, and the values are what was
    // placed there.
    for (const auto& [pointer, value] : c.set.items()) {
        EXPECT_EQ(written[Json::json_pointer(pointer)], value) << pointer;
    }
    // Reading the written form again must give equal data, so nothing outside the listed values
    // was lost either.
    EXPECT_EQ(Read(written.dump()), data);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileResultsTest,
                         ::testing::ValuesIn(telvor::testing::HostileResultsTable()), testing::CaseName());

TEST(ResultsFile, TimesReadUpToTheirBoundEitherWay) {
    // The bound itself is accepted on both sides of zero, and one millisecond further out is
    // refused.
    for (const std::int64_t ms : {-kMaxFileMs, kMaxFileMs}) {
        Json j = Json::parse(ReadData("example.json"));
        Set(j, 1)["time_ms"] = ms;
        EXPECT_EQ(Read(j.dump()).sets[1].timeMs.count(), ms);
        // Steps away from zero: -kMaxFileMs becomes one less, kMaxFileMs one more.
        Set(j, 1)["time_ms"] = ms + (ms < 0 ? -1 : 1);
        EXPECT_EQ(ReadError(j.dump()).where, "sets[1].time_ms");
    }
}

// Text that fails before there is a document to validate. The message is compared by its start,
// since the rest may carry the parser's own wording.
struct BadText {
    const char* name;
    std::string text;
    const char* field;
    const char* messageStart;
};

class ResultsFileSyntaxTest : public ::testing::TestWithParam<BadText> {};

TEST_P(ResultsFileSyntaxTest, NamesThePlaceOfTheFault) {
    // The field is the place reached when reading broke off, so even a file cut in the middle
    // points to where it ends.
    const Problem error = ReadError(GetParam().text);
    EXPECT_EQ(error.where, GetParam().field);
    EXPECT_EQ(error.detail.rfind(GetParam().messageStart, 0), 0u) << error.detail;
    // Raw input bytes never reach the message.
    for (const char c : error.detail) {
        // Plain char may be signed, and a byte from 0x80 up would then compare as negative; the
        // cast makes both limits hold. Printable ASCII, 0x20 to 0x7E, is all that passes.
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F)
            << error.detail;
    }
}

// The truncated text breaks off inside the code string, so "subject.code" is named; the extra
// comma is in the second element, so "sets[1]" is. In the CP1251 name, 0xD2 opens a two-byte UTF-8
// sequence but 0xE5 cannot continue it. The binary text needs its length of 3, because a string
// built from the literal alone would end at the leading zero byte.
INSTANTIATE_TEST_SUITE_P(
    Texts, ResultsFileSyntaxTest,
    ::testing::Values(
        BadText{"empty", "", "", "not JSON"}, BadText{"words", "TELVOR report", "", "not JSON"},
        BadText{"truncated", R"({"format": "telvor-quent-results", "subject": {"code": "4)", "subject.code",
                "not JSON"},
        BadText{"array_element", R"({"sets": [{"set": 1}, {"set": 2,]})", "sets[1]", "not JSON"},
        BadText{"name_in_cp1251", "{\"subject\": {\"code\": \"417\", \"name\": \"\xD2\xE5\xF1\"}}",
                "subject.name", "invalid UTF-8"},
        BadText{"binary", std::string("\x00\x01\xFF", 3), "", "invalid UTF-8"}),
    testing::CaseName());

TEST(ResultsFile, DeepNestingIsRefusedWithoutACrash) {
    // 100000 levels are far past the bound of 32 that the nesting cases below pin. The refusal
    // concerns the whole text, so no field is named.
    const std::string text = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(ReadError(text).where, "");
}

// Builds nesting that opens and closes again and again; zero or fewer times gives an empty text.
std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// refusedAt is the offset, counted from 0, of the bracket that opens level 33.
struct NestingCase {
    const char* name;
    std::string text;
    std::size_t refusedAt; // std::string::npos: within the bound
};

class NestingBoundTest : public ::testing::TestWithParam<NestingCase> {};

TEST_P(NestingBoundTest, RefusesBeforeParsingOnlyPastTheBound) {
    const NestingCase& c = GetParam();
    // Called directly as well as through the reader, so both the scan and the reader's use of it
    // are covered.
    EXPECT_EQ(JsonNestingExceededAt(c.text), c.refusedAt);
    const Problem error = ReadError(c.text);
    if (c.refusedAt == std::string::npos) {
        // None of these texts is a results file, so even those within the bound are refused; what
        // matters is that the reason is not the nesting.
        EXPECT_EQ(error.detail.find("nested deeper"), std::string::npos) << error.detail;
    } else {
        EXPECT_EQ(error.where, "");
        // The offset in the message is the one the scan returned, counted from 0.
        EXPECT_EQ(error.detail, "nested deeper than 32 levels at byte " + std::to_string(c.refusedAt));
    }
}

// Thirty-two brackets fill bytes 0 to 31, so the 33rd is at byte 32. The object text opens three
// levels in its first 15 bytes; the 30th of the following braces opens level 33, at 15 + 29 = 44.
// An escaped quote must not end the string, or the brackets after it would count. The repeated
// piece opens 500 brackets but is never deeper than 5.
INSTANTIATE_TEST_SUITE_P(
    Texts, NestingBoundTest,
    ::testing::Values(
        NestingCase{"arrays_at_the_bound", std::string(32, '[') + std::string(32, ']'), std::string::npos},
        NestingCase{"arrays_past_the_bound", std::string(33, '[') + std::string(33, ']'), 32},
        NestingCase{"objects_past_the_bound", R"({"a":{"a":{"a":)" + std::string(40, '{'), 15 + 29},
        NestingCase{"brackets_in_strings_do_not_count",
                    R"({"subject": {"code": ")" + std::string(100, '[') + R"(\"[[["}})", std::string::npos},
        NestingCase{"closed_levels_do_not_count", Repeated("[[[[[]]]]]", 100), std::string::npos},
        NestingCase{"sixty_megabytes_of_brackets", std::string(60u << 20, '['), 32}),
    testing::CaseName());

// The text may hold control characters or very long tokens; field is how the path must look after
// escaping and shortening.
struct MessageCase {
    const char* name;
    std::string text;
    std::string field;
};

class ParseMessageTest : public ::testing::TestWithParam<MessageCase> {};

// Whatever a file holds, the error is one short printable line.
TEST_P(ParseMessageTest, EscapesAndBoundsWhatTheFileHeld) {
    const Problem error = ReadError(GetParam().text);
    EXPECT_EQ(error.where, GetParam().field);
    // The inputs run to about a megabyte, so an error that copied a token whole would break these
    // limits.
    EXPECT_LE(error.where.size(), 256u);
    EXPECT_LE(error.detail.size(), 512u);
    for (const std::string* part : {&error.where, &error.detail}) {
        for (const char c : *part) {
            // Bytes above 0x7F are allowed here, unlike in the syntax test; the cast keeps them
            // from counting as negative. Line feeds, escape characters and DEL must have been
            // replaced.
            EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << *part;
            EXPECT_NE(c, '\x7F') << *part;
        }
    }
}

// The JSON escapes are decoded first, so the key really holds a line feed and an escape character;
// the path shows them as text again. The long key keeps 61 characters, which with "..." makes 64.
// The index after a key is the element where reading stopped: 1 after "[1,", 0 after "[".
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseMessageTest,
    ::testing::Values(
        MessageCase{"key_with_newline_and_colour", R"({"a\nb\u001b[31mRED": [1,}})", "a\\nb\\x1B[31mRED[1]"},
        MessageCase{"key_with_nul", R"({"x\u0000y": [,]})", "x\\x00y[0]"},
        MessageCase{"long_key", "{\"" + std::string(100000, 'k') + "\": [,]}",
                    std::string(61, 'k') + "...[0]"},
        MessageCase{"long_token", "{\"format\": \"" + std::string(1u << 20, 'a'), "format"},
        MessageCase{"long_number", "{\"version\": 1" + std::string(1u << 20, '0') + "x}", "version"}),
    testing::CaseName());

// A text and whether it is accepted; the parsed fields are checked by the round trip of
// WritesAndReadsBack.
struct IsoCase {
    const char* text;
    bool ok;
};

class IsoLocalTest : public ::testing::TestWithParam<IsoCase> {};

TEST_P(IsoLocalTest, Parses) {
    LocalDateTime t;
    EXPECT_EQ(ParseIsoLocal(GetParam().text, t), GetParam().ok);
}

// 2000 is a leap year, as it divides by 400, and 1900 is not. The milliseconds are either absent
// or three digits. A blank in place of the T, a trailing Z, hour 24 and a sign before the year are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, IsoLocalTest,
    ::testing::Values(IsoCase{"2024-12-21T10:15:02.345", true}, IsoCase{"2024-12-21T10:15:02", true},
                      IsoCase{"2024-02-29T23:59:59.999", true}, IsoCase{"2000-02-29T00:00:00", true},
                      IsoCase{"1900-02-29T00:00:00", false}, IsoCase{"2024-12-21 10:15:02", false},
                      IsoCase{"2024-12-21T24:00:00", false}, IsoCase{"2024-12-21T10:60:00", false},
                      IsoCase{"2024-12-21T10:15:02.34", false}, IsoCase{"2024-12-21T10:15:02Z", false},
                      IsoCase{"2024-04-31T10:15:02", false}, IsoCase{"+024-12-21T10:15:02", false}));

struct OffsetCase {
    const char* text;
    std::optional<int> minutes; // nullopt: refused
};

class UtcOffsetTest : public ::testing::TestWithParam<OffsetCase> {};

// The two functions are checked against each other: an accepted text must come back exactly as it
// was written, so an offset has one spelling.
TEST_P(UtcOffsetTest, ParsesAndWritesBack) {
    int minutes = 0;
    const bool ok = ParseUtcOffset(GetParam().text, minutes);
    // Stops the test on a mismatch, because the next lines read an optional that may be empty.
    ASSERT_EQ(ok, GetParam().minutes.has_value());
    if (ok) {
        EXPECT_EQ(minutes, *GetParam().minutes);
        EXPECT_EQ(FormatUtcOffset(minutes), GetParam().text);
    }
}

// -12:45 is -(12 * 60 + 45) = -765. The largest offset accepted here is 14 hours, and one minute
// more is refused. The sign, two digits on each side and minutes below 60 are required.
INSTANTIATE_TEST_SUITE_P(Texts, UtcOffsetTest,
                         ::testing::Values(OffsetCase{"+03:00", 180}, OffsetCase{"-05:30", -330},
                                           OffsetCase{"+00:00", 0}, OffsetCase{"+14:00", 840},
                                           OffsetCase{"-12:45", -765}, OffsetCase{"+14:01", std::nullopt},
                                           OffsetCase{"+03:60", std::nullopt},
                                           OffsetCase{"03:00", std::nullopt},
                                           OffsetCase{"+3:00", std::nullopt}, OffsetCase{"Z", std::nullopt},
                                           OffsetCase{"+03:0a", std::nullopt}));

TEST(UtcOffset, AnyIntIsWrittenWithoutOverflow) {
    // The smallest int has no positive counterpart in an int, so it cannot simply be negated. Its
    // size, 2147483648 minutes, is 35791394 hours and 8 minutes; the last two digits of the hours
    // are kept, giving 94:08.
    EXPECT_EQ(FormatUtcOffset(std::numeric_limits<int>::min()), "-94:08");
    EXPECT_EQ(FormatUtcOffset(std::numeric_limits<int>::max()), "+94:07");
}

TEST(IsoWithOffset, CarriesTheOffsetWhenKnown) {
    LocalDateTime t{2025, 1, 2, 3, 4, 5, 6};
    // Without an offset nothing is added, not even "+00:00", which would claim UTC. The 6 ms are
    // padded to three digits.
    EXPECT_EQ(FormatIsoWithOffset(t), "2025-01-02T03:04:05.006");
    t.utcOffsetMinutes = 180;
    EXPECT_EQ(FormatIsoWithOffset(t), "2025-01-02T03:04:05.006+03:00");
}

// Single-digit fields show that the writer pads them, as the parser expects fixed widths.
TEST(IsoLocal, WritesAndReadsBack) {
    const LocalDateTime t{2025, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(FormatIsoLocal(t), "2025-01-02T03:04:05.006");
    LocalDateTime back;
    ASSERT_TRUE(ParseIsoLocal(FormatIsoLocal(t), back));
    EXPECT_EQ(back, t);
}

// --- the screen record ---------------------------------------------------------

// A 1920 x 1080 screen at 175 %, the area scaled to fit its 1097 x 617 logical pixels.
ScreenRecord LaptopScreen() {
    ScreenRecord screen;
    // 1920 / 1.75 is 1097.14 and 1080 / 1.75 is 617.14; the logical sizes are the whole pixels.
    screen.logicalWidthPx = 1097;
    screen.logicalHeightPx = 617;
    screen.deviceWidthPx = 1920;
    screen.deviceHeightPx = 1080;
    screen.devicePixelRatio = 1.75;
    screen.physicalWidthMm = 344.0;
    screen.physicalHeightMm = 193.5;
    screen.refreshHz = 59.95;
    // Given to the last digit of a double, so that the comparisons after reading back show any
    // loss of precision.
    screen.areaScale = 0.8237650200267023;
    screen.digitHeightMm = 12.84;
    return screen;
}

TEST(ResultsFile, ScreenRecordIsWrittenOnceAndReadBack) {
    ExaminationData data = ExampleData();
    data.screen = LaptopScreen();
    const std::string written = WriteResultsJson(data);
    const Json j = Json::parse(written);
    ASSERT_TRUE(j.contains("screen"));
    EXPECT_EQ(j["screen"]["device_width_px"], 1920);
    EXPECT_EQ(j["screen"]["logical_height_px"], 617);
    EXPECT_EQ(j["screen"]["device_pixel_ratio"], 1.75);
    EXPECT_EQ(j["screen"]["area_scale"], 0.8237650200267023);
    // One screen record serves the whole examination; the sets do not repeat it.
    EXPECT_FALSE(j["sets"][0].contains("screen"));
    EXPECT_EQ(Read(written), data);
    // Writing again must give the same text, so the fractions are not altered by passing through
    // the file.
    EXPECT_EQ(WriteResultsJson(Read(written)), written);

    // What the system does not know is written as null and read back as absent.
    data.screen->physicalWidthMm.reset();
    data.screen->physicalHeightMm.reset();
    data.screen->digitHeightMm.reset();
    // The sizes in millimetres and the refresh rate are optional; the pixel counts, the pixel
    // ratio and the area scale stay set.
    data.screen->refreshHz.reset();
    const std::string unknown = WriteResultsJson(data);
    EXPECT_TRUE(Json::parse(unknown)["screen"]["physical_width_mm"].is_null());
    EXPECT_EQ(Read(unknown), data);
}

TEST(ResultsFile, AFileWithoutTheScreenRecordReadsAndReportsAsBefore) {
    const ExaminationData older = ExampleData();
    EXPECT_FALSE(older.screen.has_value());
    // An examination without a screen leaves the field out altogether, whereas an unknown value
    // inside a screen record is written as null.
    EXPECT_FALSE(Json::parse(WriteResultsJson(older)).contains("screen"));
    ExaminationData newer = older;
    newer.screen = LaptopScreen();
    const ExaminationData reread = Read(WriteResultsJson(newer));
    // The screen record must not reach the report, so both examinations print alike.
    EXPECT_EQ(RenderReport(reread, RegionalFormats::Russian()),
              RenderReport(older, RegionalFormats::Russian()));
}

// A suite of its own over the same Broken type; here the edit receives the screen object instead
// of the whole document.
class ResultsFileScreenValidationTest : public ::testing::TestWithParam<Broken> {};

TEST_P(ResultsFileScreenValidationTest, NamesTheBadField) {
    Json j = Json::parse(ReadData("example.json"));
    ExaminationData data;
    data.screen = LaptopScreen();
    // The valid screen part is taken from the writer's own output and put into the example, so the
    // field names are not repeated here by hand.
    j["screen"] = Json::parse(WriteResultsJson(data))["screen"];
    GetParam().edit(j["screen"]);
    const Problem error = ReadError(j.dump());
    EXPECT_EQ(error.where, GetParam().field) << error.detail;
}

// Pixel sizes must be whole and above zero, and the ratio a number above zero. A scale above 1 or
// below 0 is refused. The sizes in millimetres and the refresh rate may be null when unknown, but
// a negative or zero size or a text is still refused.
INSTANTIATE_TEST_SUITE_P(
    Fields, ResultsFileScreenValidationTest,
    ::testing::Values(
        Broken{"not_an_object", [](Json& s) { s = Json::array(); }, "screen"},
        Broken{"width_missing", [](Json& s) { s.erase("logical_width_px"); }, "screen.logical_width_px"},
        Broken{"width_zero", [](Json& s) { s["device_width_px"] = 0; }, "screen.device_width_px"},
        Broken{"height_fraction", [](Json& s) { s["device_height_px"] = 1080.5; }, "screen.device_height_px"},
        Broken{"ratio_zero", [](Json& s) { s["device_pixel_ratio"] = 0; }, "screen.device_pixel_ratio"},
        Broken{"ratio_text", [](Json& s) { s["device_pixel_ratio"] = "1.75"; }, "screen.device_pixel_ratio"},
        Broken{"scale_above_one", [](Json& s) { s["area_scale"] = 1.25; }, "screen.area_scale"},
        Broken{"scale_negative", [](Json& s) { s["area_scale"] = -0.5; }, "screen.area_scale"},
        Broken{"scale_missing", [](Json& s) { s.erase("area_scale"); }, "screen.area_scale"},
        Broken{"physical_negative", [](Json& s) { s["physical_height_mm"] = -193.5; },
               "screen.physical_height_mm"},
        Broken{"refresh_text", [](Json& s) { s["refresh_hz"] = "60"; }, "screen.refresh_hz"},
        Broken{"digit_zero", [](Json& s) { s["digit_height_mm"] = 0; }, "screen.digit_height_mm"}),
    testing::CaseName());

} // namespace
} // namespace telvor

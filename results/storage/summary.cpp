/*
 * Turns examinations stored as JSON files into a CSV table with one row each. The folder is listed
 * in sorted order, each file becomes either an examination or a skipped file with its reason, and
 * the recorded answers are scored anew. The scores and the recorded data then become typed cells,
 * which are written as text in the chosen dialect. The column list and the cell list are built
 * separately and paired by index, so a change to one needs the same change in the other.
 */
#include "results/storage/summary.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "method/scoring.h"
#include "results/formatting.h"
#include "results/iso_time.h"
#include "results/results_file.h"
#include "results/storage/durable_file.h"
#include "results/storage/file_exam_recorder.h"
#include "results/storage/results_folder.h"
#include "results/text_encoding.h"

namespace telvor {

namespace fs = std::filesystem;

namespace {

const char* Separator(CsvDialect dialect) {
    return dialect == CsvDialect::Excel ? ";" : ",";
}

// Goes together with Separator: the dialect with the decimal comma separates its fields with
// semicolons.
RegionalFormats CsvNumbers(CsvDialect dialect) {
    RegionalFormats formats;
    formats.decimalSeparator = dialect == CsvDialect::Excel ? "," : ".";
    return formats;
}

// An inner quote is doubled, so a"b becomes "a""b".
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::string ExactSeconds(std::chrono::milliseconds duration, const std::string& decimal) {
    // Unsigned, so that the magnitude of the lowest count has room too.
    const std::int64_t ms = duration.count();
    const std::uint64_t magnitude =
        ms < 0 ? 0 - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
    const std::uint64_t thousandths = magnitude % 1000;
    // Leading zeros are kept: 1050 ms leaves 50 thousandths, written as "050", which makes
    // "1.050".
    const char fraction[] = {static_cast<char>('0' + thousandths / 100),
                             static_cast<char>('0' + thousandths / 10 % 10),
                             static_cast<char>('0' + thousandths % 10), '\0'};
    // The sign is put on separately because the whole seconds can be 0: -50 ms gives "-0.050".
    return (ms < 0 ? "-" : "") + std::to_string(magnitude / 1000) + decimal + fraction;
}

ExaminationScore ScoreRecorded(const ExaminationData& data) {
    TestRecord record;
    for (const SetRecord& s : data.sets) {
        // The set number is used as an index below, so one out of range must not get past here.
        if (s.set < 1 || s.set > kSets) {
            continue;
        }
        for (int k = 1; k <= kTargets; ++k) {
            // The answer sheet counts rows from 1, the recorded keys from 0.
            record.AnswerSheet[k][s.set].Key = static_cast<std::uint8_t>(s.keys[k - 1]);
        }
        // The list of answers may have any length: those beyond kPanelCells are dropped, and with
        // fewer the remaining rows keep what TestRecord starts with.
        const std::size_t rows = std::min<std::size_t>(s.answers.size(), kPanelCells);
        for (std::size_t r = 0; r < rows; ++r) {
            record.AnswerSheet[r + 1][s.set].Answer = static_cast<std::uint8_t>(s.answers[r]);
        }
        record.SetClicks[s.set] = static_cast<std::int32_t>(s.clicks);
        record.SetTimes[s.set] = SecondsOf(s.timeMs);
    }
    return ScoreExamination(record);
}

// A decimal separator other than a comma selects the RFC 4180 form.
CsvDialect DefaultCsvDialect(const RegionalFormats& formats) {
    return formats.decimalSeparator == "," ? CsvDialect::Excel : CsvDialect::Rfc4180;
}

// The spelling must match exactly: "Excel" gives nullopt.
std::optional<CsvDialect> ParseCsvDialect(const std::string& name) {
    if (name == "excel") {
        return CsvDialect::Excel;
    }
    if (name == "rfc4180") {
        return CsvDialect::Rfc4180;
    }
    return std::nullopt;
}

std::string CsvField(const std::string& text, CsvDialect dialect) {
    // The comma is special in the Excel dialect too, although the semicolon separates there: 12,50
    // is written in quotes.
    const char* special = dialect == CsvDialect::Excel ? ",;\"\r\n" : ",\"\r\n";
    // Blanks at either end are quoted because a reader that trims bare fields would lose them. The
    // test for empty text comes first, as front() and back() need a character.
    const bool padded = !text.empty() && (IsBlank(text.front()) || IsBlank(text.back()));
    return padded || text.find_first_of(special) != std::string::npos ? Quoted(text) : text;
}

// A spreadsheet may take a text that begins with one of these characters for a formula: "=1+2"
// becomes "'=1+2", and "'a" becomes "''a".
std::string SpreadsheetText(const std::string& text) {
    // A text that already begins with the apostrophe gets one too, so that removing the first
    // apostrophe of any cell that has one gives back every text exactly.
    if (!text.empty() && std::string_view("=+-@\t\r'").find(text.front()) != std::string_view::npos) {
        return "'" + text;
    }
    return text;
}

// The RFC 4180 form keeps the text as it is, with no apostrophe added. The Excel form quotes any
// text that is not empty, even one without special characters; an empty one stays a bare empty
// field.
std::string CsvText(const std::string& text, CsvDialect dialect) {
    if (dialect == CsvDialect::Rfc4180) {
        return CsvField(text, dialect);
    }
    return text.empty() ? text : Quoted(SpreadsheetText(text));
}

// Built on the first call and shared afterwards. There are 5 columns before the sets, 5 for each
// set and 7 after them; SummaryCells must give its cells in this order.
const std::vector<SummaryColumn>& SummaryColumns() {
    static const std::vector<SummaryColumn> columns = [] {
        std::vector<SummaryColumn> c = {{"stem", SummaryType::Text},
                                        {"code", SummaryType::Text},
                                        {"name", SummaryType::Text},
                                        {"registered_at", SummaryType::DateTime},
                                        {"complete", SummaryType::Boolean}};
        for (int n = 1; n <= kSets; ++n) {
            const std::string i = std::to_string(n);
            c.push_back({"N_" + i, SummaryType::Integer});
            c.push_back({"N_plus_" + i, SummaryType::Integer});
            c.push_back({"N_minus_" + i, SummaryType::Integer});
            c.push_back({"T_" + i, SummaryType::Seconds});
            c.push_back({"N_extra_" + i, SummaryType::Integer});
        }
        // The decimals here and for the scale must equal those SummaryCells passes to Rounded, or
        // the CSV and the cells would no longer show the same number.
        c.push_back({"Tcp", SummaryType::Decimal, 2});
        c.push_back({"SD", SummaryType::Decimal, 2});
        c.push_back({"V", SummaryType::Decimal, 2});
        c.push_back({"program_version", SummaryType::Text});
        c.push_back({"scale", SummaryType::Decimal, 4});
        c.push_back({"operator", SummaryType::Text});
        c.push_back({"workstation", SummaryType::Text});
        return c;
    }();
    return columns;
}

namespace {

// The value the CSV shows, so that both forms of the summary hold the same number.
double Rounded(double value, int decimals) {
    // Written with a decimal point whatever the dialect, since std::from_chars accepts no comma.
    const std::string text = FormatFixed(value, 0, decimals, CsvNumbers(CsvDialect::Rfc4180));
    // std::from_chars leaves its target alone when it cannot parse, so the unrounded value remains
    // in that case.
    double rounded = value;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return rounded;
}

std::string CsvCell(const SummaryColumn& column, const SummaryCell& cell, CsvDialect dialect) {
    const RegionalFormats numbers = CsvNumbers(dialect);
    // One overload for each kind of cell. The numeric kinds and bool convert to one another, so
    // dropping an overload could send its value silently to another one.
    struct Writer {
        const SummaryColumn& column;
        const RegionalFormats& numbers;
        CsvDialect dialect;
        // A missing value is an empty field, which keeps it apart from a measured 0.
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string& text) const { return CsvText(text, dialect); }
        std::string operator()(std::int64_t n) const { return std::to_string(n); }
        // In Excel the decimal comma puts these in quotes.
        std::string operator()(std::chrono::milliseconds ms) const {
            // 1500 ms gives 1.500 in the RFC 4180 form and "1,500", quotes included, in the Excel
            // form.
            return CsvField(ExactSeconds(ms, numbers.decimalSeparator), dialect);
        }
        std::string operator()(double value) const {
            return CsvField(FormatFixed(value, 0, column.decimals, numbers), dialect);
        }
        std::string operator()(const LocalDateTime& t) const { return FormatIsoWithOffset(t); }
        std::string operator()(bool flag) const { return flag ? "true" : "false"; }
    };
    return std::visit(Writer{column, numbers, dialect}, cell);
}

} // namespace

// An empty list leaves no label behind. Platform P with a and b unavailable and nothing failed
// gives "P; unavailable: a b".
std::string WorkstationSummary(const WorkstationRecord& workstation) {
    std::string text = workstation.platform;
    const auto list = [&text](const char* label, const std::vector<std::string>& names) {
        if (names.empty()) {
            return;
        }
        text += std::string("; ") + label + ":";
        for (const std::string& name : names) {
            text += " " + name;
        }
    };
    list("unavailable", workstation.unavailable);
    list("failed", workstation.failed);
    return text;
}

// Each branch adds as many cells as its alternative, so that a missing value never shifts the
// columns after it.
std::vector<SummaryCell> SummaryCells(const std::string& stem, const ExaminationData& data) {
    const ExaminationScore score = ScoreRecorded(data);
    std::vector<SummaryCell> cells = {stem, data.code, data.name, data.registeredAt, data.complete};
    for (int n = 1; n <= kSets; ++n) {
        // Sets are looked up by their number, so their order in the file does not matter.
        const auto s =
            std::find_if(data.sets.begin(), data.sets.end(), [n](const SetRecord& r) { return r.set == n; });
        if (s == data.sets.end()) {
            cells.insert(cells.end(), 5, std::monostate());
            continue;
        }
        const SetScore& sc = score.scores[n];
        // The time is the recorded count of milliseconds, not the seconds made for scoring, so
        // ExactSeconds can write it without rounding.
        cells.insert(cells.end(), {std::int64_t{sc.N}, std::int64_t{sc.NPlus}, std::int64_t{sc.NMinus},
                                   s->timeMs, std::int64_t{sc.Extra}});
    }
    // The statistics mean something only over all five sets.
    if (data.complete && data.sets.size() == static_cast<std::size_t>(kSets)) {
        cells.insert(cells.end(), {Rounded(score.stats.MeanTime, 2), Rounded(score.stats.SD, 2),
                                   Rounded(score.stats.V, 2)});
    } else {
        cells.insert(cells.end(), 3, std::monostate());
    }
    cells.emplace_back(data.programVersion.value_or(""));
    // Below 1 where the screen was too small for the designed area; empty in older files.
    if (data.screen) {
        cells.emplace_back(Rounded(data.screen->areaScale, 4));
    } else {
        cells.emplace_back();
    }
    cells.emplace_back(data.operatorName.value_or(""));
    if (data.workstation) {
        cells.emplace_back(WorkstationSummary(*data.workstation));
    } else {
        cells.emplace_back();
    }
    return cells;
}

std::string SummaryHeader(CsvDialect dialect) {
    std::string header;
    for (const SummaryColumn& column : SummaryColumns()) {
        // An empty header marks the first column, which works because the first name is not empty.
        header += (header.empty() ? "" : Separator(dialect)) + column.name;
    }
    return header;
}

std::string SummaryRow(const std::string& stem, const ExaminationData& data, CsvDialect dialect) {
    const std::vector<SummaryColumn>& columns = SummaryColumns();
    const std::vector<SummaryCell> cells = SummaryCells(stem, data);
    std::string row;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // The index decides here, not an empty row as in the header: the first cell may itself be
        // empty, and its separator must still follow.
        row += (i == 0 ? "" : Separator(dialect)) + CsvCell(columns[i], cells[i], dialect);
    }
    return row;
}

// Gives the whole list or a problem: an error halfway through the folder discards the names found
// so far.
Result<std::vector<fs::path>> ListResultsFiles(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> files;
    // The forms that take `ec` report an error instead of throwing. The loop ends on one, and the
    // check after it tells that from the end of the folder.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        // The extension is compared exactly, so "a.JSON" is passed over, as are names that begin
        // with a dot. A folder named "x.json" is listed, and ReadFolderFile then reports it as
        // skipped.
        if (p.extension() == ".json" && !PathToUtf8(p.filename()).starts_with(".")) {
            files.push_back(p);
        }
    }
    if (ec) {
        return FolderProblem(ec, folder);
    }
    // The order of a directory iterator is unspecified; sorting makes repeated summaries of the
    // same files list them alike.
    std::sort(files.begin(), files.end());
    return files;
}

std::variant<FolderExamination, SkippedFile> ReadFolderFile(const fs::path& file) {
    // A FIFO or a device is named and passed over, never opened.
    std::error_code typeError;
    // fs::status follows links, so a link to a regular file is read. A file that has vanished
    // since the listing fails this test too and becomes a skipped file.
    const Result<std::string> text =
        fs::is_regular_file(fs::status(file, typeError))
            ? ReadRegularFile(file)
            : Result<std::string>(Problem{ProblemCode::NotRegularFile, PathToUtf8(file), {}});
    if (!text) {
        return SkippedFile{PathToUtf8(file), SkippedFile::Why::Unreadable, text.problem()};
    }
    Result<ExaminationData> read = ReadResultsJson(*text);
    if (!read) {
        return SkippedFile{PathToUtf8(file), SkippedFile::Why::NotResults, read.problem()};
    }
    // The marks come from the text already read, so they belong to the same contents as the data.
    const FromJournal fromJournal = RecoveryMarks(*text);
    // A name in another encoding is given as messages give it, its stray bytes as \xFF.
    const std::string stem = PathToUtf8(file.stem());
    return FolderExamination{IsValidUtf8(stem) ? stem : EscapedForMessage(stem, 1024),
                             std::move(read).value(), fromJournal.finished || fromJournal.headerDamaged};
}

// Fails only when the folder cannot be listed; a file that cannot be used goes into `skipped`
// instead.
Result<FolderReading> ReadResultsFolder(const fs::path& folder) {
    Result<std::vector<fs::path>> files = ListResultsFiles(folder);
    if (!files) {
        return files.problem();
    }
    return ReadResultsFiles(std::move(files).value());
}

FolderReading ReadResultsFiles(std::vector<fs::path> files,
                               const std::function<bool(std::size_t done)>& next) {
    // The caller may pass the files in any order.
    std::sort(files.begin(), files.end());
    FolderReading reading;
    std::size_t done = 0;
    for (const fs::path& file : files) {
        std::variant<FolderExamination, SkippedFile> read = ReadFolderFile(file);
        if (auto* skipped = std::get_if<SkippedFile>(&read)) {
            reading.skipped.push_back(std::move(*skipped));
        } else {
            reading.examinations.push_back(std::get<FolderExamination>(std::move(read)));
        }
        // Called after each file, skipped ones included, with the number done so far. On false the
        // reading holds what was gathered up to and including that file, and the rest appear in
        // neither list. Without a function the loop runs to the end.
        if (next && !next(++done)) {
            break;
        }
    }
    return reading;
}

std::string SummaryCsv(const std::vector<FolderExamination>& examinations, CsvDialect dialect) {
    // The byte-order mark lets Excel recognise the text as UTF-8; the RFC 4180 form goes without
    // it.
    std::string text = dialect == CsvDialect::Excel ? "\xEF\xBB\xBF" : "";
    text += SummaryHeader(dialect) + "\r\n";
    for (const FolderExamination& e : examinations) {
        text += SummaryRow(e.stem, e.data, dialect) + "\r\n";
    }
    return text;
}

Result<std::vector<SkippedFile>> PrintResultsSummary(const fs::path& folder, std::ostream& out,
                                                     CsvDialect dialect) {
    Result<FolderReading> reading = ReadResultsFolder(folder);
    if (!reading) {
        return reading.problem();
    }
    // Nothing is written until the reading is finished, so a folder that cannot be listed leaves
    // `out` untouched. A failed write shows in the state of `out`, not in the result.
    out << SummaryCsv(reading->examinations, dialect);
    out.flush();
    return std::move(reading->skipped);
}

} // namespace telvor

#pragma once
// One CSV row per results file of a folder, for the operator's spreadsheet.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "base/clock.h"
#include "base/problem.h"
#include "method/scoring.h"
#include "results/examination_data.h"
#include "results/regional_formats.h"

namespace telvor {

// Excel: ';' between fields, decimal commas and a byte-order mark, as a
// spreadsheet under Russian regional settings opens it on a double click.
// RFC 4180: ',' and '.', no byte-order mark, for R, Python and the rest.
enum class CsvDialect { Excel, Rfc4180 };

// Excel where the regional settings write a decimal comma.
CsvDialect DefaultCsvDialect(const RegionalFormats& formats);
// "excel" or "rfc4180".
std::optional<CsvDialect> ParseCsvDialect(const std::string& name);

// A field in double quotes, its quotes doubled, where the dialect needs it: where it holds
// the separator (in Excel ',' too, which a spreadsheet's import splits on), a quote, CR or
// LF, or begins or ends with a space or a tab, which readers trim from a bare field.
std::string CsvField(const std::string& text, CsvDialect dialect);
// A text that a spreadsheet would run as a formula (it begins with = + - @, a tab
// or CR) with a leading apostrophe, which makes the spreadsheet take it as text; one
// that begins with an apostrophe too, so that the guard can always be undone.
std::string SpreadsheetText(const std::string& text);
// A summary text as the dialect writes it. Excel: guarded (SpreadsheetText) and always in
// double quotes, so that no separator splits it and an import told to take quoted fields as
// text keeps "007" and "2.1.0" as they are. RFC 4180: the text itself, quoted only where
// CsvField needs it; no apostrophe, since analysis tools run no formulas.
std::string CsvText(const std::string& text, CsvDialect dialect);

// The scores and time statistics of what was recorded; sets not done score as empty.
ExaminationScore ScoreRecorded(const ExaminationData& data);
// Whole milliseconds as seconds with three decimals: "40.213", "-0.250".
std::string ExactSeconds(std::chrono::milliseconds duration, const std::string& decimal);

// What a summary column holds; a cell of it is that or empty.
enum class SummaryType { Text = 1, Integer, Seconds, Decimal, DateTime, Boolean };
struct SummaryColumn {
    std::string name; // letters, digits and '_' only
    SummaryType type;
    int decimals = 0; // Decimal: the places the CSV writes
};
// Every column of the summary, in order: the CSV and the spreadsheet are written from it.
const std::vector<SummaryColumn>& SummaryColumns();

// One cell, its alternative's index the column's SummaryType; monostate where it is empty.
// Seconds are whole milliseconds, a Decimal is already rounded to its column's places.
using SummaryCell = std::variant<std::monostate, std::string, std::int64_t, std::chrono::milliseconds, double,
                                 LocalDateTime, bool>;
// The workstation column: "xwayland; unavailable: pointer-motion pointer-placement; failed: cursor".
std::string WorkstationSummary(const WorkstationRecord& workstation);
// One cell per column of SummaryColumns().
std::vector<SummaryCell> SummaryCells(const std::string& stem, const ExaminationData& data);

// Column names are letters, digits and '_' only, the same in both dialects.
std::string SummaryHeader(CsvDialect dialect);
// Empty set and statistics fields where the examination did not get that far.
std::string SummaryRow(const std::string& stem, const ExaminationData& data, CsvDialect dialect);

struct FolderExamination {
    std::string stem; // the file name without ".json", UTF-8
    ExaminationData data;
    // Saved from a journal with its end or its first line taken from what the journal still held.
    bool recovered = false;
};
// A file of the folder that was passed over, for the operator to be told of.
struct SkippedFile {
    enum class Why { Unreadable, NotResults };
    std::string path; // UTF-8
    Why why = Why::Unreadable;
    Problem problem; // Unreadable: the read's; NotResults: the reader's, DescribeParseError words its detail
    friend bool operator==(const SkippedFile&, const SkippedFile&) = default;
};
struct FolderReading {
    std::vector<FolderExamination> examinations; // in file-name order
    std::vector<SkippedFile> skipped;
};
// The results files of a folder that read, and those that do not; the folder's
// problem (FolderProblem) when it cannot be listed.
Result<FolderReading> ReadResultsFolder(const std::filesystem::path& folder);
// The files ReadResultsFolder reads, in file-name order: every ".json" not hidden.
Result<std::vector<std::filesystem::path>> ListResultsFiles(const std::filesystem::path& folder);
// One of them read as ReadResultsFolder reads it.
std::variant<FolderExamination, SkippedFile> ReadFolderFile(const std::filesystem::path& file);
// The same for named files, in the folder's order (by path) whatever order they come in.
// `next` is called after each file with how many are done; when it gives false the reading
// stops there, and what was read so far is given back.
FolderReading ReadResultsFiles(std::vector<std::filesystem::path> files,
                               const std::function<bool(std::size_t done)>& next = {});

// The summary's whole text: CR LF line ends, a byte-order mark for Excel, one row per examination.
std::string SummaryCsv(const std::vector<FolderExamination>& examinations, CsvDialect dialect);

// CR LF line ends, rows in file-name order; the files that could not be read are
// skipped and given back. The folder's problem when it cannot be listed.
Result<std::vector<SkippedFile>> PrintResultsSummary(const std::filesystem::path& folder, std::ostream& out,
                                                     CsvDialect dialect);

} // namespace telvor

#include "results/storage/summary.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "results/formatting.h"
#include "results/results_file.h"
#include "results/scoring.h"
#include "results/storage/durable_file.h"
#include "results/storage/results_folder.h"
#include "results/text_encoding.h"

namespace telvor {

namespace fs = std::filesystem;

namespace {

const char* Separator(CsvDialect dialect) {
    return dialect == CsvDialect::Excel ? ";" : ",";
}

RegionalFormats CsvNumbers(CsvDialect dialect) {
    RegionalFormats formats;
    formats.decimalSeparator = dialect == CsvDialect::Excel ? "," : ".";
    return formats;
}

std::string TextCell(const std::string& text) {
    return CsvField(SpreadsheetText(text));
}

} // namespace

std::string ExactSeconds(std::chrono::milliseconds duration, const std::string& decimal) {
    // Unsigned, so that the magnitude of the lowest count has room too.
    const std::int64_t ms = duration.count();
    const std::uint64_t magnitude =
        ms < 0 ? 0 - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
    const std::uint64_t thousandths = magnitude % 1000;
    const char fraction[] = {static_cast<char>('0' + thousandths / 100),
                             static_cast<char>('0' + thousandths / 10 % 10),
                             static_cast<char>('0' + thousandths % 10), '\0'};
    return (ms < 0 ? "-" : "") + std::to_string(magnitude / 1000) + decimal + fraction;
}

ExaminationScore ScoreRecorded(const ExaminationData& data) {
    TestRecord record;
    for (const SetRecord& s : data.sets) {
        if (s.set < 1 || s.set > kSets) {
            continue;
        }
        for (int k = 1; k <= kTargets; ++k) {
            record.AnswerSheet[k][s.set].Key = static_cast<std::uint8_t>(s.keys[k - 1]);
        }
        const std::size_t rows = std::min<std::size_t>(s.answers.size(), kPanelCells);
        for (std::size_t r = 0; r < rows; ++r) {
            record.AnswerSheet[r + 1][s.set].Answer = static_cast<std::uint8_t>(s.answers[r]);
        }
        record.SetClicks[s.set] = static_cast<std::int32_t>(s.clicks);
        record.SetTimes[s.set] = SecondsOf(s.timeMs);
    }
    return ScoreExamination(record);
}

CsvDialect DefaultCsvDialect(const RegionalFormats& formats) {
    return formats.decimalSeparator == "," ? CsvDialect::Excel : CsvDialect::Rfc4180;
}

std::optional<CsvDialect> ParseCsvDialect(const std::string& name) {
    if (name == "excel") {
        return CsvDialect::Excel;
    }
    if (name == "rfc4180") {
        return CsvDialect::Rfc4180;
    }
    return std::nullopt;
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",;\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

std::string SpreadsheetText(const std::string& text) {
    // A text that already begins with the apostrophe gets one too, so that removing the first
    // apostrophe of any cell that has one gives back every text exactly.
    if (!text.empty() && std::string_view("=+-@\t\r'").find(text.front()) != std::string_view::npos) {
        return "'" + text;
    }
    return text;
}

std::string SummaryHeader(CsvDialect dialect) {
    const std::string sep = Separator(dialect);
    std::string header = "stem" + sep + "code" + sep + "name" + sep + "registered_at" + sep + "complete";
    for (int n = 1; n <= kSets; ++n) {
        const std::string i = std::to_string(n);
        for (const char* column : {"N_", "N_plus_", "N_minus_", "T_", "N_extra_"}) {
            header += sep + column + i;
        }
    }
    return header + sep + "Tcp" + sep + "SD" + sep + "V" + sep + "program_version" + sep + "scale";
}

std::string SummaryRow(const std::string& stem, const ExaminationData& data, CsvDialect dialect) {
    const std::string sep = Separator(dialect);
    const RegionalFormats numbers = CsvNumbers(dialect);
    const ExaminationScore score = ScoreRecorded(data);
    std::string row = TextCell(stem) + sep + TextCell(data.code) + sep + TextCell(data.name) + sep +
                      FormatIsoWithOffset(data.registeredAt) + sep + (data.complete ? "true" : "false");
    for (int n = 1; n <= kSets; ++n) {
        const auto s =
            std::find_if(data.sets.begin(), data.sets.end(), [n](const SetRecord& r) { return r.set == n; });
        if (s == data.sets.end()) {
            row += sep + sep + sep + sep + sep;
            continue;
        }
        const SetScore& sc = score.scores[n];
        row += sep + std::to_string(sc.N) + sep + std::to_string(sc.NPlus) + sep + std::to_string(sc.NMinus) +
               sep + ExactSeconds(s->timeMs, numbers.decimalSeparator) + sep + std::to_string(sc.Extra);
    }
    // The statistics mean something only over all five sets.
    if (data.complete && data.sets.size() == static_cast<std::size_t>(kSets)) {
        row += sep + FormatFixed(score.stats.MeanTime, 0, 2, numbers) + sep +
               FormatFixed(score.stats.SD, 0, 2, numbers) + sep + FormatFixed(score.stats.V, 0, 2, numbers);
    } else {
        row += sep + sep + sep;
    }
    row += sep + TextCell(data.programVersion.value_or(""));
    // Below 1 where the screen was too small for the designed area; empty in older files.
    row += sep + (data.screen ? FormatFixed(data.screen->areaScale, 0, 4, numbers) : std::string());
    return row;
}

std::optional<std::vector<FolderExamination>> ReadResultsFolder(const fs::path& folder, std::ostream& err) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() == ".json" && !PathToUtf8(p.filename()).starts_with(".")) {
            files.push_back(p);
        }
    }
    if (ec) {
        err << "Папку «" << PathForMessage(PathToUtf8(folder))
            << "» нельзя прочитать: " << DescribeFolderProblem(FolderProblem(ec, folder)) << "\n";
        return std::nullopt;
    }
    std::sort(files.begin(), files.end());

    std::vector<FolderExamination> examinations;
    for (const fs::path& file : files) {
        // A FIFO or a device is named and passed over, never opened.
        std::error_code typeError;
        const Result<std::string> text =
            fs::is_regular_file(fs::status(file, typeError))
                ? ReadRegularFile(file)
                : Result<std::string>(Problem{ProblemCode::NotRegularFile, PathToUtf8(file), {}});
        if (!text) {
            err << PathForMessage(PathToUtf8(file)) << ": файл не читается (" << DescribeFileProblem(text.problem())
                << "), пропущен\n";
            continue;
        }
        Result<ExaminationData> read = ReadResultsJson(*text);
        if (!read) {
            err << PathForMessage(PathToUtf8(file)) << ": не файл результатов ("
                << DescribeParseError(read.problem()) << "), пропущен\n";
            continue;
        }
        // A name in another encoding is given as messages give it, its stray bytes as \xFF.
        const std::string stem = PathToUtf8(file.stem());
        examinations.push_back(
            {IsValidUtf8(stem) ? stem : EscapedForMessage(stem, 1024), std::move(read).value()});
    }
    return examinations;
}

int PrintResultsSummary(const fs::path& folder, std::ostream& out, std::ostream& err, CsvDialect dialect) {
    const std::optional<std::vector<FolderExamination>> examinations = ReadResultsFolder(folder, err);
    if (!examinations) {
        return 1;
    }
    if (dialect == CsvDialect::Excel) {
        out << "\xEF\xBB\xBF";
    }
    out << SummaryHeader(dialect) << "\r\n";
    for (const FolderExamination& e : *examinations) {
        out << SummaryRow(e.stem, e.data, dialect) << "\r\n";
    }
    out.flush();
    return 0;
}

} // namespace telvor

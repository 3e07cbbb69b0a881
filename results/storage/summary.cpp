#include "results/storage/summary.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "results/formatting.h"
#include "results/results_file.h"
#include "results/scoring.h"
#include "results/storage/durable_file.h"
#include "results/storage/results_folder.h"

namespace telvor {

namespace fs = std::filesystem;

namespace {

// Exact: the answer time is whole milliseconds.
std::string Seconds(std::int64_t ms) {
    const std::int64_t whole = std::llabs(ms) / 1000;
    const std::int64_t frac = std::llabs(ms) % 1000;
    std::string digits = std::to_string(frac);
    digits.insert(0, 3 - digits.size(), '0');
    return (ms < 0 ? "-" : "") + std::to_string(whole) + "." + digits;
}

RegionalFormats CsvNumbers() {
    RegionalFormats formats;
    formats.decimalSeparator = "."; // the comma separates fields
    return formats;
}

TestRecord RecordOf(const ExaminationData& data) {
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
        record.SetTimes[s.set] = SecondsBetween(0, s.timeMs);
    }
    return record;
}

} // namespace

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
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

std::string SummaryHeader() {
    std::string header = "stem,code,name,registered_at,complete";
    for (int n = 1; n <= kSets; ++n) {
        const std::string i = std::to_string(n);
        header += ",N_" + i + ",N+_" + i + ",N-_" + i + ",T_" + i + ",Nдоп_" + i;
    }
    return header + ",Tcp,SD,V";
}

std::string SummaryRow(const std::string& stem, const ExaminationData& data) {
    TestRecord record = RecordOf(data);
    const ExaminationScore score = ScoreExamination(record);
    std::string row = CsvField(stem) + "," + CsvField(data.code) + "," + CsvField(data.name) + "," +
                      FormatIsoLocal(data.registeredAt) + "," + (data.complete ? "true" : "false");
    for (int n = 1; n <= kSets; ++n) {
        const auto s =
            std::find_if(data.sets.begin(), data.sets.end(), [n](const SetRecord& r) { return r.set == n; });
        if (s == data.sets.end()) {
            row += ",,,,,";
            continue;
        }
        const SetScore& sc = score.scores[n];
        row += "," + std::to_string(sc.N) + "," + std::to_string(sc.NPlus) + "," + std::to_string(sc.NMinus) +
               "," + Seconds(s->timeMs) + "," + std::to_string(sc.Extra);
    }
    // The statistics mean something only over all five sets.
    if (data.complete && data.sets.size() == static_cast<std::size_t>(kSets)) {
        const RegionalFormats numbers = CsvNumbers();
        row += "," + FormatFixed(score.stats.MeanTime, 0, 2, numbers) + "," +
               FormatFixed(score.stats.SD, 0, 2, numbers) + "," + FormatFixed(score.stats.V, 0, 2, numbers);
    } else {
        row += ",,,";
    }
    return row;
}

int PrintResultsSummary(const fs::path& folder, std::ostream& out, std::ostream& err) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        std::error_code typeError;
        if (p.extension() == ".json" && !PathToUtf8(p.filename()).starts_with(".") &&
            it->is_regular_file(typeError)) {
            files.push_back(p);
        }
    }
    if (ec) {
        err << "Папку «" << PathToUtf8(folder) << "» нельзя прочитать: " << DescribeFileError(ec) << "\n";
        return 1;
    }
    std::sort(files.begin(), files.end());

    out << "\xEF\xBB\xBF" << SummaryHeader() << "\r\n";
    for (const fs::path& file : files) {
        std::string text;
        if (!ReadWholeFile(file, text, ec)) {
            err << PathToUtf8(file) << ": файл не читается, пропущен\n";
            continue;
        }
        auto read = ReadResultsJson(text);
        if (const auto* error = std::get_if<ParseError>(&read)) {
            err << PathToUtf8(file) << ": не файл результатов (" << error->field << ": " << error->message
                << "), пропущен\n";
            continue;
        }
        out << SummaryRow(PathToUtf8(file.stem()), std::get<ExaminationData>(read)) << "\r\n";
    }
    out.flush();
    return 0;
}

} // namespace telvor

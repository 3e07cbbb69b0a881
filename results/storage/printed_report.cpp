/*
 * Builds the content of the printed page from an examination and writes the finished PDF to disk.
 * The two halves are independent: the sheet is pure data made of already formatted text, while the
 * writer takes the PDF's bytes as given. Scores are computed afresh from the recorded sets, so an
 * unfinished examination still gets a sheet, with fewer parts.
 */
#include "results/storage/printed_report.h"

#include <fstream>

#include "results/formatting.h"
#include "results/storage/summary.h"

namespace telvor {

namespace {

// Whether what is at `file` may be replaced: nothing, or a PDF (an earlier printout).
bool MayReplace(const std::filesystem::path& file) {
    std::error_code ec;
    // This follows symbolic links, so a link is judged by the file it points to.
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status)) {
        return true;
    }
    if (!std::filesystem::is_regular_file(status)) {
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    char head[5] = {};
    // A file shorter than five bytes fails the read and counts as not a PDF, so even an empty file
    // is kept.
    return in.read(head, sizeof head) && std::string(head, sizeof head) == "%PDF-";
}

void AddField(std::vector<PrintedField>& fields, const char* label, const std::string& value) {
    // Dropping empty values here keeps the sheet's promise that no header field is empty, for
    // instance when no operator was recorded.
    if (!value.empty()) {
        fields.push_back({label, value});
    }
}

} // namespace

PrintedSheet DescribePrintedSheet(const ExaminationData& data, const std::string& labName,
                                  const RegionalFormats& formats) {
    PrintedSheet sheet;
    AddField(sheet.header, "Лаборатория", labName);
    AddField(sheet.header, "Оператор", data.operatorName.value_or(std::string()));
    AddField(sheet.header, "Код", data.code);
    AddField(sheet.header, "Имя", data.name);
    AddField(sheet.header, "Дата обследования", FormatShortDate(data.registeredAt, formats));
    sheet.incomplete = !data.complete;

    const ExaminationScore score = ScoreRecorded(data);
    // As the report has them: only once the test has ended.
    if (data.sets.size() >= static_cast<std::size_t>(kSets) && data.finishedAt && data.durationMs) {
        const TimeStats& stats = score.stats;
        sheet.statistics = {
            {"Среднее время выбора (Tcp)", FormatFixed(stats.MeanTime, 0, 2, formats) + " сек"},
            {"Стандартное отклонение (SD)", FormatFixed(stats.SD, 0, 2, formats) + " сек"},
            {"Коэффициент вариации (V)", FormatFixed(stats.V, 0, 2, formats) + " %"},
        };
    }
    for (const SetRecord& s : data.sets) {
        // The set number indexes the scores, so one out of range must be skipped before the
        // lookup.
        if (s.set < 1 || s.set > kSets) {
            continue;
        }
        const SetScore& sc = score.scores[static_cast<std::size_t>(s.set)];
        // The cells follow the order of kSetColumns; a change to one needs the same change in the
        // other.
        sheet.sets.push_back({FormatInt(s.set), FormatInt(sc.N), FormatInt(sc.NPlus), FormatInt(sc.NMinus),
                              FormatFixed(SecondsOf(s.timeMs), 0, 1, formats), FormatInt(sc.Extra)});
    }
    return sheet;
}

Status WritePrintedReport(const std::filesystem::path& file, std::string_view pdf, unsigned mode,
                          StorageFaults* faults) {
    // A slip of the command line (the results file named twice) must not print over an examination.
    if (!MayReplace(file)) {
        return Problem{ProblemCode::AlreadyExists, PathToUtf8(file), "not a PDF, left as it is"};
    }
    return NamingMissingFolder(WriteFileAtomically(file, pdf, ExistingFile::Replace, mode, faults), file);
}

} // namespace telvor

/*
 * Turns saved results JSON into the report as one string: parse, render, join with CR LF, then
 * convert if CP1251 is wanted. The formats used for rendering come from ReportFormats, which is
 * given both the data and the caller's settings. A parse problem is returned unchanged, and UTF-8
 * text carries no byte-order mark, unlike that of ReportFileBytes.
 */
#include "results/report_text.h"

#include <utility>

#include "results/examination_data.h"
#include "results/report.h"
#include "results/results_file.h"
#include "results/text_encoding.h"

namespace telvor {

Result<std::string> ReportText(const std::string& resultsJson, const RegionalFormats& formats,
                               ReportEncoding encoding) {
    Result<ExaminationData> parsed = ReadResultsJson(resultsJson);
    if (!parsed) {
        return parsed.problem();
    }
    const ExaminationData& data = *parsed;

    std::string report;
    for (const std::string& line : RenderReport(data, ReportFormats(data, formats))) {
        report += line;
        report += "\r\n";
    }
    if (encoding == ReportEncoding::Utf8) {
        return report;
    }
    // Name the typed-in field when it is the one CP1251 cannot hold.
    for (const auto& [field, value] :
         {std::pair{"subject.code", &data.code}, std::pair{"subject.name", &data.name}}) {
        if (!Utf8ToCp1251(*value)) {
            return Problem{ProblemCode::NotInEncoding, field, "a character has no form in CP1251"};
        }
    }
    Result<std::string> converted = Utf8ToCp1251(report);
    // Code and name have already passed, so the problem names no field and points to the regional
    // forms.
    if (!converted) {
        return Problem{ProblemCode::NotInEncoding, "",
                       "a date or number form of the regional settings has no form in CP1251"};
    }
    return std::move(*converted);
}

} // namespace telvor

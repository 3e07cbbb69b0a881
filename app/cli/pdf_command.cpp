/*
 * Renders one saved results file as a PDF report. The settings are read first, then the file is
 * read whole and parsed, and WriteReportPdf gets both the rendered text and the data; the option's
 * value names the input, the positional argument the output.
 */
#include "app/cli/command.h"

#include "results/regional_formats.h"
#include "results/report_file.h"
#include "results/results_file.h"
#include "results/text_encoding.h"
#include "ui/report_pdf.h"

namespace telvor::cli::pdf {

int Run(const ParsedCommandLine& p, Console& console) {
    // The lab's name comes from the settings, as on the PDFs the program saves.
    const std::optional<SettingsFile> settings = TrustedSettings(p, console);
    if (!settings) {
        return kExitBadInput;
    }
    const std::string file = p.Value("pdf").toStdString();
    const Result<std::string> text = ReadInputFile(PathFromUtf8(file));
    if (!text) {
        return console.Fail(text.problem());
    }
    const Result<ExaminationData> parsed = ReadResultsJson(*text);
    if (!parsed) {
        // The parser's problem is reworded as BadData with the file's name, since the parser sees
        // only the text.
        return console.Fail({ProblemCode::BadData, file, DescribeParseError(parsed.problem())});
    }
    const ExaminationData& data = *parsed;
    // The formats are worked out once, so that the text and the PDF share them.
    const RegionalFormats formats = ReportFormats(data, SystemRegionalFormats());
    const Status written = WriteReportPdf(PathFromUtf8(p.argument.toStdString()), RenderReport(data, formats),
                                          data, {settings->LabName().toStdString(), formats});
    if (!written) {
        return console.Fail(written.problem());
    }
    return kExitDone;
}

} // namespace telvor::cli::pdf

/*
 * Summarises a results folder, as CSV on standard output or as an xlsx workbook in a file. Run
 * finds the folder for both forms and then branches. The workbook needs all examinations in memory
 * first, while the CSV goes to the output stream as PrintResultsSummary makes it.
 */
#include "app/cli/command.h"

#include <QDir>

#include "results/regional_formats.h"
#include "results/text_encoding.h"
#ifdef TELVOR_HAVE_XLSX
#include "results/storage/summary_xlsx.h"
#endif

namespace telvor::cli::summary {

namespace fs = std::filesystem;

namespace {

// Said by a build without libxlsxwriter; marked outside the condition so that it is always translated.
[[maybe_unused]] const char* const kNoXlsx =
    QT_TRANSLATE_NOOP("CommandLine", "сводка xlsx в этой сборке программы недоступна");

// Without TELVOR_HAVE_XLSX this still compiles, but it only says that the workbook is unavailable
// and fails, without reading the folder.
int WriteSummaryWorkbook(const ParsedCommandLine& p, const fs::path& folder, Console& console) {
#ifdef TELVOR_HAVE_XLSX
    const std::optional<std::vector<FolderExamination>> examinations = ReadFolder(folder, console);
    if (!examinations) {
        return kExitFailed;
    }
    if (const Status written = WriteSummaryXlsx(PathFromUtf8(p.Value("xlsx").toStdString()), *examinations);
        !written) {
        return console.Fail(written.problem());
    }
    // The confirmation can go to standard output because the summary itself went to a file; the
    // CSV branch prints no such line there.
    console.Out(CommandLine::tr("Обследований: %1, сводка записана в %2.")
                    .arg(examinations->size())
                    .arg(Quoted(QDir::toNativeSeparators(p.Value("xlsx")))) +
                QLatin1Char('\n'));
    return kExitDone;
#else
    (void)p;
    (void)folder;
    console.Message(Translated(kNoXlsx));
    return kExitFailed;
#endif
}

} // namespace

int Run(const ParsedCommandLine& p, Console& console) {
    int failed = kExitFailed;
    const std::optional<fs::path> folder = CommandResultsFolder(p, console, failed);
    if (!folder) {
        return failed;
    }
    // The workbook takes precedence: when both options are present, the CSV dialect is never
    // looked at.
    if (p.Has("xlsx")) {
        return WriteSummaryWorkbook(p, *folder, console);
    }
    // As a spreadsheet under the regional settings would read it, unless asked otherwise.
    const CsvDialect dialect = p.Has("csv") ? *ParseCsvDialect(p.Value("csv").toStdString())
                                            : DefaultCsvDialect(SystemRegionalFormats());
    const Result<std::vector<SkippedFile>> skipped =
        PrintResultsSummary(*folder, console.Streams().out, dialect);
    if (!skipped) {
        console.Err(UnreadableFolderMessage(skipped.problem()) + QLatin1Char('\n'));
        return kExitFailed;
    }
    // Passed-over files are named on err, so the table on standard output holds no messages, and
    // they leave the exit status at kExitDone.
    SaySkipped(*skipped, console);
    return kExitDone;
}

} // namespace telvor::cli::summary

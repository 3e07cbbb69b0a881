/*
 * Turns a results folder into a BIDS dataset. The source folder is settled first, then the target,
 * then the examinations are read, and a failure at any of these steps returns before
 * WriteBidsDataset is called.
 */
#include "app/cli/command.h"

#include <QDir>

#include "results/storage/bids_export.h"
#include "results/text_encoding.h"

namespace telvor::cli::bids {

namespace fs = std::filesystem;

int Run(const ParsedCommandLine& p, Console& console) {
    int failed = kExitFailed;
    const std::optional<fs::path> folder = CommandResultsFolder(p, console, failed);
    if (!folder) {
        return failed;
    }
    const fs::path out = PathFromUtf8(p.Value("bids").toStdString());
    // Tested before the source is read, so an unusable target is reported without going through
    // the result files.
    if (const Status usable = BidsFolderUsable(out); !usable) {
        return console.Fail(usable.problem());
    }
    const std::optional<std::vector<FolderExamination>> examinations = ReadFolder(*folder, console);
    if (!examinations) {
        return kExitFailed;
    }
    // An empty list is a failure although the folder was read: files may have been passed over,
    // and ReadFolder has already named those on err.
    if (examinations->empty()) {
        console.Message(CommandLine::tr("в папке %1 нет файлов результатов, набор данных BIDS не записан.")
                            .arg(Quoted(QString::fromStdString(PathForMessage(PathToUtf8(*folder))))));
        return kExitFailed;
    }
    // The switch counts by its presence alone, since its value is empty.
    const Status written = WriteBidsDataset(out, BidsDataset(*examinations, {p.Has("with-names")}));
    if (!written) {
        return console.Fail(written.problem());
    }
    console.Out(CommandLine::tr("Обследований: %1, набор данных BIDS записан в %2.")
                    .arg(examinations->size())
                    .arg(Quoted(QDir::toNativeSeparators(p.Value("bids")))) +
                QLatin1Char('\n'));
    return kExitDone;
}

} // namespace telvor::cli::bids

#include "results/storage/file_exam_recorder.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "results/formatting.h"
#include "results/results_file.h"
#include "results/storage/results_folder.h"
#include "results/storage/safe_stem.h"

namespace telvor {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

constexpr int kMaxStemCandidates = 10000;
constexpr const char* kIncompleteSuffix = "_incomplete";

fs::path InFolder(const fs::path& folder, const std::string& name) {
    return folder / PathFromUtf8(name);
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// A stem is taken while any file of an examination carries it.
bool StemTaken(const fs::path& folder, const std::string& stem) {
    for (const char* ending : {".journal", ".json", ".txt", "_incomplete.json", "_incomplete.txt"}) {
        if (Exists(InFolder(folder, stem + ending))) {
            return true;
        }
    }
    return false;
}

// The file is there already with exactly these bytes: a run that died after writing it.
bool AlreadyWritten(const fs::path& file, const std::string& bytes) {
    std::string existing;
    std::error_code ec;
    return ReadWholeFile(file, existing, ec) && existing == bytes;
}

enum class PairResult { Written, Taken, Failed };

PairResult WritePair(const SavedFiles& files, const std::string& json, const std::string& report,
                     std::error_code& ec) {
    const bool jsonThere = AlreadyWritten(files.json, json);
    if (!jsonThere && !WriteFileAtomically(files.json, json, ExistingFile::Keep, ec)) {
        return ec == std::errc::file_exists ? PairResult::Taken : PairResult::Failed;
    }
    if (AlreadyWritten(files.report, report) ||
        WriteFileAtomically(files.report, report, ExistingFile::Keep, ec)) {
        return PairResult::Written;
    }
    // Both or neither: a results file without its report would be saved again beside it.
    if (!jsonThere) {
        std::error_code ignored;
        RemoveDurably(files.json, ignored);
    }
    return ec == std::errc::file_exists ? PairResult::Taken : PairResult::Failed;
}

// Writes "<stem><suffix>.json" and ".txt", taking "<stem>-2<suffix>" and so on
// when a name is taken; nothing existing is overwritten.
std::optional<SavedFiles> SavePair(const fs::path& folder, const std::string& stem, const std::string& suffix,
                                   const std::string& json, const std::string& report, std::error_code& ec) {
    for (int n = 1; n <= kMaxStemCandidates; ++n) {
        const std::string name = StemCandidate(stem, n) + suffix;
        const SavedFiles files{InFolder(folder, name + ".json"), InFolder(folder, name + ".txt")};
        switch (WritePair(files, json, report, ec)) {
        case PairResult::Written:
            return files;
        case PairResult::Taken:
            continue;
        case PairResult::Failed:
            return std::nullopt;
        }
    }
    ec = std::make_error_code(std::errc::file_exists);
    return std::nullopt;
}

struct SaveOutcome {
    std::optional<SavedFiles> files;
    std::string problem; // Russian; empty when all went well
};

SaveOutcome SaveExamination(const RecorderOptions& options, const std::string& stem,
                            const ExaminationData& data, int unfinishedSet,
                            const std::vector<ClickEvent>& unfinishedClicks, const ReportLines& report) {
    SaveOutcome outcome;
    std::optional<std::string> reportBytes = ReportFileBytes(report, options.encoding);
    if (!reportBytes) {
        reportBytes = ReportFileBytes(report, ReportEncoding::Utf8);
        outcome.problem = "В отчёте есть знаки, которых нет в кодировке cp1251: он сохранён в UTF-8.";
    }
    const std::string json = ResultsFileText(data, unfinishedSet, unfinishedClicks);
    std::error_code ec;
    outcome.files =
        SavePair(options.folder, stem, data.complete ? "" : kIncompleteSuffix, json, *reportBytes, ec);
    if (!outcome.files) {
        outcome.problem = "Результаты обследования «" + stem + "» не сохранены в папку «" +
                          PathToUtf8(options.folder) + "»: " + DescribeFileError(ec) + ".";
    }
    return outcome;
}

std::string DescribeExamination(const ExaminationData& data, const RegionalFormats& formats) {
    return "код «" + data.code + "», " + data.name + ", " + FormatDateTime(data.registeredAt, formats);
}

} // namespace

std::string ResultsFileText(const ExaminationData& data, int unfinishedSet,
                            const std::vector<ClickEvent>& unfinishedClicks) {
    const std::string text = WriteResultsJson(data);
    if (unfinishedClicks.empty()) {
        return text;
    }
    Json json = Json::parse(text);
    Json events = Json::array();
    for (const ClickEvent& c : unfinishedClicks) {
        events.push_back(Json{{"ms", c.ms}, {"cell", c.cell}, {"marked", c.marked}});
    }
    json["unfinished_set"] = Json{{"set", unfinishedSet}, {"events", std::move(events)}};
    // Formatted as the results file writer formats it.
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

FileExamRecorder::FileExamRecorder(RecorderOptions options) : options_(std::move(options)) {}

FileExamRecorder::~FileExamRecorder() = default; // an unsaved journal stays for the next start

std::optional<fs::path> FileExamRecorder::JournalPath() const {
    if (journal_ == nullptr) {
        return std::nullopt;
    }
    return journal_->Path();
}

void FileExamRecorder::Fail(const std::string& message) {
    lastError_ = message;
}

std::optional<std::string> FileExamRecorder::ReadyForRegistration() {
    std::optional<std::string> problem = PrepareResultsFolder(options_.folder);
    // The start-up notice tells the folder as it is now.
    folderProblem_ = problem;
    if (!problem) {
        if (!recoveryDone_) {
            RecoverJournals();
        }
    }
    return problem;
}

std::optional<std::string> FileExamRecorder::StartupNotice() {
    std::string notice;
    for (const std::optional<std::string>& part : {options_.settingsNotice, folderProblem_, startupNotice_}) {
        if (part) {
            notice += (notice.empty() ? "" : " ") + *part;
        }
    }
    return notice.empty() ? std::nullopt : std::optional<std::string>(notice);
}

std::optional<std::string> FileExamRecorder::LastError() {
    return lastError_;
}

int FileExamRecorder::RecoverAbandonedJournals() {
    folderProblem_ = PrepareResultsFolder(options_.folder);
    if (folderProblem_) {
        return 0; // tried again at each registration
    }
    return RecoverJournals();
}

int FileExamRecorder::RecoverJournals() {
    std::error_code ec;
    recoveryDone_ = true;
    std::vector<fs::path> journals;
    for (fs::directory_iterator it(options_.folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string name = PathToUtf8(p.filename());
        if (p.extension() == ".journal" && !name.starts_with(".") && it->is_regular_file(ec) &&
            !(journal_ != nullptr && p == journal_->Path())) {
            journals.push_back(p);
        }
    }
    std::sort(journals.begin(), journals.end());

    int recovered = 0;
    std::string lastRecovered;
    std::vector<std::string> problems;
    for (const fs::path& journal : journals) {
        const std::unique_ptr<RecoveryLock> lock = RecoveryLock::TryAcquire(journal);
        if (lock == nullptr) {
            continue; // its examination is running in another instance
        }
        const std::string stem = PathToUtf8(journal.stem());
        std::string text;
        if (!ReadWholeFile(journal, text, ec)) {
            problems.push_back("журнал «" + stem + "» не читается: " + DescribeFileError(ec));
            continue;
        }
        try {
            auto replay = ReplayJournal(text);
            if (std::holds_alternative<std::string>(replay)) {
                if (text.empty()) {
                    RemoveDurably(journal, ec); // died before the registration was written
                } else {
                    fs::rename(journal, fs::path(journal).concat(".damaged"), ec);
                    problems.push_back("журнал «" + stem + "» повреждён и оставлен как «" + stem +
                                       ".journal.damaged»");
                }
                continue;
            }
            JournalContents& contents = std::get<JournalContents>(replay);
            contents.data.complete = contents.finished;
            const ReportLines report = RenderReport(contents.data, options_.formats);
            const SaveOutcome outcome = SaveExamination(options_, stem, contents.data, contents.unfinishedSet,
                                                        contents.unfinishedClicks, report);
            if (!outcome.files) {
                problems.push_back(outcome.problem);
                continue;
            }
            RemoveDurably(journal, ec);
            ++recovered;
            lastRecovered = DescribeExamination(contents.data, options_.formats) + " — файл «" +
                            PathToUtf8(outcome.files->report.filename()) + "»";
        } catch (const std::exception&) {
            problems.push_back("журнал «" + stem + "» не удалось разобрать");
        }
    }

    std::string notice;
    if (recovered == 1) {
        notice = "Восстановлено обследование, прерванное сбоем программы: " + lastRecovered + ".";
    } else if (recovered > 1) {
        notice = "Восстановлено обследований, прерванных сбоем программы: " + std::to_string(recovered) +
                 "; последнее — " + lastRecovered + ".";
    }
    if (!problems.empty()) {
        notice += (notice.empty() ? "" : " ") + std::string("Не восстановлено: ") + problems.front() +
                  (problems.size() > 1 ? " и ещё " + std::to_string(problems.size() - 1) : "") + ".";
    }
    if (!notice.empty()) {
        startupNotice_ = notice;
    }
    return recovered;
}

void FileExamRecorder::Journal(const std::string& line) {
    if (journal_ == nullptr) {
        return;
    }
    std::error_code ec;
    if (!journal_->Append(line, ec)) {
        Fail("Журнал обследования «" + stem_ + "» не дописан: " + DescribeFileError(ec) + ".");
    }
}

void FileExamRecorder::Snapshot(JournalEvent event, const ExaminationData& data) {
    try {
        Journal(JournalSnapshotLine(event, data));
    } catch (const std::exception&) {
        Fail("Журнал обследования «" + stem_ + "» не дописан: данные не удалось записать.");
    }
}

void FileExamRecorder::Registered(const ExaminationData& data) {
    if (open_) {
        SaveAbandoned(); // a second registration in the same run
    }
    open_ = true;
    data_ = data;
    unfinishedSet_ = 0;
    unfinishedClicks_.clear();
    lastSaved_.reset();
    journal_.reset();
    lastError_.reset();

    const std::string base = MakeStem(data.registeredAt, data.code);
    stem_ = base;
    for (int n = 1; n <= kMaxStemCandidates; ++n) {
        const std::string candidate = StemCandidate(base, n);
        if (StemTaken(options_.folder, candidate)) {
            continue;
        }
        std::error_code ec;
        journal_ = AppendOnlyFile::CreateNew(InFolder(options_.folder, candidate + ".journal"), ec);
        if (ec == std::errc::file_exists) {
            continue;
        }
        stem_ = candidate;
        if (journal_ == nullptr) {
            Fail("Журнал обследования не создан в папке «" + PathToUtf8(options_.folder) +
                 "»: " + DescribeFileError(ec) + ".");
        }
        break;
    }
    Snapshot(JournalEvent::Registered, data);
}

void FileExamRecorder::TestStarted(const ExaminationData& data) {
    if (!open_) {
        return;
    }
    data_ = data;
    Snapshot(JournalEvent::TestStarted, data);
}

void FileExamRecorder::Clicked(int set, const ClickEvent& click) {
    if (!open_) {
        return;
    }
    if (set != unfinishedSet_) {
        unfinishedSet_ = set;
        unfinishedClicks_.clear();
    }
    unfinishedClicks_.push_back(click);
    Journal(JournalClickLine(set, click));
}

void FileExamRecorder::SetFinished(const ExaminationData& data) {
    if (!open_) {
        return;
    }
    data_ = data;
    if (unfinishedSet_ <= static_cast<int>(data.sets.size())) {
        unfinishedSet_ = 0;
        unfinishedClicks_.clear();
    }
    Snapshot(JournalEvent::SetFinished, data);
}

void FileExamRecorder::TestFinished(const ExaminationData& data, const ReportLines& report) {
    if (!open_) {
        return;
    }
    data_ = data;
    unfinishedSet_ = 0;
    unfinishedClicks_.clear();
    Snapshot(JournalEvent::TestFinished, data);
    if (Save(data, report)) {
        open_ = false;
    }
}

void FileExamRecorder::Closing(const ExaminationData& data, const ReportLines& report) {
    if (!open_) {
        // Everything was saved: what was told at the end needs no telling again.
        lastError_.reset();
        return;
    }
    data_ = data;
    if (Save(data, report)) {
        open_ = false;
    }
}

void FileExamRecorder::SaveAbandoned() {
    try {
        Save(data_, RenderReport(data_, options_.formats));
    } catch (const std::exception&) {
        Fail("Результаты обследования «" + stem_ + "» не сохранены; журнал оставлен для восстановления.");
    }
    open_ = false;
}

bool FileExamRecorder::Save(const ExaminationData& data, const ReportLines& report) {
    SaveOutcome outcome;
    try {
        outcome = SaveExamination(options_, stem_, data, unfinishedSet_, unfinishedClicks_, report);
    } catch (const std::exception&) {
        outcome.problem = "Результаты обследования «" + stem_ + "» не сохранены: данные не удалось записать.";
    }
    if (!outcome.problem.empty()) {
        Fail(outcome.problem + (outcome.files || journal_ == nullptr
                                    ? ""
                                    : " Журнал обследования оставлен в «" + PathToUtf8(journal_->Path()) +
                                          "»: результаты будут восстановлены из него при следующем "
                                          "запуске программы."));
    } else if (outcome.files) {
        // Saved whole: a journal line lost on the way no longer matters.
        lastError_.reset();
    }
    if (!outcome.files) {
        return false;
    }
    lastSaved_ = outcome.files;
    if (journal_ != nullptr) {
        const fs::path journal = journal_->Path();
        journal_.reset(); // closed first: Windows removes no open file
        std::error_code ec;
        RemoveDurably(journal, ec);
    }
    return true;
}

} // namespace telvor

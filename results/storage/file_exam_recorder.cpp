/*
 * Keeps one examination at a time on disk: its events go to a journal, and its end is saved as a
 * results file and a text report, with a PDF beside them when one is asked for. Each event becomes
 * a line in unwritten_, and FlushJournal() moves that queue to the disk in order, so a failing
 * disk delays lines without reordering them. Save() removes the journal after the results are
 * written, and RecoverJournals() sends journals found in the folder through the same
 * SaveExamination(). Registered() has to come first, because the test's events are ignored while
 * open_ is false. Failures stay in members until LastError() words them.
 */
#include "results/storage/file_exam_recorder.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "results/formatting.h"
#include "results/results_file.h"
#include "results/storage/printed_report.h"
#include "results/storage/results_folder.h"
#include "results/storage/safe_stem.h"

namespace telvor {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Bounds the name searches in SavePair() and OpenJournal(), which end in an AlreadyExists problem
// when no candidate is free.
constexpr int kMaxStemCandidates = 10000;
// StemTaken() spells this suffix out in its own list, so a change here has to be made there too.
constexpr const char* kIncompleteSuffix = "_incomplete";
// RecoveryMarks() skips texts without the word "journal" before parsing, so this key and the next
// one must both contain that word.
constexpr const char* kFinishedFromJournalKey = "finished_from_journal";
constexpr const char* kJournalHeaderDamagedKey = "journal_header_damaged";

// The name is UTF-8, while a path built straight from a std::string is read in the native narrow
// encoding, which on Windows need not be UTF-8.
fs::path InFolder(const fs::path& folder, const std::string& name) {
    return folder / PathFromUtf8(name);
}

// Symbolic links are not followed, so a dangling link still counts as a taken name. An answer of
// false is not final: OpenJournal() also handles AlreadyExists from the creation itself.
bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// A stem is taken while any file of an examination carries it.
bool StemTaken(const fs::path& folder, const std::string& stem) {
    // A damaged journal kept aside too: a journal of this stem damaged in its turn would replace it.
    for (const char* ending :
         {".journal", ".journal.damaged", ".json", ".txt", "_incomplete.json", "_incomplete.txt"}) {
        if (Exists(InFolder(folder, stem + ending))) {
            return true;
        }
    }
    return false;
}

// The file is there already with exactly these bytes: a run that died after writing it.
bool AlreadyWritten(const fs::path& file, const std::string& bytes) {
    // A file that cannot be read counts as different, which sends the caller on to a write that
    // keeps whatever exists.
    const Result<std::string> existing = ReadRegularFile(file);
    return existing && *existing == bytes;
}

// The journals in `folder` that no examination of this recorder writes, in name order.
std::vector<fs::path> JournalsLeftIn(const fs::path& folder, const std::optional<fs::path>& own) {
    std::error_code ec;
    std::vector<fs::path> journals;
    // Errors arrive in ec instead of being thrown, and the condition tests it each round: a folder
    // that cannot be listed gives an empty list, a failure part-way gives the journals found so
    // far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string name = PathToUtf8(p.filename());
        std::error_code typeError;
        // A journal set aside as "x.journal.damaged" has the extension ".damaged" and is not
        // picked up again. An entry whose type cannot be read is passed over.
        if (p.extension() == ".journal" && !name.starts_with(".") && it->is_regular_file(typeError) &&
            !(own && p == *own)) {
            journals.push_back(p);
        }
    }
    // Directory iteration has no defined order; sorting makes the order of recovery repeatable.
    std::sort(journals.begin(), journals.end());
    return journals;
}

// The examination a replayed journal holds as it is saved, completed when the fifth set was
// recorded, and how it was recovered.
FromJournal RecoveredFrom(JournalContents& contents) {
    // The journal's own end decides, whatever flag the last snapshot carried.
    contents.data.complete = contents.finished;
    FromJournal recovery;
    recovery.headerDamaged = contents.headerDamaged;
    // Tried only when the test's end is not in the journal. It sets data.complete itself when all
    // sets, the finish time and the duration are present; otherwise the examination stays
    // incomplete and keeps its unfinished clicks.
    if (!contents.finished && CompleteFromLastSet(contents.data)) {
        recovery.finished = true;
        contents.unfinishedSet = 0;
        contents.unfinishedClicks.clear();
    }
    return recovery;
}

// Taken sends SavePair() on to the next name; Failed ends the search, with the reason in
// `problem`.
enum class PairResult { Written, Taken, Failed };

PairResult WritePair(const SavedFiles& files, const std::string& json, const std::string& report,
                     unsigned mode, StorageFaults* faults, std::optional<Problem>& problem) {
    // Remembered so that a failed report write takes back only a results file written by this
    // call, not one an earlier run left.
    const bool jsonThere = AlreadyWritten(files.json, json);
    if (!jsonThere) {
        const Status written = WriteFileAtomically(files.json, json, ExistingFile::Keep, mode, faults);
        if (!written) {
            problem = written.problem();
            return problem->code == ProblemCode::AlreadyExists ? PairResult::Taken : PairResult::Failed;
        }
    }
    if (AlreadyWritten(files.report, report)) {
        return PairResult::Written;
    }
    // Suppose "A.json" is free but "A.txt" holds another text: the JSON is written, this write is
    // refused, the JSON is removed again and the result is Taken, so the pair moves on together to
    // "A-2".
    const Status written = WriteFileAtomically(files.report, report, ExistingFile::Keep, mode, faults);
    if (written) {
        return PairResult::Written;
    }
    // Both or neither: a results file without its report would be saved again beside it.
    if (!jsonThere) {
        (void)RemoveDurably(files.json);
    }
    problem = written.problem();
    return problem->code == ProblemCode::AlreadyExists ? PairResult::Taken : PairResult::Failed;
}

// Writes "<stem><suffix>.json" and ".txt", taking "<stem>-2<suffix>" and so on
// when a name is taken; nothing existing is overwritten.
Result<SavedFiles> SavePair(const fs::path& folder, const std::string& stem, const std::string& suffix,
                            const std::string& json, const std::string& report, unsigned mode,
                            StorageFaults* faults) {
    for (int n = 1; n <= kMaxStemCandidates; ++n) {
        const std::string name = StemCandidate(stem, n) + suffix;
        const SavedFiles files{InFolder(folder, name + ".json"), InFolder(folder, name + ".txt")};
        std::optional<Problem> problem;
        switch (WritePair(files, json, report, mode, faults, problem)) {
        case PairResult::Written:
            return files;
        case PairResult::Taken:
            // Inside the switch this continues the for loop, with the next number.
            continue;
        case PairResult::Failed:
            // WritePair() fills `problem` on each path that returns Failed, so it can be
            // dereferenced here.
            return *problem;
        }
    }
    return Problem{ProblemCode::AlreadyExists, PathToUtf8(InFolder(folder, stem)), "every name is taken"};
}

// `files` is what tells success: `problem` may also hold a mere warning, about the encoding or the
// PDF, when the results were saved.
struct SaveOutcome {
    std::optional<SavedFiles> files;
    std::string problem;              // Russian; empty when all went well
    Problem saveProblem;              // why nothing was saved
    std::optional<Problem> unprinted; // why the report for print was not saved
};

// The report for print beside the saved report; made from the saved files again whenever
// wanted, so that a failure here loses nothing.
Status SavePrinted(const RecorderOptions& options, const fs::path& pdf, const ExaminationData& data,
                   const ReportLines& report) {
    // The callback comes from the options and may throw. Turning that into a Problem keeps a PDF
    // failure from looking like a failed save, since the pair is already on the disk by now.
    try {
        return WritePrintedReport(pdf, options.printedReport(data, report), ResultsFileMode(options.access),
                                  options.faults);
    } catch (const std::exception&) {
        return Problem{ProblemCode::WriteFailed, PathToUtf8(pdf), "the report for print could not be made"};
    }
}

SaveOutcome SaveExamination(const RecorderOptions& options, const std::string& stem,
                            const ExaminationData& data, int unfinishedSet,
                            const std::vector<ClickEvent>& unfinishedClicks, const ReportLines& report,
                            const FromJournal& recovery = {}) {
    SaveOutcome outcome;
    // If the chosen encoding cannot hold the report, it is made again in UTF-8 and the save goes
    // on with a warning.
    Result<std::string> reportBytes = ReportFileBytes(report, options.encoding);
    if (!reportBytes) {
        reportBytes = ReportFileBytes(report, ReportEncoding::Utf8);
        outcome.problem = "В отчёте есть знаки, которых нет в кодировке cp1251: он сохранён в UTF-8.";
    }
    const std::string json = ResultsFileText(data, unfinishedSet, unfinishedClicks, recovery);
    // data.complete picks the file name, so it must be settled before this call; for a journal
    // RecoveredFrom() does that.
    Result<SavedFiles> saved = SavePair(options.folder, stem, data.complete ? "" : kIncompleteSuffix, json,
                                        *reportBytes, ResultsFileMode(options.access), options.faults);
    if (saved) {
        outcome.files = *saved;
        if (options.printedReport) {
            // Derived from the path really used, so the PDF follows any number or suffix:
            // "A-2_incomplete.txt" gives "A-2_incomplete.pdf".
            fs::path pdf = saved->report;
            pdf.replace_extension(".pdf");
            const Status printed = SavePrinted(options, pdf, data, report);
            if (printed) {
                outcome.files->printed = pdf;
            } else {
                outcome.unprinted = printed.problem();
                outcome.problem += std::string(outcome.problem.empty() ? "" : " ") + "Отчёт для печати «" +
                                   PathToUtf8(pdf.filename()) +
                                   "» не сохранён: " + DescribeFileProblem(printed.problem()) + ".";
            }
        }
    } else {
        // Kept apart from the sentence below, which names the stem; recovery passes on this reason
        // alone.
        outcome.saveProblem = saved.problem();
        outcome.problem = "Результаты обследования «" + stem + "» не сохранены в папку «" +
                          PathToUtf8(options.folder) + "»: " + DescribeFileProblem(saved.problem()) + ".";
    }
    return outcome;
}

// Nothing when examinations can be saved in `folder`; otherwise the operator's
// sentence saying what is wrong and that registration waits for it.
std::optional<std::string> FolderSentence(const fs::path& folder, ResultsAccess access) {
    const Status prepared = PrepareResultsFolder(folder, access);
    if (prepared) {
        return std::nullopt;
    }
    const Problem& problem = prepared.problem();
    const std::string waits = ". Регистрация невозможна, пока это не исправлено.";
    if (problem.where.empty()) {
        return "Папка результатов не задана" + waits;
    }
    const std::string shown = "«" + PathToUtf8(folder) + "»";
    // `where` tells two failures apart: the folder's own path means the folder could not be made,
    // another path means writing inside it failed. The comparison is of text, so both sides need
    // the same spelling.
    if (problem.where == PathToUtf8(folder)) {
        return "Папку результатов " + shown + " нельзя создать: " + DescribeFolderProblem(problem) + waits;
    }
    return "В папку результатов " + shown + " нельзя записать: " + DescribeFileProblem(problem) + waits;
}

} // namespace

std::string ResultsFileText(const ExaminationData& data, int unfinishedSet,
                            const std::vector<ClickEvent>& unfinishedClicks, const FromJournal& recovery) {
    const std::string text = WriteResultsJson(data);
    // With nothing to add, the writer's bytes go out untouched, without a parse and a second
    // formatting.
    if (unfinishedClicks.empty() && !recovery.finished && !recovery.headerDamaged) {
        return text;
    }
    // ordered_json keeps keys in the order they were read, so the added ones land after the
    // existing ones.
    Json json = Json::parse(text);
    if (recovery.finished) {
        json[kFinishedFromJournalKey] = true;
    }
    if (recovery.headerDamaged) {
        json[kJournalHeaderDamagedKey] = true;
    }
    if (!unfinishedClicks.empty()) {
        Json events = Json::array();
        for (const ClickEvent& c : unfinishedClicks) {
            events.push_back(Json{{"ms", c.ms.count()}, {"cell", c.cell}, {"marked", c.marked}});
        }
        // Two clicks in set 3 give {"set": 3, "events": [...]} with two entries, in the order they
        // were made.
        json["unfinished_set"] = Json{{"set", unfinishedSet}, {"events", std::move(events)}};
    }
    // Formatted as the results file writer formats it.
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

FromJournal RecoveryMarks(const std::string& resultsText) {
    FromJournal marks;
    // Most files were never in a journal's hands: a folder of thousands is not parsed twice.
    if (resultsText.find("journal") == std::string::npos) {
        return marks;
    }
    // Parsing without exceptions yields a discarded value for broken text; that is no object, so
    // the marks stay false.
    const Json json = Json::parse(resultsText, nullptr, false);
    if (!json.is_object()) {
        return marks;
    }
    const auto marked = [&json](const char* key) {
        const auto it = json.find(key);
        // The type is checked before get<bool>(), which throws on other types; a 1 or a "true" in
        // quotes counts as unmarked.
        return it != json.end() && it->is_boolean() && it->get<bool>();
    };
    marks.finished = marked(kFinishedFromJournalKey);
    marks.headerDamaged = marked(kJournalHeaderDamagedKey);
    return marks;
}

// Touches no disk: the folder is first prepared by RecoverAbandonedJournals() or
// ReadyForRegistration().
FileExamRecorder::FileExamRecorder(RecorderOptions options) : options_(std::move(options)) {}

FileExamRecorder::~FileExamRecorder() = default; // an unsaved journal stays for the next start

std::optional<fs::path> FileExamRecorder::JournalPath() const {
    // Also the case during an examination whose journal could not be created yet, and after a
    // successful save.
    if (journal_ == nullptr) {
        return std::nullopt;
    }
    return journal_->Path();
}

std::optional<std::string> FileExamRecorder::ReadyForRegistration() {
    std::optional<std::string> problem = FolderSentence(options_.folder, options_.access);
    // The start-up notice tells the folder as it is now.
    folderProblem_ = problem;
    if (!problem) {
        // Makes up for a start-up at which the folder was unusable: the journals are recovered at
        // the first check that finds it usable, and not again at later registrations.
        if (!recoveryDone_) {
            RecoverJournals();
        }
    }
    return problem;
}

std::optional<std::string> FileExamRecorder::StartupNotice() {
    std::string notice;
    for (const std::optional<std::string>& part : {options_.settingsNotice, folderProblem_}) {
        if (part) {
            notice += (notice.empty() ? "" : " ") + *part;
        }
    }
    return notice.empty() ? std::nullopt : std::optional<std::string>(notice);
}

std::string FileExamRecorder::JournalState() const {
    // A later successful flush does not clear journalProblem_, so an interruption is still told
    // after the journal has caught up.
    if (!journalProblem_) {
        return {};
    }
    const std::string reason = DescribeFileProblem(*journalProblem_);
    if (journal_ == nullptr) {
        return "Журнал обследования не создан в папке «" + PathToUtf8(options_.folder) + "»: " + reason + ".";
    }
    if (unwritten_.empty()) {
        return "Журнал обследования «" + stem_ + "» дописывался с перерывом (" + reason +
               "), теперь в нём все события.";
    }
    // With 12 events of which 9 reached the disk, this says 9 of 12.
    return "Журнал обследования «" + stem_ + "» не дописан: " + reason + "; в нём " +
           std::to_string(eventsJournaled_) + " событий из " + std::to_string(events_) + ".";
}

std::optional<std::string> FileExamRecorder::LastError() {
    std::string text;
    // Registered() resets lastSaved_, so a value here belongs to the current examination and not
    // to the one before.
    const bool saved = !open_ && lastSaved_.has_value();
    if (journalProblem_) {
        // Save() drops journal_, which JournalState() would take for a journal that was not
        // created; a saved examination therefore gets its own sentence.
        text = saved ? "Журнал обследования «" + stem_ + "» не дописывался (" +
                           DescribeFileProblem(*journalProblem_) + "), но результаты сохранены полностью."
                     : JournalState();
    }
    if (saveProblem_) {
        text += (text.empty() ? "" : " ") + *saveProblem_;
        // saveProblem_ may be just a warning about files that were saved; advice on what the next
        // start can recover belongs to a failed save alone.
        if (!saved) {
            // Say truthfully what the next start can recover.
            if (journal_ != nullptr && unwritten_.empty()) {
                text += " Журнал обследования оставлен в «" + PathToUtf8(journal_->Path()) +
                        "»: результаты будут восстановлены из него при следующем запуске программы.";
            } else if (journal_ != nullptr && eventsJournaled_ > 0) {
                // FlushJournal() stops at the first line that fails, so the count also marks where
                // recovery would end: 40 of 57 means the first 40.
                text += " При следующем запуске из журнала «" + PathToUtf8(journal_->Path()) +
                        "» будут восстановлены только первые " + std::to_string(eventsJournaled_) +
                        " событий из " + std::to_string(events_) +
                        "; остальное будет потеряно, если закрыть программу, пока место не освободится.";
            } else {
                text += " Обследование будет потеряно, если закрыть программу, пока место не освободится.";
            }
        }
    }
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

int FileExamRecorder::RecoverAbandonedJournals() {
    folderProblem_ = FolderSentence(options_.folder, options_.access);
    if (folderProblem_) {
        // recoveryDone_ is still false here, which is what lets ReadyForRegistration() run the
        // recovery later.
        return 0; // tried again at each registration
    }
    return RecoverJournals();
}

int FileExamRecorder::RecoverJournals() {
    // Set before the work, so a journal that fails below is not tried again at each registration;
    // it waits for the next start.
    recoveryDone_ = true;
    // A save killed half-way left its whole results under a temporary name; the
    // journal beside it, removed only after a save, recovers them again.
    RemoveAbandonedTemporaries(options_.folder);

    const std::vector<fs::path> journals = JournalsLeftIn(options_.folder, JournalPath());
    std::error_code ec;

    RecoveryReport told;
    told.folder = PathToUtf8(options_.folder);
    for (const fs::path& journal : journals) {
        // Held to the end of this iteration, through saving and removal, so that two instances do
        // not recover the same journal at once.
        const std::unique_ptr<RecoveryLock> lock = RecoveryLock::TryAcquire(journal);
        if (lock == nullptr) {
            continue; // its examination is running in another instance
        }
        const Result<std::string> text = ReadRegularFile(journal);
        if (!text) {
            told.unrecovered.push_back({UnrecoveredJournal::Why::Unreadable, text.problem()});
            continue;
        }
        try {
            Result<JournalContents> replay = ReplayJournal(*text);
            if (!replay) {
                if (text->empty()) {
                    // Created locked and named only then: empty means it died before its first line.
                    (void)RemoveDurably(journal);
                } else {
                    // The ending is added to the whole name, which hides the file from
                    // JournalsLeftIn() while StemTaken() still sees its stem as used.
                    fs::rename(journal, fs::path(journal).concat(".damaged"), ec);
                    ++told.damaged;
                }
                continue;
            }
            JournalContents& contents = *replay;
            // Has to run before the report and the save: it may change data.complete, and with it
            // the file name, and clear the unfinished clicks.
            const FromJournal recovery = RecoveredFrom(contents);
            const ReportLines report = RenderReport(contents.data, options_.formats);
            const std::string stem = PathToUtf8(journal.stem());
            // The journal's own stem is used again. If a run died between saving and removing the
            // journal, the same bytes are found under that name and no second copy is made.
            const SaveOutcome outcome = SaveExamination(options_, stem, contents.data, contents.unfinishedSet,
                                                        contents.unfinishedClicks, report, recovery);
            if (!outcome.files) {
                // The stem carries the subject's code: the entry screen gets the reason only.
                told.unrecovered.push_back({UnrecoveredJournal::Why::NotSaved, outcome.saveProblem});
                // The journal stays where it is, so the next start can try again.
                continue;
            }
            (void)RemoveDurably(journal);
            ++told.recovered;
            // A missing PDF does not hold the journal back, because the results and the report are
            // already saved.
            if (outcome.unprinted) {
                told.unprinted.push_back(*outcome.unprinted);
            }
            // Counted after RecoveredFrom(), so examinations completed from their last set are
            // included.
            told.complete += contents.data.complete ? 1 : 0;
        } catch (const std::exception&) {
            // Caught for each journal separately, so one that cannot be handled does not stop the
            // rest.
            told.unrecovered.push_back({UnrecoveredJournal::Why::NotParsed, {}});
        }
    }

    // Unprinted reports need no test of their own: each comes with a recovered examination.
    if (told.recovered > 0 || told.damaged > 0 || !told.unrecovered.empty()) {
        recovery_ = std::move(told);
    }
    return recovery_ ? recovery_->recovered : 0;
}

bool FileExamRecorder::OpenJournal() {
    const std::string base = MakeStem(data_.registeredAt, data_.code);
    for (int n = 1; n <= kMaxStemCandidates; ++n) {
        const std::string candidate = StemCandidate(base, n);
        if (StemTaken(options_.folder, candidate)) {
            continue;
        }
        // Another instance may take the name after StemTaken() found it free; CreateNew() then
        // answers AlreadyExists and the search moves on.
        Result<std::unique_ptr<AppendOnlyFile>> created =
            AppendOnlyFile::CreateNew(InFolder(options_.folder, candidate + ".journal"), options_.faults,
                                      ResultsFileMode(options_.access));
        if (!created) {
            if (created.problem().code == ProblemCode::AlreadyExists) {
                continue;
            }
            // Another number would not cure other failures, so the search stops. journal_ stays
            // null, and the next event tries again through FlushJournal().
            journalProblem_ = created.problem();
            return false;
        }
        // The results are saved under the journal's stem: "S-2.journal" leads to "S-2.json" and
        // "S-2.txt".
        stem_ = candidate;
        journal_ = std::move(*created);
        return true;
    }
    journalProblem_ = Problem{ProblemCode::AlreadyExists, PathToUtf8(options_.folder), "every name is taken"};
    return false;
}

void FileExamRecorder::FlushJournal() {
    if (journal_ == nullptr && !OpenJournal()) {
        return;
    }
    std::size_t written = 0;
    for (; written < unwritten_.size(); ++written) {
        const Status appended = journal_->Append(unwritten_[written]);
        if (!appended) {
            journalProblem_ = appended.problem();
            // Going on would put newer lines on the disk ahead of this one and break the order
            // replay relies on.
            break;
        }
        ++eventsJournaled_;
    }
    // Only lines that were appended leave the queue: with five waiting and the third failing,
    // written is 2 and three remain for the next flush.
    unwritten_.erase(unwritten_.begin(), unwritten_.begin() + static_cast<std::ptrdiff_t>(written));
}

void FileExamRecorder::Journal(std::string line) {
    // Counted before the write, so a line still waiting shows up as a gap between events_ and
    // eventsJournaled_.
    ++events_;
    unwritten_.push_back(std::move(line));
    FlushJournal();
}

void FileExamRecorder::Snapshot(JournalEvent event, const ExaminationData& data) {
    try {
        Journal(JournalSnapshotLine(event, data));
    } catch (const std::exception&) {
        // Counted although no line was queued. The exception stops here so that the test can go
        // on; the next snapshot carries the whole examination anyway.
        ++events_;
        journalProblem_ = Problem{ProblemCode::WriteFailed, stem_, "the snapshot could not be made"};
    }
}

void FileExamRecorder::Registered(const ExaminationData& data) {
    if (open_) {
        // Must come before the assignments below, which overwrite the data, stem and clicks this
        // save needs.
        SaveAbandoned(); // a second registration in the same run
    }
    open_ = true;
    data_ = data;
    unfinishedSet_ = 0;
    unfinishedClicks_.clear();
    lastSaved_.reset();
    // This closes the file without deleting it: a journal whose save failed remains in the folder
    // for recovery.
    journal_.reset();
    unwritten_.clear();
    events_ = 0;
    eventsJournaled_ = 0;
    journalProblem_.reset();
    saveProblem_.reset();
    // Provisional: it names the examination in messages, and its files if no journal is ever
    // opened. OpenJournal() replaces it with the free candidate it finds.
    stem_ = MakeStem(data.registeredAt, data.code);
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
    // Sets are counted from 1, and 0 means no set is under way. Only the latest set's clicks are
    // held here.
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
    // With three sets in the data, clicks of set 3 are already part of it and are dropped; clicks
    // of set 4 would be kept.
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
    // Journaled before the save, so that if saving fails or the run dies, replay still finds the
    // test's end.
    Snapshot(JournalEvent::TestFinished, data);
    // On failure open_ stays true, and Closing() tries once more.
    if (Save(data, report)) {
        open_ = false;
    }
}

void FileExamRecorder::Closing(const ExaminationData& data, const ReportLines& report) {
    if (!open_) {
        // Everything was saved: what was told at the end needs no telling again.
        journalProblem_.reset();
        saveProblem_.reset();
        return;
    }
    data_ = data;
    if (Save(data, report)) {
        open_ = false;
    }
}

void FileExamRecorder::SaveAbandoned() {
    try {
        // No caller supplies a report here, so it is rendered from the last data received; clicks
        // made since then go in from unfinishedClicks_.
        Save(data_, RenderReport(data_, options_.formats));
    } catch (const std::exception&) {
        saveProblem_ = "Результаты обследования «" + stem_ + "» не сохранены: данные не удалось записать.";
    }
    // Cleared even after a failure, because a new registration is about to take over the state.
    open_ = false;
}

bool FileExamRecorder::Save(const ExaminationData& data, const ReportLines& report) {
    // Done before saving: should the save fail, the journal is then as complete as the disk
    // allows.
    if (!unwritten_.empty()) {
        FlushJournal(); // space may have come back since
    }
    SaveOutcome outcome;
    try {
        outcome = SaveExamination(options_, stem_, data, unfinishedSet_, unfinishedClicks_, report);
    } catch (const std::exception&) {
        outcome.problem = "Результаты обследования «" + stem_ + "» не сохранены: данные не удалось записать.";
    }
    // The message describes the latest attempt, so a retry that succeeds wipes out an earlier
    // failure.
    saveProblem_.reset();
    if (!outcome.problem.empty()) {
        saveProblem_ = outcome.problem;
    }
    // Returning here leaves the journal and the waiting lines untouched for another attempt.
    if (!outcome.files) {
        return false;
    }
    lastSaved_ = outcome.files;
    unwritten_.clear(); // in the results file now
    if (journal_ != nullptr) {
        // Copied out first, since journal_ is gone by the time the file is removed.
        const fs::path journal = journal_->Path();
        journal_.reset(); // closed first: Windows removes no open file
        (void)RemoveDurably(journal);
    }
    return true;
}

} // namespace telvor

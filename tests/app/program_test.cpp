// The program as a whole: the window, its settings, its files and the
// telvor-quent command line, in temporary folders.

#include <QApplication>
#include <QProcess>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include <chrono>
#include <clocale>

#include "app/app_fixtures.h"
#include "app/exam_driver.h"
#include "results/program_version.h"
#include "results/report_file.h"
#include "results/results_file.h"
#include "ui/workstation/embedded_resources.h"

namespace telvor {
namespace {

namespace fs = std::filesystem;
using testing::ExamDriver;
using testing::FileNames;
using testing::Named;
using testing::PrivateHome;
using testing::Slurp;
using testing::Spit;
using namespace std::chrono_literals;

// The UTF-8 byte order mark. The report file begins with it, while the report command's standard
// output does not, so comparisons of the two add it.
const std::string kBom = "\xEF\xBB\xBF";

// An unset variable gives an empty string, because a std::string must not be built from the null
// that getenv returns.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The defaults describe a failed run, so a program that did not start or finish cannot pass for
// exit code 0.
struct Finished {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    std::string out;
    std::string err;
};

// Runs the command-line program to its end, waiting up to two minutes for it to finish. On failure
// the defaults of Finished stay and err says so, which the callers print with their exit code
// check.
Finished RunProgram(const QStringList& args) {
    QProcess process;
    process.start(QString::fromStdString(Env("TELVOR_QUENT")), args);
    Finished f;
    if (!process.waitForStarted() || !process.waitForFinished(120000)) {
        f.err = "did not run";
        return f;
    }
    f.exitCode = process.exitCode();
    f.status = process.exitStatus();
    f.out = process.readAllStandardOutput().toStdString();
    f.err = process.readAllStandardError().toStdString();
    return f;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both programs are found through the environment; without the paths the tests stop here
        // instead of failing later on an empty program name.
        ASSERT_FALSE(Env("TELVOR_QUENT").empty());
        ASSERT_FALSE(Env("TELVOR_EXAM_CHILD").empty());
    }
    // Writes the settings that the window, the child and the command then read from the same file,
    // so it has to run before they are made. It sets no operator, which leaves the gate open to
    // empty texts.
    void Configure(const fs::path& resultsDir, const std::string& encoding = "utf-8") {
        SettingsFile settings(Ini());
        settings.Set(kResultsDirKey, QString::fromStdString(resultsDir.string()));
        settings.Set(kReportEncodingKey, QString::fromStdString(encoding));
        {
            const Status saved = settings.Save();
            ASSERT_TRUE(saved.ok()) << settings.SaveMessage(saved.problem());
        }
    }
    QString Ini() const { return QString::fromStdString((home.Dir() / "telvor.ini").string()); }

    PrivateHome home;
    // Built from home, so it must be declared after it: members are initialised in order of
    // declaration. This is only a path; nothing here makes the folder.
    fs::path results = home.Dir() / "results";
};

class WholeExaminationTest : public ProgramTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WholeExaminationTest, LeavesAResultsFileAndAReportThatTheReportCommandReproduces) {
    const std::string encoding = GetParam();
    Configure(results, encoding);
    ExamDriver exam(Ini(), SystemRegionalFormats());
    // 180 minutes east of UTC, expected in the file as "+03:00".
    exam.clock.local.utcOffsetMinutes = 180;
    exam.PassGate();
    exam.Register(QStringLiteral("417"), QStringLiteral("Тестов Т.Т."));
    // Two clicks before StartTest belong to the instruction, not to a set; they are the
    // exampleClicks of 2 checked below.
    exam.Click(5, 3000ms);
    exam.Click(7, 1000ms);
    exam.StartTest(91000ms);
    // The five sets get 4 to 8 hits. Eight is the most AnswerSet can take here, because it uses
    // the ninth key, keys[8], for the mark it undoes.
    for (int n = 1; n <= kSets; ++n) {
        exam.AnswerSet(3 + n);
    }
    ASSERT_EQ(exam.form->ExamStage(), kStageFinished);

    const std::string stem = "2024-12-21_10-15-02_417";
    // The list must match exactly, so it also proves that no journal is left beside the two files
    // once the examination is finished.
    ASSERT_EQ(FileNames(results), (std::vector<std::string>{stem + ".json", stem + ".txt"}));
    const std::string json = Slurp(results / (stem + ".json"));
    const std::string txt = Slurp(results / (stem + ".txt"));

    const Result<ExaminationData> read = ReadResultsJson(json);
    ASSERT_TRUE(read.ok()) << read.problem().detail;
    const ExaminationData& data = *read;
    EXPECT_TRUE(data.complete);
    EXPECT_EQ(data.code, "417");
    EXPECT_EQ(data.exampleClicks, 2);
    // Who wrote the file, and when in UTC terms.
    const auto root = nlohmann::json::parse(json);
    EXPECT_EQ(root.value("program_version", ""), ProgramVersion());
    EXPECT_EQ(root.value("registered_utc_offset", ""), "+03:00");
    EXPECT_EQ(root.value("finished_utc_offset", ""), "+03:00");
    // No operator settings: no operator to name.
    EXPECT_FALSE(root.contains("operator"));
    // Fatal, because the loop below indexes the sets.
    ASSERT_EQ(data.sets.size(), 5u);
    for (int n = 1; n <= kSets; ++n) {
        const SetRecord& set = data.sets[static_cast<std::size_t>(n - 1)];
        // AnswerSet makes its hits plus three clicks: one wrong number and two on the ninth key.
        // The undone mark stays among the events but not among the answers, so set 1 with 4 hits
        // has 7 events and 5 answers.
        EXPECT_EQ(set.events.size(), static_cast<std::size_t>(3 + n + 3)) << n;
        EXPECT_EQ(set.clicks, static_cast<std::int64_t>(set.events.size())) << n;
        EXPECT_EQ(set.answers.size(), static_cast<std::size_t>(3 + n + 1)) << n;
    }

    // What the window held, in the file's encoding.
    const Result<std::string> held =
        ReportFileBytes(exam.form->Exam().Report(), ParseReportEncoding(encoding).value());
    ASSERT_TRUE(held.ok());
    EXPECT_EQ(txt, *held);

    const Finished report =
        RunProgram({"--report", QString::fromStdString((results / (stem + ".json")).string()), "--encoding",
                    QString::fromStdString(encoding)});
    ASSERT_EQ(report.exitCode, 0) << report.err;
    // Only the UTF-8 file carries the mark; the cp1251 file equals the command's output as it is.
    EXPECT_EQ(txt, (encoding == "utf-8" ? kBom : "") + report.out);

    // Closing the window after the end must not write a further file.
    exam.form->close();
    EXPECT_EQ(FileNames(results).size(), 2u);
}

// GoogleTest allows no hyphen in a parameter's name, so "utf-8" has to be renamed.
INSTANTIATE_TEST_SUITE_P(Encodings, WholeExaminationTest, ::testing::Values("utf-8", "cp1251"),
                         [](const auto& p) { return std::string(p.param) == "utf-8" ? "Utf8" : "Cp1251"; });

// Reads the child's standard output until a whole line starting with `prefix` arrives.
std::string AwaitLine(QProcess& process, const std::string& prefix) {
    // Output may arrive in pieces, so it is gathered until the newline after the prefix is there
    // too. "CLICKED 3,12,3\n" gives "3,12,3": newline at 14, less 0 for the start and 8 for the
    // prefix, leaves 6 characters.
    std::string seen;
    while (true) {
        const std::size_t at = seen.find(prefix);
        if (at != std::string::npos && seen.find('\n', at) != std::string::npos) {
            return seen.substr(at + prefix.size(), seen.find('\n', at) - at - prefix.size());
        }
        // False on a timeout or when the child has ended. The text returned then cannot match a
        // list of cells and shows what the child did say.
        if (!process.waitForReadyRead(120000)) {
            return "(no line; output: " + seen + process.readAllStandardError().toStdString() + ")";
        }
        seen += process.readAllStandardOutput().toStdString();
    }
}

TEST_F(ProgramTest, ARunKilledMidSetIsRecoveredAtTheNextStartWithEveryClick) {
    Configure(results);
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QString::fromStdString(Env("TELVOR_EXAM_CHILD")), {Ini(), "run"});
    ASSERT_TRUE(child.waitForStarted());
    // The child prints this line after its last click has gone through the recorder, so the kill
    // must not come before it. SIGKILL cannot be caught, so the child gets no chance to close its
    // files.
    const std::string clicked = AwaitLine(child, "CLICKED ");
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    const std::string stem = "2024-12-21_10-15-02_K-1";
    ASSERT_EQ(FileNames(results), std::vector<std::string>{stem + ".journal"}) << clicked;

    // A second process on the same settings: opening its window runs the recovery, and "start"
    // prints the notice and ends.
    const Finished next = [&] {
        QProcess process;
        process.start(QString::fromStdString(Env("TELVOR_EXAM_CHILD")), {Ini(), "start"});
        Finished f;
        process.waitForFinished(120000);
        f.exitCode = process.exitCode();
        f.out = process.readAllStandardOutput().toStdString();
        f.err = process.readAllStandardError().toStdString();
        return f;
    }();
    ASSERT_EQ(next.exitCode, 0) << next.err;
    // The entry screen tells the count and the folder, never the previous subject.
    EXPECT_NE(next.out.find("Восстановлено обследований, прерванных сбоем программы: 1"), std::string::npos)
        << next.out;
    EXPECT_NE(next.out.find(results.string()), std::string::npos) << next.out;
    EXPECT_EQ(next.out.find("K-1"), std::string::npos) << next.out;

    // The journal is gone, replaced by two files whose names mark the examination as incomplete.
    ASSERT_EQ(FileNames(results),
              (std::vector<std::string>{stem + "_incomplete.json", stem + "_incomplete.txt"}));
    const std::string json = Slurp(results / (stem + "_incomplete.json"));
    const auto root = nlohmann::json::parse(json);
    EXPECT_EQ(root["complete"], false);
    ASSERT_EQ(root["sets"].size(), 1u);
    EXPECT_EQ(root["sets"][0]["events"].size(), 8u); // five keys, one other, one undone twice

    // The set in progress: every click the child made before it died.
    ASSERT_TRUE(root.contains("unfinished_set"));
    EXPECT_EQ(root["unfinished_set"]["set"], 2);
    // Joined with commas just as the child prints them, so the two strings can be compared
    // directly.
    std::string cells;
    std::vector<bool> marks;
    for (const auto& e : root["unfinished_set"]["events"]) {
        cells += (cells.empty() ? "" : ",") + std::to_string(e["cell"].get<int>());
        marks.push_back(e["marked"].get<bool>());
    }
    EXPECT_EQ(cells, clicked);
    // The child clicks a key, another cell, then the same key again: the third click takes the
    // first mark off.
    EXPECT_EQ(marks, (std::vector<bool>{true, true, false}));

    // The report so far: the header and the instruction lines, as --report prints them.
    const Finished report =
        RunProgram({"--report", QString::fromStdString((results / (stem + "_incomplete.json")).string())});
    ASSERT_EQ(report.exitCode, 0) << report.err;
    // Neither Configure nor this command names an encoding, so both sides are UTF-8 and differ
    // only by the mark.
    EXPECT_EQ(Slurp(results / (stem + "_incomplete.txt")), kBom + report.out);
    EXPECT_NE(report.out.find("Число нажатий - 1"), std::string::npos) << report.out;
}

TEST_F(ProgramTest, RegistrationWaitsUntilTheResultsFolderCanBeMade) {
    // A regular file where a parent folder is needed makes creating the folder fail, whatever
    // rights the test runs with.
    Spit(home.Dir() / "blocker", "a regular file");
    const fs::path blocked = home.Dir() / "blocker" / "results";
    Configure(blocked);
    ExamDriver exam(Ini(), SystemRegionalFormats());
    EXPECT_TRUE(exam.Notice().contains(QStringLiteral("нельзя создать"))) << exam.Notice().toStdString();
    exam.PassGate();
    ASSERT_EQ(exam.form->ExamStage(), kStageRegistration);
    // A refused registration leaves the stage as it was, so it can be tried again; the second
    // round shows that the refusal repeats.
    for (int attempt = 0; attempt < 2; ++attempt) {
        exam.Register(QStringLiteral("7"), QStringLiteral("Петров П.П."));
        EXPECT_EQ(exam.form->ExamStage(), kStageRegistration);
        EXPECT_TRUE(exam.Notice().contains(QStringLiteral("нельзя создать"))) << exam.Notice().toStdString();
    }
    fs::remove(home.Dir() / "blocker");
    // The same window succeeds once the obstacle is gone, without a restart. The journal exists
    // from registration on, before the first click.
    exam.Register(QStringLiteral("7"), QStringLiteral("Петров П.П."));
    EXPECT_EQ(exam.form->ExamStage(), kStageInstruction);
    EXPECT_EQ(FileNames(blocked), std::vector<std::string>{"2024-12-21_10-15-02_7.journal"});
}

TEST_F(ProgramTest, TheGateFollowsTheOperatorSetFromTheCommandLine) {
    Configure(results);
    QProcess setter;
    // Started by hand rather than with RunProgram, because the password goes in through standard
    // input. Closing the write channel marks the end of the input.
    setter.start(QString::fromStdString(Env("TELVOR_QUENT")),
                 {"--config", Ini(), "--set-operator", QStringLiteral("Оператор")});
    ASSERT_TRUE(setter.waitForStarted());
    setter.write("секрет\n");
    setter.closeWriteChannel();
    ASSERT_TRUE(setter.waitForFinished(120000));
    ASSERT_EQ(setter.exitCode(), 0) << setter.readAllStandardError().toStdString();

    // Made only after the command has finished, because the gate is created from the settings in
    // the constructor.
    ExamDriver exam(Ini(), SystemRegionalFormats());
    // Three refusals: nothing typed, a name without a password, and a password wrong only in its
    // capital letter. The first pair is spelled out to give the braced ones their type.
    for (const auto& [user, password] : {std::pair{QString(), QString()},
                                         {QStringLiteral("Оператор"), QString()},
                                         {QStringLiteral("Оператор"), QStringLiteral("Секрет")}}) {
        exam.PassGate(user, password);
        EXPECT_EQ(exam.form->ExamStage(), kStageStart) << password.toStdString();
        EXPECT_TRUE(Named<QLineEdit>(*exam.form, "EditPassword")->text().isEmpty());
    }
    exam.PassGate(QStringLiteral("Оператор"), QStringLiteral("секрет"));
    EXPECT_EQ(exam.form->ExamStage(), kStageRegistration);

    // The examination keeps the name of the operator who opened the gate for it.
    exam.Register(QStringLiteral("7"), QStringLiteral("Петров П.П."));
    const std::string journal = Slurp(results / "2024-12-21_10-15-02_7.journal");
    // Only the journal's first line is parsed: it is a JSON object of its own, the header.
    const auto header = nlohmann::json::parse(journal.substr(0, journal.find('\n')));
    // Compares the whole object, so the header may hold nothing about the operator except the
    // name.
    EXPECT_EQ(header["examination"]["operator"], nlohmann::json({{"name", "Оператор"}})) << journal;
}

TEST_F(ProgramTest, AMalformedHashIsToldOnTheEntryScreenAndTheGateStaysShut) {
    // Written as raw text to put a broken hash in the file: it has the start of an Argon2id string
    // but not the rest.
    Spit(home.Dir() / "telvor.ini", "[General]\nOperatorPasswordHash=$argon2id$v=19$garbage\n");
    ExamDriver exam(Ini(), SystemRegionalFormats());
    EXPECT_TRUE(exam.Notice().contains(QStringLiteral("OperatorPasswordHash")))
        << exam.Notice().toStdString();
    // Empty texts open the gate when no operator is set; a hash that cannot be read must not count
    // as none.
    exam.PassGate();
    EXPECT_EQ(exam.form->ExamStage(), kStageStart);
}

} // namespace
} // namespace telvor

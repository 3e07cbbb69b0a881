// Every command of the program and every notice of its window, in a Russian and in an English
// environment: the English holds nothing Russian but the subjects' data and the method's own
// texts (the report's lines), the Russian is Russian.

#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <map>

#include "app/app_fixtures.h"
#include "app/exam_driver.h"
#include "app/operator_language.h"
#include "app/settings.h"
#include "results/results_file.h"
#include "results/storage/file_exam_recorder.h"
#include "ui/operator_messages.h"

namespace telvor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ExamDriver;
using testing::PrivateHome;
using testing::SampleComplete;
using testing::Spit;

// The subjects' data the fixtures hold: allowed in English output.
const QStringList kSubjectData = {QStringLiteral("Тестов Т.Т."), QStringLiteral("Иванов И.И."),
                                  QStringLiteral("Ωмега")};

// Looks for a character in the range U+0400 to U+04FF. The Greek "Ω" lies outside it but the rest
// of "Ωмега" lies inside, so that name has to be removed before English text is checked.
bool HasCyrillic(const QString& text) {
    return text.contains(QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04FF}]")));
}

// What the text says besides the subjects' data and the paths of the fixtures.
QString Worded(QString text, const QStringList& data) {
    // The caller's own strings go first, then the subjects' names, and every occurrence is
    // removed. What is left should be the program's own wording, so a Cyrillic letter still in it
    // means a text was not translated.
    for (const QString& allowed : data + kSubjectData) {
        text.remove(allowed);
    }
    return text;
}

// The language of each environment, as the operator sets it.
struct Environment {
    const char* name;
    OperatorLanguage language;
    std::map<QString, QString> variables;
};

// LANGUAGE picks the language of messages and LANG the locale with its regional forms. LOCPATH is
// handed on from the test's own environment because glibc looks there for locale data, which
// ru_RU.UTF-8 needs.
const Environment kEnvironments[] = {
    {"russian",
     OperatorLanguage::Russian,
     {{"LANGUAGE", "ru_RU"}, {"LANG", "ru_RU.UTF-8"}, {"LOCPATH", qEnvironmentVariable("LOCPATH")}}},
    {"english", OperatorLanguage::English, {{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}}},
};

// The operator's language Russian, the regional forms those of the English environment.
const Environment kRussianInTheCLocale{
    "russian_c", OperatorLanguage::Russian, {{"LANGUAGE", "ru"}, {"LANG", "C.UTF-8"}}};

// --- the command line: the real program ---------------------------------------------

struct ProgramRun {
    // Starts at -1, a status that no row of kCommands expects, so a value that was never filled in
    // cannot pass for a real exit.
    int status = -1;
    QString out;
    QString err;
};

// Runs the program named by TELVOR_QUENT to its end with the given input and collects its status
// and both streams as UTF-8 text. The checks inside are EXPECT and not ASSERT because the function
// returns a value, and a fatal assertion can only be used in one that returns void.
ProgramRun RunProgram(const QStringList& args, const Environment& environment, const QByteArray& input) {
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // The locale of whoever runs the tests must not leak in: LC_ALL would outrank the LANG set
    // below, and an inherited LANGUAGE or LC_MESSAGES could change the language of the messages.
    // They are removed before the case's own variables are inserted.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        variables.remove(QLatin1String(name));
    }
    for (const auto& [name, value] : environment.variables) {
        variables.insert(name, value);
    }
    QProcess process;
    process.setProcessEnvironment(variables);
    process.start(qEnvironmentVariable("TELVOR_QUENT"), args);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    // Gives the program an end of file after the input. Without it a command that reads a password
    // would wait for more; with no input, as in set_operator_without_password, it meets the end at
    // once.
    process.closeWriteChannel();
    // Two minutes at most, so that a program that hangs, for instance on the pipe in the mixed
    // folder, fails its case and does not stop the whole run.
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Where the command's files are: "@json" a results file, "@folder" a results folder, "@mixed" one
// with a file that is not results and one that cannot be read, "@out" a path not there yet,
// "@ini" settings naming @folder, "@damaged" settings that cannot be believed, "@locked" settings
// whose folder cannot be made.
struct CommandCase {
    const char* name;
    QStringList args;
    // In the rows below, 1 goes with settings that could not be changed and with a --bids target
    // already in use; 2 goes with bad arguments, input that cannot be used and output whose folder
    // is missing.
    int status;
    // Asks for Cyrillic in the Russian run. The English run is checked for its absence whatever
    // this says.
    bool says;         // words for the operator on either stream
    // Takes standard output out of the language check, since it is Russian for an English operator
    // too, and has it compared between two runs instead. Standard error is still checked.
    bool methodOutput; // standard output holds the method's texts: the same in either language
    // Bytes for the program's standard input; only set_operator gives some, its password line.
    QByteArray input = {};
};

// A row may set both flags: summary_skips_files prints the table on standard output and must tell
// of the skipped files on standard error. The operator's name in set_operator is not among the
// allowed subjects' data, so the English run fails if it repeats that name.
const CommandCase kCommands[] = {
    {"version", {"--version"}, 0, false, false},
    {"help", {"--help"}, 0, true, false},
    {"unknown_option", {"--frobnicate"}, 2, true, false},
    {"missing_value", {"--report"}, 2, true, false},
    {"two_commands", {"--summary", "@folder", "--set-operator", "x"}, 2, true, false},
    {"argument_without_command", {"results"}, 2, true, false},
    {"report", {"--report", "@json", "--encoding", "utf-8"}, 0, false, true},
    {"report_cp1251", {"--report", "@json", "--encoding", "cp1251"}, 0, false, true},
    {"report_missing_file", {"--report", "@out"}, 2, true, false},
    {"report_bad_file", {"--report", "@mixed/bad.json"}, 2, true, false},
    {"report_bad_encoding", {"--report", "@json", "--encoding", "koi8-r"}, 2, true, false},
    {"pdf", {"--pdf", "@json", "@out"}, 0, false, false},
    {"pdf_bad_file", {"--pdf", "@mixed/bad.json", "@out"}, 2, true, false},
    {"pdf_missing_folder", {"--pdf", "@json", "@out/x.pdf"}, 2, true, false},
    {"summary_excel", {"--summary", "@folder", "--csv", "excel"}, 0, false, true},
    {"summary_rfc4180", {"--summary", "@folder", "--csv", "rfc4180"}, 0, false, true},
    {"summary_of_the_settings", {"--config", "@ini", "--summary", "--csv", "excel"}, 0, false, true},
    {"summary_skips_files", {"--summary", "@mixed", "--csv", "excel"}, 0, true, true},
    {"summary_missing_folder", {"--summary", "@out"}, 2, true, false},
    {"summary_bad_dialect", {"--summary", "@folder", "--csv", "tsv"}, 2, true, false},
    {"summary_xlsx", {"--summary", "@folder", "--xlsx", "@out"}, 0, true, false},
    {"summary_xlsx_skips_files", {"--summary", "@mixed", "--xlsx", "@out"}, 0, true, false},
    {"bids", {"--bids", "@out", "@folder"}, 0, true, false},
    {"bids_with_names", {"--bids", "@out", "@folder", "--with-names"}, 0, true, false},
    {"bids_skips_files", {"--bids", "@out", "@mixed"}, 0, true, false},
    {"bids_into_a_folder_in_use", {"--bids", "@folder", "@folder"}, 1, true, false},
    {"bids_missing_folder", {"--bids", "@out", "@out/none"}, 2, true, false},
    {"results_dir", {"--config", "@out", "--results-dir", "@folder"}, 0, true, false},
    {"results_dir_settings_folder_not_made",
     {"--config", "@locked", "--results-dir", "@folder"},
     1,
     true,
     false},
    {"results_dir_over_damaged_settings",
     {"--config", "@damaged", "--results-dir", "@folder"},
     1,
     true,
     false},
    {"report_encoding", {"--config", "@out", "--report-encoding", "cp1251"}, 0, true, false},
    {"report_encoding_unknown", {"--config", "@out", "--report-encoding", "koi8"}, 2, true, false},
    {"set_operator", {"--config", "@out", "--set-operator", "Врач"}, 0, true, false, "пароль\n"},
    {"set_operator_without_password", {"--config", "@out", "--set-operator", "op"}, 1, true, false},
    {"summary_of_damaged_settings", {"--config", "@damaged", "--summary"}, 2, true, false},
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

// Gives each command a home of its own with the files the "@" names stand for. SetUp lays them out
// and Args turns a row into the real command line.
class CommandLanguageTest : public ::testing::TestWithParam<CommandCase> {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so without the path of the
        // program no case tries to start it.
        ASSERT_FALSE(qEnvironmentVariable("TELVOR_QUENT").isEmpty());
        const std::string results = WriteResultsJson(SampleComplete());
        Spit(home.Dir() / "r.json", results);
        fs::create_directories(folder);
        Spit(folder / "a.json", results);
        fs::create_directories(mixed);
        Spit(mixed / "a.json", results);
        // Well-formed JSON that holds no results, so it is refused for what it lacks and not for
        // its syntax.
        Spit(mixed / "bad.json", "{}");
        // A named pipe with a results file's suffix. Opening it for reading in the ordinary way
        // blocks until something writes to it, and nothing does, so the commands given this folder
        // finish only if they do not wait on it.
        ASSERT_EQ(::mkfifo((mixed / "waiting.json").c_str(), 0600), 0);
        Spit(home.Dir() / "t.ini", "[General]\nResultsDir=" + folder.string() + "\n");
        // The first two lines are as good as those of t.ini; the third is neither a section, a key
        // nor a comment, which is enough for the whole file to be refused.
        Spit(home.Dir() / "damaged.ini", "[General]\nResultsDir=" + folder.string() + "\nnot a key\n");
        // "@locked" puts its settings file below this regular file, as if it were a folder. No
        // folder can be made there, whatever rights the tests run with.
        Spit(home.Dir() / "plain", "a regular file");
    }

    // Puts real paths in place of the "@" names. The out path comes from the caller because each
    // run needs one that does not exist yet.
    QStringList Args(const CommandCase& c, const fs::path& out) const {
        const std::map<QString, fs::path> places = {{"@json", home.Dir() / "r.json"},
                                                    {"@folder", folder},
                                                    {"@mixed", mixed},
                                                    {"@out", out},
                                                    {"@ini", home.Dir() / "t.ini"},
                                                    {"@damaged", home.Dir() / "damaged.ini"},
                                                    {"@locked", home.Dir() / "plain" / "t.ini"}};
        QStringList args;
        for (QString arg : c.args) {
            for (const auto& [name, place] : places) {
                // Only the start of the argument is replaced, so "@mixed/bad.json" becomes the
                // mixed folder's path followed by "/bad.json". No name is the beginning of
                // another, so the order of the map does not matter; a new name has to keep to
                // that.
                if (arg.startsWith(name)) {
                    arg.replace(0, name.size(), QString::fromStdString(place.string()));
                    break;
                }
            }
            args << arg;
        }
        // A row that names no settings gets the fixture's t.ini, so its result does not hang on
        // settings found elsewhere. The option goes last: in missing_value the bare --report is
        // therefore followed by --config and still has to be refused.
        if (!c.args.contains(QStringLiteral("--config"))) {
            args << QStringLiteral("--config") << QString::fromStdString((home.Dir() / "t.ini").string());
        }
        return args;
    }

    // Declared before the two paths because their initialisers use it, and members are initialised
    // in the order of declaration.
    PrivateHome home;
    fs::path folder = home.Dir() / "results";
    fs::path mixed = home.Dir() / "mixed";
};

TEST_P(CommandLanguageTest, SpeaksTheEnvironmentsLanguage) {
    const CommandCase& c = GetParam();
    // Messages quote paths, and the home folder's path belongs to the machine and not to the
    // program's wording.
    const QStringList paths = {QString::fromStdString(home.Dir().Path().string())};
    std::map<OperatorLanguage, ProgramRun> runs;
    for (const Environment& environment : kEnvironments) {
        SCOPED_TRACE(environment.name);
        // One path for each environment: the first run may create its output, and the second would
        // then find the place taken.
        const fs::path out = home.Dir() / (std::string("out_") + environment.name);
        const ProgramRun run = RunProgram(Args(c, out), environment, c.input);
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        // With the method's texts on standard output, only standard error speaks to the operator.
        const QString said = c.methodOutput ? run.err : run.out + run.err;
        if (environment.language == OperatorLanguage::English) {
            EXPECT_FALSE(HasCyrillic(Worded(said, paths))) << said.toStdString();
        } else if (c.says) {
            EXPECT_TRUE(HasCyrillic(said)) << said.toStdString();
        }
        runs[environment.language] = run;
    }
    // The Russian run from the loop cannot serve here because its LANG is ru_RU.UTF-8, which
    // brings other regional forms. A third run pairs Russian messages with C.UTF-8, the LANG of
    // the English run, so that language is the only difference left.
    if (c.methodOutput) {
        // The method's texts and the results are the same in either operator's language, the
        // regional forms being the same.
        const ProgramRun russian =
            RunProgram(Args(c, home.Dir() / "out_russian_c"), kRussianInTheCLocale, c.input);
        EXPECT_EQ(runs[OperatorLanguage::English].out.toStdString(), russian.out.toStdString());
        // Two empty outputs would also be equal, so the comparison needs this to mean anything.
        EXPECT_FALSE(russian.out.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandLanguageTest, ::testing::ValuesIn(kCommands),
                         [](const auto& p) { return std::string(p.param.name); });

// --- the window: the real one with the program's gate and recorder -----------------

// What the operator is shown: on the entry screen at start-up and at registration, or under the
// closing message when an examination could not be kept as asked.
enum class Moment { Start, Registration, End };

struct NoticeCase {
    const char* name;
    // Called once for each environment with the path of a new, private home. It may create files
    // there; the text it returns is written to telvor.ini and may end with the marker "@gone".
    std::function<std::string(const fs::path& home)> lay; // lays out the case; gives the settings
    Moment moment;
    const char* russian; // the Russian notice, "@" for the home folder
};

std::string ResultsIn(const fs::path& folder, const std::string& more = {}) {
    return "[General]\nResultsDir=" + folder.string() + "\n" + more;
}

// Each row lays out a real cause on disk or in the settings, and the window has to find it by
// itself. The Russian text is compared in full, so a change of wording in the program has to be
// made here too.
const NoticeCase kNotices[] = {
    {"folder_cannot_be_made",
     [](const fs::path& home) {
         Spit(home / "blocker", "x");
         return ResultsIn(home / "blocker" / "results");
     },
     Moment::Start,
     "Папку результатов «@/blocker/results» нельзя создать: на пути к ней стоит обычный файл. Регистрация "
     "невозможна, пока это не исправлено."},
    {"folder_is_a_file",
     [](const fs::path& home) {
         Spit(home / "results", "x");
         return ResultsIn(home / "results");
     },
     Moment::Registration,
     "Папку результатов «@/results» нельзя создать: на её месте обычный файл. Регистрация невозможна, "
     "пока это не исправлено."},
    {"folder_cannot_be_written",
     [](const fs::path& home) {
         // A link whose target does not exist: the name is taken, yet nothing can be opened behind
         // it. The expected notice therefore speaks of writing and a path not found, and not of a
         // folder that cannot be made.
         fs::create_symlink(home / "nowhere", home / "results");
         return ResultsIn(home / "results");
     },
     Moment::Start,
     "В папку результатов «@/results» нельзя записать: путь не найден. Регистрация невозможна, пока это "
     "не исправлено."},
    {"unknown_settings_values",
     [](const fs::path& home) {
         // Two unknown values at once: both have to appear in one notice, the encoding first.
         return ResultsIn(home / "results", "ReportEncoding=koi8-r\nResultsAccess=shared\n");
     },
     Moment::Start,
     "Кодировка отчётов «koi8-r» в настройках неизвестна: отчёты сохраняются в UTF-8. Доступ к "
     "результатам «shared» в настройках неизвестен: файлы результатов доступны только их владельцу."},
    {"recovered_and_damaged_journals",
     [](const fs::path& home) {
         fs::create_directories(home / "results");
         {
             // This recorder registers an examination and is destroyed without finishing it,
             // leaving what a crash would leave. The inner block ends it before the window starts
             // its own recorder on the same folder, which then has to report one recovered
             // examination.
             RecorderOptions options;
             options.folder = home / "results";
             FileExamRecorder dying(options);
             dying.Registered(testing::SampleRegistration());
         }
         // Has the suffix of a journal but not its content, so it is counted apart from the
         // recovered one, as one damaged journal.
         Spit(home / "results" / "2024-01-01_00-00-00_1.journal", "not a journal\n");
         return ResultsIn(home / "results");
     },
     Moment::Start,
     "Восстановлено обследований, прерванных сбоем программы: 1; их файлы — в папке «@/results». "
     "Повреждённых журналов: 1; они оставлены в папке «@/results» с окончанием «.journal.damaged»."},
    {"gate_user_without_hash",
     [](const fs::path& home) { return ResultsIn(home / "results", "OperatorUser=Врач\n"); }, Moment::Start,
     "В файле настроек задан OperatorUser, но нет OperatorPasswordHash. Вход оператора закрыт."},
    {"gate_hash_without_user",
     [](const fs::path& home) {
         // The hash is malformed as well, but the notice is about the missing user. The next row
         // gives both keys, and only there is the hash itself reported.
         return ResultsIn(home / "results", "OperatorPasswordHash=$argon2id$v=19$garbage\n");
     },
     Moment::Start,
     "В файле настроек задан OperatorPasswordHash, но нет OperatorUser. Вход оператора закрыт."},
    {"gate_bad_hash",
     [](const fs::path& home) {
         return ResultsIn(home / "results",
                          "OperatorUser=Врач\nOperatorPasswordHash=$argon2id$v=19$garbage\n");
     },
     Moment::Start,
     "Пароль оператора в файле настроек (OperatorPasswordHash) испорчен. Вход оператора закрыт."},
    {"settings_damaged", [](const fs::path& home) { return ResultsIn(home / "results", "not a key\n"); },
     Moment::Start,
     "Файл настроек «@/telvor.ini» повреждён: строка 3 — не раздел, не ключ и не комментарий. Вход "
     "оператора закрыт."},
    {"report_not_in_cp1251",
     [](const fs::path& home) { return ResultsIn(home / "results", "ReportEncoding=cp1251\n"); }, Moment::End,
     "В отчёте есть знаки, которых нет в кодировке cp1251: он сохранён в UTF-8."},
    {"printed_report_not_saved",
     [](const fs::path& home) {
         // A folder already holds the name the printed report will want. The subject's number "Ω1"
         // appears in file names as "_1", hence the two underscores after the time in
         // "2024-12-21_10-15-02__1.pdf".
         fs::create_directories(home / "results" / "2024-12-21_10-15-02__1.pdf");
         return ResultsIn(home / "results", "SavePdf=true\n");
     },
     Moment::End, "Отчёт для печати «2024-12-21_10-15-02__1.pdf» не сохранён: имя уже занято."},
    {"results_not_saved", [](const fs::path& home) { return ResultsIn(home / "results", "@gone\n"); },
     Moment::End,
     "Результаты обследования «2024-12-21_10-15-02__1» не сохранены в папку «@/results»: путь не найден. "
     "Журнал обследования оставлен в «@/results/2024-12-21_10-15-02__1.journal»: результаты будут "
     "восстановлены из него при следующем запуске программы."},
};

void PrintTo(const NoticeCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowLanguageTest : public ::testing::TestWithParam<NoticeCase> {};

// The examination "Ω1" of a subject whose name is not in cp1251, to its end; with "@gone" in the
// settings the results folder is taken away (a file in its place) just before the last set.
QString ShownAtTheEnd(ExamDriver& exam, const fs::path& results, bool gone) {
    // The steps follow the order an operator takes: the gate, registration, the start, then every
    // set. "Ω" is missing from cp1251, which is what brings up the notice of the UTF-8 fallback
    // when that encoding is set.
    exam.PassGate();
    exam.Register(QStringLiteral("Ω1"), QStringLiteral("Ωмега"));
    exam.StartTest(60000ms);
    for (int n = 1; n <= kSets; ++n) {
        // Waiting for the last set lets registration and the earlier sets go through with the
        // folder in place, so what fails is the saving at the end. The folder is renamed and a
        // file put at its path, so the old path no longer leads to a folder.
        if (gone && n == kSets) {
            fs::rename(results, results.parent_path() / "away");
            Spit(results, "x");
        }
        exam.AnswerSet(5);
    }
    EXPECT_EQ(exam.form->ExamStage(), kStageFinished);
    const QLabel* error = testing::Named<QLabel>(*exam.form, "lbSaveError");
    // A hidden label counts as nothing shown, whatever text it holds. The empty string then fails
    // the caller's check that something was shown.
    return error->isVisible() ? error->text() : QString();
}

// Runs the case once in each language inside this process. The home is new each time because the
// layouts create files, links and folders that would be in the way of a second pass. The window is
// declared last and so destroyed first, while its folder and its language still exist.
TEST_P(WindowLanguageTest, NoticesSpeakTheOperatorsLanguage) {
    const NoticeCase& c = GetParam();
    for (const Environment& environment : kEnvironments) {
        SCOPED_TRACE(environment.name);
        // Set before the window is built, since the start-up notice is read right after
        // construction.
        const ScopedOperatorLanguage language(environment.language);
        ASSERT_TRUE(language.Loaded());
        PrivateHome home;
        const QString root = QString::fromStdString(home.Dir().Path().string());
        std::string settings = c.lay(home.Dir().Path());
        const bool gone = settings.find("@gone\n") != std::string::npos;
        if (gone) {
            settings.erase(settings.find("@gone\n"));
        }
        Spit(home.Dir() / "telvor.ini", settings);
        ExamDriver exam(home.Q("telvor.ini"), SystemRegionalFormats());
        QString shown = exam.Notice();
        // Here the notice that counts is the one after an attempt to register. The form has to
        // stay at the registration stage, which shows that the attempt was turned down and not
        // just commented on.
        if (c.moment == Moment::Registration) {
            exam.PassGate();
            exam.Register(QStringLiteral("7"), QStringLiteral("Иванов И.И."));
            EXPECT_EQ(exam.form->ExamStage(), kStageRegistration);
            shown = exam.Notice();
        } else if (c.moment == Moment::End) {
            shown = ShownAtTheEnd(exam, home.Dir() / "results", gone);
        }
        // An empty text holds no Cyrillic and would pass the English check.
        ASSERT_FALSE(shown.isEmpty());
        // Russian is compared word for word, after every "@" in the expected text is replaced by
        // this run's home folder. English is only searched for Cyrillic, so rewording a
        // translation does not break the case.
        if (environment.language == OperatorLanguage::Russian) {
            EXPECT_EQ(shown.toStdString(),
                      QString::fromUtf8(c.russian).replace(QLatin1Char('@'), root).toStdString());
        } else {
            EXPECT_FALSE(HasCyrillic(Worded(shown, {root}))) << shown.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Window, WindowLanguageTest, ::testing::ValuesIn(kNotices),
                         [](const auto& p) { return std::string(p.param.name); });

// --- every kind of fault the recorder tells, worded -----------------------------------

// What the recorder can tell of a folder and of keeping an examination, each kind once: a real
// disk does not fail on demand, so the faults are given as the recorder gives them.
struct FaultCase {
    const char* name;
    // A function and not a finished text, because the message is worded in the language in force
    // at the moment of the call, and the test calls it once under each language.
    std::function<QString()> said;
    const char* russian;
};

// Cyrillic on purpose of the check: a folder's name must reach the message unchanged in either
// language, so the English check has to take it out first. The constants below are built from this
// one and have to stay after it.
const std::string kFolder = "/srv/результаты";
const std::string kStem = "2024-12-21_10-15-02_417";
const std::string kJournal = kFolder + "/" + kStem + ".journal";
// The code DiskFull selects the words "на диске нет места"; neither the path nor "ENOSPC" appears
// in the expected texts.
const Problem kFull{ProblemCode::DiskFull, kFolder + "/x", "ENOSPC"};

RecorderFault Keeping(std::optional<JournalFault> journal, std::optional<SaveFault> save,
                      std::optional<NextStart> next) {
    // 12 events are in the journal out of 57, the numbers that the rows for a journal left behind
    // expect to read.
    return {kFolder, kStem, kJournal, 12, 57, std::move(journal), std::move(save), next};
}

// Builds a fault for results that were kept, but not quite as asked. The two flags are
// independent; with both set, the message tells of the encoding first and of the printed report
// second.
SaveFault Warned(bool utf8, bool unprinted) {
    SaveFault fault;
    fault.utf8Fallback = utf8;
    if (unprinted) {
        fault.unprinted = Problem{ProblemCode::AlreadyExists, kFolder + "/" + kStem + ".pdf", ""};
        fault.printedName = kStem + ".pdf";
    }
    return fault;
}

// Where several things went wrong, the expected text fixes their order: the journal, then the
// results, then what the next start will recover.
const FaultCase kFaults[] = {
    {"folder_not_given",
     [] {
         return FolderFaultMessage({FolderFault::Kind::NotGiven, "", {ProblemCode::FileMissing, "", ""}});
     },
     "Папка результатов не задана. Регистрация невозможна, пока это не исправлено."},
    {"folder_cannot_be_made",
     [] {
         // Here the detail does reach the operator: for SystemRefused the "40" is shown as the
         // number of the system error.
         return FolderFaultMessage(
             {FolderFault::Kind::CannotMake, kFolder, {ProblemCode::SystemRefused, kFolder, "40"}});
     },
     "Папку результатов «/srv/результаты» нельзя создать: системная ошибка 40. Регистрация невозможна, "
     "пока это не исправлено."},
    {"folder_cannot_be_written",
     [] {
         return FolderFaultMessage({FolderFault::Kind::CannotWrite, kFolder, kFull});
     },
     "В папку результатов «/srv/результаты» нельзя записать: на диске нет места. Регистрация невозможна, "
     "пока это не исправлено."},
    {"startup_encoding_and_folder",
     [] {
         // Start-up faults are joined into one text, with the unknown encoding before the folder.
         return StartupMessage(
             {"koi8", std::nullopt, FolderFault{FolderFault::Kind::CannotWrite, kFolder, kFull}});
     },
     "Кодировка отчётов «koi8» в настройках неизвестна: отчёты сохраняются в UTF-8. В папку результатов "
     "«/srv/результаты» нельзя записать: на диске нет места. Регистрация невозможна, пока это не "
     "исправлено."},
    {"journal_not_created",
     [] {
         return RecorderFaultMessage(Keeping(JournalFault{JournalFault::Kind::NotCreated, kFull}, {}, {}));
     },
     "Журнал обследования не создан в папке «/srv/результаты»: на диске нет места."},
    {"journal_resumed",
     [] {
         return RecorderFaultMessage(Keeping(JournalFault{JournalFault::Kind::Resumed, kFull}, {}, {}));
     },
     "Журнал обследования «2024-12-21_10-15-02_417» дописывался с перерывом (на диске нет места), теперь "
     "в нём все события."},
    {"journal_behind",
     [] {
         return RecorderFaultMessage(Keeping(JournalFault{JournalFault::Kind::Behind, kFull}, {}, {}));
     },
     "Журнал обследования «2024-12-21_10-15-02_417» не дописан: на диске нет места; в нём 12 событий из "
     "57."},
    {"journal_behind_but_saved",
     [] {
         return RecorderFaultMessage(Keeping(JournalFault{JournalFault::Kind::SavedAnyway, kFull}, {}, {}));
     },
     "Журнал обследования «2024-12-21_10-15-02_417» не дописывался (на диске нет места), но результаты "
     "сохранены полностью."},
    {"saved_in_utf8", [] { return RecorderFaultMessage(Keeping({}, Warned(true, false), {})); },
     "В отчёте есть знаки, которых нет в кодировке cp1251: он сохранён в UTF-8."},
    {"saved_without_the_printed_report",
     [] { return RecorderFaultMessage(Keeping({}, Warned(true, true), {})); },
     "В отчёте есть знаки, которых нет в кодировке cp1251: он сохранён в UTF-8. Отчёт для печати "
     "«2024-12-21_10-15-02_417.pdf» не сохранён: имя уже занято."},
    {"not_saved_journal_whole",
     [] {
         return RecorderFaultMessage(
             Keeping({}, SaveFault{SaveFault::Kind::NotSaved, kFull}, NextStart::Whole));
     },
     "Результаты обследования «2024-12-21_10-15-02_417» не сохранены в папку «/srv/результаты»: на диске "
     "нет места. Журнал обследования оставлен в «/srv/результаты/2024-12-21_10-15-02_417.journal»: "
     "результаты будут восстановлены из него при следующем запуске программы."},
    {"not_saved_journal_behind",
     [] {
         // The journal holds 12 of the 57 events and the results are not saved, so the message has
         // to say both how much would be recovered and that the rest is lost on closing.
         return RecorderFaultMessage(Keeping(JournalFault{JournalFault::Kind::Behind, kFull},
                                             SaveFault{SaveFault::Kind::NotSaved, kFull},
                                             NextStart::FirstEvents));
     },
     "Журнал обследования «2024-12-21_10-15-02_417» не дописан: на диске нет места; в нём 12 событий из "
     "57. Результаты обследования «2024-12-21_10-15-02_417» не сохранены в папку «/srv/результаты»: на "
     "диске нет места. При следующем запуске из журнала «/srv/результаты/2024-12-21_10-15-02_417.journal» "
     "будут восстановлены только первые 12 событий из 57; остальное будет потеряно, если закрыть "
     "программу, пока место не освободится."},
    {"not_written_and_lost",
     [] {
         // No Problem is given, so the text names no cause from the system, and with
         // NextStart::Lost it promises no recovery.
         return RecorderFaultMessage(Keeping({}, SaveFault{SaveFault::Kind::NotWritten}, NextStart::Lost));
     },
     "Результаты обследования «2024-12-21_10-15-02_417» не сохранены: данные не удалось записать. "
     "Обследование будет потеряно, если закрыть программу, пока место не освободится."},
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultLanguageTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultLanguageTest, IsWordedInTheOperatorsLanguage) {
    const FaultCase& c = GetParam();
    {
        // The block ends the Russian setting before the English one begins, so the two never
        // overlap.
        const ScopedOperatorLanguage russian(OperatorLanguage::Russian);
        EXPECT_EQ(c.said().toStdString(), c.russian);
    }
    const ScopedOperatorLanguage english(OperatorLanguage::English);
    // Without the English texts the check below would be judging a language that was never set up.
    ASSERT_TRUE(english.Loaded());
    const QString said = c.said();
    EXPECT_FALSE(said.isEmpty());
    // Only the folder has to be taken out: the file names that follow it in the journal's path are
    // made of digits and Latin letters.
    EXPECT_FALSE(HasCyrillic(Worded(said, {QString::fromStdString(kFolder)}))) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultLanguageTest, ::testing::ValuesIn(kFaults),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace telvor

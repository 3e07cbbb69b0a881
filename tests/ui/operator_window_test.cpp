// The operator's window on real folders: its rows against what --summary says of the same
// files, a file saved meanwhile, the filter, the report against --report, print to a PDF, the
// gate, and a whole new examination started from it.

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <clocale>
#include <csignal>
#include <fstream>
#include <map>

#include <sys/stat.h>

#include "app/app_setup.h"
#include "app/settings.h"
#include "base/operator_gate.h"
#include "results/storage/password_hash.h"
#include "support/storage_fixtures.h"
#include "support/wait_until.h"
#include "ui/operator/examination_view.h"
#include "ui/operator/operator_login.h"
#include "ui/operator/operator_window.h"

namespace telvor::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// An unset variable reads as an empty string, since a std::string must not be built from a null
// pointer. Callers can then test both unset and blank with empty().
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Parses the file afresh on each call, so a test may edit its copy without touching another's.
// Parsing throws on malformed JSON, so a damaged file cannot come through here.
Json Fixture(const std::string& name) {
    return Json::parse(Slurp(fs::path(Env("TELVOR_RESULTS_DATA_DIR")) / name));
}

void Put(const fs::path& file, const Json& document) {
    Spit(file, document.dump(2));
}

// The two streams are kept apart because the summary test takes its rows from one and the
// complaint about the unreadable file from the other.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Starts the program without a shell, so paths in the arguments need no quoting, and blocks for up
// to 60 seconds. Output is read after that wait, from what QProcess has buffered.
ProgramRun Program(const QStringList& arguments) {
    QProcess process;
    process.start(QString::fromStdString(Env("TELVOR_QUENT")), arguments);
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

// Cuts at each separator and drops carriage returns, so CRLF lines come out bare. Empty pieces
// between separators are kept: "a,,b" gives "a", "", "b". Quotes have no meaning here, so CSV
// values used with it must hold no commas.
std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : text) {
        if (c == by) {
            parts.push_back(part);
            part.clear();
        } else if (c != '\r') {
            part += c;
        }
    }
    // A last piece with no separator after it still counts, but a closing separator adds no empty
    // piece: "x\n" is one line, not two.
    if (!part.empty()) {
        parts.push_back(part);
    }
    return parts;
}

// gtest builds a new object for each test, so files added, damaged or removed by one test are not
// seen by the next.
class OperatorWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Widgets cannot exist without a QApplication. Skipping in SetUp also keeps the test body
        // from running.
        if (qApp == nullptr) {
            GTEST_SKIP() << "needs the test X server (TELVOR_TEST_DISPLAY, set by scripts/test.sh)";
        }
        ASSERT_FALSE(Env("TELVOR_QUENT").empty());
        std::setlocale(LC_ALL, "");
        fs::create_directory(results);
        // A complete examination, one stopped after two sets, one recovered from a journal on a
        // screen too small for the design, a file that is no results file.
        Put(results / "2024-12-21_10-15-02_417.json", Fixture("example.json"));
        // The subject stays as in the fixture, so this examination shares code 417 with the first
        // one. The date filter and the history test rely on that and on the new date.
        Json stopped = Fixture("incomplete_started.json");
        stopped["registered_at"] = "2024-12-22T09:00:00.000";
        Put(results / "2024-12-22_09-00-00_417_incomplete.json", stopped);
        // Another subject and another day, so that a filter on the code "K-" finds this row alone.
        Json recovered = Fixture("example.json");
        recovered["subject"] = {{"code", "K-7"}, {"name", "Сидоров С.С."}};
        recovered["registered_at"] = "2024-12-23T11:00:00.000";
        recovered["finished_at"] = "2024-12-23T11:05:00.000";
        recovered["finished_from_journal"] = true;
        // The logical size is the device size divided by the ratio: 1920 / 1.75 is about 1097 and
        // 1080 / 1.75 about 617. The long area_scale lets a test see how the window rounds it.
        recovered["screen"] = {{"logical_width_px", 1097},   {"logical_height_px", 617},
                               {"device_width_px", 1920},    {"device_height_px", 1080},
                               {"device_pixel_ratio", 1.75}, {"area_scale", 0.8237650200267023}};
        Put(results / "2024-12-23_11-00-00_K-7.json", recovered);
        // Copied as plain text, since this content need not parse.
        Spit(results / "2024-12-24_08-00-00_bad.json",
             Slurp(fs::path(Env("TELVOR_RESULTS_DATA_DIR")) / "truncated.json"));
        // Starts with no operator settings. Tests of the gate call Configure again with their own.
        Configure({});
    }
    void Configure(const std::string& extra) {
        // Opening the stream truncates the file, so each call replaces all earlier settings, and
        // the extra lines fall under [General]. The temporary stream closes at the end of the
        // statement, so the text is on disk before the mode is set. ReportEncoding has to agree
        // with the --encoding given to the report command.
        std::ofstream(ini) << "[General]\nResultsDir=" << results.string() << "\nReportEncoding=utf-8\n"
                           << extra;
        ::chmod(ini.c_str(), 0600);
    }
    std::unique_ptr<OperatorWindow> Open() {
        auto window = std::make_unique<OperatorWindow>(Ini());
        window->show();
        // Waits for the end of reading and for at least one row, so no test starts on an empty
        // table. EXPECT is used because ASSERT cannot stand in a function that returns a value;
        // after a timeout the test goes on with the failure recorded.
        EXPECT_TRUE(WaitUntil([&] { return !window->Reading() && window->Model().rowCount() > 0; }));
        return window;
    }
    QString Ini() const { return QString::fromStdString(ini.string()); }
    // The shown text of every row, by its results file's stem.
    static std::map<std::string, QStringList> Shown(const OperatorWindow& window) {
        std::map<std::string, QStringList> rows;
        const ExaminationsFilter& filter = window.Filter();
        for (int r = 0; r < filter.rowCount(); ++r) {
            QStringList cells;
            // Cells are added in column order, so the list can be indexed by the model's own
            // column names, as in row[ExaminationsModel::Tcp].
            for (int c = 0; c < ExaminationsModel::Count; ++c) {
                cells << filter.index(r, c).data().toString();
            }
            // Sorting and filtering give a row another number in the filter than in the model, and
            // Row() takes the model's number.
            const int source = filter.mapToSource(filter.index(r, 0)).row();
            rows[window.Model().Row(source).stem.toStdString()] = cells;
        }
        return rows;
    }

    // Must stay above the two paths, which are built from it: members are initialised in the order
    // they are declared.
    TempFolder home;
    fs::path results = home / "results";
    fs::path ini = home / "telvor.ini";
};

TEST_F(OperatorWindowTest, RowsHoldWhatTheSummaryHoldsAndTheUnreadableFileIsListedApartAsItSays) {
    const auto window = Open();
    const ProgramRun summary = Program({QStringLiteral("--summary"), QString::fromStdString(results.string()),
                                        QStringLiteral("--csv"), QStringLiteral("rfc4180")});
    ASSERT_EQ(summary.status, 0) << summary.err;
    const std::vector<std::string> lines = Split(summary.out, '\n');
    // The header and three readable examinations. The damaged file adds no line here and does not
    // change the exit status.
    ASSERT_EQ(lines.size(), 4u) << summary.out;
    // The added comma saves an empty last column: "a,b," alone would split into two fields, while
    // "a,b,," gives the three that are there.
    const std::vector<std::string> header = Split(lines[0] + ",", ',');
    // Fields are found by header name, so the order of the CSV columns may change. A name missing
    // from the header would give an index past the last field.
    const auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    const std::map<std::string, QStringList> shown = Shown(*window);
    ASSERT_EQ(shown.size(), 3u);
    const std::map<std::string, const char*> states = {
        {"2024-12-21_10-15-02_417", "полное"},
        {"2024-12-22_09-00-00_417_incomplete", "неполное"},
        {"2024-12-23_11-00-00_K-7", "восстановлено из журнала"}};
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> csv = Split(lines[i] + ",", ',');
        const std::string stem = csv[column("stem")];
        // Stops the test before shown.at() could throw on an unknown stem.
        ASSERT_TRUE(shown.count(stem)) << stem;
        const QStringList& row = shown.at(stem);
        SCOPED_TRACE(stem);
        EXPECT_EQ(row[ExaminationsModel::Code].toStdString(), csv[column("code")]);
        EXPECT_EQ(row[ExaminationsModel::Name].toStdString(), csv[column("name")]);
        // The CSV time is cut to whole seconds and its T becomes a space:
        // "2024-12-23T11:00:00.000" is compared as "2024-12-23 11:00:00".
        EXPECT_EQ(row[ExaminationsModel::Registered].toStdString(),
                  csv[column("registered_at")].substr(0, 19).replace(10, 1, " "));
        EXPECT_EQ(row[ExaminationsModel::Operator], QString());
        EXPECT_EQ(row[ExaminationsModel::State].toStdString(), states.at(stem));
        // The columns of the sets stand side by side from NPlus1, so set 3 is at NPlus1 + 2. The
        // examination stopped early goes through the same loop, so its missing sets must look as
        // they do in the CSV.
        for (int n = 1; n <= kSets; ++n) {
            EXPECT_EQ(row[ExaminationsModel::NPlus1 + n - 1].toStdString(),
                      csv[column("N_plus_" + std::to_string(n))]);
        }
        EXPECT_EQ(row[ExaminationsModel::Tcp].toStdString(), csv[column("Tcp")]);
        EXPECT_EQ(row[ExaminationsModel::Sd].toStdString(), csv[column("SD")]);
        EXPECT_EQ(row[ExaminationsModel::V].toStdString(), csv[column("V")]);
        EXPECT_EQ(row[ExaminationsModel::Scale].toStdString(), csv[column("scale")]);
    }
    // The loop proves only that both sides agree. These two lines fix the rounding,
    // 0.8237650200267023 to 0.8238, and rule out that the Tcp cells matched because both were
    // blank.
    EXPECT_EQ(shown.at("2024-12-23_11-00-00_K-7")[ExaminationsModel::Scale], QStringLiteral("0.8238"));
    EXPECT_FALSE(shown.at("2024-12-21_10-15-02_417")[ExaminationsModel::Tcp].isEmpty());

    QStringList said;
    // Only lines that begin with the results folder's path are complaints about a file; other
    // messages on the stream are passed over.
    for (const std::string& line : Split(summary.err, '\n')) {
        if (line.starts_with(results.string())) {
            said << QString::fromStdString(line);
        }
    }
    ASSERT_EQ(said.size(), 1) << summary.err;
    EXPECT_EQ(window->UnreadableTexts(), said);
    // With no row selected, all the shown rows count as the selection.
    EXPECT_EQ(window->SelectedResultsFiles().size(), 3);
}

// No reload is asked for in this test: the window has to notice each change in the folder by
// itself, so every step waits for the row count.
TEST_F(OperatorWindowTest, AFileSavedWhileTheWindowIsOpenAppearsAndOneThatTurnsGoodLeavesTheUnreadable) {
    const auto window = Open();
    ASSERT_EQ(window->Model().rowCount(), 3);
    // Saved as the program saves: a temporary name, then renamed into place.
    Json next = Fixture("example.json");
    next["subject"] = {{"code", "K-9"}, {"name", "Новый Н.Н."}};
    Put(results / ".2024-12-25_10-00-00_K-9.json.tmp", next);
    // Both names lie in one folder, so the rename is a single step and the final name never shows
    // a half-written file.
    fs::rename(results / ".2024-12-25_10-00-00_K-9.json.tmp", results / "2024-12-25_10-00-00_K-9.json");
    ASSERT_TRUE(WaitUntil([&] { return window->Model().rowCount() == 4; }));
    EXPECT_NE(
        window->Model().Find(QString::fromStdString((results / "2024-12-25_10-00-00_K-9.json").string())),
        nullptr);
    // The damaged file written again whole.
    Put(results / "2024-12-24_08-00-00_bad.json", Fixture("example.json"));
    // The content repeats that of the first examination, yet it must make a fifth row, as rows go
    // by file. Both conditions are in one wait because the row and the list of unreadable files
    // need not change at the same moment.
    ASSERT_TRUE(
        WaitUntil([&] { return window->Model().rowCount() == 5 && window->UnreadableTexts().isEmpty(); }));
    fs::remove(results / "2024-12-21_10-15-02_417.json");
    ASSERT_TRUE(WaitUntil([&] { return window->Model().rowCount() == 4; }));
}

TEST_F(OperatorWindowTest, TheFilterNarrowsByCodeNameAndDates) {
    const auto window = Open();
    auto* code = window->findChild<QLineEdit*>(QStringLiteral("filterCode"));
    auto* name = window->findChild<QLineEdit*>(QStringLiteral("filterName"));
    ASSERT_NE(code, nullptr);
    const auto shown = [&] { return window->Filter().rowCount(); };
    // Typed in lower case while the code is K-7, so the match has to ignore case and accept part
    // of a code.
    QTest::keyClicks(code, QStringLiteral("k-"));
    EXPECT_EQ(shown(), 1);
    code->clear();
    name->setText(QStringLiteral("тестов"));
    EXPECT_EQ(shown(), 2);
    name->clear();
    // From 22 December on, the rows of the 22nd and 23rd remain. The date is set first and the box
    // then switches the limit on.
    window->findChild<QDateEdit*>(QStringLiteral("filterFrom"))->setDate(QDate(2024, 12, 22));
    window->findChild<QCheckBox*>(QStringLiteral("filterFromOn"))->setChecked(true);
    EXPECT_EQ(shown(), 2);
    window->findChild<QDateEdit*>(QStringLiteral("filterTo"))->setDate(QDate(2024, 12, 22));
    window->findChild<QCheckBox*>(QStringLiteral("filterToOn"))->setChecked(true);
    // With both limits on the 22nd, the examination of 09:00 that day is still shown, so both ends
    // are included and the last day counts whole.
    ASSERT_EQ(shown(), 1);
    EXPECT_EQ(
        window->SelectedResultsFiles(),
        QStringList{QString::fromStdString((results / "2024-12-22_09-00-00_417_incomplete.json").string())});
    // The selected rows, where some are.
    window->findChild<QCheckBox*>(QStringLiteral("filterFromOn"))->setChecked(false);
    window->findChild<QCheckBox*>(QStringLiteral("filterToOn"))->setChecked(false);
    ASSERT_EQ(shown(), 3);
    auto* table = window->findChild<QTableView*>(QStringLiteral("examinations"));
    // selectRow wants the row as the table shows it, hence the mapping from the model's row. The
    // filters have to be off by now, since a hidden row maps to no valid index.
    table->selectRow(window->Filter().mapFromSource(window->Model().index(0, 0)).row());
    EXPECT_EQ(window->SelectedResultsFiles(), QStringList{window->Model().Row(0).path});
}

TEST_F(OperatorWindowTest, EnterOpensTheRowWhoseReportIsTheReportCommandsAndPrintsToAPdf) {
    const auto window = Open();
    auto* table = window->findChild<QTableView*>(QStringLiteral("examinations"));
    window->findChild<QLineEdit*>(QStringLiteral("filterCode"))->setText(QStringLiteral("417"));
    // Code 417 leaves two rows, and ascending time puts the one of 21 December first. Row 0 below
    // depends on this order.
    window->findChild<QTableView*>()->sortByColumn(ExaminationsModel::Registered, Qt::AscendingOrder);
    table->setFocus();
    table->setCurrentIndex(window->Filter().index(0, 0));
    QTest::keyClick(table, Qt::Key_Return);
    auto* view = window->findChild<ExaminationView*>();
    ASSERT_NE(view, nullptr);
    const fs::path file = results / "2024-12-21_10-15-02_417.json";
    const ProgramRun report = Program({QStringLiteral("--report"), QString::fromStdString(file.string()),
                                       QStringLiteral("--encoding"), QStringLiteral("utf-8")});
    ASSERT_EQ(report.status, 0) << report.err;
    // Compared as raw bytes, so encoding and line ends must match too.
    EXPECT_EQ(view->ReportBytes(), report.out);
    QString text = QString::fromStdString(report.out);
    // The text widget gives its lines back with a bare \n, so the CRLF of the report is reduced
    // before comparing.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(view->findChild<QPlainTextEdit*>(QStringLiteral("report"))->toPlainText().toStdString(),
              text.toStdString());
    // The same subject's examinations, this one and the one stopped after two sets.
    EXPECT_EQ(view->findChild<QTableWidget*>(QStringLiteral("history"))->rowCount(), 2);

    const fs::path pdf = home / "printed.pdf";
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    view->Print(printer);
    QProcess toText;
    // An outside tool that has to be installed; the final dash sends the text to standard output.
    toText.start(QStringLiteral("pdftotext"),
                 {QStringLiteral("-layout"), QString::fromStdString(pdf.string()), QStringLiteral("-")});
    ASSERT_TRUE(toText.waitForFinished(60000));
    // Spaces as pdftotext lays them out.
    const QString printed = QString::fromUtf8(toText.readAllStandardOutput()).simplified();
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        EXPECT_TRUE(printed.contains(line.simplified())) << line.toStdString() << "\n"
                                                         << printed.toStdString();
    }
    EXPECT_TRUE(printed.contains(QStringLiteral("Число верных (N+) и неверных (N-) выборов")))
        << printed.toStdString();

    // The PDF --pdf writes.
    const fs::path saved = home / "saved.pdf";
    ASSERT_TRUE(view->SavePdf(QString::fromStdString(saved.string())));
    const fs::path byCommand = home / "command.pdf";
    ASSERT_EQ(Program({QStringLiteral("--pdf"), QString::fromStdString(file.string()),
                       QString::fromStdString(byCommand.string())})
                  .status,
              0);
    // Only the sizes are compared, because a PDF can carry its creation time and an identifier
    // that differ between two otherwise equal files.
    EXPECT_EQ(Slurp(saved).size(), Slurp(byCommand).size());
}

TEST_F(OperatorWindowTest, TheGateRefusesAWrongPasswordAndOpensOnTheRightOne) {
    // The settings hold the hash, never the password itself. value() throws if no hash could be
    // made, which fails the test at once.
    Configure("OperatorUser=op\nOperatorPasswordHash=" + HashPassword("right-one").value() + "\n");
    const SettingsFile settings(Ini());
    const std::unique_ptr<OperatorGate> gate = CreateSettingsGate(settings);
    OperatorLogin login(*gate);
    login.show();
    auto* user = login.findChild<QLineEdit*>(QStringLiteral("user"));
    auto* password = login.findChild<QLineEdit*>(QStringLiteral("password"));
    QTest::keyClicks(user, QStringLiteral("op"));
    QTest::keyClicks(password, QStringLiteral("wrong-one"));
    QTest::keyClick(password, Qt::Key_Return);
    // The password check ends some time after the key press, so the outcome may be read only once
    // Checking() is false.
    ASSERT_TRUE(WaitUntil([&] { return !login.Checking(); }));
    // A dialog not yet answered has this result as well, so the message below is what really shows
    // the refusal.
    EXPECT_EQ(login.result(), QDialog::Rejected);
    EXPECT_EQ(login.findChild<QLabel*>(QStringLiteral("message"))->text(),
              QStringLiteral("Имя или пароль оператора неверны."));
    // The field has to be empty for the second try, or the right password would be typed on after
    // the wrong one.
    EXPECT_TRUE(password->text().isEmpty());
    QTest::keyClicks(password, QStringLiteral("right-one"));
    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return !login.Checking() && login.result() == QDialog::Accepted; }));
}

TEST_F(OperatorWindowTest, ASettingsFileTheProgramCannotBelieveIsRefusedWithItsReason) {
    Configure("OperatorPin=1234\n");
    const std::unique_ptr<OperatorGate> gate = CreateSettingsGate(SettingsFile(Ini()));
    ASSERT_TRUE(gate->Problem().has_value());
    OperatorLogin login(*gate);
    EXPECT_EQ(login.findChild<QLabel*>(QStringLiteral("message"))->text().toStdString(), *gate->Problem());
    // The disabled button closes one way in. Return in the password field is tried separately, as
    // a key press might not go through the button.
    EXPECT_FALSE(login.findChild<QPushButton*>(QStringLiteral("open"))->isEnabled());
    QTest::keyClick(login.findChild<QLineEdit*>(QStringLiteral("password")), Qt::Key_Return);
    EXPECT_NE(login.result(), QDialog::Accepted);
}

TEST_F(OperatorWindowTest, WithNoOperatorSettingsTheWindowOpensAtOnceAndSaysNoPasswordProtectsTheResults) {
    const std::unique_ptr<OperatorGate> gate = CreateSettingsGate(SettingsFile(Ini()));
    int status = -1;
    // No answer to a sign-in is prepared here, so a dialog shown by mistake would leave this call
    // waiting.
    const std::unique_ptr<OperatorWindow> window = EnterOperatorWindow(Ini(), *gate, status);
    ASSERT_NE(window, nullptr);
    const QString notice = window->findChild<QLabel*>(QStringLiteral("notice"))->text();
    EXPECT_TRUE(
        notice.startsWith(QStringLiteral("Пароль оператора не задан: результаты не защищены паролем.")))
        << notice.toStdString();
}

TEST_F(OperatorWindowTest, BehindTheGateTheWindowOpensOnlyOnTheRightPasswordAndARefusedFileOpensNothing) {
    // The sign-in answered as the operator would, from the keyboard.
    const auto answer = [](const QString& password, int key) {
        // EnterOperatorWindow does not return while its dialog is open, so the answer is queued
        // before the call and runs once the dialog's event loop turns. Values are captured by copy
        // because the lambda runs after answer() has returned.
        QTimer::singleShot(0, [=] {
            auto* login = qobject_cast<OperatorLogin*>(QApplication::activeModalWidget());
            ASSERT_NE(login, nullptr);
            login->findChild<QLineEdit*>(QStringLiteral("user"))->setText(QStringLiteral("op"));
            auto* field = login->findChild<QLineEdit*>(QStringLiteral("password"));
            QTest::keyClicks(field, password);
            QTest::keyClick(field, static_cast<Qt::Key>(key));
        });
    };
    Configure("OperatorUser=op\nOperatorPasswordHash=" + HashPassword("right-one").value() + "\n");
    {
        const std::unique_ptr<OperatorGate> gate = CreateSettingsGate(SettingsFile(Ini()));
        int status = -1;
        answer(QStringLiteral("right-one"), Qt::Key_Return);
        const std::unique_ptr<OperatorWindow> window = EnterOperatorWindow(Ini(), *gate, status);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("notice"))->text().isEmpty());
        // Even with the right password typed, Escape means leaving: no window, and status 0, since
        // that is not an error.
        answer(QStringLiteral("right-one"), Qt::Key_Escape);
        EXPECT_EQ(EnterOperatorWindow(Ini(), *gate, status), nullptr);
        EXPECT_EQ(status, 0);
    }
    Configure("OperatorPin=1234\n");
    const std::unique_ptr<OperatorGate> gate = CreateSettingsGate(SettingsFile(Ini()));
    int status = -1;
    // Return must not get past the refused settings, so the dialog is expected to stay open after
    // this answer.
    answer(QString(), Qt::Key_Return);
    // Runs after the answer above and closes the dialog, which would otherwise hold the test
    // forever. If no modal window is left, there is nothing to press.
    QTimer::singleShot(50, [] {
        if (QWidget* login = QApplication::activeModalWidget()) {
            QTest::keyClick(login, Qt::Key_Escape);
        }
    });
    EXPECT_EQ(EnterOperatorWindow(Ini(), *gate, status), nullptr);
    // Status 2 tells refused settings from an operator who simply left, which gives 0.
    EXPECT_EQ(status, 2);
}

TEST_F(OperatorWindowTest, ANewExaminationHidesTheWindowUntilItEndsAndItsRowAppears) {
    ASSERT_FALSE(Env("TELVOR_EXAM_CHILD").empty());
    const auto window = Open();
    ASSERT_EQ(window->Model().rowCount(), 3);
    // Set before the start so that the shortcut runs this command. It is given the same settings
    // file, and so the same results folder that the window watches.
    window->SetExamCommand(QString::fromStdString(Env("TELVOR_EXAM_CHILD")),
                           {Ini(), QStringLiteral("whole")});
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
    // The start has to be seen first: the next wait would otherwise be met at once by a window
    // that has not yet begun an examination.
    ASSERT_TRUE(WaitUntil([&] { return window->ExaminationRunning(); }));
    ASSERT_TRUE(WaitUntil([&] { return !window->ExaminationRunning() && window->isVisible(); },
                          std::chrono::seconds(60)));
    // The row comes from reading the folder, which may finish after the window is back, so it has
    // its own wait.
    ASSERT_TRUE(WaitUntil([&] { return window->Model().rowCount() == 4; }));
    const std::map<std::string, QStringList> shown = Shown(*window);
    // The new file's name is not known beforehand, so the row is found by its subject code.
    const auto added = std::find_if(shown.begin(), shown.end(), [](const auto& row) {
        return row.second[ExaminationsModel::Code] == "K-2";
    });
    ASSERT_NE(added, shown.end());
    EXPECT_EQ(added->second[ExaminationsModel::State], QStringLiteral("полное"));
    // NPlus1 + 4 is the fifth set.
    EXPECT_EQ(added->second[ExaminationsModel::NPlus1 + 4], QStringLiteral("8"));
}

TEST_F(OperatorWindowTest, TheProgramsOwnExaminationWindowTakesOverAndTheOperatorsComesBackAfter) {
    // Gives an empty string both when the tool cannot be started and when it prints nothing. The
    // first marks it as not installed, the second means that no window was found yet.
    const auto xdotool = [](const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"), arguments);
        tool.waitForFinished(30000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    };
    // xdotool works only with X windows. On another platform the geometry check is left out, but
    // hiding and coming back are still tested.
    const bool onX = QGuiApplication::platformName() == QStringLiteral("xcb");
    if (onX && xdotool({QStringLiteral("version")}).isEmpty()) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    const auto window = Open();
    window->SetExamCommand(QString::fromStdString(Env("TELVOR_QUENT")), {QStringLiteral("--config"), Ini()});
    window->StartExamination();
    // The process number must be positive before it is used in kill() at the end: a zero there
    // would signal the test's own process group.
    ASSERT_TRUE(WaitUntil([&] { return window->ExaminationProcessId() > 0 && !window->isVisible(); }));
    if (onX) {
        // On the test X server: the examination's window covers the screen while it runs.
        const QString screen = xdotool({QStringLiteral("getdisplaygeometry")});
        ASSERT_TRUE(WaitUntil(
            [&] {
                // Asked again on each turn of the wait, since the window appears some time after
                // its process starts.
                const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                               QStringLiteral("--name"), QStringLiteral("^TELVOR - Quent$")});
                if (found.isEmpty()) {
                    return false;
                }
                // The --shell form prints one KEY=value per line, and contains() on a list
                // compares whole lines, so "X=0" cannot match inside another value. A screen of
                // "1920 1080" requires WIDTH=1920 and HEIGHT=1080.
                const QStringList shape =
                    xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                             found.split(QLatin1Char('\n')).first()})
                        .split(QLatin1Char('\n'));
                return shape.contains(QStringLiteral("X=0")) && shape.contains(QStringLiteral("Y=0")) &&
                       shape.contains(QStringLiteral("WIDTH=") + screen.section(QLatin1Char(' '), 0, 0)) &&
                       shape.contains(QStringLiteral("HEIGHT=") + screen.section(QLatin1Char(' '), 1, 1));
            },
            std::chrono::seconds(30)))
            << screen.toStdString();
        EXPECT_FALSE(window->isVisible());
    }
    ::kill(static_cast<pid_t>(window->ExaminationProcessId()), SIGTERM);
    // The operator's window has to come back even when the examination is ended by a signal and
    // not by its own finish.
    ASSERT_TRUE(WaitUntil([&] { return !window->ExaminationRunning() && window->isVisible(); }));
}

} // namespace
} // namespace telvor::testing

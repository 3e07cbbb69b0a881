// The export panel over real results files: each export is the command line's own, byte for
// byte, read back by Python's csv module and checked by the BIDS validator; a cancelled export
// leaves nothing behind.

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "operator_fixtures.h"
#include "ui/operator/export_panel.h"

namespace telvor::testing {
namespace {

namespace fs = std::filesystem;

using Kind = ExportPanel::Kind;

// Four files chosen out of five: complete, older, incomplete, and one that is not results.
class ExportPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ExaminationData quoted = SampleComplete("417");
        quoted.name = "Тестов; \"Т\", Т.";
        WriteResults(results_ / "2024-12-21_10-15-02_417.json", quoted);
        fs::copy_file(fs::path(TELVOR_RESULTS_DATA_DIR) / "example.json",
                      results_ / "2024-12-20_09-00-00_old.json");
        WriteResults(results_ / "2024-12-21_11-00-00_8.json", SampleStarted("8"));
        Spit(results_ / "2024-12-22_13-00-00_x.json", "not results");
        WriteResults(results_ / "2024-12-23_09-00-00_999.json", SampleComplete("999"));
        // Not in the folder's order: the export takes them as the folder's summary would.
        for (const char* name : {"2024-12-21_11-00-00_8.json", "2024-12-22_13-00-00_x.json",
                                 "2024-12-20_09-00-00_old.json", "2024-12-21_10-15-02_417.json"}) {
            chosen_ << Q(results_ / name);
            fs::copy_file(results_ / name, alone_ / name);
        }
        panel_.SetNativeDialogs(false);
        panel_.SetFiles([this] { return chosen_; });
        panel_.show();
    }

    QPushButton* Button(const char* name) {
        return panel_.findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // Chooses the kind, presses "Записать…" from the keyboard and answers the dialog with `target`.
    void Export(Kind kind, const fs::path& target) {
        auto* kinds = panel_.findChild<QComboBox*>(QStringLiteral("kind"));
        kinds->setCurrentIndex(kinds->findData(int(kind)));
        Button("start")->setFocus();
        QTest::keyClick(Button("start"), Qt::Key_Space);
        AnswerFileDialog(target);
    }

    bool Finish(QSignalSpy& finished) {
        return WaitUntil([&] { return !finished.isEmpty() && !panel_.Busy(); }, std::chrono::seconds(120));
    }

    QSemaphore held_; // the export is held after its first file
    QSemaphore go_;   // and goes on
    TempFolder results_;
    TempFolder alone_; // the chosen files alone, for the command line
    TempFolder out_;
    QStringList chosen_;
    ExportPanel panel_;
};

// The CSV read by Python's csv module: stem, code and name of each row.
QString PythonReads(const fs::path& file, const char* dialect) {
    const char* script = R"(import csv, sys
path, dialect = sys.argv[1], sys.argv[2]
with open(path, encoding="utf-8-sig" if dialect == "excel" else "utf-8", newline="") as f:
    rows = list(csv.DictReader(f, delimiter=";" if dialect == "excel" else ","))
sys.stdout.write("".join("%s|%s|%s\n" % (r["stem"], r["code"], r["name"]) for r in rows))
)";
    QProcess python;
    python.start(qEnvironmentVariable("TELVOR_PYTHON"),
                 {QStringLiteral("-c"), QString::fromUtf8(script), Q(file), QString::fromLatin1(dialect)});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput());
}

TEST_F(ExportPanelTest, SummaryInEitherDialectIsTheCommandLinesForTheChosenFiles) {
    const struct {
        Kind kind;
        const char* dialect;
    } cases[] = {{Kind::ExcelCsv, "excel"}, {Kind::Rfc4180Csv, "rfc4180"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialect);
        const fs::path target = out_ / (std::string(c.dialect) + ".csv");
        QSignalSpy finished(&panel_, &ExportPanel::Finished);
        Export(c.kind, target);
        ASSERT_TRUE(Finish(finished));
        EXPECT_TRUE(finished.first().first().toBool()) << panel_.Outcome().toStdString();
        EXPECT_EQ(QByteArray::fromStdString(Slurp(target)),
                  RunProgram({QStringLiteral("--summary"), QStringLiteral("--csv"),
                              QString::fromLatin1(c.dialect), Q(alone_.Path())}));
        EXPECT_EQ(
            PythonReads(target, c.dialect),
            QStringLiteral("2024-12-20_09-00-00_old|%1|%2\n"
                           "2024-12-21_10-15-02_417|417|Тестов; \"Т\", Т.\n"
                           "2024-12-21_11-00-00_8|8|Тестов Т.Т.\n")
                .arg(QString::fromStdString(
                         ReadResultsJson(Slurp(results_ / "2024-12-20_09-00-00_old.json")).value().code),
                     QString::fromStdString(
                         ReadResultsJson(Slurp(results_ / "2024-12-20_09-00-00_old.json")).value().name)));
        // The file that is not results is named, as the command line names it.
        EXPECT_TRUE(panel_.Outcome().contains(QStringLiteral("2024-12-22_13-00-00_x.json")))
            << panel_.Outcome().toStdString();
    }
}

#ifdef TELVOR_HAVE_XLSX
TEST_F(ExportPanelTest, WorkbookIsTheCommandLinesForTheChosenFiles) {
    const fs::path target = out_ / "summary.xlsx";
    QSignalSpy finished(&panel_, &ExportPanel::Finished);
    Export(Kind::Workbook, target);
    ASSERT_TRUE(Finish(finished));
    ASSERT_TRUE(finished.first().first().toBool()) << panel_.Outcome().toStdString();
    const fs::path command = out_ / "command.xlsx";
    RunProgram({QStringLiteral("--summary"), QStringLiteral("--xlsx"), Q(command), Q(alone_.Path())});
    // A workbook is a zip with times in it: the sheets are compared, not the archive.
    const auto sheet = [](const fs::path& file) {
        QProcess python;
        python.start(qEnvironmentVariable("TELVOR_PYTHON"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, zipfile\n"
                                     "z = zipfile.ZipFile(sys.argv[1])\n"
                                     "for name in ('xl/worksheets/sheet1.xml', 'xl/sharedStrings.xml'):\n"
                                     "    sys.stdout.buffer.write(z.read(name))\n"),
                      Q(file)});
        EXPECT_TRUE(python.waitForFinished(60000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        return python.readAllStandardOutput();
    };
    EXPECT_FALSE(sheet(target).isEmpty());
    EXPECT_EQ(sheet(target), sheet(command));
}
#endif

TEST_F(ExportPanelTest, BidsDatasetIsTheCommandLinesAndTheValidatorFindsNoError) {
    const fs::path target = out_ / "bids";
    fs::create_directory(target); // made in the dialog, as an operator makes it
    QSignalSpy finished(&panel_, &ExportPanel::Finished);
    Export(Kind::Bids, target);
    ASSERT_TRUE(Finish(finished));
    ASSERT_TRUE(finished.first().first().toBool()) << panel_.Outcome().toStdString();
    const fs::path command = out_ / "command";
    RunProgram({QStringLiteral("--bids"), Q(command), Q(alone_.Path())});
    const std::map<std::string, std::string> tree = Tree(target);
    EXPECT_EQ(tree.size(), Tree(command).size());
    EXPECT_EQ(tree, Tree(command));
    EXPECT_TRUE(tree.count("participants.tsv"));

    QProcess validator;
    validator.start(qEnvironmentVariable("BIDS_VALIDATOR"), {QStringLiteral("--json"), Q(target)});
    ASSERT_TRUE(validator.waitForFinished(300000));
    const QByteArray report = validator.readAllStandardOutput();
    EXPECT_EQ(validator.exitCode(), 0) << report.left(4000).toStdString();
    const QString script =
        QStringLiteral("import json, sys\n"
                       "issues = json.load(sys.stdin)['issues']\n"
                       "accepted = {'NO_AUTHORS', 'MISSING_SESSION'}\n"
                       "print(len(issues['errors']), sorted({i['key'] for i in issues['warnings']} - accepted))\n");
    QProcess python;
    python.start(qEnvironmentVariable("TELVOR_PYTHON"), {QStringLiteral("-c"), script});
    python.write(report);
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(60000));
    // The program cannot know the dataset's authors, and each subject has the sessions of its own
    // dates; everything else must be in order.
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), QByteArray("0 []"));
}

// Cancel pressed while the export is held after its first file: nothing under the chosen name,
// nothing beside it.
TEST_F(ExportPanelTest, CancelledExportLeavesNothingBehind) {
    const struct {
        Kind kind;
        const char* name;
    } cases[] = {{Kind::ExcelCsv, "summary.csv"},
                 {Kind::Rfc4180Csv, "summary.csv"},
#ifdef TELVOR_HAVE_XLSX
                 {Kind::Workbook, "summary.xlsx"},
#endif
                 {Kind::Bids, "bids"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = out_ / c.name;
        if (c.kind == Kind::Bids) {
            fs::create_directory(target);
        }
        const std::vector<std::string> before = FileNames(out_.Path());
        QSemaphore& held = held_;
        QSemaphore& go = go_;
        held.acquire(held.available());
        go.acquire(go.available());
        // A failed step below must not leave the export held for ever.
        const std::unique_ptr<QSemaphore, void (*)(QSemaphore*)> letGo(&go_,
                                                                       [](QSemaphore* s) { s->release(8); });
        panel_.SetAfterEachFile([&](int done) {
            if (done == 1) {
                held.release();
                go.acquire();
            }
        });
        QSignalSpy finished(&panel_, &ExportPanel::Finished);
        Export(c.kind, target);
        ASSERT_TRUE(WaitUntil([&] { return held.available() == 1; }));
        auto* progress = panel_.findChild<QProgressBar*>(QStringLiteral("progress"));
        EXPECT_EQ(progress->maximum(), 4);
        ASSERT_TRUE(Button("cancel")->isEnabled());
        Button("cancel")->setFocus();
        QTest::keyClick(Button("cancel"), Qt::Key_Space);
        go.release();
        ASSERT_TRUE(Finish(finished));
        EXPECT_FALSE(finished.first().first().toBool());
        EXPECT_TRUE(panel_.Outcome().startsWith(QStringLiteral("Запись отменена")))
            << panel_.Outcome().toStdString();
        EXPECT_EQ(progress->value(), 1);
        EXPECT_EQ(FileNames(out_.Path()), before);
        if (c.kind == Kind::Bids) {
            EXPECT_TRUE(fs::is_empty(target));
        }
        panel_.SetAfterEachFile({});
    }
}

TEST_F(ExportPanelTest, FailedExportIsSaidAndKeepsAResultsFile) {
    // A results file chosen as the summary's name stays as it was.
    const fs::path target = results_ / "2024-12-23_09-00-00_999.json";
    const std::string kept = Slurp(target);
    QSignalSpy finished(&panel_, &ExportPanel::Finished);
    panel_.Start(Kind::ExcelCsv, Q(target));
    ASSERT_TRUE(Finish(finished));
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_EQ(Slurp(target), kept);
    EXPECT_FALSE(panel_.Outcome().isEmpty());
    // A folder that already holds something takes no dataset.
    QSignalSpy refused(&panel_, &ExportPanel::Finished);
    panel_.Start(Kind::Bids, Q(results_.Path()));
    ASSERT_TRUE(Finish(refused));
    EXPECT_FALSE(refused.first().first().toBool());
    EXPECT_EQ(FileNames(results_.Path()).size(), 5u);
}

} // namespace
} // namespace telvor::testing

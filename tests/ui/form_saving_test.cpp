// What the operator is told when an examination could not be saved: under the
// closing message once the subject's work is over, never during a set, and in a
// message box before the program ends when the close could not save it either.

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "form_harness.h"
#include "results/storage/file_exam_recorder.h"
#include "support/case_name.h"
#include "support/storage_fixtures.h"
#include "ui/report_pdf.h"

namespace telvor::testing {
namespace {

namespace fs = std::filesystem;

const QString kCode = QStringLiteral("417");
const QString kName = QString::fromUtf8("Тестов Т.Т.");

// Answers every message box that opens while it lives, keeping what each said.
class MessageBoxAnswerer final : public QObject {
public:
    MessageBoxAnswerer() {
        connect(&poll_, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.push_back(box->text());
                icons.push_back(box->icon());
                box->accept();
            }
        });
        poll_.start(5);
    }

    std::vector<QString> texts;
    std::vector<QMessageBox::Icon> icons;

private:
    QTimer poll_;
};

// Through every set; `during` is called in each exposure and each answer phase.
void RunTheTest(FormHarness& h, const std::function<void()>& during) {
    h.Register(kCode, kName);
    h.Key(Qt::Key_F1);
    for (int n = 1; n <= kSets; ++n) {
        during();
        h.EndExposure();
        during();
        h.clock.Advance(std::chrono::milliseconds(1000));
        h.Key(Qt::Key_Return);
    }
}

// The examination "417" not saved in "/results", its disk full.
RecorderFault UnsavedOnAFullDisk() {
    RecorderFault fault;
    fault.folder = "/results";
    fault.stem = "417";
    fault.saveFault = SaveFault{SaveFault::Kind::NotSaved, {ProblemCode::DiskFull, "/results/417.json", ""}};
    return fault;
}

struct SaveCase {
    const char* name;
    const char* failsAt;  // the recorder call after which LastError() is set; nullptr: never
    const char* clearsAt; // the call after which it is clear again; nullptr: never
    bool shown;           // under the closing message
};

void PrintTo(const SaveCase& c, std::ostream* out) {
    *out << c.name;
}

class SaveErrorTable : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveErrorTable, IsShownUnderTheClosingMessageAndNeverDuringASet) {
    const SaveCase& c = GetParam();
    FormHarness h;
    const std::string message =
        "Результаты обследования «417» не сохранены в папку «/results»: на диске нет места.";
    h.recorder.onCall = [&](const std::string& call) {
        if (c.failsAt != nullptr && call == c.failsAt) {
            h.recorder.lastError = UnsavedOnAFullDisk();
        }
        if (c.clearsAt != nullptr && call == c.clearsAt) {
            h.recorder.lastError.reset();
        }
    };
    const QLabel* label = Named<QLabel>(h.Form(), "lbSaveError");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isHidden());
    RunTheTest(h,
               [&] { EXPECT_TRUE(label->isHidden()) << "set " << int(h.Form().Exam().Record().CurrentSet); });
    ASSERT_EQ(h.Form().ExamStage(), kStageFinished);
    EXPECT_EQ(label->parentWidget(), static_cast<QWidget*>(Named<ScreenPanel>(h.Form(), "paInstr")));
    if (!c.shown) {
        EXPECT_TRUE(label->isHidden());
        return;
    }
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text().toStdString(), message);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // Below the closing message, inside the designed client area.
    const QRect place = ScreenPanel::DesignGeometry(label);
    EXPECT_GT(place.top(), ScreenPanel::DesignGeometry(Named<QGroupBox>(h.Form(), "gbInstr")).bottom());
    EXPECT_LE(place.bottom(), kDesignClientSize.height());
    EXPECT_TRUE(label->wordWrap());
}

INSTANTIATE_TEST_SUITE_P(
    Saving, SaveErrorTable,
    ::testing::Values(SaveCase{"AllSaved", nullptr, nullptr, false},
                      SaveCase{"FailedAtTheEnd", "TestFinished", nullptr, true},
                      SaveCase{"FailedInTheSetsAndStillSo", "TestStarted", nullptr, true},
                      SaveCase{"FailedInTheSetsThenSaved", "TestStarted", "TestFinished", false}),
    testing::CaseName());

// The operator hears of a journal that could not be started before the subject begins.
TEST(SaveErrorAtRegistration, IsShownOnTheInstructionScreenAndGoneForTheSets) {
    FormHarness h;
    const std::string message = "Журнал обследования не создан в папке «/results»: на диске нет места.";
    h.recorder.onCall = [&](const std::string& call) {
        if (call == "Registered") {
            RecorderFault fault;
            fault.folder = "/results";
            fault.journalFault =
                JournalFault{JournalFault::Kind::NotCreated, {ProblemCode::DiskFull, "/results", ""}};
            h.recorder.lastError = fault;
        }
    };
    const QLabel* label = Named<QLabel>(h.Form(), "lbSaveError");
    h.Register(kCode, kName);
    ASSERT_EQ(h.Form().ExamStage(), kStageInstruction);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text().toStdString(), message);
    // Clear of the example and its button.
    const QRect place = ScreenPanel::DesignGeometry(label);
    for (const char* name : {"gbInstr", "gbETask", "bbTest", "edAnswer", "PaExample"}) {
        EXPECT_FALSE(place.intersects(ScreenPanel::DesignGeometry(Named<QWidget>(h.Form(), name)))) << name;
    }
    h.Key(Qt::Key_F1);
    EXPECT_TRUE(label->isHidden());
}

struct CloseCase {
    const char* name;
    bool dialogs;
    bool failsAtClosing;
    bool warned;
};

void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.name;
}

class ClosingTable : public ::testing::TestWithParam<CloseCase> {};

TEST_P(ClosingTable, WarnsTheOperatorWhenTheCloseCouldNotSave) {
    const CloseCase& c = GetParam();
    FormHarness h;
    h.Form().SetDialogsEnabled(c.dialogs);
    const std::string message = "Результаты обследования «417» не сохранены в папку «/results»: на диске нет "
                                "места. Журнал обследования оставлен в «/results/417.journal»: результаты "
                                "будут восстановлены из него при следующем запуске программы.";
    h.recorder.onCall = [&](const std::string& call) {
        if (c.failsAtClosing && call == "Closing") {
            RecorderFault fault = UnsavedOnAFullDisk();
            fault.journal = "/results/417.journal";
            fault.next = NextStart::Whole;
            h.recorder.lastError = fault;
        }
    };
    h.Register(kCode, kName);
    h.Key(Qt::Key_F1);
    MessageBoxAnswerer answerer;
    h.Form().close();
    EXPECT_EQ(h.recorder.Names().back(), "Closing");
    if (!c.warned) {
        EXPECT_TRUE(answerer.texts.empty());
        return;
    }
    ASSERT_EQ(answerer.texts.size(), 1u);
    EXPECT_EQ(answerer.texts[0].toStdString(), message);
    EXPECT_EQ(answerer.icons[0], QMessageBox::Warning);
    // The cursor hidden for the exposure is back, so the box can be answered.
    EXPECT_EQ(h.workstation.calls.back(), "SetCursorShown(true)");
}

INSTANTIATE_TEST_SUITE_P(Closing, ClosingTable,
                         ::testing::Values(CloseCase{"Saved", true, false, false},
                                           CloseCase{"NotSaved", true, true, true},
                                           CloseCase{"NotSavedDialogsOff", false, true, false}),
                         testing::CaseName());

TEST(ClosingWarning, NeverWhenTheWindowGoesWithoutClosing) {
    auto h = std::make_unique<FormHarness>();
    h->Form().SetDialogsEnabled(true);
    h->recorder.lastError = UnsavedOnAFullDisk();
    MessageBoxAnswerer answerer;
    h.reset();
    EXPECT_TRUE(answerer.texts.empty());
}

// The program's own recorder, its results folder taken away before the end.
TEST(SaveFailure, TheOperatorLearnsWhereTheJournalIsKept) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const fs::path folder = fs::path(temp.path().toStdString()) / "results";
    const fs::path away = fs::path(temp.path().toStdString()) / "away";
    RecorderOptions options;
    options.folder = folder;
    options.formats = RegionalFormats::Russian();
    FileExamRecorder recorder(options);
    ASSERT_EQ(recorder.RecoverAbandonedJournals(), 0);

    ScriptedClock clock;
    Mt19937Source random;
    RecordingWorkstation workstation;
    FixedOperatorGate gate;
    auto form = std::make_unique<TForm1>(
        TForm1Deps{clock, random, RegionalFormats::Russian(), workstation, gate, recorder});
    form->show();
    // The handlers in the flow's order, the gate first.
    form->BtnEnterClick();
    Named<QLineEdit>(*form, "EditUser")->setText(kCode);
    Named<QLineEdit>(*form, "EditPassword")->setText(kName);
    form->BtnEnterClick();
    ASSERT_EQ(form->ExamStage(), kStageInstruction);
    ASSERT_TRUE(recorder.JournalPath().has_value());
    const std::string journal = PathToUtf8(*recorder.JournalPath());
    form->bbTestClick();
    for (int n = 1; n <= kSets; ++n) {
        clock.Advance(kExposure);
        form->TimerTimer();
        if (n == kSets) {
            // A network share dropping: a file where the folder was.
            fs::rename(folder, away);
            std::ofstream(folder) << "x";
        }
        clock.Advance(std::chrono::milliseconds(1000));
        form->bbEnterClick();
    }
    ASSERT_EQ(form->ExamStage(), kStageFinished);
    ASSERT_TRUE(Named<QLabel>(*form, "lbSaveError")->isVisible());
    const QString shown = Named<QLabel>(*form, "lbSaveError")->text();
    EXPECT_TRUE(shown.contains(QString::fromStdString("«" + journal + "»"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf8("при следующем запуске"))) << shown.toStdString();

    MessageBoxAnswerer answerer;
    form->close();
    ASSERT_EQ(answerer.texts.size(), 1u);
    EXPECT_EQ(answerer.texts[0], shown);
    // What the message promises: the journal is there for the next start.
    fs::remove(folder);
    fs::rename(away, folder);
    EXPECT_TRUE(fs::exists(*recorder.JournalPath()));
    form.reset();
}

// A report for print that the recovery at start-up could not save is told on the entry
// screen, by count and reason; the recovered results are saved all the same.
TEST(RecoveryAtStartUp, APrintedReportNotSavedIsToldOnTheEntryScreen) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const fs::path folder = fs::path(temp.path().toStdString());
    RecorderOptions options;
    options.folder = folder;
    options.formats = RegionalFormats::Russian();
    {
        FileExamRecorder dead(options); // goes without Closing, as a process that died
        dead.Registered(SampleRegistration());
        ASSERT_TRUE(dead.JournalPath().has_value());
    }
    const std::string stem = "2024-12-21_10-15-02_417_incomplete";
    // Someone's own file under the printout's name.
    const std::string own = "\xEF\xBB\xBFКод: 417\r\n";
    Spit(folder / (stem + ".pdf"), own);
    options.printedReport = [](const ExaminationData& data, const ReportLines& report) {
        return ReportPdfBytes(report, data, {});
    };
    FileExamRecorder recorder(options);
    ASSERT_EQ(recorder.RecoverAbandonedJournals(), 1);

    ScriptedClock clock;
    Mt19937Source random;
    RecordingWorkstation workstation;
    FixedOperatorGate gate;
    TForm1 form(TForm1Deps{clock, random, RegionalFormats::Russian(), workstation, gate, recorder});
    form.show();
    const QLabel* notice = Named<QLabel>(form, "lbNotice");
    EXPECT_EQ(notice->parentWidget(), static_cast<QWidget*>(Named<ScreenPanel>(form, "PaPassword")));
    ASSERT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().contains(QString::fromUtf8("Восстановлено обследований, прерванных сбоем "
                                                          "программы: 1")))
        << notice->text().toStdString();
    EXPECT_TRUE(
        notice->text().contains(QString::fromUtf8("Не сохранено отчётов для печати: 1 (имя уже занято).")))
        << notice->text().toStdString();
    EXPECT_EQ(Slurp(folder / (stem + ".pdf")), own);
    EXPECT_TRUE(fs::exists(folder / (stem + ".json")));
    EXPECT_TRUE(fs::exists(folder / (stem + ".txt")));
}

} // namespace
} // namespace telvor::testing

// The settings page over a real settings file, driven from the keyboard: what it saves a fresh
// reading of the file and the program itself see; the operator's password is asked twice and
// proven before it changes; a file the program does not believe is shown and written anew.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/settings.h"
#include "app_fixtures.h"
#include "operator_fixtures.h"
#include "ui/operator/settings_page.h"
#include "ui/operator_messages.h"

namespace telvor::testing {
namespace {

namespace fs = std::filesystem;

// The page is made on first use, so a test can put a settings file in place before the page reads
// it. Resetting page_ closes the page, and the next call that needs it opens a new one on the same
// path.
class SettingsPageTest : public ::testing::Test {
protected:
    void SetUp() override { path_ = home_.Q("config/TELVOR-Quent.ini"); }

    // Any first use through Find, Press or Type also ends up here, so the moment of that first use
    // decides which state of the file the page reads.
    SettingsPage& Page() {
        if (!page_) {
            page_ = std::make_unique<SettingsPage>(path_);
            // AnswerFileDialog looks for a QFileDialog widget and its name field, which a native
            // dialog of the platform would not offer.
            page_->SetNativeDialogs(false);
            page_->show();
        }
        return *page_;
    }
    // The pointer belongs to the current page and dangles once page_ is reset; look the widget up
    // again afterwards. An unknown name, or one of another widget type, gives null.
    template <class W> W* Find(const char* name) { return Page().findChild<W*>(QString::fromLatin1(name)); }
    // Works the button as a keyboard user would, so a disabled one fails here instead of silently
    // ignoring the key. A failed assertion leaves this helper only; the calling test goes on.
    void Press(const char* button) {
        auto* b = Find<QPushButton>(button);
        ASSERT_NE(b, nullptr) << button;
        ASSERT_TRUE(b->isEnabled()) << button;
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Space);
        // The work behind a button may outlast the key press. Waiting for Busy to end lets callers
        // check the file and the outcome straight away.
        ASSERT_TRUE(WaitUntil([&] { return !Page().Busy(); }, std::chrono::seconds(60)));
    }
    // Replaces whatever the field holds, so a test can type into the same field again without
    // clearing it first.
    void Type(const char* field, const QString& text) {
        auto* edit = Find<QLineEdit>(field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // QTest types Latin letters only; the rest goes in as an input method would put it.
        bool latin = true;
        // One character outside ASCII sends the whole text through insert: a Cyrillic name is
        // inserted in one piece, a Latin password is typed key by key.
        for (const QChar c : text) {
            latin = latin && c.unicode() < 0x80;
        }
        if (latin) {
            QTest::keyClicks(edit, text);
        } else {
            edit->insert(text);
        }
    }
    std::string FileBytes() const { return Slurp(path_.toStdString()); }
    // Reads the file anew on each call, so the answer rests on what was saved and not on what the
    // page holds in memory.
    bool Opens(const QString& user, const std::string& password) const {
        return CreateSettingsGate(SettingsFile(path_))->Check(user.toStdString(), password);
    }

    // Members are destroyed in reverse order, so the page goes before the home folder its file
    // lies in. Keep home_ declared first.
    PrivateHome home_;
    QString path_;
    std::unique_ptr<SettingsPage> page_;
};

TEST_F(SettingsPageTest, SavedSettingsAreWhatAFreshReadingAndTheProgramSee) {
    // The space in the folder's name has to survive the settings file and come back unchanged.
    const fs::path results = home_.Dir() / "lab results";
    fs::create_directory(results);
    WriteResults(results / "2024-12-21_10-15-02_417.json", SampleComplete("417"));
    QSignalSpy saved(&Page(), &SettingsPage::Saved);

    // The press has to return while the dialog is still open, because the dialog is answered only
    // by the next statement.
    Press("chooseDir");
    AnswerFileDialog(results);
    auto* encoding = Find<QComboBox>("encoding");
    encoding->setFocus();
    // Down picks the entry after the current one, so this step relies on the order of the list:
    // the check below expects it to reach Cp1251.
    QTest::keyClick(encoding, Qt::Key_Down);
    Find<QCheckBox>("savePdf")->setFocus();
    QTest::keyClick(Find<QCheckBox>("savePdf"), Qt::Key_Space);
    // The spaces at both ends are there to be trimmed: the name is read back below without them,
    // while the space between the words stays.
    Type("labName", QStringLiteral(" Лаборатория памяти "));
    Press("saveGeneral");

    EXPECT_EQ(saved.count(), 1);
    const SettingsFile written(path_);
    EXPECT_FALSE(written.Problem());
    EXPECT_EQ(written.ResultsDir(), Q(results));
    EXPECT_EQ(written.Encoding(), ReportEncoding::Cp1251);
    EXPECT_TRUE(written.SavePdf());
    EXPECT_EQ(written.LabName(), QStringLiteral("Лаборатория памяти"));
    // The mask keeps just the two read bits, so the check fails if either the group or others may
    // read the file.
    EXPECT_EQ(QFileInfo(path_).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    // The program's own reading: the summary of the settings' folder.
    EXPECT_TRUE(RunProgram({QStringLiteral("--config"), path_, QStringLiteral("--summary"),
                            QStringLiteral("--csv"), QStringLiteral("rfc4180")})
                    .contains("2024-12-21_10-15-02_417,417,"));

    // A page opened afresh shows them; unchecking the PDF removes the key.
    page_.reset();
    // The old page is gone, so this lookup opens a new one, and the values checked here can only
    // have come from the file.
    EXPECT_EQ(Find<QLineEdit>("resultsDir")->text(), Q(results));
    EXPECT_EQ(Find<QComboBox>("encoding")->currentData().toInt(), int(ReportEncoding::Cp1251));
    // Asserted, not just expected, because Space toggles the box: the press below unchecks it only
    // if it starts out checked.
    ASSERT_TRUE(Find<QCheckBox>("savePdf")->isChecked());
    EXPECT_EQ(Find<QLineEdit>("labName")->text(), QStringLiteral("Лаборатория памяти"));
    Find<QLineEdit>("labName")->clear();
    QTest::keyClick(Find<QCheckBox>("savePdf"), Qt::Key_Space);
    Press("saveGeneral");
    EXPECT_FALSE(SettingsFile(path_).SavePdf());
    // An emptied name takes its key out of the file altogether; no empty entry is left behind.
    EXPECT_FALSE(QString::fromStdString(FileBytes()).contains(QStringLiteral("LabName")));
    // Compared without regard to case, so the key cannot remain under another spelling of its
    // letters.
    EXPECT_FALSE(
        QString::fromStdString(FileBytes()).contains(QStringLiteral("SavePdf"), Qt::CaseInsensitive));
}

TEST_F(SettingsPageTest, AnEncodingTheProgramDoesNotKnowIsSaidAndSavedOver) {
    fs::create_directories(home_.Dir() / "config");
    Spit(path_.toStdString(), "[General]\nReportEncoding=koi8-r\n");
    // This is the first use of the page, so the notice has to appear on opening, before anything
    // is pressed.
    EXPECT_EQ(Page().Outcome(), UnknownSettingValuesNotice(QStringLiteral("koi8-r"), std::nullopt));
    // The unknown value falls back to UTF-8 in the list. Saving without touching the list then
    // writes that choice over the old text.
    EXPECT_EQ(Find<QComboBox>("encoding")->currentData().toInt(), int(ReportEncoding::Utf8));
    Press("saveGeneral");
    EXPECT_EQ(SettingsFile(path_).EncodingText(), QStringLiteral("utf-8"));
}

TEST_F(SettingsPageTest, ResultsFolderThatCannotBeOneIsRefused) {
    // An ordinary file stands where the folder should be, so the path exists but cannot serve as a
    // results folder.
    Spit(home_.Dir() / "a file", "x");
    Type("resultsDir", home_.Q("a file"));
    QSignalSpy saved(&Page(), &SettingsPage::Saved);
    Press("saveGeneral");
    EXPECT_EQ(saved.count(), 0);
    // No settings file existed before, and a refused save must not leave even an empty one.
    EXPECT_FALSE(fs::exists(path_.toStdString()));
    EXPECT_TRUE(Page().Outcome().contains(home_.Q("a file"))) << Page().Outcome().toStdString();
}

TEST_F(SettingsPageTest, OperatorIsSetChangedAndRemovedWithThePasswordProven) {
    QSignalSpy saved(&Page(), &SettingsPage::Saved);
    // With no operator set there is no password to prove, so the field for the current one is
    // disabled. It becomes enabled after the first save below.
    EXPECT_FALSE(Find<QLineEdit>("current")->isEnabled());
    Type("user", QStringLiteral("Иванова"));
    Type("password", QStringLiteral("secret1"));
    Type("repeat", QStringLiteral("secret1"));
    Press("saveOperator");
    ASSERT_EQ(saved.count(), 1) << Page().Outcome().toStdString();
    EXPECT_TRUE(Opens(QStringLiteral("Иванова"), "secret1"));
    // A second, wrong password is tried too, since a gate that opened for everything would pass
    // the check above.
    EXPECT_FALSE(Opens(QStringLiteral("Иванова"), "secret2"));
    // The password must not appear in the file as plain text.
    EXPECT_EQ(FileBytes().find("secret1"), std::string::npos);
    // The field is emptied after a save, so nothing typed for one attempt carries over to the
    // next.
    EXPECT_TRUE(Find<QLineEdit>("password")->text().isEmpty());

    // A wrong current password changes nothing.
    const std::string before = FileBytes();
    ASSERT_TRUE(Find<QLineEdit>("current")->isEnabled());
    Type("current", QStringLiteral("guess"));
    Type("password", QStringLiteral("other2"));
    Type("repeat", QStringLiteral("other2"));
    Press("saveOperator");
    // The count runs over the whole test: it stays at 1 after a refusal and grows by one with each
    // save that succeeds.
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(FileBytes(), before);
    EXPECT_TRUE(Page().Outcome().contains(QStringLiteral("Текущий пароль неверен")));

    Type("current", QStringLiteral("secret1"));
    Type("password", QStringLiteral("other2"));
    Type("repeat", QStringLiteral("other2"));
    Press("saveOperator");
    EXPECT_EQ(saved.count(), 2);
    EXPECT_TRUE(Opens(QStringLiteral("Иванова"), "other2"));
    EXPECT_FALSE(Opens(QStringLiteral("Иванова"), "secret1"));

    // The password replaced a moment ago no longer proves anything, so this removal is refused and
    // the count stays at 2. Removing asks for the current password only, with no new one to
    // repeat.
    Type("current", QStringLiteral("secret1"));
    Press("removeOperator");
    EXPECT_EQ(saved.count(), 2);
    Type("current", QStringLiteral("other2"));
    Press("removeOperator");
    EXPECT_EQ(saved.count(), 3);
    // Both the name and the hash must be gone; either one left alone would be half an operator.
    const OperatorCredentials none = SettingsFile(path_).Credentials();
    EXPECT_FALSE(none.user);
    EXPECT_FALSE(none.passwordHash);
    EXPECT_FALSE(Find<QPushButton>("removeOperator")->isEnabled());
}

// The refusal is tried both for a first operator and for a change, because the two begin from
// different files: none at all, or one that must stay as it is.
TEST_F(SettingsPageTest, PasswordsThatDifferAreRefused) {
    const struct {
        const char* name;
        bool operatorBefore;
    } cases[] = {{"set", false}, {"change", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The page is closed before its file is replaced, so the next one opened reads the state
        // this case sets up.
        page_.reset();
        QFile::remove(path_);
        if (c.operatorBefore) {
            SettingsFile settings(path_);
            std::string password = "secret1";
            ASSERT_TRUE(SetOperator(settings, QStringLiteral("Петрова"), password));
            ASSERT_TRUE(settings.Save());
        }
        // In the first case there is no file, so there are no bytes to compare; the check is then
        // that the refused save has not created one.
        const bool existed = QFileInfo::exists(path_);
        const std::string before = existed ? FileBytes() : std::string();
        QSignalSpy saved(&Page(), &SettingsPage::Saved);
        Type("user", QStringLiteral("Петрова"));
        if (c.operatorBefore) {
            // The current password is given correctly, so the two differing new ones are the only
            // reason for the refusal.
            Type("current", QStringLiteral("secret1"));
        }
        Type("password", QStringLiteral("new1"));
        Type("repeat", QStringLiteral("new2"));
        Press("saveOperator");
        EXPECT_EQ(saved.count(), 0);
        EXPECT_EQ(QFileInfo::exists(path_), existed);
        if (existed) {
            EXPECT_EQ(FileBytes(), before);
        }
        EXPECT_EQ(Page().Outcome(), QStringLiteral("Пароли не совпадают, настройки не изменены."));
        EXPECT_TRUE(Find<QLineEdit>("password")->text().isEmpty());
        // Both fields are emptied after a refusal as well, so the new password has to be typed
        // twice again.
        EXPECT_TRUE(Find<QLineEdit>("repeat")->text().isEmpty());
    }
}

// Three different reasons for disbelief are tried: a key with a misspelt name, permissions that
// let others write, and a control byte in a value.
TEST_F(SettingsPageTest, FileNotBelievedIsShownAsTheGateSaysItAndWrittenAnew) {
    const struct {
        const char* name;
        const char* text;
        mode_t mode;
    } cases[] = {{"unknown key", "[General]\nResultsDir=/nowhere\nResultDir=/typo\n", 0600},
                 {"open to others", "[General]\nResultsDir=/nowhere\n", 0666},
                 {"not text", "[General]\nResultsDir=\x01\n", 0600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page_.reset();
        fs::create_directories(home_.Dir() / "config");
        ::chmod((home_.Dir() / "config").c_str(), 0700);
        Spit(path_.toStdString(), c.text);
        // Set explicitly for each case, because overwriting a file keeps its old mode and a new
        // file's mode depends on the umask.
        ASSERT_EQ(::chmod(path_.toUtf8().constData(), c.mode), 0);
        // The expected problem comes from the file itself, so the page is held to the same wording
        // as the gate and no message is repeated here.
        const std::optional<SettingsProblem> problem = SettingsFile(path_).Credentials().settingsProblem;
        ASSERT_TRUE(problem);

        // The page opens on this line, after the file and its mode are in place.
        QSignalSpy saved(&Page(), &SettingsPage::Saved);
        ASSERT_TRUE(Find<QGroupBox>("problemBox")->isVisible());
        EXPECT_EQ(Find<QLabel>("problem")->text(), GateFaultMessage({GateFault::Kind::Settings, *problem}));
        EXPECT_FALSE(Find<QGroupBox>("general")->isEnabled());
        EXPECT_FALSE(Find<QGroupBox>("operator")->isEnabled());
        // Hidden as well as disabled: until the file is written anew, the page offers no settings
        // to edit.
        EXPECT_FALSE(Find<QGroupBox>("general")->isVisible());
        EXPECT_FALSE(Find<QGroupBox>("operator")->isVisible());

        Press("writeAnew");
        EXPECT_EQ(saved.count(), 1);
        const SettingsFile anew(path_);
        EXPECT_FALSE(anew.Problem()) << *anew.Problem();
        // Nothing is carried over from the file that was not believed: its folder gives way to the
        // default one.
        EXPECT_EQ(anew.ResultsDir(), SettingsFile::DefaultResultsDir());
        EXPECT_FALSE(Find<QGroupBox>("problemBox")->isVisible());
        // The same page returns to normal use after the writing; it does not have to be opened
        // again.
        EXPECT_TRUE(Find<QGroupBox>("general")->isEnabled());
        EXPECT_TRUE(Find<QGroupBox>("general")->isVisible());
    }
}

// The operator's window opens on a file the gate believes, or not at all: the page alone in a
// dialog writes it anew, or is closed.
TEST_F(SettingsPageTest, UnbelievedFileIsRepairedBeforeTheWindowOpens) {
    for (const bool written : {true, false}) {
        SCOPED_TRACE(written ? "written anew" : "closed");
        fs::create_directories(home_.Dir() / "config");
        // Written in both rounds, since the first one repairs the file and the second needs a bad
        // one again.
        Spit(path_.toStdString(), "[General]\nResultDir=/typo\n");
        bool driven = false;
        // RepairSettings returns only when its dialog is done, so the driver is queued beforehand
        // and runs from the event loop inside that call.
        QTimer::singleShot(0, [&] {
            SettingsPage* page = nullptr;
            driven = WaitUntil([&] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    // The dialog is reached through the page it contains, and the assignment in
                    // the condition keeps that page for the steps below.
                    if (w->isVisible() && (page = w->findChild<SettingsPage*>()) != nullptr) {
                        return true;
                    }
                }
                return false;
            });
            if (!driven) {
                return;
            }
            if (written) {
                auto* anew = page->findChild<QPushButton*>(QStringLiteral("writeAnew"));
                anew->setFocus();
                QTest::keyClick(anew, Qt::Key_Space);
            } else {
                // Escape goes to the window around the page, which closes the dialog without
                // writing anything.
                QTest::keyClick(page->window(), Qt::Key_Escape);
            }
        });
        // The result says whether the file was written anew; the last check of the round confirms
        // it against the gate, which still has a problem after a mere closing.
        EXPECT_EQ(RepairSettings(path_), written);
        EXPECT_TRUE(driven);
        EXPECT_EQ(!GateSettingsProblem(path_), written);
    }
}

} // namespace
} // namespace telvor::testing

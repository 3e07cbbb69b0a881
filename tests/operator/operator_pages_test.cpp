// The export and the settings as pages of the operator's window: a results folder saved on
// the settings page is the one the window shows, and the export takes the window's rows.

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include "app/settings.h"
#include "app_fixtures.h"
#include "operator_fixtures.h"
#include "ui/operator/export_panel.h"
#include "ui/operator/operator_pages.h"
#include "ui/operator/operator_window.h"
#include "ui/operator/settings_page.h"

namespace telvor::testing {
namespace {

namespace fs = std::filesystem;

// The two folders hold different numbers of results, one in the first and two in the second, so
// the row count alone tells which folder the window has read.
TEST(OperatorPagesTest, SettingsSavedThereMoveTheWindowAndTheExportTakesItsRows) {
    const PrivateHome home;
    const fs::path first = home.Dir() / "first";
    const fs::path second = home.Dir() / "second";
    fs::create_directories(first);
    fs::create_directories(second);
    WriteResults(first / "2024-12-21_10-15-02_417.json", SampleComplete("417"));
    WriteResults(second / "2024-12-22_10-00-00_999.json", SampleComplete("999"));
    WriteResults(second / "2024-12-23_10-00-00_8.json", SampleStarted("8"));
    const QString config = home.Q("config/TELVOR-Quent.ini");
    {
        // The block ends before the window is made, so the window finds the saved folder through
        // the config path and not through this object.
        SettingsFile settings(config);
        SetResultsDir(settings, Q(first));
        ASSERT_TRUE(settings.Save());
    }

    OperatorWindow window(config);
    const OperatorPages pages = AddOperatorPages(window);
    window.show();
    // The row count is part of the wait: a window that is not reading but does not yet hold its
    // row must not pass.
    ASSERT_TRUE(WaitUntil([&] { return !window.Reading() && window.Model().rowCount() == 1; }));
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("pages"));
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Экспорт"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Настройки"));

    // The settings page, reached from the keyboard.
    QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
    // With three tabs and the first one current, two steps of Ctrl+Tab land on index 2, the
    // settings.
    QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(tabs->currentWidget(), pages.settings);
    auto* folder = pages.settings->findChild<QLineEdit*>(QStringLiteral("resultsDir"));
    folder->setFocus();
    folder->setText(Q(second));
    auto* save = pages.settings->findChild<QPushButton*>(QStringLiteral("saveGeneral"));
    save->setFocus();
    QTest::keyClick(save, Qt::Key_Space);
    // Checked without a wait: the folder must have changed by the time the key press returns. The
    // rows may come later, so the next line waits for them.
    EXPECT_EQ(window.ResultsFolder(), Q(second));
    ASSERT_TRUE(WaitUntil([&] { return !window.Reading() && window.Model().rowCount() == 2; }));

    // Every row shown, then the one selected.
    const fs::path out = home.Dir() / "out";
    fs::create_directories(out);
    // The order matters. The selection made for the second case stays in the table, so the case
    // without one has to run first.
    const struct {
        const char* name;
        int selected; // -1: none
        int rows;
    } cases[] = {{"all.csv", -1, 2}, {"one.csv", 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.selected >= 0) {
            window.findChild<QTableView*>()->selectRow(c.selected);
        }
        // With nothing selected the window offers all its rows, here 2; with row 0 selected it
        // offers that one only.
        ASSERT_EQ(window.SelectedResultsFiles().size(), c.rows);
        // The spy is attached before Start, so a signal sent during the call itself would still be
        // caught.
        QSignalSpy finished(pages.exportPanel, &ExportPanel::Finished);
        pages.exportPanel->Start(ExportPanel::Kind::Rfc4180Csv, Q(out / c.name));
        ASSERT_TRUE(WaitUntil([&] { return !finished.isEmpty(); }));
        ASSERT_TRUE(finished.first().first().toBool()) << pages.exportPanel->Outcome().toStdString();
        const QByteArray written = QByteArray::fromStdString(Slurp(out / c.name));
        // One line break ends the header and one ends each row: 2 rows give 3, the single selected
        // row gives 2.
        EXPECT_EQ(written.count("\r\n"), c.rows + 1);
        if (c.selected < 0) {
            // The command line summarises a whole folder, so its output can be compared byte for
            // byte only with the export of all rows.
            EXPECT_EQ(written, RunProgram({QStringLiteral("--summary"), QStringLiteral("--csv"),
                                           QStringLiteral("rfc4180"), Q(second)}));
        }
    }
}

} // namespace
} // namespace telvor::testing

// The entry screen over a real settings file: a key the program does not read as an
// operator key shuts the gate, and the screen names that key.

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/settings.h"
#include "form_harness.h"
#include "support/case_name.h"
#include "support/storage_fixtures.h"

namespace telvor::testing {
namespace {

namespace fs = std::filesystem;

struct ScreenCase {
    const char* name;
    const char* text; // the settings file
    const char* key;  // what the entry screen names
};

class SettingsScreenTest : public ::testing::TestWithParam<ScreenCase> {
protected:
    std::unique_ptr<OperatorGate> GateOf(const std::string& text) {
        Spit(ini, text);
        ::chmod(ini.c_str(), 0600);
        return CreateSettingsGate(SettingsFile(QString::fromStdString(ini.string())));
    }
    TempFolder dir;
    const fs::path ini = dir / "telvor.ini";
};

TEST_P(SettingsScreenTest, TheAboutBoxsOkMeetsAShutGateThatNamesTheKey) {
    FormHarness h(GateOf(GetParam().text));
    h.OpenAboutAndConfirm();
    EXPECT_EQ(h.Form().ExamStage(), kStageStart);
    const QLabel* notice = Named<QLabel>(h.Form(), "lbNotice");
    EXPECT_TRUE(notice->isVisible());
    const std::string shown = notice->text().toStdString();
    EXPECT_NE(shown.find(std::string("ключ ") + GetParam().key + " "), std::string::npos) << shown;
    EXPECT_NE(shown.find("Вход оператора закрыт."), std::string::npos) << shown;
    h.Key(Qt::Key_Return);
    EXPECT_EQ(h.Form().ExamStage(), kStageStart);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, SettingsScreenTest,
    ::testing::Values(
        ScreenCase{"misspelt", "[General]\nOperatorUsr=op\nOperatorPasswordHsh=\n", "OperatorUsr"},
        ScreenCase{"with_a_path", "[General]\nGeneral/OperatorUser=op\nGeneral/OperatorPasswordHash=\n",
                   "General/OperatorUser"},
        ScreenCase{"in_another_section", "[Operator]\nOperatorUser=op\nOperatorPasswordHash=\n",
                   "OperatorUser"},
        ScreenCase{"unknown", "[General]\nOperatorUser=op\nOperatorPasswordHash=\nOperatorPin=1234\n",
                   "OperatorPin"}),
    CaseName());

// In another letter case the keys are the operator's, as on Windows: empty fields do not pass.
TEST(SettingsScreen, OperatorKeysInLowerCaseGuardTheGate) {
    TempFolder dir;
    const fs::path ini = dir / "telvor.ini";
    Spit(ini, "[general]\noperatoruser=op\noperatorpasswordhash=\n");
    ::chmod(ini.c_str(), 0600);
    FormHarness h(CreateSettingsGate(SettingsFile(QString::fromStdString(ini.string()))));
    h.OpenAboutAndConfirm();
    EXPECT_EQ(h.Form().ExamStage(), kStageStart);
    EXPECT_TRUE(Named<QLabel>(h.Form(), "lbNotice")->isHidden());
    Named<QLineEdit>(h.Form(), "EditUser")->setFocus();
    h.Type(QStringLiteral("op"));
    h.Key(Qt::Key_Return);
    EXPECT_EQ(h.Form().ExamStage(), kStageRegistration);
}

} // namespace
} // namespace telvor::testing

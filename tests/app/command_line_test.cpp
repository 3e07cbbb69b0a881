#include "app/command_line.h"

#include <QProcess>
#include <QSettings>

#include <gtest/gtest.h>

#include <sstream>

#include "app/settings.h"
#include "results/results_file.h"
#include "results/storage/summary.h"
#include "results/text_encoding.h"
#include "app/app_fixtures.h"

namespace telvor {
namespace {

namespace fs = std::filesystem;
using testing::PrivateHome;
using testing::SampleComplete;
using testing::Spit;

struct Outcome {
    std::optional<int> status;
    std::string out;
    std::string err;
    GuiOptions gui;
};

Outcome Invoke(const std::vector<std::string>& args, const std::string& input = {}) {
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in(input);
    Outcome o;
    o.status = RunCommandLine(args, {out, err, in, false}, o.gui);
    o.out = out.str();
    o.err = err.str();
    return o;
}

class CommandLineTest : public ::testing::Test {
protected:
    PrivateHome home;
    std::string ini = (home.Dir() / "t.ini").string();
    QString Ini() const { return QString::fromStdString(ini); }
};

TEST_F(CommandLineTest, WithoutACommandTheWindowStarts) {
    const Outcome plain = Invoke({});
    EXPECT_EQ(plain.status, std::nullopt);
    EXPECT_TRUE(plain.gui.configFile.isEmpty());
    const Outcome config = Invoke({"--config", ini});
    EXPECT_EQ(config.status, std::nullopt);
    EXPECT_EQ(config.gui.configFile, Ini());
}

struct BadCase {
    const char* label;
    std::vector<std::string> args;
    const char* mentioned;
};

class BadArgumentsTest : public CommandLineTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadArgumentsTest, ExitTwoWithAMessageAndChangeNothing) {
    std::vector<std::string> args = GetParam().args;
    args.insert(args.begin(), {"--config", ini});
    const Outcome o = Invoke(args, "pw\n");
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(GetParam().mentioned), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(fs::exists(ini));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadArgumentsTest,
    ::testing::Values(BadCase{"unknown", {"--frobnicate"}, "--frobnicate"},
                      BadCase{"missing_value", {"--set-operator"}, "--set-operator"},
                      BadCase{"two_commands", {"--summary", "/tmp", "--set-operator", "x"}, "совмещать"},
                      BadCase{"encoding_alone", {"--encoding", "cp1251"}, "--report"},
                      BadCase{"bad_encoding", {"--report-encoding", "koi8"}, "koi8"}),
    [](const auto& p) { return std::string(p.param.label); });

TEST_F(CommandLineTest, HelpAndVersion) {
    const Outcome help = Invoke({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--report", "--summary", "--set-operator", "--results-dir",
                               "--report-encoding", "--config", "--version"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    const Outcome version = Invoke({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("TELVOR-Quent ")) << version.out;
}

TEST_F(CommandLineTest, SetOperatorFromAPipeStoresOnlyAHashThatOpensTheGate) {
    const Outcome o = Invoke({"--config", ini, "--set-operator", "Оператор"}, "тайна 1\r\nignored\n");
    ASSERT_EQ(o.status, 0) << o.err;
    const SettingsFile settings(Ini());
    EXPECT_EQ(settings.OperatorUser(), QStringLiteral("Оператор"));
    EXPECT_TRUE(settings.OperatorPasswordHash().startsWith(QStringLiteral("$argon2id$")));
    EXPECT_EQ(testing::Slurp(ini).find("тайна"), std::string::npos);
    const auto gate = CreateSettingsGate(settings);
    EXPECT_TRUE(gate->Check("Оператор", "тайна 1"));
    EXPECT_FALSE(gate->Check("Оператор", "ignored"));
    EXPECT_FALSE(gate->Check("Оператор", ""));
}

TEST_F(CommandLineTest, AnEmptyPasswordRemovesTheHashNoPasswordAtAllChangesNothing) {
    ASSERT_EQ(Invoke({"--config", ini, "--set-operator", "op"}, "pw\n").status, 0);
    const std::string before = testing::Slurp(ini);
    const Outcome eof = Invoke({"--config", ini, "--set-operator", "other"}, "");
    EXPECT_EQ(eof.status, 1);
    EXPECT_FALSE(eof.err.empty());
    EXPECT_EQ(testing::Slurp(ini), before);

    ASSERT_EQ(Invoke({"--config", ini, "--set-operator", "op"}, "\n").status, 0);
    EXPECT_FALSE(QSettings(Ini(), QSettings::IniFormat).contains(kOperatorPasswordHashKey));
    EXPECT_TRUE(CreateSettingsGate(SettingsFile(Ini()))->Check("op", ""));
}

TEST_F(CommandLineTest, ResultsDirIsStoredAbsoluteAndEncodingByItsName) {
    const fs::path cwd = fs::current_path();
    fs::current_path(home.Dir().Path());
    const Outcome o =
        Invoke({"--config", ini, "--results-dir", "sub/../results", "--report-encoding", "Windows-1251"});
    fs::current_path(cwd);
    ASSERT_EQ(o.status, 0) << o.err;
    const SettingsFile settings(Ini());
    EXPECT_EQ(settings.ResultsDir(), home.Q("results"));
    EXPECT_EQ(settings.EncodingText(), QStringLiteral("cp1251"));
}

TEST_F(CommandLineTest, SummaryReadsTheFolderOfTheSettingsUnlessOneIsGiven) {
    const fs::path results = home.Dir() / "results";
    fs::create_directories(results);
    Spit(results / "a.json", WriteResultsJson(SampleComplete()));
    ASSERT_EQ(Invoke({"--config", ini, "--results-dir", results.string()}).status, 0);

    const Outcome fromSettings = Invoke({"--config", ini, "--summary"});
    EXPECT_EQ(fromSettings.status, 0);
    EXPECT_EQ(fromSettings.out,
              "\xEF\xBB\xBF" + SummaryHeader() + "\r\n" + SummaryRow("a", SampleComplete()) + "\r\n");
    const Outcome elsewhere = Invoke({"--config", ini, "--summary", (home.Dir() / "empty").string()});
    EXPECT_EQ(elsewhere.status, 1);
}

TEST_F(CommandLineTest, ReportFollowsTheEncodingSettingUnlessOneIsGiven) {
    const fs::path json = home.Dir() / "r.json";
    Spit(json, WriteResultsJson(SampleComplete()));
    const Outcome utf8 = Invoke({"--config", ini, "--report", json.string()});
    ASSERT_EQ(utf8.status, 0) << utf8.err;
    EXPECT_NE(utf8.out.find("Код: 417"), std::string::npos);

    ASSERT_EQ(Invoke({"--config", ini, "--report-encoding", "cp1251"}).status, 0);
    const Outcome cp1251 = Invoke({"--config", ini, "--report", json.string()});
    EXPECT_EQ(cp1251.out, Utf8ToCp1251(utf8.out).value());
    const Outcome asked = Invoke({"--config", ini, "--report", json.string(), "--encoding", "utf-8"});
    EXPECT_EQ(asked.out, utf8.out);
}

// The real program, its password read from a pipe.
TEST_F(CommandLineTest, TheProgramSetsTheOperatorFromStandardInput) {
    const char* program = std::getenv("TELVOR_QUENT");
    ASSERT_NE(program, nullptr) << "TELVOR_QUENT names the program under test";
    QProcess process;
    process.start(QString::fromLocal8Bit(program),
                  {"--config", Ini(), "--set-operator", QStringLiteral("Врач")});
    ASSERT_TRUE(process.waitForStarted());
    process.write("пароль врача\n");
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    const auto gate = CreateSettingsGate(SettingsFile(Ini()));
    EXPECT_TRUE(gate->Check("Врач", "пароль врача"));
    EXPECT_FALSE(gate->Check("Врач", "пароль врача\n"));
    EXPECT_FALSE(gate->Check("Врач", ""));
}

} // namespace
} // namespace telvor

#include "app/settings.h"

#include <QSettings>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/app_fixtures.h"
#include "results/storage/password_hash.h"

namespace telvor {
namespace {

namespace fs = std::filesystem;
using testing::FileNames;
using testing::PrivateHome;
using testing::Slurp;
using testing::Spit;

unsigned ModeOf(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 0777u) : 0xFFFFu;
}

const std::string& Hash() {
    static const std::string hash = HashPassword("пароль").value();
    return hash;
}

class SettingsTest : public ::testing::Test {
protected:
    PrivateHome home;
    fs::path ini = home.Dir() / "conf" / "telvor.ini";
    QString Ini() const { return QString::fromStdString(ini.string()); }
};

TEST_F(SettingsTest, WithoutAFileTheMethodsDefaultsHold) {
    EXPECT_EQ(SettingsFile::DefaultPath(), home.Q(".config/TELVOR-Quent/TELVOR-Quent.ini"));
    SettingsFile settings;
    EXPECT_EQ(settings.Path(), SettingsFile::DefaultPath());
    EXPECT_EQ(settings.Problem(), std::nullopt);
    EXPECT_EQ(settings.ResultsDir(), home.Q("Documents/TELVOR-Quent"));
    EXPECT_EQ(settings.Encoding(), ReportEncoding::Utf8);
    const auto gate = CreateSettingsGate(settings);
    EXPECT_TRUE(gate->Check("", ""));
    EXPECT_FALSE(gate->Check("", "x"));
    EXPECT_FALSE(fs::exists(home.Dir() / ".config"));
}

TEST_F(SettingsTest, SaveWritesMode0600AndKeepsKeysItDoesNotKnow) {
    fs::create_directories(ini.parent_path());
    Spit(ini, "[General]\nCustom=1\nResultsDir=/data/"
              "results\n\n[Other]\nlist=\"a,b\"\nname=\xD0\xB8\xD0\xBC\xD1\x8F\n");
    ::chmod(ini.c_str(), 0644);
    {
        SettingsFile settings(Ini());
        settings.Set(kOperatorUserKey, QStringLiteral("Оператор"));
        settings.Set(kOperatorPasswordHashKey, QString::fromStdString(Hash()));
        std::string error;
        ASSERT_TRUE(settings.Save(error)) << error;
    }
    EXPECT_EQ(ModeOf(ini), 0600u);
    EXPECT_EQ(FileNames(ini.parent_path()), std::vector<std::string>{"telvor.ini"});

    const QSettings raw(Ini(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("Custom").toString(), QStringLiteral("1"));
    EXPECT_EQ(raw.value("Other/list").toString(), QStringLiteral("a,b"));
    EXPECT_EQ(raw.value("Other/name").toString(), QStringLiteral("имя"));

    const SettingsFile again(Ini());
    EXPECT_EQ(again.ResultsDir(), QStringLiteral("/data/results"));
    EXPECT_EQ(again.OperatorUser(), QStringLiteral("Оператор"));
    EXPECT_EQ(again.OperatorPasswordHash().toStdString(), Hash());
    EXPECT_EQ(Slurp(ini).find("пароль"), std::string::npos);
}

TEST_F(SettingsTest, AnEmptyValueRemovesTheKey) {
    SettingsFile settings(Ini());
    settings.Set(kOperatorPasswordHashKey, QString::fromStdString(Hash()));
    std::string error;
    ASSERT_TRUE(settings.Save(error)) << error;
    settings.Set(kOperatorPasswordHashKey, QString());
    ASSERT_TRUE(settings.Save(error)) << error;
    EXPECT_FALSE(QSettings(Ini(), QSettings::IniFormat).contains(kOperatorPasswordHashKey));
    EXPECT_TRUE(CreateSettingsGate(SettingsFile(Ini()))->Check("", ""));
}

TEST_F(SettingsTest, AHandWrittenUnquotedHashStillWorks) {
    fs::create_directories(ini.parent_path());
    Spit(ini, "[General]\nOperatorUser=op\nOperatorPasswordHash=" + Hash() + "\n");
    const auto gate = CreateSettingsGate(SettingsFile(Ini()));
    EXPECT_EQ(gate->Problem(), std::nullopt);
    EXPECT_TRUE(gate->Check("op", "пароль"));
    EXPECT_FALSE(gate->Check("op", ""));
}

TEST_F(SettingsTest, AMalformedHashShutsTheGate) {
    fs::create_directories(ini.parent_path());
    Spit(ini, "[General]\nOperatorPasswordHash=secret\n");
    const auto gate = CreateSettingsGate(SettingsFile(Ini()));
    ASSERT_TRUE(gate->Problem().has_value());
    EXPECT_FALSE(gate->Check("", ""));
    EXPECT_FALSE(gate->Check("", "secret"));
}

TEST_F(SettingsTest, AFileThatCannotBeReadShutsTheGateAndIsNotOverwritten) {
    fs::create_directories(ini); // a folder where the file should be: unreadable even for root
    const SettingsFile settings(Ini());
    ASSERT_TRUE(settings.Problem().has_value());
    EXPECT_NE(settings.Problem()->find("telvor.ini"), std::string::npos) << *settings.Problem();
    const auto gate = CreateSettingsGate(settings);
    ASSERT_TRUE(gate->Problem().has_value());
    EXPECT_EQ(gate->Problem()->find('\n'), std::string::npos);
    EXPECT_FALSE(gate->Check("", ""));

    SettingsFile writer(Ini());
    writer.Set(kOperatorUserKey, QStringLiteral("x"));
    std::string error;
    EXPECT_FALSE(writer.Save(error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(ini));
}

TEST_F(SettingsTest, TheRecorderFollowsTheSettingsAndRecoversAtCreation) {
    const fs::path results = home.Dir() / "results";
    fs::create_directories(ini.parent_path());
    Spit(ini, "[General]\nResultsDir=" + results.string() + "\nReportEncoding=koi8-r\n");
    fs::create_directories(results);
    {
        FileExamRecorder dying(
            RecorderOptions{results, ReportEncoding::Utf8, RegionalFormats::Russian(), {}});
        ExaminationData data = testing::SampleRegistration();
        dying.Registered(data);
    }
    const auto recorder = CreateFileExamRecorder(SettingsFile(Ini()), RegionalFormats::Russian());
    const std::optional<std::string> notice = recorder->StartupNotice();
    ASSERT_TRUE(notice.has_value());
    EXPECT_NE(notice->find("koi8-r"), std::string::npos) << *notice;
    EXPECT_NE(notice->find("Восстановлено"), std::string::npos) << *notice;
    EXPECT_NE(notice->find(results.string()), std::string::npos) << *notice;
    EXPECT_EQ(FileNames(results), (std::vector<std::string>{"2024-12-21_10-15-02_417_incomplete.json",
                                                            "2024-12-21_10-15-02_417_incomplete.txt"}));
}

} // namespace
} // namespace telvor

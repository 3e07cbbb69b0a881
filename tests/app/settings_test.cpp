#include "app/settings.h"

#include <QSettings>

#include <gtest/gtest.h>
#include <functional>
#include <random>
#include <sys/stat.h>

#include "app/app_fixtures.h"
#include "results/storage/password_hash.h"
#include "support/case_name.h"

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
        {
            const Status saved = settings.Save();
            ASSERT_TRUE(saved.ok()) << settings.SaveMessage(saved.problem());
        }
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
    {
        const Status saved = settings.Save();
        ASSERT_TRUE(saved.ok()) << settings.SaveMessage(saved.problem());
    }
    settings.Set(kOperatorPasswordHashKey, QString());
    {
        const Status saved = settings.Save();
        ASSERT_TRUE(saved.ok()) << settings.SaveMessage(saved.problem());
    }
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
    const Status saved = writer.Save();
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(writer.SaveMessage(saved.problem()), "Файл настроек «" + ini.string() + "» не читается.");
    EXPECT_TRUE(fs::is_directory(ini));
}

// Each way saving can fail, with the operator's whole sentence; the failures a test run
// as root cannot cause on a real disk are given as the problems Save() answers with.
TEST_F(SettingsTest, ASaveThatFailsTellsTheOperatorWhereAndWhy) {
    const std::string folder = home.Dir().Path().string();
    Spit(home.Dir() / "blocker", "x");
    SettingsFile behindAFile(QString::fromStdString(folder + "/blocker/conf/telvor.ini"));
    behindAFile.Set(kOperatorUserKey, QStringLiteral("x"));
    const Status notMade = behindAFile.Save();
    ASSERT_FALSE(notMade.ok());
    EXPECT_EQ(behindAFile.SaveMessage(notMade.problem()),
              "Папку настроек «" + folder + "/blocker/conf» нельзя создать.");

    fs::create_symlink(home.Dir() / "nowhere", home.Dir() / "link");
    SettingsFile inADanglingLink(QString::fromStdString(folder + "/link/telvor.ini"));
    inADanglingLink.Set(kOperatorUserKey, QStringLiteral("x"));
    const Status noCopy = inADanglingLink.Save();
    ASSERT_FALSE(noCopy.ok());
    EXPECT_EQ(inADanglingLink.SaveMessage(noCopy.problem()),
              "В папку настроек «" + folder + "/link» нельзя записать.");
    EXPECT_FALSE(fs::exists(home.Dir() / "nowhere"));

    const SettingsFile settings(Ini());
    const struct {
        telvor::Problem problem;
        std::string said;
    } cases[] = {
        {{ProblemCode::DiskFull, ini.string(), "ENOSPC"},
         "Файл настроек «" + ini.string() + "» не записан: на диске нет места."},
        {{ProblemCode::AccessDenied, ini.string(), "EACCES"},
         "Файл настроек «" + ini.string() + "» не записан: нет прав доступа."},
        {{ProblemCode::BadData, ini.string(), "QSettings format error"},
         "Файл настроек «" + ini.string() + "» не записан."},
        {{ProblemCode::WriteFailed, (ini.parent_path() / ".TELVOR-Quent-a1b2c3.ini").string(), ""},
         "Файл настроек «" + ini.string() + "» не записан."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(settings.SaveMessage(c.problem), c.said) << c.problem.detail;
    }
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

std::string WithCost(const std::string& hash, const std::string& cost) {
    const std::string standard = "m=65536,t=2,p=1";
    std::string changed = hash;
    changed.replace(changed.find(standard), standard.size(), cost);
    return changed;
}

std::string RandomBytes(std::size_t size) {
    std::mt19937 random(20241221);
    std::string bytes(size, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

struct SettingsCase {
    const char* name;
    std::function<std::string()> text;
    unsigned fileMode;
    unsigned folderMode;
    const char* told; // a part of the entry screen's message; nullptr: the gate works
};

class SettingsFileCaseTest : public SettingsTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsFileCaseTest, ABrokenOrOpenFileShutsTheGateAndSaysWhy) {
    const SettingsCase& c = GetParam();
    fs::create_directories(ini.parent_path());
    Spit(ini, c.text());
    ::chmod(ini.c_str(), c.fileMode);
    ::chmod(ini.parent_path().c_str(), c.folderMode);
    const auto gate = CreateSettingsGate(SettingsFile(Ini()));
    if (c.told == nullptr) {
        EXPECT_EQ(gate->Problem(), std::nullopt) << *gate->Problem();
        EXPECT_TRUE(gate->Check("op", "пароль"));
        EXPECT_FALSE(gate->Check("", ""));
        return;
    }
    ASSERT_TRUE(gate->Problem().has_value());
    EXPECT_NE(gate->Problem()->find(c.told), std::string::npos) << *gate->Problem();
    EXPECT_NE(gate->Problem()->find("Вход оператора закрыт."), std::string::npos) << *gate->Problem();
    EXPECT_EQ(gate->Problem()->find('\n'), std::string::npos) << *gate->Problem();
    EXPECT_FALSE(gate->CheckIsSlow());
    for (const auto& [user, password] : {std::pair<std::string, std::string>{"", ""}, {"op", ""}, {"op", "пароль"}}) {
        EXPECT_FALSE(gate->Check(user, password)) << user << "/" << password;
    }
}

const SettingsCase kSettingsCases[] = {
    {"sound", [] { return "[General]\nOperatorUser=op\nOperatorPasswordHash=" + Hash() + "\n"; }, 0600, 0700,
     nullptr},
    {"comments_other_sections_and_readable_by_others",
     [] {
         return "; the operator\n# and the hash\n\n[General]\nOperatorUser = op\nOperatorPasswordHash=" + Hash() +
                "\n\n[Other]\nnote=\"a,b\"\nlong=one\\\n  two\n";
     },
     0644, 0755, nullptr},
    {"byte_order_mark_and_crlf",
     [] { return "\xEF\xBB\xBF[General]\r\nOperatorUser=op\r\nOperatorPasswordHash=" + Hash() + "\r\n"; }, 0600,
     0700, nullptr},
    {"byte_order_mark_twice",
     [] { return "\xEF\xBB\xBF\xEF\xBB\xBF[General]\nOperatorUser=op\nOperatorPasswordHash=" + Hash() + "\n"; },
     0600, 0700, "строка 1 — не раздел, не ключ и не комментарий"},
    {"sticky_shared_folder", [] { return "[General]\nOperatorUser=op\nOperatorPasswordHash=" + Hash() + "\n"; },
     0600, 01777, nullptr},
    {"random_bytes", [] { return RandomBytes(4096); }, 0600, 0700, "повреждён: в файле не текст UTF-8"},
    {"zeros", [] { return std::string(4096, '\0'); }, 0600, 0700, "повреждён: в файле есть управляющие символы"},
    {"escape_sequence", [] { return "[General]\nOperatorUser=\x1B[31mop\nOperatorPasswordHash=\n"; }, 0600, 0700,
     "управляющие символы"},
    {"line_neither_key_nor_section", [] { return "[General]\nOperatorUser op\n"; }, 0600, 0700,
     "строка 2 — не раздел, не ключ и не комментарий"},
    {"open_section", [] { return "[General\nOperatorUser=op\n"; }, 0600, 0700, "строка 1 — не раздел"},
    {"misspelt_section",
     [] { return "[Genera1]\nOperatorUser=op\nOperatorPasswordHash=" + Hash() + "\n"; }, 0600, 0700,
     "ключ OperatorUser стоит в разделе [Genera1]"},
    {"damaged_hash_key", [] { return "[General]\nOperatorUser=op\nOperatorPasswordHasj=" + Hash() + "\n"; }, 0600,
     0700, "задан OperatorUser, но нет OperatorPasswordHash"},
    {"hash_without_user", [] { return "[General]\nOperatorPasswordHash=" + Hash() + "\n"; }, 0600, 0700,
     "задан OperatorPasswordHash, но нет OperatorUser"},
    {"damaged_hash", [] { return "[General]\nOperatorUser=op\nOperatorPasswordHash=" + Hash().substr(0, 40) + "\n"; },
     0600, 0700, "(OperatorPasswordHash) испорчен"},
    {"hours_per_attempt",
     [] {
         return "[General]\nOperatorUser=op\nOperatorPasswordHash=" + WithCost(Hash(), "m=8,t=4294967295,p=1") +
                "\n";
     },
     0600, 0700, "(OperatorPasswordHash) испорчен"},
    {"four_gigabytes_per_attempt",
     [] {
         return "[General]\nOperatorUser=op\nOperatorPasswordHash=" + WithCost(Hash(), "m=4194304,t=2,p=1") + "\n";
     },
     0600, 0700, "(OperatorPasswordHash) испорчен"},
    {"writable_by_everyone", [] { return "[General]\nOperatorUser=op\nOperatorPasswordHash=" + Hash() + "\n"; },
     0666, 0700, "нельзя верить: его могут изменить другие пользователи"},
    {"writable_by_the_group", [] { return "[General]\nOperatorUser=op\nOperatorPasswordHash=" + Hash() + "\n"; },
     0620, 0700, "его могут изменить другие пользователи"},
    {"folder_writable_by_everyone",
     [] { return "[General]\nOperatorUser=op\nOperatorPasswordHash=" + Hash() + "\n"; }, 0600, 0777,
     "его папку могут изменить другие пользователи"},
    {"too_large", [] { return "[General]\n;" + std::string(100000, 'x') + "\n"; }, 0600, 0700, "слишком велик"},
};

INSTANTIATE_TEST_SUITE_P(Files, SettingsFileCaseTest, ::testing::ValuesIn(kSettingsCases),
                         testing::CaseName());

// A results folder written by hand: with "/" or doubled backslashes it is read as written;
// a single backslash, which the INI reader takes for an escape or (at the end) for a value
// going on in the next line, is refused with a sentence that says to write "/".
struct ResultsDirCase {
    const char* name;
    const char* line;
    const char* read;         // the folder the program takes; nullptr: refused
    const char* nextEncoding; // what the line after it still sets
};

class ResultsDirCaseTest : public SettingsTest, public ::testing::WithParamInterface<ResultsDirCase> {};

TEST_P(ResultsDirCaseTest, AHandWrittenPathIsReadAsWrittenOrRefusedWithTheWayToWriteIt) {
    const ResultsDirCase& c = GetParam();
    fs::create_directories(ini.parent_path());
    Spit(ini, std::string("[General]\r\n") + c.line + "\r\nReportEncoding=cp1251\r\n");
    const SettingsFile settings(Ini());
    if (c.read != nullptr) {
        EXPECT_EQ(settings.Problem(), std::nullopt) << *settings.Problem();
        EXPECT_EQ(settings.ResultsDir(), QString::fromUtf8(c.read));
        EXPECT_EQ(settings.EncodingText(), QString::fromUtf8(c.nextEncoding));
        return;
    }
    ASSERT_TRUE(settings.Problem().has_value()) << settings.ResultsDir().toStdString();
    EXPECT_EQ(*settings.Problem(), "Файл настроек «" + ini.string() +
                                       "» повреждён: в пути ResultsDir стоит «\\» — пишите путь через «/», "
                                       "например C:/Results.");
    const auto gate = CreateSettingsGate(settings);
    EXPECT_FALSE(gate->Check("", ""));
}

const ResultsDirCase kResultsDirCases[] = {
    {"forward_slashes", "ResultsDir=C:/Results", "C:/Results", "cp1251"},
    {"doubled_backslashes", "ResultsDir=C:\\\\Results\\\\Лаборатория", "C:\\Results\\Лаборатория", "cp1251"},
    {"doubled_unc", "ResultsDir=\\\\\\\\server\\\\share", "\\\\server\\share", "cp1251"},
    {"posix", "ResultsDir = /data/results", "/data/results", "cp1251"},
    {"a_backslash_in_another_key",
     "ResultsDir=C:/Results\r\nOperatorUser=DOMAIN\\op\r\nOperatorPasswordHash=", "C:/Results", "cp1251"},
    {"windows_path", "ResultsDir=C:\\Results", nullptr, nullptr},
    {"cyrillic_folder", "ResultsDir=D:\\Результаты", nullptr, nullptr},
    {"unc_path", "ResultsDir=\\\\server\\share\\results", nullptr, nullptr},
    {"trailing_backslash_swallows_the_next_line", "ResultsDir=C:/Results\\", nullptr, nullptr},
    {"quoted", "ResultsDir=\"C:\\Program Data\\Results\"", nullptr, nullptr},
    {"three_backslashes", "ResultsDir=C:\\\\\\Results", nullptr, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Paths, ResultsDirCaseTest, ::testing::ValuesIn(kResultsDirCases),
                         testing::CaseName());

TEST_F(SettingsTest, AFileWithoutOperatorKeysMeansTheEmptyDefaults) {
    fs::create_directories(ini.parent_path());
    Spit(ini, "[General]\nResultsDir=/data/results\n\n[Other]\nOperatorUsr=op\n");
    const auto gate = CreateSettingsGate(SettingsFile(Ini()));
    EXPECT_EQ(gate->Problem(), std::nullopt);
    EXPECT_FALSE(gate->CheckIsSlow());
    EXPECT_TRUE(gate->Check("", ""));
    EXPECT_FALSE(gate->Check("op", ""));
}

TEST_F(SettingsTest, SavingMakesThePrivateFolderItNeeds) {
    SettingsFile settings(QString::fromStdString((home.Dir() / "a" / "b" / "telvor.ini").string()));
    settings.SetKept(kOperatorUserKey, QStringLiteral("op"));
    settings.SetKept(kOperatorPasswordHashKey, QString());
    {
        const Status saved = settings.Save();
        ASSERT_TRUE(saved.ok()) << settings.SaveMessage(saved.problem());
    }
    EXPECT_EQ(ModeOf(home.Dir() / "a"), 0700u);
    EXPECT_EQ(ModeOf(home.Dir() / "a" / "b"), 0700u);
    EXPECT_EQ(ModeOf(home.Dir() / "a" / "b" / "telvor.ini"), 0600u);
    const auto gate = CreateSettingsGate(SettingsFile(settings.Path()));
    EXPECT_EQ(gate->Problem(), std::nullopt);
    EXPECT_TRUE(gate->Check("op", ""));
}

// As the window calls the recorder from registration to the end of set 5.
void Finish(ExamRecorder& recorder, const ExaminationData& full) {
    ExaminationData data = testing::SampleRegistration();
    recorder.Registered(data);
    recorder.TestStarted(data);
    for (const SetRecord& set : full.sets) {
        data.sets.push_back(set);
        recorder.SetFinished(data);
    }
    recorder.TestFinished(full, RenderReport(full, RegionalFormats::Russian()));
}

TEST_F(SettingsTest, SavePdfPutsThePrintedReportBesideEachSavedReport) {
    const std::string stem = "2024-12-21_10-15-02_417";
    const struct {
        const char* value;
        bool printed;
    } cases[] = {{"true", true}, {"True", true}, {"false", false}, {"yes", false}, {"", false}};
    int n = 0;
    for (const auto& c : cases) {
        const fs::path results = home.Dir() / ("results" + std::to_string(++n));
        fs::create_directories(ini.parent_path());
        Spit(ini, "[General]\nResultsDir=" + results.string() + "\nSavePdf=" + c.value + "\n");
        EXPECT_EQ(SettingsFile(Ini()).SavePdf(), c.printed) << c.value;
        const auto recorder = CreateFileExamRecorder(SettingsFile(Ini()), RegionalFormats::Russian());
        Finish(*recorder, testing::SampleComplete());
        EXPECT_EQ(recorder->LastError(), std::nullopt) << c.value;
        std::vector<std::string> names{stem + ".json", stem + ".txt"};
        if (c.printed) {
            names.insert(names.begin() + 1, stem + ".pdf");
            EXPECT_TRUE(Slurp(results / (stem + ".pdf")).starts_with("%PDF-")) << c.value;
            EXPECT_EQ(ModeOf(results / (stem + ".pdf")), 0600u);
            ASSERT_TRUE(recorder->LastSaved().has_value());
            EXPECT_EQ(recorder->LastSaved()->printed, results / (stem + ".pdf"));
        }
        EXPECT_EQ(FileNames(results), names) << c.value;
    }
}

} // namespace
} // namespace telvor

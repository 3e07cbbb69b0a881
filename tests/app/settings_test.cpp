/*
 * Runs the settings file, the operator's gate and the exam recorder against real files in a
 * private home folder. The tests write INI text by hand or through Set and Save, read it back with
 * a new SettingsFile, and pass that to CreateSettingsGate or, by way of RecorderOptionsFrom, to
 * CreateFileExamRecorder. What joins these parts is Problem(): a file that is damaged, unknown in
 * some key or open to change by others yields a sentence for the operator, and the gate then
 * refuses even the right name and password. Permission bits, owners and links count as much as the
 * text, so a test finishes arranging the disk before it opens the settings.
 */
#include "app/settings.h"

#include <QProcess>
#include <QSettings>

#include <gtest/gtest.h>
#include <functional>
#include <random>
#include <sys/stat.h>

#include "app/app_fixtures.h"
#include "results/storage/password_hash.h"
#include "support/case_name.h"
#include "ui/operator_messages.h"

namespace telvor {
namespace {

namespace fs = std::filesystem;
using testing::FileNames;
using testing::PrivateHome;
using testing::Slurp;
using testing::Spit;

// stat follows links, so for a link this is the mode of its target. A failed stat gives 0xFFFF,
// which no masked mode can equal, so a missing file fails the comparison instead of passing as
// mode 0. The mask also drops the sticky bit: 01777 would be told as 0777.
unsigned ModeOf(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 0777u) : 0xFFFFu;
}

const std::string& Hash() {
    // Computed on first use and kept for the whole run. The tests need one fixed string, since the
    // text written to a file is later compared with Hash() again, and hashing anew in each case
    // would cost time.
    static const std::string hash = HashPassword("пароль").value();
    return hash;
}

class SettingsTest : public ::testing::Test {
protected:
    PrivateHome home;
    // Built from home, so it must stay declared after it: members are initialised in the order of
    // declaration. Only the path is set here; the conf folder does not exist until a test or
    // Save() makes it.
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
    // With no file the operator's name and password are both empty, so the empty pair opens the
    // gate and any other password, here "x", does not.
    EXPECT_TRUE(gate->Check("", ""));
    EXPECT_FALSE(gate->Check("", "x"));
    // Looking for settings must leave no trace: neither the constructor nor the gate may create
    // the folder of the default path.
    EXPECT_FALSE(fs::exists(home.Dir() / ".config"));
}

TEST_F(SettingsTest, SaveWritesMode0600AndKeepsKeysItDoesNotKnowThoughTheyShutTheGate) {
    fs::create_directories(ini.parent_path());
    // Custom and the section [Other] are unknown to the program, and the mode set below is wider
    // than Save() leaves. The escaped bytes are the UTF-8 form of the name checked further down,
    // so the test also covers non-ASCII text that Save() has to carry over.
    Spit(ini, "[General]\nCustom=1\nresultsdir=/data/"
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
    // A copy or temporary file left beside the settings would show up in this list.
    EXPECT_EQ(FileNames(ini.parent_path()), std::vector<std::string>{"telvor.ini"});

    // Read with Qt's own INI reader, so that a mistake shared by the reading and writing sides of
    // SettingsFile cannot hide. Qt gives the keys of [General] without a section prefix, the
    // others as "Other/list".
    const QSettings raw(Ini(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("Custom").toString(), QStringLiteral("1"));
    EXPECT_EQ(raw.value("resultsdir").toString(), QStringLiteral("/data/results"));
    // The quotes must survive the save: Qt splits an unquoted a,b into a list of two, and
    // toString() of such a list is empty.
    EXPECT_EQ(raw.value("Other/list").toString(), QStringLiteral("a,b"));
    EXPECT_EQ(raw.value("Other/name").toString(), QStringLiteral("имя"));
    EXPECT_EQ(raw.value("OperatorUser").toString(), QStringLiteral("Оператор"));
    EXPECT_EQ(raw.value("OperatorPasswordHash").toString().toStdString(), Hash());
    // Only the hash may reach the disk, never the password it was made from.
    EXPECT_EQ(Slurp(ini).find("пароль"), std::string::npos);

    // Save() kept Custom, so a new reading still meets an unknown key. That is a Problem, and the
    // gate stays shut although the name and the hash just saved are right.
    const SettingsFile again(Ini());
    EXPECT_EQ(again.Problem(), "Файл настроек «" + ini.string() +
                                   "» записан более новой версией программы или с ошибкой: ключ Custom этой "
                                   "версии неизвестен.");
    EXPECT_FALSE(CreateSettingsGate(again)->Check("Оператор", "пароль"));
}

// A key spelt in another letter case is that key, as on Windows: it is read, and a
// command writes it under the file's spelling, not beside it.
TEST_F(SettingsTest, AKeyInAnotherLetterCaseIsThatKey) {
    fs::create_directories(ini.parent_path());
    // Here the section and the keys are spelt otherwise than in the program, and so are the values
    // TRUE and Group. The spaces round the lab's name are expected to be dropped, and the empty
    // hash stands for an empty password.
    Spit(ini, "[general]\nresultsdir=/data/results\nREPORTENCODING=cp1251\nsavepdf=TRUE\n"
              "resultsaccess=Group\noperatoruser=op\noperatorpasswordhash=\nlabname=  Лаборатория № 2 \n");
    SettingsFile settings(Ini());
    // The text after << is evaluated only when the check fails, which is when Problem() holds
    // something, so the dereference does not touch an empty optional. Other checks below rely on
    // the same.
    EXPECT_EQ(settings.Problem(), std::nullopt) << *settings.Problem();
    EXPECT_EQ(settings.LabName(), QStringLiteral("Лаборатория № 2"));
    EXPECT_EQ(settings.ResultsDir(), QStringLiteral("/data/results"));
    EXPECT_EQ(settings.Encoding(), ReportEncoding::Cp1251);
    EXPECT_TRUE(settings.SavePdf());
    EXPECT_EQ(settings.Access(), ResultsAccess::Group);
    EXPECT_EQ(settings.OperatorUser(), QStringLiteral("op"));
    EXPECT_TRUE(CreateSettingsGate(settings)->Check("op", ""));
    // Once a name is set, the empty pair of the defaults no longer opens the gate.
    EXPECT_FALSE(CreateSettingsGate(settings)->Check("", ""));

    settings.SetKept(kOperatorUserKey, QStringLiteral("другой"));
    settings.Set(kResultsDirKey, QStringLiteral("/data/other"));
    {
        const Status saved = settings.Save();
        ASSERT_TRUE(saved.ok()) << settings.SaveMessage(saved.problem());
    }
    const SettingsFile again(Ini());
    EXPECT_EQ(again.Problem(), std::nullopt) << *again.Problem();
    EXPECT_EQ(again.ResultsDir(), QStringLiteral("/data/other"));
    EXPECT_TRUE(CreateSettingsGate(again)->Check("другой", ""));
    // find() tells the letter cases apart, so it passes over operatoruser and would catch a second
    // key added under the program's own spelling. Such a pair would count as one key given twice
    // and shut the gate at the next reading.
    EXPECT_EQ(Slurp(ini).find("OperatorUser"), std::string::npos) << Slurp(ini);
    EXPECT_EQ(Slurp(ini).find("ResultsDir"), std::string::npos) << Slurp(ini);
}

TEST_F(SettingsTest, AnEmptyValueRemovesTheKey) {
    SettingsFile settings(Ini());
    settings.Set(kOperatorPasswordHashKey, QString::fromStdString(Hash()));
    {
        const Status saved = settings.Save();
        ASSERT_TRUE(saved.ok()) << settings.SaveMessage(saved.problem());
    }
    // The same object saves a second time, so this also checks that a later Save() replaces what
    // the earlier one wrote.
    settings.Set(kOperatorPasswordHashKey, QString());
    {
        const Status saved = settings.Save();
        ASSERT_TRUE(saved.ok()) << settings.SaveMessage(saved.problem());
    }
    EXPECT_FALSE(QSettings(Ini(), QSettings::IniFormat).contains(kOperatorPasswordHashKey));
    // With the hash gone and no name set, the file means the defaults again, and the empty pair
    // opens the gate.
    EXPECT_TRUE(CreateSettingsGate(SettingsFile(Ini()))->Check("", ""));
}

TEST_F(SettingsTest, AHandWrittenUnquotedHashStillWorks) {
    fs::create_directories(ini.parent_path());
    // The hash holds commas in its cost part, m=65536,t=2,p=1, and Qt's INI reader splits an
    // unquoted value at commas. The settings must still arrive at the whole hash, since an
    // operator pasting it by hand will hardly add quotes.
    Spit(ini, "[General]\nOperatorUser=op\nOperatorPasswordHash=" + Hash() + "\n");
    const auto gate = CreateSettingsGate(SettingsFile(Ini()));
    EXPECT_EQ(gate->Problem(), std::nullopt);
    EXPECT_TRUE(gate->Check("op", "пароль"));
    EXPECT_FALSE(gate->Check("op", ""));
}

TEST_F(SettingsTest, AMalformedHashShutsTheGate) {
    fs::create_directories(ini.parent_path());
    // A plain word where a hash belongs is not taken for a password: typing "secret" is refused.
    // Nor does the gate fall back to the defaults, so the empty pair is refused as well.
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
    // The gate's message has to stay on one line; the table of broken files below checks the same.
    EXPECT_EQ(gate->Problem()->find('\n'), std::string::npos);
    EXPECT_FALSE(gate->Check("", ""));

    // Set() accepts the value even though the file cannot be read; it is Save() that has to
    // refuse. Writing anyway would replace contents the program never saw, and the last check
    // shows the folder is still in place.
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
    // A plain file stands where the path needs a folder, so conf cannot be created below it, not
    // even by root.
    Spit(home.Dir() / "blocker", "x");
    SettingsFile behindAFile(QString::fromStdString(folder + "/blocker/conf/telvor.ini"));
    behindAFile.Set(kOperatorUserKey, QStringLiteral("x"));
    const Status notMade = behindAFile.Save();
    ASSERT_FALSE(notMade.ok());
    EXPECT_EQ(behindAFile.SaveMessage(notMade.problem()),
              "Папку настроек «" + folder + "/blocker/conf» нельзя создать.");

    // The link exists but its target does not. The save must fail at writing, with a sentence
    // other than the one for a folder that cannot be made, and must not create the target on the
    // way.
    fs::create_symlink(home.Dir() / "nowhere", home.Dir() / "link");
    SettingsFile inADanglingLink(QString::fromStdString(folder + "/link/telvor.ini"));
    inADanglingLink.Set(kOperatorUserKey, QStringLiteral("x"));
    const Status noCopy = inADanglingLink.Save();
    ASSERT_FALSE(noCopy.ok());
    EXPECT_EQ(inADanglingLink.SaveMessage(noCopy.problem()),
              "В папку настроек «" + folder + "/link» нельзя записать.");
    EXPECT_FALSE(fs::exists(home.Dir() / "nowhere"));

    const SettingsFile settings(Ini());
    // Each row is a problem and the sentence expected for it. The code picks the reason: DiskFull
    // and AccessDenied add one, BadData and WriteFailed do not. The detail never reaches the
    // operator. In the last row the problem names a temporary file, yet the sentence still names
    // the settings file.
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
        // Registers an examination and goes out of scope without finishing it, as if the program
        // had stopped there. It must be gone before the next recorder opens the same folder.
        FileExamRecorder dying(
            RecorderOptions{results, ReportEncoding::Utf8, RegionalFormats::Russian(), {}});
        ExaminationData data = testing::SampleRegistration();
        dying.Registered(data);
    }
    const auto recorder = CreateFileExamRecorder(
        RecorderOptionsFrom(SettingsFile(Ini()), RegionalFormats::Russian()));
    // An encoding the program does not know does not shut anything: the recorder falls back to
    // UTF-8, keeps the word as written and tells the operator at startup.
    EXPECT_EQ(recorder->Startup().unknownEncoding, "koi8-r");
    EXPECT_EQ(StartupMessage(recorder->Startup()).toStdString(),
              "Кодировка отчётов «koi8-r» в настройках неизвестна: отчёты сохраняются в UTF-8.");
    const std::optional<RecoveryReport> recovered = recorder->Recovery();
    ASSERT_TRUE(recovered.has_value());
    // The one unfinished examination comes back as a pair of files marked incomplete, in the
    // folder named by the settings.
    EXPECT_EQ(recovered->recovered, 1);
    EXPECT_EQ(recovered->folder, results.string());
    EXPECT_EQ(FileNames(results), (std::vector<std::string>{"2024-12-21_10-15-02_417_incomplete.json",
                                                            "2024-12-21_10-15-02_417_incomplete.txt"}));
}

std::string WithCost(const std::string& hash, const std::string& cost) {
    const std::string standard = "m=65536,t=2,p=1";
    std::string changed = hash;
    // If the usual cost ever changes, find() returns npos and replace() throws out_of_range, so
    // the cases built on this fail loudly instead of testing an unchanged hash.
    changed.replace(changed.find(standard), standard.size(), cost);
    return changed;
}

std::string RandomBytes(std::size_t size) {
    // The fixed seed gives the same bytes on each run and platform, as the standard defines the
    // output of mt19937, so a failure can be repeated.
    std::mt19937 random(20241221);
    std::string bytes(size, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

struct SettingsCase {
    const char* name;
    // A function rather than a string: the table is built before main() runs, and the costly
    // Hash() should be computed only once a case really asks for its text.
    std::function<std::string()> text;
    unsigned fileMode;
    // The gate minds who may write, not who may read: 0644 in a 0755 folder passes, 0620 does not.
    // A folder of mode 0777 shuts it, while 01777 passes, because the sticky bit keeps other users
    // from renaming or deleting a file that is not theirs.
    unsigned folderMode;
    const char* told; // a part of the entry screen's message; nullptr: the gate works
    // After the file and the modes: what else the case needs on the disk.
    std::function<void(const fs::path& home, const fs::path& ini)> arrange = nullptr;
};

std::string Operator(const std::string& userKey = "OperatorUser",
                     const std::string& hashKey = "OperatorPasswordHash") {
    return userKey + "=op\n" + hashKey + "=" + Hash() + "\n";
}

// The settings file becomes a link to `real`, in a folder of `mode`.
void LinkTo(const fs::path& ini, const fs::path& real, unsigned mode) {
    fs::create_directories(real.parent_path());
    ::chmod(real.parent_path().c_str(), mode);
    // A rename moves the file itself, so the mode and owner set earlier go with it. The link can
    // be made only afterwards, once the old name is free.
    fs::rename(ini, real);
    fs::create_symlink(real, ini);
}

// A user id that need not exist. Giving a file away takes root's rights, so the cases using it
// fail at chown() when the tests run as an ordinary user.
constexpr uid_t kSomeoneElse = 12345;

class SettingsFileCaseTest : public SettingsTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsFileCaseTest, ABrokenOrOpenFileShutsTheGateAndSaysWhy) {
    const SettingsCase& c = GetParam();
    fs::create_directories(ini.parent_path());
    Spit(ini, c.text());
    ::chmod(ini.c_str(), c.fileMode);
    ::chmod(ini.parent_path().c_str(), c.folderMode);
    // Comes after both modes are set, because an arrangement may move the file or its folder or
    // put a link in its place, and a later chmod() through the old path would follow that link.
    if (c.arrange) {
        c.arrange(home.Dir().Path(), ini);
    }
    const auto gate = CreateSettingsGate(SettingsFile(Ini()));
    if (c.told == nullptr) {
        EXPECT_EQ(gate->Problem(), std::nullopt) << *gate->Problem();
        EXPECT_TRUE(gate->Check("op", "пароль"));
        // Guards against a gate that works only because the keys were skipped: with the defaults
        // in force the empty pair would be let in.
        EXPECT_FALSE(gate->Check("", ""));
        return;
    }
    ASSERT_TRUE(gate->Problem().has_value());
    EXPECT_NE(gate->Problem()->find(c.told), std::string::npos) << *gate->Problem();
    EXPECT_NE(gate->Problem()->find("Вход оператора закрыт."), std::string::npos) << *gate->Problem();
    EXPECT_EQ(gate->Problem()->find('\n'), std::string::npos) << *gate->Problem();
    // A shut gate has no hash to work through, so it must not announce a slow check, even where
    // the file asks for an enormous cost.
    EXPECT_FALSE(gate->CheckIsSlow());
    // The last pair is the right one and must be refused too. Only the first pair spells out its
    // type; the compiler takes the type of the list from it.
    for (const auto& [user, password] : {std::pair<std::string, std::string>{"", ""}, {"op", ""}, {"op", "пароль"}}) {
        EXPECT_FALSE(gate->Check(user, password)) << user << "/" << password;
    }
}

const SettingsCase kSettingsCases[] = {
    {"sound", [] { return "[General]\nOperatorUser=op\nOperatorPasswordHash=" + Hash() + "\n"; }, 0600, 0700,
     nullptr},
    // A value going on in the next line ("\\" at its end) is refused in ResultsDir: see ResultsDirCaseTest.
    {"comments_and_readable_by_others",
     [] {
         // Comments of both kinds, an empty line, spaces round "=" and a space inside a value are
         // all ordinary INI text and must not count as damage.
         return "; the operator\n# and the hash\n\n[General]\nOperatorUser = op\nOperatorPasswordHash=" + Hash() +
                "\nResultsDir=/data/one two\n";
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
     0700, "ключ OperatorPasswordHasj этой версии неизвестен"},
    {"hash_without_user", [] { return "[General]\nOperatorPasswordHash=" + Hash() + "\n"; }, 0600, 0700,
     "задан OperatorPasswordHash, но нет OperatorUser"},
    {"damaged_hash", [] { return "[General]\nOperatorUser=op\nOperatorPasswordHash=" + Hash().substr(0, 40) + "\n"; },
     0600, 0700, "(OperatorPasswordHash) испорчен"},
    {"hours_per_attempt",
     [] {
         // The cost is part of the text in the file, so it has to be bounded before use. Here t
         // rises from 2 to 4294967295, the largest 32-bit number, and the hash is called damaged
         // instead of being tried.
         return "[General]\nOperatorUser=op\nOperatorPasswordHash=" + WithCost(Hash(), "m=8,t=4294967295,p=1") +
                "\n";
     },
     0600, 0700, "(OperatorPasswordHash) испорчен"},
    {"four_gigabytes_per_attempt",
     [] {
         // Only m is raised, to 64 times the usual 65536. Counted in KiB, 4194304 is the 4 GiB of
         // the case's name.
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
    // Spellings: the letter case is Windows's, anything else is a key the program does not know.
    {"lower_case", [] { return "[general]\n" + Operator("operatoruser", "operatorpasswordhash"); }, 0600,
     0700, nullptr},
    {"mixed_case", [] { return "[GENERAL]\n" + Operator("OPERATORUser", "operatorPasswordHASH"); }, 0600,
     0700, nullptr},
    {"misspelt", [] { return "[General]\n" + Operator("OperatorUsr", "OperatorPasswordHsh"); }, 0600, 0700,
     "или с ошибкой: ключ OperatorUsr этой версии неизвестен"},
    {"with_a_path",
     [] { return "[General]\n" + Operator("General/OperatorUser", "General/OperatorPasswordHash"); }, 0600,
     0700, "ключ General/OperatorUser записан с путём, а не просто в разделе [General]"},
    {"with_a_windows_path",
     [] { return "[General]\n" + Operator("General\\OperatorUser", "General\\OperatorPasswordHash"); }, 0600,
     0700, "ключ General\\OperatorUser записан с путём"},
    {"in_the_general_group", [] { return "[%General]\n" + Operator(); }, 0600, 0700,
     "ключ OperatorUser стоит в разделе [%General], а не в разделе [General]"},
    {"twice_in_two_cases", [] { return "[General]\n" + Operator() + "operatoruser=\n"; }, 0600, 0700,
     "ключ OperatorUser задан дважды (строки 2 и 4)"},
    {"unknown_key", [] { return "[General]\n" + Operator() + "Colour=blue\n"; }, 0600, 0700,
     "или с ошибкой: ключ Colour этой версии неизвестен"},
    {"unknown_key_in_another_section", [] { return "[General]\n" + Operator() + "[Window]\nwidth=3\n"; },
     0600, 0700, "ключ width в разделе [Window] этой версии неизвестен"},
    {"a_later_versions_key", [] { return "[General]\n" + Operator() + "OperatorSecondFactor=totp\n"; }, 0600,
     0700, "записан более новой версией программы или с ошибкой: ключ OperatorSecondFactor"},
    // Who may change the file read, and the link to it.
    {"link_into_an_open_folder", [] { return "[General]\n" + Operator(); }, 0600, 0700,
     "его папку могут изменить другие пользователи",
     [](const fs::path& home, const fs::path& ini) { LinkTo(ini, home / "open" / "telvor.ini", 0777); }},
    {"link_from_an_open_folder", [] { return "[General]\n" + Operator(); }, 0600, 0777,
     "со ссылкой на него могут изменить другие пользователи",
     [](const fs::path& home, const fs::path& ini) { LinkTo(ini, home / "private" / "telvor.ini", 0700); }},
    {"chain_of_links_through_an_open_folder", [] { return "[General]\n" + Operator(); }, 0600, 0700,
     "/open» со ссылкой на него могут изменить другие пользователи",
     [](const fs::path& home, const fs::path& ini) {
         // Builds conf/telvor.ini -> open/hop.ini -> private/telvor.ini. Both ends lie in folders
         // of mode 0700 and only the middle link is in an open one, so checking just the first
         // link and the final file would miss it.
         LinkTo(ini, home / "private" / "telvor.ini", 0700);
         fs::create_directories(home / "open");
         ::chmod((home / "open").c_str(), 0777);
         fs::create_symlink(home / "private" / "telvor.ini", home / "open" / "hop.ini");
         // Removes the link that LinkTo made, not the file it points to, so that the path can be
         // linked again by way of the open folder.
         fs::remove(ini);
         fs::create_symlink(home / "open" / "hop.ini", ini);
     }},
    {"link_into_a_private_folder", [] { return "[General]\n" + Operator(); }, 0600, 0700, nullptr,
     [](const fs::path& home, const fs::path& ini) { LinkTo(ini, home / "private" / "telvor.ini", 0700); }},
    {"below_an_open_folder", [] { return "[General]\n" + Operator(); }, 0600, 0700,
     "на пути к нему могут изменить другие пользователи",
     [](const fs::path& home, const fs::path& ini) {
         // The file and its own folder keep their strict modes, but the folder above them is open
         // to everyone. Whoever may write there can rename conf and put another in its place, so
         // the whole path has to be examined and not just the last folder.
         fs::create_directories(home / "open");
         fs::rename(ini.parent_path(), home / "open" / "conf");
         ::chmod((home / "open").c_str(), 0777);
         fs::create_symlink(home / "open" / "conf", ini.parent_path());
     }},
    {"another_owner", [] { return "[General]\n" + Operator(); }, 0600, 0700,
     "нельзя верить: его владелец — другой пользователь",
     [](const fs::path&, const fs::path& ini) { ASSERT_EQ(::chown(ini.c_str(), kSomeoneElse, -1), 0); }},
    {"a_folder_of_another_owner", [] { return "[General]\n" + Operator(); }, 0600, 0700,
     "его папку может изменить другой пользователь, её владелец",
     [](const fs::path&, const fs::path& ini) {
         // The folder's owner can swap the files in it whoever owns them, so strict modes and an
         // own file are not enough.
         ASSERT_EQ(::chown(ini.parent_path().c_str(), kSomeoneElse, -1), 0);
     }},
};

INSTANTIATE_TEST_SUITE_P(Files, SettingsFileCaseTest, ::testing::ValuesIn(kSettingsCases),
                         testing::CaseName());

// A results folder written by hand: with "/" or doubled backslashes it is read as written;
// a single backslash, which the INI reader takes for an escape or (at the end) for a value
// going on in the next line, is refused with a sentence that says to write "/".
struct ResultsDirCase {
    const char* name;
    // Goes into the file between the header and the ReportEncoding line. It may hold several
    // lines, as the row with a backslash in another key does.
    const char* line;
    const char* read;         // the folder the program takes; nullptr: refused
    const char* nextEncoding; // what the line after it still sets
};

class ResultsDirCaseTest : public SettingsTest, public ::testing::WithParamInterface<ResultsDirCase> {};

TEST_P(ResultsDirCaseTest, AHandWrittenPathIsReadAsWrittenOrRefusedWithTheWayToWriteIt) {
    const ResultsDirCase& c = GetParam();
    fs::create_directories(ini.parent_path());
    // The encoding follows directly, so a value that ran on into the next line would swallow it.
    // The readable rows check that cp1251 still arrives.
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
    // Neither operator key is in most of these files, so the empty pair would normally do. A bad
    // results path alone is enough to shut the gate.
    const auto gate = CreateSettingsGate(settings);
    EXPECT_FALSE(gate->Check("", ""));
}

// C++ halves the backslashes once and the INI reader once more: eight in front of "server" are
// four in the file and two in the path. Three in the file are one pair and a single one left over,
// so that row is refused. Quotes do not excuse a single backslash. The rule is for ResultsDir
// only: DOMAIN\op in another key passes.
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
    Spit(ini, "[General]\nResultsDir=/data/results\nReportEncoding=utf-8\n");
    const auto gate = CreateSettingsGate(SettingsFile(Ini()));
    EXPECT_EQ(gate->Problem(), std::nullopt);
    // Without a hash there is nothing costly to compute, so the check is not announced as slow.
    EXPECT_FALSE(gate->CheckIsSlow());
    EXPECT_TRUE(gate->Check("", ""));
    EXPECT_FALSE(gate->Check("op", ""));
}

TEST_F(SettingsTest, SavingMakesThePrivateFolderItNeeds) {
    // Neither a nor b exists yet, so Save() has to make both levels.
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
    // Folders made with wider rights could shut the gate on the program's own file, so the result
    // of the save is read back through the gate.
    const auto gate = CreateSettingsGate(SettingsFile(settings.Path()));
    EXPECT_EQ(gate->Problem(), std::nullopt);
    EXPECT_TRUE(gate->Check("op", ""));
}

// As the window calls the recorder from registration to the end of set 5.
void Finish(ExamRecorder& recorder, const ExaminationData& full) {
    ExaminationData data = testing::SampleRegistration();
    recorder.Registered(data);
    recorder.TestStarted(data);
    // The sets pile up in data, so the recorder is given all sets so far at each step and not just
    // the newest one.
    for (const SetRecord& set : full.sets) {
        data.sets.push_back(set);
        recorder.SetFinished(data);
    }
    recorder.TestFinished(full, RenderReport(full, RegionalFormats::Russian()));
}

// The text of a PDF as poppler reads it, the words of each line one space apart.
std::string PdfText(const fs::path& pdf) {
    QProcess process;
    // Needs pdftotext on the PATH. The option -layout keeps words that stand side by side on one
    // line, and "-" sends the text to standard output instead of a file.
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), QString::fromStdString(pdf.string()), QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    // simplified() turns line breaks into single spaces as well, so the whole document becomes one
    // line and the searches need not know the width of the gaps.
    return QString::fromUtf8(process.readAllStandardOutput()).simplified().toStdString();
}

TEST_F(SettingsTest, SavePdfPutsThePrintedReportBesideEachSavedReport) {
    const std::string stem = "2024-12-21_10-15-02_417";
    // Only the word true, in either letter case, switches printing on; "yes" and an empty value
    // leave it off.
    const struct {
        const char* value;
        bool printed;
    } cases[] = {{"true", true}, {"True", true}, {"false", false}, {"yes", false}, {"", false}};
    int n = 0;
    for (const auto& c : cases) {
        // A new folder for each case, so the list of files at the end holds nothing from the case
        // before.
        const fs::path results = home.Dir() / ("results" + std::to_string(++n));
        fs::create_directories(ini.parent_path());
        Spit(ini,
             "[General]\nResultsDir=" + results.string() + "\nSavePdf=" + c.value + "\nLabName=Вектор\n");
        EXPECT_EQ(SettingsFile(Ini()).SavePdf(), c.printed) << c.value;
        const auto recorder = CreateFileExamRecorder(
            RecorderOptionsFrom(SettingsFile(Ini()), RegionalFormats::Russian()));
        Finish(*recorder, testing::SampleComplete());
        EXPECT_EQ(recorder->LastError(), std::nullopt) << c.value;
        std::vector<std::string> names{stem + ".json", stem + ".txt"};
        if (c.printed) {
            // Placed between .json and .txt, because the lists are compared in order.
            names.insert(names.begin() + 1, stem + ".pdf");
            EXPECT_TRUE(Slurp(results / (stem + ".pdf")).starts_with("%PDF-")) << c.value;
            EXPECT_EQ(ModeOf(results / (stem + ".pdf")), 0600u);
            ASSERT_TRUE(recorder->LastSaved().has_value());
            EXPECT_EQ(recorder->LastSaved()->printed, results / (stem + ".pdf"));
            // Headed by the lab of the settings and dated in the recorder's regional forms.
            const std::string text = PdfText(results / (stem + ".pdf"));
            EXPECT_NE(text.find("Лаборатория: Вектор Код: 417"), std::string::npos) << text;
            EXPECT_NE(text.find("Дата обследования: 21.12.2024"), std::string::npos) << text;
        }
        EXPECT_EQ(FileNames(results), names) << c.value;
    }
}

// A bad value is told like a bad encoding and keeps the files private: the safe side.
TEST_F(SettingsTest, ResultsAccessChoosesWhoMayReadTheResults) {
    const std::string stem = "2024-12-21_10-15-02_417";
    // Letter case and outer spaces do not matter, so " Group " is read as group. An empty value
    // means private without a message, while an unknown word is private with one.
    const struct {
        const char* value;
        unsigned mode;
        const char* told; // nullptr: nothing
    } cases[] = {
        {"group", 0640, nullptr},
        {" Group ", 0640, nullptr},
        {"private", 0600, nullptr},
        {"", 0600, nullptr},
        {"shared", 0600,
         "Доступ к результатам «shared» в настройках неизвестен: файлы результатов доступны только их "
         "владельцу."}};
    int n = 0;
    for (const auto& c : cases) {
        const fs::path results = home.Dir() / ("results" + std::to_string(++n));
        fs::create_directories(ini.parent_path());
        Spit(ini, "[General]\nResultsDir=" + results.string() + "\nResultsAccess=" + c.value + "\n");
        const auto recorder = CreateFileExamRecorder(
        RecorderOptionsFrom(SettingsFile(Ini()), RegionalFormats::Russian()));
        EXPECT_EQ(StartupMessage(recorder->Startup()).toStdString(), c.told == nullptr ? "" : c.told)
            << c.value;
        Finish(*recorder, testing::SampleComplete());
        ASSERT_EQ(FileNames(results), (std::vector<std::string>{stem + ".json", stem + ".txt"})) << c.value;
        // The folder was not made beforehand, so its mode is the recorder's own choice. For files
        // of 0640 it must be 0750, as the group cannot reach them without the right to enter the
        // folder; private files go with 0700.
        EXPECT_EQ(ModeOf(results), c.mode == 0640 ? 0750u : 0700u) << c.value;
        for (const std::string& name : FileNames(results)) {
            EXPECT_EQ(ModeOf(results / name), c.mode) << c.value << " " << name;
        }
    }
}

} // namespace
} // namespace telvor

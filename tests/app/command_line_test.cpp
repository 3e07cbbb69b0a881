/*
 * Checks the command line two ways: in-process, where Invoke hands RunCommandLine string streams,
 * and as a separate process, where RunProgram starts the executable with a chosen environment. The
 * CommandLineTest fixture gives each test a private home, a settings path and Russian messages; a
 * test that needs English opens a nested language scope. Tests mostly write their input files,
 * invoke a command, then compare the exit status, the text of both streams and what is left on
 * disk. Tables of cases drive the refusals and the output failures. In-process runs share the
 * test's own environment, language and current folder, so a test that changes one of these has to
 * confine the change.
 */
#include "app/command_line.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "app/app_fixtures.h"
#include "app/console_text.h"
#include "app/operator_language.h"
#include "app/settings.h"
#include "results/report_text.h"
#include "results/results_file.h"
#include "results/storage/bids_export.h"
#include "results/storage/file_exam_recorder.h"
#include "results/storage/summary.h"
#include "results/text_encoding.h"
#include "support/small_disk.h"
#include "ui/operator_messages.h"
#include "ui/workstation/unavailable_operations.h"

// Exit statuses, the same for every command:
//   0 done, 1 the program could not do it, 2 bad input or usage.

namespace telvor {
namespace {

namespace fs = std::filesystem;
using testing::PrivateHome;
using testing::SampleComplete;
using testing::Slurp;
using testing::Spit;

// Joins the data folder, fixed at compile time, with a name. An empty name gives the folder itself
// with a trailing slash, which is how a bare "@" in the table of bad cases names a folder instead
// of a file.
std::string DataPath(const std::string& name) {
    return std::string(TELVOR_RESULTS_DATA_DIR) + "/" + name;
}

// What one in-process run left behind, copied out so that a test can look at it after the streams
// are gone.
struct Outcome {
    // Empty when the line held no command and the window should start. An empty optional equals no
    // number, so a test expecting 0, 1 or 2 also fails when the program would have opened its
    // window.
    std::optional<int> status;
    std::string out;
    std::string err;
    // Filled by RunCommandLine through a reference. It matters when status is empty: then it
    // carries the settings file the window should use.
    GuiOptions gui;
};

struct InvokeOptions {
    // Everything standard input will deliver. Left empty, the first read meets end of input, which
    // for a password differs from an empty line.
    std::string input;
    // The console's character set by name. Tests that leave it unset compare the messages with
    // UTF-8 literals.
    std::string charset;
    // Makes standard output refuse every write from the start, while standard error goes on
    // working, so the complaint can still be read.
    bool brokenOutput = false;
};

// Runs one command line inside the test process. Nothing is isolated between calls: settings files
// written by one call are there for the next, which many tests use to set up a folder or an
// encoding first.
Outcome Invoke(const std::vector<std::string>& args, const InvokeOptions& options = {}) {
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in(options.input);
    // With badbit set before the run each insertion fails, so the program has to notice the state
    // of the stream. Nothing is stored either, and out.str() stays empty in these cases.
    if (options.brokenOutput) {
        out.setstate(std::ios::badbit);
    }
    Outcome o;
    // The streams are lent for the length of the call, and o.gui is an output argument. The texts
    // are taken from the streams afterwards, when the command has written all it will.
    o.status = RunCommandLine(args, {out, err, in, false, options.charset}, o.gui);
    o.out = out.str();
    o.err = err.str();
    return o;
}

// Shorthand for commands that read a password: a plain string as the second argument is standard
// input, with the other options at their defaults.
Outcome Invoke(const std::vector<std::string>& args, const std::string& input) {
    return Invoke(args, InvokeOptions{input, {}, false});
}

// Members are built in the order they are declared and destroyed in reverse. The home must come
// first, since the settings path is made from its folder.
class CommandLineTest : public ::testing::Test {
protected:
    // Its constructor points HOME at a temporary folder and clears two XDG variables, so a test
    // that passes no --config still stays away from the user's own settings.
    PrivateHome home;
    // The language for the whole test. A nested ScopedOperatorLanguage takes over until its block
    // ends, then Russian applies again; the loops that check both languages depend on that.
    ScopedOperatorLanguage russian{OperatorLanguage::Russian};
    // A path only: the fixture does not create the file. Tests can therefore take its existence as
    // proof that a command wrote settings.
    std::string ini = (home.Dir() / "t.ini").string();
    QString Ini() const { return QString::fromStdString(ini); }
};

TEST_F(CommandLineTest, TheMessagesAreBuiltIn) {
    // The second object is a temporary that ends with its statement, so Russian is back in force
    // after it.
    EXPECT_TRUE(russian.Loaded());
    EXPECT_TRUE(ScopedOperatorLanguage(OperatorLanguage::English).Loaded());
}

// --config alone is not a command: the status stays empty and the path is handed on to the window,
// with nothing said on standard error.
TEST_F(CommandLineTest, WithoutACommandTheWindowStarts) {
    const Outcome plain = Invoke({});
    EXPECT_EQ(plain.status, std::nullopt);
    EXPECT_TRUE(plain.gui.configFile.isEmpty());
    const Outcome config = Invoke({"--config", ini});
    EXPECT_EQ(config.status, std::nullopt);
    EXPECT_EQ(config.gui.configFile, Ini());
    EXPECT_EQ(config.err, "");
}

// A command line that cannot be carried out, in every command, and what it answers.
struct BadCase {
    // Does two jobs: it is the first part of the test's name, so it needs to be unique and made of
    // letters, digits and underscores, and its prefix "usage_" tells the test to expect the
    // pointer to --help. Renaming a row can change what is checked.
    const char* label;
    std::vector<std::string> args; // "@x" stands for the data file x, "@ini" for the settings
    // By the list of exit statuses above, 2 for a bad line or bad input and 1 where the program
    // itself failed, such as output that could not be written.
    int status;
    const char* russian; // part of the message in each language
    const char* english;
    // Stands last with a default, so a row names it only when it needs a failing standard output.
    bool brokenOutput = false;
};

// GoogleTest finds this by argument-dependent lookup and shows the label in a failure message, in
// place of the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.label;
}

// CommandLineTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class BadCommandLineTest : public CommandLineTest,
                           public ::testing::WithParamInterface<std::tuple<BadCase, OperatorLanguage>> {};

// Every row runs once in each language with a fresh fixture. The checks shared by all rows are the
// prefix, the single line, the empty standard output and the settings file that was not made.
TEST_P(BadCommandLineTest, OneLineWithTheStatusAndNothingChanged) {
    const auto& [c, language] = GetParam();
    const ScopedOperatorLanguage chosen(language);
    // The private settings path goes in front of every row, so a command that wrongly went ahead
    // would leave its file where the last check looks.
    std::vector<std::string> args = {"--config", ini};
    for (const std::string& a : c.args) {
        // "@ini" has to be tested before the general "@", or it would be read as a data file
        // called "ini". So "@example.json" becomes the data folder's example.json, "@" the folder
        // itself, and "--report" passes unchanged.
        args.push_back(a == "@ini" ? ini : a.starts_with("@") ? DataPath(a.substr(1)) : a);
    }
    // Standard input is empty here, and that is what makes the row settings_no_password fail:
    // there is no line to take a password from.
    const Outcome o = Invoke(args, InvokeOptions{"", {}, c.brokenOutput});
    EXPECT_EQ(o.status, c.status);
    // Only a part is compared, because many messages also hold a full path that depends on where
    // the data folder lies.
    const char* part = language == OperatorLanguage::Russian ? c.russian : c.english;
    EXPECT_NE(o.err.find(part), std::string::npos) << o.err;
    EXPECT_TRUE(o.err.starts_with("telvor-quent: ")) << o.err;
    // The first newline must be the last character, which means exactly one line. On an empty text
    // both sides would be npos, as size() - 1 wraps round; the check of the prefix above rules
    // that out.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    if (c.status == 2) {
        const char* help = language == OperatorLanguage::Russian ? "Справка: telvor-quent --help"
                                                                 : "Help: telvor-quent --help";
        // Compared as a pair of truths, so it works both ways: usage_unknown must point to the
        // help, and report_missing_file, also status 2, must not. A wrong file is not cured by
        // reading the list of options.
        const bool usage = std::string_view(c.label).starts_with("usage_");
        EXPECT_EQ(o.err.find(help) != std::string::npos, usage) << o.err;
    }
    EXPECT_EQ(o.out, "");
    // Holds for the rows that ask for a change of settings too: a refused --set-operator or
    // --report-encoding leaves no file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(ini));
}

// Rows starting with "usage_" are wrong in the line itself; the others are well-formed lines whose
// file, folder, input or output fails. A fragment may begin with the closing quote, as in
// report_folder, to pin down what follows a path that differs between machines. Both language
// fragments are needed in each row, even when the detail, like "sets[1]", is the same.
const BadCase kBadCases[] = {
    {"usage_unknown",
     {"--frobnicate"},
     2,
     "неизвестный параметр «--frobnicate»",
     "unknown option \"--frobnicate\""},
    {"usage_unknown_short", {"-x"}, 2, "«-x»", "\"-x\""},
    {"usage_unknown_in_report", {"--report", "@example.json", "--html"}, 2, "«--html»", "\"--html\""},
    {"usage_missing_value",
     {"--set-operator"},
     2,
     "после «--set-operator» нужно значение",
     "Missing value after '--set-operator'"},
    {"usage_report_without_file", {"--report"}, 2, "«--report»", "'--report'"},
    {"usage_value_of_a_switch",
     {"--summary=x"},
     2,
     "у «--summary» не бывает значения",
     "Unexpected value after '--summary'"},
    {"usage_two_commands",
     {"--summary", "/tmp", "--set-operator", "x"},
     2,
     "команды нельзя совмещать: --summary, --set-operator",
     "cannot be combined: --summary, --set-operator"},
    {"usage_report_and_summary",
     {"--report", "@example.json", "--summary"},
     2,
     "нельзя совмещать",
     "cannot be combined"},
    {"usage_help_and_version", {"--help", "--version"}, 2, "нельзя совмещать", "cannot be combined"},
    {"usage_encoding_alone",
     {"--encoding", "cp1251"},
     2,
     "--encoding относится только к --report",
     "--encoding goes only with --report"},
    {"usage_csv_without_summary",
     {"--csv", "excel"},
     2,
     "--csv относится только к --summary",
     "--csv goes only with --summary"},
    {"usage_xlsx_without_summary",
     {"--xlsx", "out.xlsx"},
     2,
     "--xlsx относится только к --summary",
     "--xlsx goes only with --summary"},
    {"usage_xlsx_and_csv",
     {"--summary", "@", "--xlsx", "out.xlsx", "--csv", "excel"},
     2,
     "--csv и --xlsx нельзя совмещать",
     "--csv and --xlsx cannot be combined"},
    {"usage_xlsx_empty",
     {"--summary", "--xlsx", ""},
     2,
     "после --xlsx нужен OUT.xlsx",
     "--xlsx needs OUT.xlsx after it"},
    {"usage_bad_csv",
     {"--summary", "--csv", "tsv"},
     2,
     "вид CSV «tsv» неизвестен",
     "unknown CSV form \"tsv\""},
    {"usage_encoding_with_summary",
     {"--summary", "--encoding", "utf-8"},
     2,
     "только к --report",
     "only with --report"},
    {"usage_bad_default_encoding",
     {"--report-encoding", "koi8"},
     2,
     "кодировка «koi8» неизвестна",
     "unknown encoding \"koi8\""},
    {"usage_bad_report_encoding",
     {"--report", "@example.json", "--encoding", "koi8-r"},
     2,
     "«koi8-r»",
     "\"koi8-r\""},
    {"usage_two_files",
     {"--report", "@example.json", "@example.json"},
     2,
     "лишний аргумент",
     "unexpected argument"},
    {"usage_argument_without_command",
     {"results"},
     2,
     "лишний аргумент «results»",
     "unexpected argument \"results\""},
    {"usage_two_folders", {"--summary", "a", "b"}, 2, "лишний аргумент «b»", "unexpected argument \"b\""},
    {"usage_report_twice",
     {"--report", "a.json", "--report", "b.json"},
     2,
     "«--report» указан больше одного раза",
     "\"--report\" is given more than once"},
    {"report_missing_file",
     {"--report", "@no_such_file.json"},
     2,
     "no_such_file.json» не найден",
     "no_such_file.json\" not found"},
    {"report_folder", {"--report", "@"}, 2, "» — не файл", "\" is not a file"},
    {"report_not_json",
     {"--report", "@not_json.txt"},
     2,
     "не того формата: not JSON",
     "another format: not JSON"},
    {"report_truncated", {"--report", "@truncated.json"}, 2, ": sets[1]", ": sets[1]"},
    {"report_invalid_utf8",
     {"--report", "@name_in_cp1251.json"},
     2,
     "subject.name: invalid UTF-8",
     "subject.name: invalid UTF-8"},
    {"report_eight_keys",
     {"--report", "@bad_keys.json"},
     2,
     "sets[2].keys: expected 9 numbers",
     "sets[2].keys: expected 9 numbers"},
    {"report_negative_clicks", {"--report", "@negative_clicks.json"}, 2, "sets[4].clicks", "sets[4].clicks"},
    {"report_not_in_cp1251",
     {"--report", "@name_not_in_cp1251.json", "--encoding", "cp1251"},
     2,
     "нет в выбранной кодировке: subject.name",
     "the chosen encoding does not have: subject.name"},
    {"report_output_fails",
     {"--report", "@example.json"},
     1,
     "«стандартный вывод» не записан",
     "\"standard output\" was not written",
     true},
    {"help_output_fails",
     {"--help"},
     1,
     "«стандартный вывод» не записан",
     "\"standard output\" was not written",
     true},
    {"version_output_fails",
     {"--version"},
     1,
     "«стандартный вывод» не записан",
     "\"standard output\" was not written",
     true},
    {"summary_missing_folder",
     {"--summary", "@no_such_folder"},
     2,
     "no_such_folder» не найден",
     "no_such_folder\" not found"},
    {"summary_file_for_folder",
     {"--summary", "@example.json"},
     2,
     "example.json» — не папка",
     "example.json\" is not a folder"},
    {"settings_no_password", {"--set-operator", "op"}, 1, "пароль не получен", "no password was read"},
    {"usage_names_without_bids",
     {"--summary", "--with-names"},
     2,
     "--with-names относится только к --bids",
     "--with-names goes only with --bids"},
    {"usage_pdf_without_output",
     {"--pdf", "x.json"},
     2,
     "после --pdf x.json нужен OUT.pdf",
     "--pdf x.json needs OUT.pdf after it"},
    {"usage_bids_two_folders",
     {"--bids", "out", "a", "b"},
     2,
     "лишний аргумент «b»",
     "unexpected argument \"b\""},
    {"bids_missing_folder",
     {"--bids", "@no_such_output", "@no_such_folder"},
     2,
     "no_such_folder» не найден",
     "no_such_folder\" not found"},
    {"bids_into_a_folder_in_use", {"--bids", "@", "@"}, 1, "» уже существует", "\" already exists"},
    {"pdf_not_json",
     {"--pdf", "@not_json.txt", "@no_such_dir/x.pdf"},
     2,
     "не того формата",
     "another format"},
    {"pdf_into_a_missing_folder",
     {"--pdf", "@example.json", "@no_such_dir/x.pdf"},
     2,
     "no_such_dir» не найден",
     "no_such_dir\" not found"},
};

// Combine makes the product of rows and languages, so one new row adds two tests.
INSTANTIATE_TEST_SUITE_P(Cases, BadCommandLineTest,
                         ::testing::Combine(::testing::ValuesIn(kBadCases),
                                            ::testing::Values(OperatorLanguage::Russian,
                                                              OperatorLanguage::English)),
                         [](const auto& p) {
                             // Builds names such as usage_unknown_ru and usage_unknown_en. Without
                             // the suffix the two languages of a row would have the same name,
                             // which GoogleTest does not accept.
                             return std::string(std::get<0>(p.param).label) +
                                    (std::get<1>(p.param) == OperatorLanguage::Russian ? "_ru" : "_en");
                         });

TEST_F(CommandLineTest, SettingsThatCannotBeWrittenExitOne) {
    const fs::path file = home.Dir() / "plain";
    // A regular file stands where the settings need a folder. This fails for every user, root
    // included, which a folder with its permissions taken away would not.
    Spit(file, "not a folder");
    const std::string inside = (file / "t.ini").string();
    const Outcome o = Invoke({"--config", inside, "--results-dir", "/tmp"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.starts_with("telvor-quent: ")) << o.err;
    // The message has to name the path that is in the way, not merely say that writing failed.
    EXPECT_NE(o.err.find("plain"), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
}

TEST_F(CommandLineTest, HelpListsEveryOptionAndTheExitStatuses) {
    // The options are spelled the same in both languages, so one list serves for both; the lines
    // about exit statuses are translated and chosen by language.
    for (const OperatorLanguage language : {OperatorLanguage::Russian, OperatorLanguage::English}) {
        const ScopedOperatorLanguage chosen(language);
        const Outcome help = Invoke({"--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        for (const char* option :
             {"--report FILE.json", "--encoding utf-8|cp1251", "--summary", "[FOLDER]", "--csv excel|rfc4180",
              "--xlsx OUT.xlsx", "--bids OUT_DIR [--with-names] [FOLDER]", "--pdf FILE.json OUT.pdf",
              "--set-operator NAME", "--results-dir DIR", "--report-encoding utf-8|cp1251", "--lab-name NAME",
              "--config FILE", "-h, --help", "--version"}) {
            // Searches for each text on its own, so the order and layout of the help may change
            // freely, but the wording of an option and its arguments may not.
            EXPECT_NE(help.out.find(option), std::string::npos) << option;
        }
        const bool ru = language == OperatorLanguage::Russian;
        for (const char* line :
             {ru ? "Коды завершения:" : "Exit status:", ru ? "  0  выполнено" : "  0  done",
              ru ? "  1  программа не смогла это сделать" : "  1  the program could not do it",
              ru ? "  2  неверные данные или вызов" : "  2  bad input or usage"}) {
            EXPECT_NE(help.out.find(line), std::string::npos) << line << "\n" << help.out;
        }
        // Run inside the same language scope, since the short form must give the same bytes as the
        // long one in that language.
        EXPECT_EQ(Invoke({"-h"}).out, help.out);
    }
    const Outcome version = Invoke({"--version"});
    EXPECT_EQ(version.status, 0);
    // TELVOR_VERSION is joined to the literals by the preprocessor, so the expected line follows
    // the build's version by itself.
    EXPECT_EQ(version.out, "TELVOR-Quent " TELVOR_VERSION "\n");
}

TEST_F(CommandLineTest, MessagesComeInTheConsolesCharacterSet) {
    const std::string utf8 = Invoke({"--frobnicate"}).err;
    // Makes sure the message really holds Cyrillic. With plain ASCII text all the comparisons
    // below would agree whatever the conversion did.
    ASSERT_NE(utf8.find("неизвестный"), std::string::npos) << utf8;
    EXPECT_EQ(Invoke({"--frobnicate"}, InvokeOptions{"", "UTF-8", false}).err, utf8);
    // This is the name glibc gives to ASCII, the character set of the plain C locale. The message
    // then stays UTF-8 and is not reduced to question marks.
    EXPECT_EQ(Invoke({"--frobnicate"}, InvokeOptions{"", "ANSI_X3.4-1968", false}).err, utf8);
    // The expected bytes come from converting the UTF-8 message, so the wording of this message
    // has to stay within the characters CP1251 has.
    EXPECT_EQ(Invoke({"--frobnicate"}, InvokeOptions{"", "CP1251", false}).err, Utf8ToCp1251(utf8).value());
    // "нет" in KOI8-R, then a character KOI8-R lacks.
    EXPECT_EQ(ConsoleBytes(QStringLiteral("нет Ł"), "KOI8-R"), "\xCE\xC5\xD4 ?");
}

// The password is the first line of standard input without its line ending. From "тайна
// 1\r\nignored\n" comes "тайна 1": the carriage return goes as well as the newline, the inner
// space stays and the second line is not used.
TEST_F(CommandLineTest, SetOperatorFromAPipeStoresOnlyAHashThatOpensTheGate) {
    const Outcome o = Invoke({"--config", ini, "--set-operator", "Оператор"}, "тайна 1\r\nignored\n");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Настройки записаны в «" + ini + "».\n");
    const SettingsFile settings(Ini());
    EXPECT_EQ(settings.OperatorUser(), QStringLiteral("Оператор"));
    // "$argon2id$" opens the standard text form of an Argon2id hash, which also carries its salt
    // and cost parameters, so the one value is enough for a later check.
    EXPECT_TRUE(settings.OperatorPasswordHash().startsWith(QStringLiteral("$argon2id$")));
    EXPECT_EQ(testing::Slurp(ini).find("тайна"), std::string::npos);
    // The gate is built from the file just written, so this covers the whole way from standard
    // input through the hash on disk to the operator's entry.
    const auto gate = CreateSettingsGate(settings);
    EXPECT_TRUE(gate->Check("Оператор", "тайна 1"));
    EXPECT_FALSE(gate->Check("Оператор", "ignored"));
    EXPECT_FALSE(gate->Check("Оператор", ""));
}

// Two inputs that look alike are told apart: "\n" is a line with nothing on it and sets an empty
// password, while "" is the end of input before any line and is refused with status 1.
TEST_F(CommandLineTest, AnEmptyPasswordStoresAnEmptyHashNoPasswordAtAllChangesNothing) {
    ASSERT_EQ(Invoke({"--config", ini, "--set-operator", "op"}, "pw\n").status, 0);
    // Kept as bytes, so the refused change of the operator's name to "other" is caught along with
    // any rewriting of the file.
    const std::string before = testing::Slurp(ini);
    const Outcome eof = Invoke({"--config", ini, "--set-operator", "other"}, "");
    EXPECT_EQ(eof.status, 1);
    EXPECT_FALSE(eof.err.empty());
    EXPECT_EQ(testing::Slurp(ini), before);

    // The key stays, empty: a user without the hash key at all keeps the gate shut.
    ASSERT_EQ(Invoke({"--config", ini, "--set-operator", "op"}, "\n").status, 0);
    // Read through QSettings directly, since an absent key and an empty one both read back as an
    // empty string; contains() is what tells them apart.
    const QSettings written(Ini(), QSettings::IniFormat);
    EXPECT_TRUE(written.contains(kOperatorPasswordHashKey));
    EXPECT_EQ(written.value(kOperatorPasswordHashKey).toString(), QString());
    // With the empty hash in place the gate opens for an empty password and refuses the earlier
    // "pw", so the second command did replace the first one's hash.
    EXPECT_TRUE(CreateSettingsGate(SettingsFile(Ini()))->Check("op", ""));
    EXPECT_FALSE(CreateSettingsGate(SettingsFile(Ini()))->Check("op", "pw"));
}

TEST_F(CommandLineTest, ResultsDirIsStoredAbsoluteAndEncodingByItsName) {
    const fs::path cwd = fs::current_path();
    // A relative folder is resolved against the current folder, so the test moves into its private
    // home for the call. Otherwise the expected absolute path would depend on where the tests were
    // started.
    fs::current_path(home.Dir().Path());
    const Outcome o =
        Invoke({"--config", ini, "--results-dir", "sub/../results", "--report-encoding", "Windows-1251"});
    // Goes back before any assertion: a failed ASSERT leaves the test at once and would strand the
    // tests that follow in a temporary folder.
    fs::current_path(cwd);
    ASSERT_EQ(o.status, 0) << o.err;
    const SettingsFile settings(Ini());
    // "sub/../results" is stored as the plain path of "results" although no folder "sub" exists,
    // so the path is tidied as text and need not be there yet.
    EXPECT_EQ(settings.ResultsDir(), home.Q("results"));
    // The name is stored in one fixed spelling: "Windows-1251" on the line becomes "cp1251" in the
    // file.
    EXPECT_EQ(settings.EncodingText(), QStringLiteral("cp1251"));
}

TEST_F(CommandLineTest, SummaryReadsTheFolderOfTheSettingsUnlessOneIsGiven) {
    const fs::path results = home.Dir() / "results";
    fs::create_directories(results);
    Spit(results / "a.json", WriteResultsJson(SampleComplete()));
    // The folder is put into the settings by the program's own command, so the summary below reads
    // what --results-dir really stores.
    ASSERT_EQ(Invoke({"--config", ini, "--results-dir", results.string()}).status, 0);

    // The exact bytes expected: a byte order mark for the Excel form alone, the header, then one
    // row, each line ended by CRLF. The "a" is the stem of a.json, which opens the row.
    const auto csv = [](CsvDialect dialect) {
        return std::string(dialect == CsvDialect::Excel ? "\xEF\xBB\xBF" : "") + SummaryHeader(dialect) +
               "\r\n" + SummaryRow("a", SampleComplete(), dialect) + "\r\n";
    };
    const Outcome fromSettings = Invoke({"--config", ini, "--summary", "--csv", "excel"});
    EXPECT_EQ(fromSettings.status, 0);
    EXPECT_EQ(fromSettings.out, csv(CsvDialect::Excel));
    // Here the folder follows --summary and --config comes after it, so the order of options on
    // the line is tested as well.
    const Outcome given = Invoke({"--summary", results.string(), "--config", ini, "--csv", "rfc4180"});
    EXPECT_EQ(given.status, 0);
    EXPECT_EQ(given.out, csv(CsvDialect::Rfc4180));
    // Unless asked, the form the regional settings call for.
    const Outcome regional = Invoke({"--summary", results.string(), "--config", ini});
    // The expected form is asked of the same functions the program's regional default is meant to
    // follow, so the test passes on machines with differing regional settings.
    EXPECT_EQ(regional.out, csv(DefaultCsvDialect(SystemRegionalFormats())));
    // A folder that is not there is bad input, as a results file that is not there.
    const Outcome elsewhere = Invoke({"--config", ini, "--summary", (home.Dir() / "empty").string()});
    // The folder "empty" was never created. It is refused with 2 and nothing is printed, not even
    // the header.
    EXPECT_EQ(elsewhere.status, 2);
    EXPECT_EQ(elsewhere.out, "");
}

// A settings file others may change gives no folder and no encoding: the command that
// would take one from it says why and does nothing; one told them on its line runs.
TEST_F(CommandLineTest, CommandsTakeNoValueFromSettingsThatCannotBeBelieved) {
    const fs::path results = home.Dir() / "results";
    fs::create_directories(results);
    Spit(results / "a.json", WriteResultsJson(SampleComplete()));
    // Both values are valid and written by the program itself, so the refusals below can come from
    // nothing but the permissions changed next.
    ASSERT_EQ(
        Invoke({"--config", ini, "--results-dir", results.string(), "--report-encoding", "cp1251"}).status,
        0);
    // Write permission for others is what makes the file unbelievable. It has to be set after the
    // last change of settings, because writing settings puts back a private file.
    ASSERT_EQ(::chmod(ini.c_str(), 0666), 0);
    const std::string example = DataPath("example.json");
    const std::string bids = (home.Dir() / "bids").string();
    // Each of these lacks one value it would take from the file: the summary and the export lack
    // the results folder, the report its encoding.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--summary"}, {"--bids", bids}, {"--report", example}}) {
        std::vector<std::string> full = {"--config", ini};
        full.insert(full.end(), args.begin(), args.end());
        const Outcome o = Invoke(full);
        EXPECT_EQ(o.status, 2) << args[0];
        EXPECT_EQ(o.out, "") << args[0];
        // The reason is given, not just a refusal. Without it an operator would see a missing
        // folder although one is set.
        EXPECT_NE(o.err.find("нельзя верить: его могут изменить другие пользователи"), std::string::npos)
            << o.err;
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    }
    // The settings are judged before the output folder is made, so a refused export leaves nothing
    // to clear away.
    EXPECT_FALSE(fs::exists(bids));
    // The same three commands with the missing value on the line. The settings file is still open
    // to others, and yet each must finish with 0, as nothing is needed from it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--summary", results.string()},
                                                 {"--bids", bids, results.string()},
                                                 {"--report", example, "--encoding", "utf-8"}}) {
        std::vector<std::string> full = {"--config", ini};
        full.insert(full.end(), args.begin(), args.end());
        const Outcome o = Invoke(full);
        EXPECT_EQ(o.status, 0) << args[0] << ": " << o.err;
        EXPECT_FALSE(o.out.empty()) << args[0];
    }
}

// Changing the settings replaces the file with a private one; what it still holds that
// keeps the gate shut is said, not hidden behind "written".
TEST_F(CommandLineTest, SettingsWrittenOverABrokenFileSayWhetherTheGateOpens) {
    Spit(ini, "[General]\nResultsDir=/data\n");
    // The mode is widened so that the file starts out as one the program would not believe; the
    // command that sets the operator must still be able to repair it.
    ASSERT_EQ(::chmod(ini.c_str(), 0666), 0);
    const Outcome opened = Invoke({"--config", ini, "--set-operator", "op"}, "pw\n");
    EXPECT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(opened.err, "");
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    // The mask leaves the permission bits alone. The result must be 0600 although the file was
    // 0666 before, so the old mode is not carried over to the new file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(CreateSettingsGate(SettingsFile(Ini()))->Check("op", "pw"));

    // The section's name ends in the digit one, not the letter l, so this OperatorUser lies
    // outside [General]. Setting the operator does not remove the stray key.
    Spit(ini, "[Genera1]\nOperatorUser=other\n");
    const Outcome shut = Invoke({"--config", ini, "--set-operator", "op"}, "pw\n");
    // The write itself succeeded and standard output says so, but the operator still cannot get
    // in, so the status is 1 and the reason goes to standard error. A script looking at the status
    // alone is not misled.
    EXPECT_EQ(shut.status, 1);
    EXPECT_EQ(shut.out, "Настройки записаны в «" + ini + "».\n");
    EXPECT_NE(shut.err.find("ключ OperatorUser стоит в разделе [Genera1]"), std::string::npos) << shut.err;
    EXPECT_NE(shut.err.find("Вход оператора закрыт."), std::string::npos) << shut.err;
    EXPECT_EQ(shut.err.find('\n'), shut.err.size() - 1) << shut.err;
    // Confirms what the message claims: even the password just set does not open the gate while
    // the stray section remains.
    EXPECT_FALSE(CreateSettingsGate(SettingsFile(Ini()))->Check("op", "pw"));
}

TEST_F(CommandLineTest, BidsExportsTheFolderOfTheSettingsUnlessOneIsGiven) {
    const fs::path results = home.Dir() / "results";
    fs::create_directories(results);
    Spit(results / "a.json", WriteResultsJson(SampleComplete()));
    ASSERT_EQ(Invoke({"--config", ini, "--results-dir", results.string()}).status, 0);

    const fs::path out = home.Dir() / "bids";
    const Outcome fromSettings = Invoke({"--config", ini, "--bids", out.string()});
    ASSERT_EQ(fromSettings.status, 0) << fromSettings.err;
    EXPECT_NE(fromSettings.out.find("Обследований: 1"), std::string::npos) << fromSettings.out;
    // Entry 2 of the dataset is compared with participants.tsv, so a change in the order of the
    // files BidsDataset returns has to be followed here.
    EXPECT_EQ(Slurp(out / "participants.tsv"), BidsDataset({{"a", SampleComplete()}}, {}).at(2).bytes);
    // The path is made of the subject's code and the start of the session: code 417 and 2024-12-21
    // 10:15:02 give sub-417 and ses-20241221T101502, repeated in the file's name.
    EXPECT_EQ(Slurp(out / "sub-417" / "ses-20241221T101502" / "beh" /
                    "sub-417_ses-20241221T101502_task-digitmemory_beh.tsv"),
              BehaviourTsv(SampleComplete()));

    const fs::path named = home.Dir() / "named";
    // --with-names stands after the folders here and is still taken as an option, not as a further
    // folder.
    ASSERT_EQ(Invoke({"--bids", named.string(), results.string(), "--with-names", "--config", ini}).status,
              0);
    // The subject's name appears only on request. The second check looks at the export made
    // without the option, where the same sessions file must not hold it.
    EXPECT_NE(Slurp(named / "sub-417" / "sub-417_sessions.tsv").find("Тестов Т.Т."), std::string::npos);
    EXPECT_EQ(Slurp(out / "sub-417" / "sub-417_sessions.tsv").find("Тестов Т.Т."), std::string::npos);
}

// No examination to export, in a folder with none or only files that are no results: said on
// one line after the files passed over, and no dataset, not even an empty one, is written.
TEST_F(CommandLineTest, BidsWithNothingToExportWritesNothing) {
    const fs::path results = home.Dir() / "results";
    fs::create_directories(results);
    const fs::path out = home.Dir() / "bids";
    // The order matters: the first pass sees an empty folder, then broken.json is added and stays
    // for the second.
    for (const bool withBrokenFile : {false, true}) {
        if (withBrokenFile) {
            Spit(results / "broken.json", "{");
        }
        for (const OperatorLanguage language : {OperatorLanguage::Russian, OperatorLanguage::English}) {
            const ScopedOperatorLanguage chosen(language);
            const Outcome o = Invoke({"--config", ini, "--bids", out.string(), results.string()});
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(o.out, "");
            const std::string said = language == OperatorLanguage::Russian
                                         ? "telvor-quent: в папке «" + results.string() +
                                               "» нет файлов результатов, набор данных BIDS не записан.\n"
                                         : "telvor-quent: the folder \"" + results.string() +
                                               "\" holds no results file; no BIDS dataset was written.\n";
            // Compared from the end, since in the second pass a line about broken.json comes
            // first. The closing sentence is the same in both passes.
            EXPECT_TRUE(o.err.ends_with(said)) << o.err;
            // Both directions again: the broken file must be named when it is there and must not
            // be mentioned when it is not.
            EXPECT_EQ(o.err.find("broken.json") != std::string::npos, withBrokenFile) << o.err;
            // Also keeps the later rounds meaningful: an output folder left behind would make the
            // next export end with 1 for another reason, namely that the folder already exists.
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

// Looks for any character from U+0400 to U+04FF, the basic Cyrillic block. The text is decoded
// from UTF-8 first, since the range is in code points and not in bytes.
bool HasCyrillic(const std::string& text) {
    return QString::fromStdString(text).contains(QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04FF}]")));
}

// The files a summary and an export pass over: each named with why, in the operator's language.
TEST_F(CommandLineTest, SkippedFilesAreNamedInTheOperatorsLanguage) {
    const fs::path results = home.Dir() / "sumdir";
    fs::create_directories(results);
    Spit(results / "a.json", WriteResultsJson(SampleComplete()));
    // Valid JSON without the fields of a results file, so it is rejected for its content, "format:
    // missing", and not for its syntax.
    Spit(results / "bad.json", "{}");
    // Nobody writes to this FIFO, so an ordinary open for reading would wait without end. A
    // program that did not look at the kind of file first would hang the test here.
    ASSERT_EQ(::mkfifo((results / "waiting.json").c_str(), 0600), 0);
    const std::string bad = (results / "bad.json").string();
    const std::string waiting = (results / "waiting.json").string();
    const struct {
        OperatorLanguage language;
        std::string notResults;
        std::string unreadable;
    } cases[] = {
        {OperatorLanguage::Russian, bad + ": не файл результатов (format: missing), пропущен\n",
         waiting + ": файл не читается (это не обычный файл), пропущен\n"},
        {OperatorLanguage::English, bad + ": not a results file (format: missing), skipped\n",
         waiting + ": the file cannot be read (not a regular file), skipped\n"},
    };
    // Both commands are held to the same two notices, so the summary and the export have to share
    // their wording.
    for (const auto& c : cases) {
        const ScopedOperatorLanguage chosen(c.language);
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"--summary", results.string()},
              std::vector<std::string>{"--bids", (home.Dir() / "bids").string(), results.string()}}) {
            const Outcome o = Invoke(command);
            // Files passed over do not spoil the status as long as an examination remains, here
            // a.json.
            EXPECT_EQ(o.status, 0) << o.err;
            // An exact comparison, which also fixes the order: bad.json before waiting.json, and
            // no line for the good file.
            EXPECT_EQ(o.err, c.notResults + c.unreadable);
            if (c.language == OperatorLanguage::English) {
                EXPECT_FALSE(HasCyrillic(o.err)) << o.err; // the output holds the subject's name
            }
            // An export refuses a folder that already exists, so the dataset must go before the
            // next language writes to the same path. After the summary there is nothing to remove,
            // and remove_all accepts that.
            fs::remove_all(home.Dir() / "bids");
        }
    }
}

// Settings that cannot be saved are said in the operator's language, the folder named.
TEST_F(CommandLineTest, AnUnsavedSettingsFileIsSaidInTheOperatorsLanguage) {
    // /proc does not let ordinary folders be made in it, even by root, so the failure is the same
    // for whoever runs the tests.
    for (const OperatorLanguage language : {OperatorLanguage::Russian, OperatorLanguage::English}) {
        const ScopedOperatorLanguage chosen(language);
        const Outcome o =
            Invoke({"--config", "/proc/nonexistent/t.ini", "--results-dir", home.Dir().Path().string()});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err,
                  language == OperatorLanguage::Russian
                      ? "telvor-quent: Папку настроек «/proc/nonexistent» нельзя создать.\n"
                      : "telvor-quent: The settings folder \"/proc/nonexistent\" cannot be created.\n");
    }
}

// A settings file not to be believed, in each way the check tells apart: the whole sentence in
// Russian, and English with nothing Russian in it but what the file holds.
TEST_F(CommandLineTest, SettingsThatAreNotBelievedAreSaidInTheOperatorsLanguage) {
    const struct {
        std::string text;
        std::string russian; // after the file's name
        std::string english;
    } cases[] = {
        {"[General\n", "» повреждён: строка 1 — не раздел и не ключ.",
         "\" is damaged: line 1 is neither a section nor a key."},
        {"ResultsDir\n", "» повреждён: строка 1 — не раздел, не ключ и не комментарий.",
         "\" is damaged: line 1 is neither a section, a key nor a comment."},
        {"[Other]\nResultsDir=/tmp\n",
         "» повреждён: ключ ResultsDir стоит в разделе [Other], а не в разделе [General].",
         "\" is damaged: the key ResultsDir stands in the section [Other], not in [General]."},
        {"a/ResultsDir=/tmp\n",
         "» повреждён: ключ a/ResultsDir записан с путём, а не просто в разделе [General].",
         "\" is damaged: the key a/ResultsDir is written with a path, not plainly in [General]."},
        {"Ключ=1\n",
         "» записан более новой версией программы или с ошибкой: ключ Ключ этой версии неизвестен.",
         "\" was written by a newer version of the program or by mistake: this version does not know the key "
         "Ключ."},
        {"ResultsDir=/a\nresultsdir=/b\n", "» повреждён: ключ ResultsDir задан дважды (строки 1 и 2).",
         "\" is damaged: the key ResultsDir is set twice (lines 1 and 2)."},
        {"ResultsDir=C:\\Results\n",
         "» повреждён: в пути ResultsDir стоит «\\» — пишите путь через «/», например C:/Results.",
         "\" is damaged: the path ResultsDir holds \"\\\"; write the path with \"/\", for example "
         "C:/Results."},
        {std::string("a\x01=1\n"), "» повреждён: в файле есть управляющие символы.",
         "\" is damaged: it holds control characters."},
        {"\xFF=1\n", "» повреждён: в файле не текст UTF-8.", "\" is damaged: it is not UTF-8 text."},
    };
    for (const auto& c : cases) {
        // The file is written and then made private, so that its contents are the one thing wrong
        // with it. With wider permissions every row would give the message about other users
        // instead.
        Spit(ini, c.text);
        ::chmod(ini.c_str(), 0600);
        for (const OperatorLanguage language : {OperatorLanguage::Russian, OperatorLanguage::English}) {
            const ScopedOperatorLanguage chosen(language);
            // --summary without a folder is used because it must take the results folder from the
            // settings, and so has to judge the file.
            const Outcome o = Invoke({"--config", ini, "--summary"});
            EXPECT_EQ(o.status, 2) << o.err;
            const bool ru = language == OperatorLanguage::Russian;
            // The whole line is compared, the file's path set between the opening words and the
            // row's ending, so a stray word of the other language would show.
            EXPECT_EQ(o.err, "telvor-quent: " + std::string(ru ? "Файл настроек «" : "The settings file \"") +
                                 ini + (ru ? c.russian : c.english) + "\n");
            const SettingsFile settings(Ini());
            // Becomes an empty text if the gate finds nothing wrong, and the check below then
            // fails. The gate has to end its own account with the sentence that the entry is
            // closed, in the current language.
            const std::string gate = CreateSettingsGate(settings)->Problem().value_or("");
            EXPECT_TRUE(gate.ends_with(ru ? " Вход оператора закрыт." : " The operator's entry is closed."))
                << gate;
        }
    }
    Spit(ini, "OperatorUser=x\n");
    ::chmod(ini.c_str(), 0666);
    // Lasts to the end of the test, so both remaining messages are expected in English.
    const ScopedOperatorLanguage english(OperatorLanguage::English);
    const Outcome open = Invoke({"--config", ini, "--summary"});
    EXPECT_EQ(open.err,
              "telvor-quent: The settings file \"" + ini +
                  "\" cannot be trusted: other users may change it (its permissions are wider than 0644).\n");
    ::chmod(ini.c_str(), 0600);
    // With the permissions put right the contents are judged at last, and the next obstacle comes
    // up: a user without any hash key. This differs from an empty hash, which means an empty
    // password.
    EXPECT_EQ(
        CreateSettingsGate(SettingsFile(Ini()))->Problem(),
        "The settings file sets OperatorUser but no OperatorPasswordHash. The operator's entry is closed.");
}

// A folder that cannot be listed, and what each failure of a folder or a file is called.
TEST_F(CommandLineTest, FolderAndFilePhrasesInBothLanguages) {
    // One failure can read differently for a folder and for a file: NotAFolder is "a regular file
    // stands on the way to it" for the one and "not a folder" for the other. The four texts of a
    // row are therefore checked separately.
    const struct {
        ProblemCode code;
        const char* folderRu;
        const char* folderEn;
        const char* fileRu;
        const char* fileEn;
    } cases[] = {
        {ProblemCode::AccessDenied, "нет прав доступа", "access denied", "нет прав доступа", "access denied"},
        {ProblemCode::NotAFolder, "на пути к ней стоит обычный файл",
         "a regular file stands on the way to it", "это не папка", "not a folder"},
        {ProblemCode::AlreadyExists, "на её месте обычный файл", "a regular file has its name",
         "имя уже занято", "the name is taken"},
        {ProblemCode::ReadOnly, "диск доступен только для чтения", "the disk is read-only",
         "диск доступен только для чтения", "the disk is read-only"},
        {ProblemCode::DiskFull, "на диске нет места", "no space left on the disk", "на диске нет места",
         "no space left on the disk"},
        {ProblemCode::PathTooLong, "слишком длинный путь", "the path is too long", "слишком длинный путь",
         "the path is too long"},
        {ProblemCode::FileMissing, "путь не найден", "the path is not found", "путь не найден",
         "the path is not found"},
        {ProblemCode::WriteFailed, "ошибка ввода-вывода", "input/output error", "ошибка записи",
         "write error"},
        {ProblemCode::ReadFailed, "системная ошибка 71", "system error 71", "ошибка чтения", "read error"},
        {ProblemCode::NotRegularFile, "системная ошибка 71", "system error 71", "это не обычный файл",
         "not a regular file"},
        {ProblemCode::BadData, "системная ошибка 71", "system error 71", "данные повреждены",
         "the data are damaged"},
        {ProblemCode::TooLarge, "системная ошибка 71", "system error 71", "файл слишком велик",
         "the file is too large"},
        {ProblemCode::SystemRefused, "системная ошибка 71", "system error 71", "системная ошибка 71",
         "system error 71"},
        {ProblemCode::NoResources, "системная ошибка 71", "system error 71", "ошибка", "error"},
    };
    for (const auto& c : cases) {
        // The third field is the detail, here a number. It shows up where a code has no words of
        // its own, as "system error 71", and is left out where it has, as in "access denied".
        const Problem problem{c.code, "/mnt/cd", "71"};
        // Russian is checked before the English scope opens. That scope ends with the round, so
        // the next one starts in Russian again.
        EXPECT_EQ(FolderProblemPhrase(problem), QString::fromUtf8(c.folderRu));
        EXPECT_EQ(FileProblemPhrase(problem), QString::fromUtf8(c.fileRu));
        const ScopedOperatorLanguage english(OperatorLanguage::English);
        EXPECT_EQ(FolderProblemPhrase(problem), QString::fromUtf8(c.folderEn));
        EXPECT_EQ(FileProblemPhrase(problem), QString::fromUtf8(c.fileEn));
    }
    // The recorder's fallbacks for values of the settings it does not know.
    EXPECT_EQ(
        UnknownSettingValuesNotice(QStringLiteral("koi8"), QStringLiteral("shared")),
        QString::fromUtf8("Кодировка отчётов «koi8» в настройках неизвестна: отчёты сохраняются в UTF-8. "
                          "Доступ к результатам «shared» в настройках неизвестен: файлы результатов доступны "
                          "только их владельцу."));
    {
        const ScopedOperatorLanguage english(OperatorLanguage::English);
        // An empty optional leaves its sentence out, so a notice can hold one sentence or both,
        // and here there is no trailing space after the only one.
        EXPECT_EQ(
            UnknownSettingValuesNotice(QStringLiteral("koi8"), std::nullopt),
            QStringLiteral(
                "The report encoding \"koi8\" in the settings is unknown: reports are saved in UTF-8."));
        EXPECT_EQ(
            UnknownSettingValuesNotice(std::nullopt, QStringLiteral("shared")),
            QStringLiteral("The results access \"shared\" in the settings is unknown: the results files are "
                           "readable by their owner only."));
    }
    // The detail "Permission denied" must not appear in the message: the words come from the code,
    // so they stay in the operator's language.
    const Problem denied{ProblemCode::AccessDenied, "/srv/results", "Permission denied"};
    EXPECT_EQ(UnreadableFolderMessage(denied),
              QString::fromUtf8("Папку «/srv/results» нельзя прочитать: нет прав доступа"));
    const ScopedOperatorLanguage english(OperatorLanguage::English);
    EXPECT_EQ(UnreadableFolderMessage(denied),
              QStringLiteral("The folder \"/srv/results\" cannot be read: access denied"));
}

TEST_F(CommandLineTest, PdfWritesTheReportOfAResultsFile) {
    const fs::path json = home.Dir() / "r.json";
    Spit(json, WriteResultsJson(SampleComplete()));
    const fs::path pdf = home.Dir() / "r.pdf";
    const Outcome o = Invoke({"--pdf", json.string(), pdf.string()});
    ASSERT_EQ(o.status, 0) << o.err;
    // The command has no summary of its success on standard output; the finished file and status 0
    // are all the caller gets.
    EXPECT_EQ(o.out, "");
    const std::string bytes = Slurp(pdf);
    EXPECT_TRUE(bytes.starts_with("%PDF-")) << bytes.substr(0, 16);
    // Readable and writable by the owner and nobody else, since the report is about a subject. The
    // mask drops the bits that are not permissions to read, write or execute.
    EXPECT_EQ(fs::status(pdf).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // The lab's name comes from the settings: a file not to be believed is said, and nothing printed.
    const fs::path other = home.Dir() / "other.pdf";
    // LabName is a key the program knows, but the unknown key beside it makes the whole file
    // unbelievable, so the good value is not used either.
    Spit(ini, "LabName=Вектор\nКлюч=1\n");
    ::chmod(ini.c_str(), 0600);
    const Outcome refused = Invoke({"--config", ini, "--pdf", json.string(), other.string()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("ключ Ключ этой версии неизвестен."), std::string::npos) << refused.err;
    // The settings are refused before the output is opened, so no report without the lab's name,
    // and no empty file, is left.
    EXPECT_FALSE(fs::exists(other));
}

TEST_F(CommandLineTest, PdfReplacesOnlyAnEarlierPdf) {
    const fs::path json = home.Dir() / "r.json";
    // Kept so that the results file can be compared after it was named as its own output, the
    // mistake that would cost the most.
    const std::string results = WriteResultsJson(SampleComplete());
    Spit(json, results);
    const fs::path txt = home.Dir() / "r.txt";
    Spit(txt, "Код: 417\r\n");
    const fs::path folder = home.Dir() / "folder.pdf";
    fs::create_directories(folder);
    // The results file named twice, its report, a folder: each left as it was.
    const struct {
        fs::path out;
        std::string before;
    } kept[] = {{json, results}, {txt, "Код: 417\r\n"}, {folder, ""}};
    // What decides is the content of the target, not its name: the folder called folder.pdf is
    // refused as firmly as r.txt.
    for (const auto& k : kept) {
        const Outcome o = Invoke({"--pdf", json.string(), k.out.string()});
        EXPECT_EQ(o.status, 1) << k.out;
        EXPECT_NE(o.err.find(k.out.filename().string() + "» уже существует: not a PDF, left as it is."),
                  std::string::npos)
            << o.err;
        // The folder's row has no text to compare; that it is still an empty folder is checked
        // after the loop.
        if (!k.before.empty()) {
            EXPECT_EQ(Slurp(k.out), k.before);
        }
    }
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));

    // An earlier printout is replaced, however it was made.
    const fs::path pdf = home.Dir() / "r.pdf";
    // A word no PDF of ours holds: "old" is in the name of a bold font.
    Spit(pdf, "%PDF-1.4\nan earlier printout");
    ASSERT_EQ(Invoke({"--pdf", json.string(), pdf.string()}).status, 0);
    const std::string bytes = Slurp(pdf);
    EXPECT_TRUE(bytes.starts_with("%PDF-"));
    EXPECT_EQ(bytes.find("an earlier printout"), std::string::npos);
    // Far more than the few bytes of the earlier file or of a bare header, so a real document was
    // written over it.
    EXPECT_GT(bytes.size(), 1000u);
}

#ifdef TELVOR_HAVE_XLSX
// Checks the workbook's message, signature and mode, and that a failed attempt leaves nothing.
// Compiled only in builds that can write xlsx; the other branch tests the refusal.
TEST_F(CommandLineTest, XlsxSummaryIsWrittenWholeAndPrivate) {
    const fs::path results = home.Dir() / "results";
    fs::create_directories(results);
    Spit(results / "2024-12-21_10-15-02_417.json", WriteResultsJson(SampleComplete()));
    // A folder of its own for the workbook, so that anything left over from writing it, such as a
    // temporary file, would show up in the count below.
    const fs::path lab = home.Dir() / "lab";
    fs::create_directories(lab);
    const fs::path xlsx = lab / "summary.xlsx";
    const Outcome o = Invoke({"--summary", results.string(), "--xlsx", xlsx.string(), "--config", ini});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, "Обследований: 1, сводка записана в «" + xlsx.string() + "».\n");
    // An xlsx workbook is a ZIP archive, and these four bytes open the first entry of one.
    EXPECT_TRUE(Slurp(xlsx).starts_with("PK\x03\x04"));
    EXPECT_EQ(fs::status(xlsx).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Nothing but the workbook is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(lab), fs::directory_iterator()), 1);

    // Into a folder that is not there: it is named, and nothing is made.
    const Outcome missing = Invoke({"--summary", results.string(), "--xlsx",
                                    (home.Dir() / "gone" / "s.xlsx").string(), "--config", ini});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("gone» не найден"), std::string::npos) << missing.err;
    // The missing parent folder is not created on the way: a mistyped path must not turn into a
    // new folder.
    EXPECT_FALSE(fs::exists(home.Dir() / "gone"));
}

TEST_F(CommandLineTest, XlsxSummaryReplacesOnlyAnEarlierWorkbook) {
    const fs::path results = home.Dir() / "results";
    fs::create_directories(results);
    const std::string json = WriteResultsJson(SampleComplete());
    const fs::path file = results / "2024-12-21_10-15-02_417.json";
    Spit(file, json);
    const fs::path csv = home.Dir() / "summary.csv";
    Spit(csv, "stem,code\r\n");
    const fs::path zip = home.Dir() / "archive.xlsx";
    // Begins with the bytes of a ZIP archive and ends in .xlsx, yet must be refused: neither the
    // signature nor the name is enough to count as an earlier summary.
    Spit(zip, std::string("PK\x03\x04", 4) + "not a workbook");
    const fs::path folder = home.Dir() / "folder.xlsx";
    fs::create_directories(folder);
    // A results file, the CSV summary, another zip, a folder: each left as it was.
    const struct {
        fs::path out;
        std::string before;
    } kept[] = {{file, json}, {csv, "stem,code\r\n"}, {zip, Slurp(zip)}, {folder, ""}};
    for (const auto& k : kept) {
        const Outcome o = Invoke({"--summary", results.string(), "--xlsx", k.out.string(), "--config", ini});
        // Status 1 and not 2: the line is well formed, but the program will not overwrite what it
        // finds there.
        EXPECT_EQ(o.status, 1) << k.out;
        EXPECT_NE(
            o.err.find(k.out.filename().string() + "» уже существует: not an xlsx workbook, left as it is."),
            std::string::npos)
            << o.err;
        if (!k.before.empty()) {
            EXPECT_EQ(Slurp(k.out), k.before);
        }
    }
    EXPECT_TRUE(fs::is_empty(folder));

    // An earlier summary is replaced by the new one.
    const fs::path xlsx = home.Dir() / "summary.xlsx";
    ASSERT_EQ(Invoke({"--summary", results.string(), "--xlsx", xlsx.string(), "--config", ini}).status, 0);
    // The first workbook, with one examination. Its size is compared with that of the second to
    // show that the file was written anew with more in it.
    const std::string one = Slurp(xlsx);
    ExaminationData second = SampleComplete();
    // A different code and a file name of its own make this a second examination, so the message
    // must count 2.
    second.code = "418";
    Spit(results / "2024-12-21_11-15-02_418.json", WriteResultsJson(second));
    const Outcome again = Invoke({"--summary", results.string(), "--xlsx", xlsx.string(), "--config", ini});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("Обследований: 2"), std::string::npos) << again.out;
    EXPECT_GT(Slurp(xlsx).size(), one.size());
}
#else
// Without xlsx support the option is still understood. It ends with status 1 and says what is
// unavailable, instead of calling the option unknown with status 2.
TEST_F(CommandLineTest, XlsxSummarySaysItIsNotInThisBuild) {
    const Outcome o = Invoke({"--summary", home.Dir().string(), "--xlsx", (home.Dir() / "s.xlsx").string()});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("в этой сборке программы недоступна"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(home.Dir() / "s.xlsx"));
}
#endif

TEST_F(CommandLineTest, ReportFollowsTheEncodingSettingUnlessOneIsGiven) {
    const fs::path json = home.Dir() / "r.json";
    Spit(json, WriteResultsJson(SampleComplete()));
    // No settings file exists yet, so this run shows the default, UTF-8, and its text serves as
    // the pattern for the runs below.
    const Outcome utf8 = Invoke({"--config", ini, "--report", json.string()});
    ASSERT_EQ(utf8.status, 0) << utf8.err;
    EXPECT_NE(utf8.out.find("Код: 417"), std::string::npos);

    ASSERT_EQ(Invoke({"--config", ini, "--report-encoding", "cp1251"}).status, 0);
    const Outcome cp1251 = Invoke({"--config", ini, "--report", json.string()});
    // The stored setting may change the bytes but not the text: converting the first report must
    // give exactly the second.
    EXPECT_EQ(cp1251.out, Utf8ToCp1251(utf8.out).value());
    // The encoding on the line wins over the stored cp1251, and the output equals the first report
    // again.
    const Outcome asked = Invoke({"--config", ini, "--report", json.string(), "--encoding", "utf-8"});
    EXPECT_EQ(asked.out, utf8.out);
    // A value may also be joined with "=", and "UTF8" is accepted as another spelling of "utf-8".
    const Outcome joined = Invoke({"--config", ini, "--report=" + json.string(), "--encoding=UTF8"});
    EXPECT_EQ(joined.out, utf8.out);
}

// A results file rebuilt from a journal carries how it was rebuilt; the commands read it as any
// other, and a file from before those marks as well.
TEST_F(CommandLineTest, ReportAndSummaryReadFilesRebuiltFromADamagedJournal) {
    const fs::path results = home.Dir() / "results";
    fs::create_directories(results);
    const ExaminationData data = SampleComplete();
    // Both files hold the same examination; this one also carries the marks of a damaged journal.
    // Any difference in the reports would therefore come from the marks.
    Spit(results / "a.json", ResultsFileText(data, 0, {}, FromJournal{true, true}));
    Spit(results / "b.json", WriteResultsJson(data));
    // Proves that the mark is really in the file. Were it missing, the two files would be alike
    // and the comparison below would show nothing.
    ASSERT_NE(Slurp(results / "a.json").find("\"journal_header_damaged\": true"), std::string::npos);

    const Outcome rebuilt = Invoke({"--report", (results / "a.json").string(), "--encoding", "utf-8"});
    ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
    const Outcome plain = Invoke({"--report", (results / "b.json").string(), "--encoding", "utf-8"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(rebuilt.out.find("Код: 417"), std::string::npos);
    EXPECT_EQ(rebuilt.out, plain.out);

    const Outcome summary = Invoke({"--summary", results.string(), "--csv", "rfc4180"});
    ASSERT_EQ(summary.status, 0) << summary.err;
    // The marked file is not passed over either, for that would have been said here.
    EXPECT_EQ(summary.err, "");
    // The rows follow the order of the file names and differ in their stem alone.
    EXPECT_EQ(summary.out, SummaryHeader(CsvDialect::Rfc4180) + "\r\n" +
                               SummaryRow("a", data, CsvDialect::Rfc4180) + "\r\n" +
                               SummaryRow("b", data, CsvDialect::Rfc4180) + "\r\n");
}

TEST_F(CommandLineTest, AFileTooLargeForAResultsFileIsNotRead) {
    const fs::path huge = home.Dir() / "huge.json";
    Spit(huge, "{");
    // One byte above the limit, the smallest size that must be refused.
    fs::resize_file(huge, kMaxResultsFileBytes + 1); // sparse: nothing is written
    const Outcome o = Invoke({"--report", huge.string()});
    EXPECT_EQ(o.status, 2);
    // The complaint has to be about the size. If the content had been read first, it would have
    // been called another format instead.
    EXPECT_NE(o.err.find("huge.json» слишком велик"), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
}

TEST_F(CommandLineTest, AReportFromAFifoOrADeviceIsRefusedWithoutWaiting) {
    const fs::path fifo = home.Dir() / "results.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Two files that would never come to an end: opening a FIFO without a writer waits, and
    // /dev/zero delivers bytes for ever. If the check of the kind of file were lost, this test
    // would hang or use up memory instead of failing quickly.
    for (const std::string& file : {fifo.string(), std::string("/dev/zero")}) {
        const Outcome o = Invoke({"--report", file});
        EXPECT_EQ(o.status, 2) << file;
        EXPECT_NE(o.err.find("» — не файл"), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
        EXPECT_EQ(o.out, "");
    }
}

TEST_F(CommandLineTest, NamesFromTheCommandLineAreShownEscapedAndShort) {
    // Holds an escape sequence that would colour a terminal and a newline that would break the
    // one-line rule for messages.
    std::string odd = (home.Dir() / "a\x1B[31m\nb").string();
    // Adds 8 parts of 51 characters, 408 in all. Each part stays well within the usual limit of
    // 255 bytes for a name, so the answer is "not found" and not that the path is too long.
    for (int i = 0; i < 8; ++i) {
        odd += "/" + std::string(50, 'x');
    }
    odd += ".json";
    const Outcome o = Invoke({"--report", odd});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err.find('\x1B'), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    // The control characters appear as visible text, so the operator can still see what the name
    // holds.
    EXPECT_NE(o.err.find("a\\x1B[31m\\nb"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("xxx.json» не найден"), std::string::npos) << o.err;
    // With the start and the end of the name both found above and the whole line below 300 bytes,
    // the part left out must lie in the middle.
    EXPECT_LT(o.err.size(), 300u) << o.err;
}

// The window's messages for the operator follow the same language; the method's texts do not
// pass through it at all.
TEST_F(CommandLineTest, TheWindowsMessagesFollowTheLanguage) {
    const Problem problem{ProblemCode::DiskFull, "/media/usb/results", "ENOSPC"};
    // The path and the system's detail pass through unchanged in both languages; the words around
    // them are what is translated.
    EXPECT_EQ(OperatorMessage(problem),
              QStringLiteral("Нет места на диске для «/media/usb/results»: ENOSPC."));
    EXPECT_NE(UnavailableOperationsNotice("xcb", kFeatureCursor).find("недоступны: скрытие курсора"),
              std::string::npos);
    // The system short of memory, as libsodium may be for a password's hash: the program could not do it.
    const Problem noMemory{ProblemCode::NoResources, "libsodium", "crypto_pwhash_str failed"};
    EXPECT_EQ(OperatorMessage(noMemory),
              QString::fromUtf8("Для «libsodium» не хватает ресурсов системы: crypto_pwhash_str failed."));
    // A lack of memory is not the operator's mistake, so it gives 1 and not 2.
    EXPECT_EQ(ExitStatusFor(noMemory), 1);
    // Opened after the Russian checks and kept to the end, so everything below is expected in
    // English.
    const ScopedOperatorLanguage english(OperatorLanguage::English);
    EXPECT_EQ(OperatorMessage(problem),
              QStringLiteral("No space left on the disk for \"/media/usb/results\": ENOSPC."));
    EXPECT_EQ(OperatorMessage(noMemory),
              QStringLiteral("Not enough system resources for \"libsodium\": crypto_pwhash_str failed."));
    EXPECT_NE(UnavailableOperationsNotice("xcb", kFeatureCursor).find("unavailable: hiding the cursor"),
              std::string::npos);
}

// A folder's finer failures: each its own words in either language, and its exit status.
TEST_F(CommandLineTest, FolderFailuresHaveTheirOwnMessagesAndStatuses) {
    // The statuses follow the line between input and machine: a path that is too long was given by
    // the operator and gives 2, while a read-only disk or a refusal by the system gives 1.
    const struct {
        ProblemCode code;
        const char* russian;
        const char* english;
        int status;
    } cases[] = {
        {ProblemCode::ReadOnly, "«/mnt/cd» на диске, доступном только для чтения: x.",
         "\"/mnt/cd\" is on a read-only disk: x.", 1},
        {ProblemCode::PathTooLong, "Путь «/mnt/cd» слишком длинный: x.",
         "The path \"/mnt/cd\" is too long: x.", 2},
        {ProblemCode::SystemRefused, "Система отказала в работе с «/mnt/cd»: x.",
         "The system refused to work with \"/mnt/cd\": x.", 1},
    };
    for (const auto& c : cases) {
        const Problem problem{c.code, "/mnt/cd", "x"};
        EXPECT_EQ(OperatorMessage(problem), QString::fromUtf8(c.russian));
        // Checked once for each row, outside the English scope, as the status depends on the code
        // and not on the language.
        EXPECT_EQ(ExitStatusFor(problem), c.status) << c.english;
        const ScopedOperatorLanguage english(OperatorLanguage::English);
        EXPECT_EQ(OperatorMessage(problem), QString::fromUtf8(c.english));
    }
}

// The first language in the list decides and its region is ignored: "ru-UA" before "en-US" gives
// Russian, "en-US" before "ru-RU" gives English. An empty list, like "C", gives English. A plain
// TEST is enough, as no file or current language is involved.
TEST(OperatorLanguageTest, RussianOnlyWhereTheEnvironmentPrefersIt) {
    const struct {
        QStringList languages;
        OperatorLanguage expected;
    } cases[] = {
        {{QStringLiteral("ru-RU")}, OperatorLanguage::Russian},
        {{QStringLiteral("ru")}, OperatorLanguage::Russian},
        {{QStringLiteral("ru-UA"), QStringLiteral("en-US")}, OperatorLanguage::Russian},
        {{QStringLiteral("en-US"), QStringLiteral("ru-RU")}, OperatorLanguage::English},
        {{QStringLiteral("de-DE")}, OperatorLanguage::English},
        {{QStringLiteral("C")}, OperatorLanguage::English},
        {{}, OperatorLanguage::English},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OperatorLanguageOf(c.languages), c.expected) << c.languages.join(',').toStdString();
    }
}

// The real program, run as an operator would: the language and the console's character set
// come from the environment.
struct ProgramRun {
    // Stays -1 when the program could not be named, so a check for 0, 1 or 2 fails and does not
    // pass by accident.
    int status = -1;
    std::string out;
    std::string err;
};

// `setUp` may send standard output elsewhere.
ProgramRun RunProgram(const QStringList& args, const std::map<QString, QString>& env,
                      const QByteArray& input = {}, const std::function<void(QProcess&)>& setUp = nullptr) {
    const char* program = std::getenv("TELVOR_QUENT");
    // EXPECT and an early return take the place of ASSERT, which can be used only in functions
    // returning void.
    EXPECT_NE(program, nullptr) << "TELVOR_QUENT names the program under test";
    if (program == nullptr) {
        return {};
    }
    // Starts from the environment of the test process, so the HOME set by PrivateHome reaches the
    // program too.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The machine's own language settings are dropped before the wanted ones go in. An inherited
    // LC_ALL, for example, would override the LANG a test passes.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        environment.remove(QLatin1String(name));
    }
    for (const auto& [name, value] : env) {
        environment.insert(name, value);
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    // Called after the environment is set and before the start, the last moment at which
    // redirections still take effect. An empty function is skipped.
    if (setUp) {
        setUp(process);
    }
    process.start(QString::fromLocal8Bit(program), args);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    // Gives the program its end of input. Without it a command that reads standard input to the
    // end would wait until the time limit.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    // An exit code means something only after a normal end, so a crash is reported here and not
    // taken for a status.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

TEST_F(CommandLineTest, TheProgramSpeaksTheLanguageOfItsEnvironment) {
    // LOCPATH tells glibc where to look for compiled locales. It is passed on so that the Russian
    // locales are found even where the system does not have them installed.
    const QString locales = qEnvironmentVariable("LOCPATH");
    const auto ru = RunProgram({"--frobnicate"}, {{"LANG", "ru_RU.UTF-8"}, {"LOCPATH", locales}});
    EXPECT_EQ(ru.status, 2);
    EXPECT_EQ(ru.err, "telvor-quent: неизвестный параметр «--frobnicate». Справка: telvor-quent --help\n");
    // C.UTF-8 names no language, so the program falls back to English while still writing UTF-8.
    const auto en = RunProgram({"--frobnicate"}, {{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(en.status, 2);
    EXPECT_EQ(en.err, "telvor-quent: unknown option \"--frobnicate\". Help: telvor-quent --help\n");
    // LANGUAGE is a list of preferred languages and wins here over the locale in LC_ALL, which
    // names none.
    const auto preferred = RunProgram({"--frobnicate"}, {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "ru"}});
    EXPECT_EQ(preferred.err, ru.err);
    // A Russian console in CP1251 gets its own bytes, not UTF-8 it would show garbled.
    const auto cp1251 = RunProgram({"--frobnicate"}, {{"LC_ALL", "ru_RU.CP1251"}, {"LOCPATH", locales}});
    EXPECT_EQ(cp1251.status, 2);
    // The same sentence as in the UTF-8 run, converted as a whole: the locale's character set
    // changes the bytes and nothing else.
    EXPECT_EQ(cp1251.err, Utf8ToCp1251(ru.err).value());
    const auto help = RunProgram({"--help"}, {{"LANG", "ru_RU.UTF-8"}, {"LOCPATH", locales}});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Коды завершения:"), std::string::npos) << help.out;
}

TEST_F(CommandLineTest, TheProgramSetsTheOperatorFromStandardInput) {
    // No locale is given, and RunProgram has removed the inherited settings, so the Cyrillic name
    // and password have to survive without one.
    const auto run = RunProgram({"--config", Ini(), "--set-operator", QStringLiteral("Врач")}, {},
                                QByteArray("пароль врача\n"));
    ASSERT_EQ(run.status, 0) << run.err;

    const auto gate = CreateSettingsGate(SettingsFile(Ini()));
    EXPECT_TRUE(gate->Check("Врач", "пароль врача"));
    // The newline that ended the input is not part of the password, and a check that includes it
    // must fail.
    EXPECT_FALSE(gate->Check("Врач", "пароль врача\n"));
    EXPECT_FALSE(gate->Check("Врач", ""));
}

// Where the real program's standard output goes when it cannot take what is written.
enum class Stdout { DevFull, FullDisk, Closed };

// One way for standard output to fail, and the words the program must find for it.
struct OutputCase {
    const char* name;
    Stdout target;
    // Decides the value of LANGUAGE for the run; the locale stays C.UTF-8 in either case.
    bool russian;
    const char* message; // what stderr says of standard output
};

// /dev/full and a full disk both report that no space is left and share a message; a closed
// descriptor is a different error and gets the general one. The full disk is tested in Russian
// only, so the commands' own texts for it need no English form.
const OutputCase kOutputs[] = {
    {"dev_full", Stdout::DevFull, true, "Нет места на диске для «стандартный вывод»: "},
    {"dev_full_en", Stdout::DevFull, false, "No space left on the disk for \"standard output\": "},
    {"full_disk", Stdout::FullDisk, true, "Нет места на диске для «стандартный вывод»: "},
    {"closed", Stdout::Closed, true, "«стандартный вывод» не записан: "},
};

// One command that has something to write, and what to expect when its output fails.
struct WritingCommand {
    const char* name;
    // "@json" a results file, "@folder" a results folder, "@out" the file or folder the command
    // writes itself: on the full disk when standard output goes there.
    std::vector<std::string> args;
    // False for a command that says nothing on standard output when it succeeds: broken output
    // then costs it nothing, and it must end with 0.
    bool writesStdout;
    const char* ownFileFull; // what stderr says when @out is on the full disk; nullptr: no @out
};

// With the four outputs above these seven commands give 28 tests. In the last row the settings
// file is itself the "@out" file, so that row brings its own --config.
const WritingCommand kWritingCommands[] = {
    {"help", {"--help"}, true, nullptr},
    {"version", {"--version"}, true, nullptr},
    {"report", {"--report", "@json", "--encoding", "utf-8"}, true, nullptr},
    {"summary", {"--summary", "@folder", "--csv", "rfc4180"}, true, nullptr},
    {"bids", {"--bids", "@out", "@folder"}, true, "Нет места на диске для «"},
    {"pdf", {"--pdf", "@json", "@out"}, false, "Нет места на диске для «"},
    {"settings", {"--config", "@out", "--results-dir", "/tmp"}, true, "не записан"},
};

// Both overloads let GoogleTest name the parameters in a failure, in place of printing the bytes
// of the structs.
void PrintTo(const WritingCommand& c, std::ostream* os) {
    *os << c.name;
}
void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

// Not built on CommandLineTest: the program under test runs as a process of its own and takes its
// language from the environment, so no language scope is needed here.
class OutputFailureTest : public ::testing::TestWithParam<std::tuple<WritingCommand, OutputCase>> {
protected:
    PrivateHome home;
    testing::SmallDisk disk;
};

// Whatever the command did, what did not reach its output is said and fails it.
TEST_P(OutputFailureTest, ExitsOneAndSaysWhy) {
    const auto& [command, output] = GetParam();
    // Mounting a small disk may not be permitted where the tests run. Only the cases that need it
    // are skipped; those with /dev/full or a closed output still run.
    if (output.target == Stdout::FullDisk && !disk.Problem().empty()) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.Problem();
    }
    const fs::path json = home.Dir() / "r.json";
    Spit(json, WriteResultsJson(SampleComplete()));
    const fs::path folder = home.Dir() / "results";
    fs::create_directories(folder);
    Spit(folder / "a.json", WriteResultsJson(SampleComplete()));
    const bool full = output.target == Stdout::FullDisk;
    // The command's own file shares the full disk with standard output in that case; otherwise it
    // lies in the home, where it can be written, so that standard output is the one thing that
    // fails.
    const fs::path own = (full ? disk.Path() : home.Dir().Path()) / "own";
    QStringList args;
    for (const std::string& a : command.args) {
        // The placeholders are exchanged for paths here because the folders exist only once the
        // fixture has been built. Other arguments pass unchanged.
        args << QString::fromStdString(a == "@json"     ? json.string()
                                       : a == "@folder" ? folder.string()
                                       : a == "@out"    ? own.string()
                                                        : a);
    }
    // Adds a settings path in the private home unless the row has brought one, so --config is
    // given once in each run.
    if (!args.contains(QStringLiteral("--config"))) {
        args << QStringLiteral("--config") << home.Q("t.ini");
    }
    // The disk is filled just before the start, after the inputs were written; these lie in the
    // home and do not need its space.
    if (full) {
        ASSERT_TRUE(disk.Fill(0));
    }
    const fs::path out = disk / "out";
    const ProgramRun run =
        RunProgram(args, {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", output.russian ? "ru" : "en"}}, {},
                   [&](QProcess& process) {
                       switch (output.target) {
                       case Stdout::DevFull:
                           // The device accepts being opened but answers each write with "no space
                           // left", so the failure comes at writing or flushing and not at the
                           // start.
                           process.setStandardOutputFile(QStringLiteral("/dev/full"));
                           break;
                       case Stdout::FullDisk:
                           process.setStandardOutputFile(QString::fromStdString(out.string()));
                           break;
                       case Stdout::Closed:
                           // Runs in the child between its creation and the start of the program,
                           // which then begins without a descriptor 1. The test's own standard
                           // output is not touched.
                           process.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
                           break;
                       }
                   });
    // This branch must come before the one for standard output: bids and settings write both, and
    // on a full disk their own file fails first, so its message is the one expected.
    if (full && command.ownFileFull != nullptr) {
        // Its own file fails first, on the same disk.
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(command.ownFileFull), std::string::npos) << run.err;
    } else if (command.writesStdout) {
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(output.message), std::string::npos) << run.err;
    } else {
        // Nothing for standard output: nothing lost there.
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
    EXPECT_TRUE(run.err.starts_with("telvor-quent: ") || run.err.empty()) << run.err;
    // One line for a failure and none for a success. A command that complained about its file and
    // then again about its output would be caught here.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), run.status == 0 ? 0 : 1) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Commands, OutputFailureTest,
                         ::testing::Combine(::testing::ValuesIn(kWritingCommands),
                                            ::testing::ValuesIn(kOutputs)),
                         [](const auto& p) {
                             // Gives names such as bids_full_disk. Both parts come from the
                             // tables, so the names there must be unique and hold letters, digits
                             // and underscores only.
                             return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).name;
                         });

} // namespace
} // namespace telvor

#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <clocale>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sodium.h>

#include "app/console_text.h"
#include "app/operator_language.h"
#include "app/settings.h"
#include "results/regional_formats.h"
#include "results/report_file.h"
#include "results/report_text.h"
#include "results/results_file.h"
#include "results/storage/bids_export.h"
#include "results/storage/durable_file.h"
#include "results/storage/password_hash.h"
#include "results/storage/summary.h"
#include "results/text_encoding.h"
#ifdef TELVOR_HAVE_XLSX
#include "results/storage/summary_xlsx.h"
#endif
#include "ui/operator_messages.h"
#include "ui/report_pdf.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

#include "ui/workstation/win32/win32_console.h"
#else
#include <termios.h>
#include <unistd.h>
#endif

#ifndef TELVOR_VERSION
#define TELVOR_VERSION "unknown"
#endif

namespace telvor {

namespace {

namespace fs = std::filesystem;

// The context of the command line's own texts.
struct CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

// A text of the option table, marked with QT_TRANSLATE_NOOP.
QString Translated(const char* text) {
    return QCoreApplication::translate("CommandLine", text);
}

// What a command line asks for: one command, or the examination window.
enum class Verb { Any, Window, Report, Summary, Bids, Pdf, Settings, Help, Version };

struct OptionSpec {
    const char* name;        // long name, without the dashes
    const char* shortName;   // nullptr: none
    const char* valueName;   // nullptr: a switch
    const char* description; // translated in the context "CommandLine"; '\n' breaks the line
    Verb verb;               // the command it names or belongs to; Any: every command
    bool namesVerb;          // giving it chooses the command
};

// Every option of the program, in the order --help lists them. A new option is one line here
// (and its command's work below).
const OptionSpec kOptions[] = {
    {"report", nullptr, "FILE.json", QT_TRANSLATE_NOOP("CommandLine", "печатает отчёт по файлу результатов"),
     Verb::Report, true},
    {"encoding", nullptr, "utf-8|cp1251",
     QT_TRANSLATE_NOOP("CommandLine", "кодировка отчёта --report\n(если не указана — как в настройках)"),
     Verb::Report, false},
    {"summary", nullptr, nullptr,
     QT_TRANSLATE_NOOP("CommandLine", "печатает сводку CSV по папке результатов FOLDER\n"
                                      "(если она не указана — по папке из настроек)"),
     Verb::Summary, true},
    {"csv", nullptr, "excel|rfc4180",
     QT_TRANSLATE_NOOP("CommandLine", "вид сводки --summary: excel — «;», десятичная запятая, метка BOM;\n"
                                      "rfc4180 — «,» и точка (если не указан — по региональным настройкам)"),
     Verb::Summary, false},
    {"xlsx", nullptr, "OUT.xlsx",
     QT_TRANSLATE_NOOP("CommandLine", "с --summary: та же сводка книгой Excel в OUT.xlsx вместо CSV\n"
                                      "(тексты — текстом, числа — числами, регистрация — датой)"),
     Verb::Summary, false},
    {"bids", nullptr, "OUT_DIR",
     QT_TRANSLATE_NOOP("CommandLine", "записывает обследования папки FOLDER набором данных BIDS в новую\n"
                                      "папку OUT_DIR (если FOLDER не указана — папку из настроек)"),
     Verb::Bids, true},
    {"with-names", nullptr, nullptr,
     QT_TRANSLATE_NOOP("CommandLine", "с --bids: имена испытуемых в participants.tsv (без него их нет)"),
     Verb::Bids, false},
    {"pdf", nullptr, "FILE.json",
     QT_TRANSLATE_NOOP("CommandLine", "записывает отчёт по файлу результатов с диаграммой в OUT.pdf"),
     Verb::Pdf, true},
    {"set-operator", nullptr, "NAME",
     QT_TRANSLATE_NOOP("CommandLine", "записывает в настройки имя и пароль оператора\n"
                                      "(пароль спрашивается дважды; из канала — одна строка)"),
     Verb::Settings, true},
    {"results-dir", nullptr, "DIR",
     QT_TRANSLATE_NOOP("CommandLine", "записывает в настройки папку результатов"), Verb::Settings, true},
    {"report-encoding", nullptr, "utf-8|cp1251",
     QT_TRANSLATE_NOOP("CommandLine", "записывает в настройки кодировку сохраняемых отчётов"), Verb::Settings,
     true},
    {"config", nullptr, "FILE",
     QT_TRANSLATE_NOOP("CommandLine", "файл настроек вместо стандартного, для любой команды"), Verb::Any,
     false},
    {"help", "h", nullptr, QT_TRANSLATE_NOOP("CommandLine", "печатает эту справку"), Verb::Help, true},
    {"version", nullptr, nullptr, QT_TRANSLATE_NOOP("CommandLine", "печатает версию программы"),
     Verb::Version, true},
};

struct PositionalSpec {
    const char* name;
    const char* description;
    Verb verb;
    bool required;
};
// At most one argument besides the options, and only for these commands.
const PositionalSpec kArguments[] = {
    {"FOLDER", QT_TRANSLATE_NOOP("CommandLine", "папка результатов для --summary и --bids"), Verb::Summary,
     false},
    {"FOLDER", nullptr, Verb::Bids, false},
    {"OUT.pdf", QT_TRANSLATE_NOOP("CommandLine", "файл PDF, который пишет --pdf"), Verb::Pdf, true},
};

const PositionalSpec* ArgumentOf(Verb verb) {
    for (const PositionalSpec& a : kArguments) {
        if (a.verb == verb) {
            return &a;
        }
    }
    return nullptr;
}

// The parser's own texts, worded in the operator's language by the same translation files.
[[maybe_unused]] const char* const kParserTexts[] = {
    QT_TRANSLATE_NOOP("QCommandLineParser", "Missing value after '%1'."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unexpected value after '%1'."),
};

const OptionSpec* VerbOption(Verb verb) {
    for (const OptionSpec& o : kOptions) {
        if (o.verb == verb && o.namesVerb) {
            return &o;
        }
    }
    return nullptr;
}

QString Dashed(const OptionSpec& o) {
    return QStringLiteral("--") + QLatin1String(o.name);
}

QString Quoted(const QString& text) {
    return CommandLine::tr("«%1»").arg(text);
}

struct ParsedCommandLine {
    Verb verb = Verb::Window;
    std::map<std::string, QString> values; // by long name; a switch has an empty value
    QString argument;                      // the positional argument
    std::optional<QString> error;          // bad usage, worded for the operator

    bool Has(const char* name) const { return values.count(name) != 0; }
    QString Value(const char* name) const {
        const auto it = values.find(name);
        return it == values.end() ? QString() : it->second;
    }
};

ParsedCommandLine Parse(const std::vector<std::string>& args) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    for (const OptionSpec& o : kOptions) {
        QStringList names{QLatin1String(o.name)};
        if (o.shortName != nullptr) {
            names.prepend(QLatin1String(o.shortName));
        }
        parser.addOption(o.valueName != nullptr
                             ? QCommandLineOption(names, QString(), QLatin1String(o.valueName))
                             : QCommandLineOption(names));
    }
    QStringList list{QStringLiteral("telvor-quent")};
    for (const std::string& a : args) {
        list << QString::fromStdString(a);
    }

    ParsedCommandLine p;
    const auto fail = [&p](const QString& message) {
        p.error = message;
        return p;
    };
    if (!parser.parse(list)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString& name = unknown.first();
            return fail(
                CommandLine::tr("неизвестный параметр %1")
                    .arg(Quoted((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name)));
        }
        QString text = parser.errorText();
        if (text.endsWith(QLatin1Char('.'))) {
            text.chop(1);
        }
        return fail(text);
    }

    std::set<Verb> verbs;
    for (const OptionSpec& o : kOptions) {
        if (!parser.isSet(QLatin1String(o.name))) {
            continue;
        }
        const QStringList given = parser.values(QLatin1String(o.name));
        if (o.valueName != nullptr && given.size() > 1) {
            return fail(CommandLine::tr("параметр %1 указан больше одного раза").arg(Quoted(Dashed(o))));
        }
        p.values[o.name] = given.isEmpty() ? QString() : given.first();
        if (o.namesVerb) {
            verbs.insert(o.verb);
        }
    }
    if (verbs.size() > 1) {
        QStringList named;
        for (const OptionSpec& o : kOptions) {
            if (o.namesVerb && p.Has(o.name)) {
                named << Dashed(o);
            }
        }
        return fail(CommandLine::tr("команды нельзя совмещать: %1").arg(named.join(QStringLiteral(", "))));
    }
    p.verb = verbs.empty() ? Verb::Window : *verbs.begin();
    for (const OptionSpec& o : kOptions) {
        if (p.Has(o.name) && o.verb != Verb::Any && o.verb != p.verb) {
            return fail(
                CommandLine::tr("%1 относится только к %2").arg(Dashed(o), Dashed(*VerbOption(o.verb))));
        }
    }
    const QStringList positional = parser.positionalArguments();
    const PositionalSpec* argument = ArgumentOf(p.verb);
    if (!positional.isEmpty() && argument == nullptr) {
        return fail(CommandLine::tr("лишний аргумент %1").arg(Quoted(positional.first())));
    }
    if (positional.size() > 1) {
        return fail(CommandLine::tr("лишний аргумент %1").arg(Quoted(positional[1])));
    }
    if (positional.isEmpty() && argument != nullptr && argument->required) {
        return fail(
            CommandLine::tr("после %1 нужен %2")
                .arg(Dashed(*VerbOption(p.verb)) + QLatin1Char(' ') + p.Value(VerbOption(p.verb)->name),
                     QLatin1String(argument->name)));
    }
    p.argument = positional.value(0);
    for (const char* name : {"encoding", "report-encoding"}) {
        if (p.Has(name) && !ParseReportEncoding(p.Value(name).toStdString())) {
            return fail(CommandLine::tr("кодировка %1 неизвестна: нужна utf-8 или cp1251")
                            .arg(Quoted(p.Value(name))));
        }
    }
    if (p.Has("csv") && !ParseCsvDialect(p.Value("csv").toStdString())) {
        return fail(
            CommandLine::tr("вид CSV %1 неизвестен: нужен excel или rfc4180").arg(Quoted(p.Value("csv"))));
    }
    if (p.Has("xlsx") && p.Has("csv")) {
        return fail(CommandLine::tr("%1 и %2 нельзя совмещать")
                        .arg(QStringLiteral("--csv"), QStringLiteral("--xlsx")));
    }
    if (p.Has("xlsx") && p.Value("xlsx").isEmpty()) {
        return fail(
            CommandLine::tr("после %1 нужен %2").arg(QStringLiteral("--xlsx"), QStringLiteral("OUT.xlsx")));
    }
    return p;
}

// Writes operator messages in the console's character set.
class Console {
public:
    explicit Console(CommandLineStreams& s) : s_(s) {}

    CommandLineStreams& Streams() { return s_; }
    void Out(const QString& text) { s_.out << ConsoleBytes(text, s_.consoleCharset); }
    void Err(const QString& text) { s_.err << ConsoleBytes(text, s_.consoleCharset) << std::flush; }
    // One line on err, "telvor-quent: " first.
    void Message(const QString& text) { Err(QStringLiteral("telvor-quent: ") + text + QLatin1Char('\n')); }
    int Fail(const Problem& problem) {
        Message(OperatorMessage(problem));
        return ExitStatusFor(problem);
    }
    int BadUsage(const QString& text) {
        Message(CommandLine::tr("%1. Справка: telvor-quent --help").arg(text));
        return kExitBadInput;
    }

private:
    CommandLineStreams& s_;
};

// The password as typed, echo off on a terminal; one line from a pipe.
std::optional<std::string> ReadLine(std::istream& in, bool hidden) {
#ifdef _WIN32
    if (hidden && StandardInputIsConsole()) {
        return ReadConsoleLineHidden();
    }
#else
    termios saved{};
    const bool terminal = hidden && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
#endif
    std::string line;
    const bool got = static_cast<bool>(std::getline(in, line));
#ifndef _WIN32
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    }
#endif
    if (!got) {
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

void Wipe(std::string& secret) {
    if (!secret.empty()) {
        sodium_memzero(secret.data(), secret.size());
    }
    secret.clear();
}

std::optional<std::string> AskPassword(Console& console) {
    CommandLineStreams& s = console.Streams();
    if (!s.inIsTerminal) {
        return ReadLine(s.in, false);
    }
    console.Err(CommandLine::tr("Пароль оператора (пустой — без пароля): "));
    std::optional<std::string> first = ReadLine(s.in, true);
    console.Err(QStringLiteral("\n") + CommandLine::tr("Повторите пароль: "));
    std::optional<std::string> second = ReadLine(s.in, true);
    console.Err(QStringLiteral("\n"));
    if (!first || !second) {
        return std::nullopt;
    }
    const bool same = *first == *second;
    Wipe(*second);
    if (!same) {
        Wipe(*first);
        console.Message(CommandLine::tr("пароли не совпадают, настройки не изменены."));
        return std::nullopt;
    }
    return first;
}

Problem FileProblem(const std::error_code& ec, const fs::path& file) {
    ProblemCode code = ProblemCode::ReadFailed;
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) {
        code = ProblemCode::FileMissing;
    } else if (ec == std::errc::permission_denied) {
        code = ProblemCode::AccessDenied;
    }
    return {code, PathToUtf8(file), {}};
}

// A file named on the command line, read whole when it is a regular file of a sane size
// (a FIFO or a device is refused without waiting on it).
Result<std::string> ReadInputFile(const fs::path& file) {
    Result<std::string> text = ReadRegularFile(file, kMaxResultsFileBytes);
    if (!text) {
        return Problem{text.problem().code, PathToUtf8(file), {}};
    }
    return text;
}

SettingsFile Settings(const ParsedCommandLine& p) {
    return SettingsFile(p.Value("config"));
}

// The settings whose values a command takes; nullopt, and told, when the file cannot be
// believed: the defaults in its place would be a folder or an encoding nobody chose.
std::optional<SettingsFile> TrustedSettings(const ParsedCommandLine& p, Console& console) {
    SettingsFile settings = Settings(p);
    if (settings.Problem()) {
        console.Message(QString::fromStdString(*settings.Problem()));
        return std::nullopt;
    }
    return settings;
}

int PrintReport(const ParsedCommandLine& p, Console& console) {
    const std::string file = p.Value("report").toStdString();
    ReportEncoding encoding = ReportEncoding::Utf8;
    if (p.Has("encoding")) {
        encoding = *ParseReportEncoding(p.Value("encoding").toStdString());
    } else {
        // Reports come out as the program saves them.
        const std::optional<SettingsFile> settings = TrustedSettings(p, console);
        if (!settings) {
            return kExitBadInput;
        }
        encoding = settings->Encoding().value_or(ReportEncoding::Utf8);
    }
    const Result<std::string> text = ReadInputFile(PathFromUtf8(file));
    if (!text) {
        return console.Fail(text.problem());
    }
    const Result<std::string> report = ReportText(*text, SystemRegionalFormats(), encoding);
    if (!report) {
        const Problem& inside = report.problem();
        const std::string detail = inside.where.empty() ? inside.detail : inside.where + ": " + inside.detail;
        return console.Fail({inside.code, file, detail});
    }
    console.Streams().out.write(report->data(), static_cast<std::streamsize>(report->size()));
    return kExitDone;
}

// The folder named on the command line, or the settings' results folder.
std::optional<QString> FolderArgument(const ParsedCommandLine& p, Console& console) {
    if (!p.argument.isEmpty()) {
        return p.argument;
    }
    const std::optional<SettingsFile> settings = TrustedSettings(p, console);
    if (!settings) {
        return std::nullopt;
    }
    return settings->ResultsDir();
}

// The results folder a command reads; it must be one.
Result<fs::path> ResultsFolderArgument(const QString& folder) {
    const fs::path path = PathFromUtf8(folder.toStdString());
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
        return FileProblem(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory), path);
    }
    if (!fs::is_directory(status)) {
        return Problem{ProblemCode::NotAFolder, PathToUtf8(path), {}};
    }
    return path;
}

// The results folder a reading command works on; where there is none, it has said why and
// `failed` holds the exit status.
std::optional<fs::path> CommandResultsFolder(const ParsedCommandLine& p, Console& console, int& failed) {
    const std::optional<QString> named = FolderArgument(p, console);
    if (!named) {
        failed = kExitBadInput;
        return std::nullopt;
    }
    const Result<fs::path> folder = ResultsFolderArgument(*named);
    if (!folder) {
        failed = console.Fail(folder.problem());
        return std::nullopt;
    }
    return *folder;
}

// The files a summary or an export passed over, one line each.
void SaySkipped(const std::vector<SkippedFile>& skipped, Console& console) {
    for (const SkippedFile& file : skipped) {
        console.Err(SkippedFileMessage(file) + QLatin1Char('\n'));
    }
}

// The examinations of a folder, the files passed over said; nullopt, said, when it cannot be listed.
std::optional<std::vector<FolderExamination>> ReadFolder(const fs::path& folder, Console& console) {
    Result<FolderReading> reading = ReadResultsFolder(folder);
    if (!reading) {
        console.Err(UnreadableFolderMessage(reading.problem()) + QLatin1Char('\n'));
        return std::nullopt;
    }
    SaySkipped(reading->skipped, console);
    return std::move(reading->examinations);
}

// Said by a build without libxlsxwriter; marked outside the condition so that it is always translated.
[[maybe_unused]] const char* const kNoXlsx =
    QT_TRANSLATE_NOOP("CommandLine", "сводка xlsx в этой сборке программы недоступна");

int WriteSummaryWorkbook(const ParsedCommandLine& p, const fs::path& folder, Console& console) {
#ifdef TELVOR_HAVE_XLSX
    const std::optional<std::vector<FolderExamination>> examinations = ReadFolder(folder, console);
    if (!examinations) {
        return kExitFailed;
    }
    if (const Status written = WriteSummaryXlsx(PathFromUtf8(p.Value("xlsx").toStdString()), *examinations);
        !written) {
        return console.Fail(written.problem());
    }
    console.Out(CommandLine::tr("Обследований: %1, сводка записана в %2.")
                    .arg(examinations->size())
                    .arg(Quoted(QDir::toNativeSeparators(p.Value("xlsx")))) +
                QLatin1Char('\n'));
    return kExitDone;
#else
    (void)p;
    (void)folder;
    console.Message(Translated(kNoXlsx));
    return kExitFailed;
#endif
}

int PrintSummary(const ParsedCommandLine& p, Console& console) {
    int failed = kExitFailed;
    const std::optional<fs::path> folder = CommandResultsFolder(p, console, failed);
    if (!folder) {
        return failed;
    }
    if (p.Has("xlsx")) {
        return WriteSummaryWorkbook(p, *folder, console);
    }
    // As a spreadsheet under the regional settings would read it, unless asked otherwise.
    const CsvDialect dialect = p.Has("csv") ? *ParseCsvDialect(p.Value("csv").toStdString())
                                            : DefaultCsvDialect(SystemRegionalFormats());
    const Result<std::vector<SkippedFile>> skipped =
        PrintResultsSummary(*folder, console.Streams().out, dialect);
    if (!skipped) {
        console.Err(UnreadableFolderMessage(skipped.problem()) + QLatin1Char('\n'));
        return kExitFailed;
    }
    SaySkipped(*skipped, console);
    return kExitDone;
}

int ExportBids(const ParsedCommandLine& p, Console& console) {
    int failed = kExitFailed;
    const std::optional<fs::path> folder = CommandResultsFolder(p, console, failed);
    if (!folder) {
        return failed;
    }
    const fs::path out = PathFromUtf8(p.Value("bids").toStdString());
    if (const Status usable = BidsFolderUsable(out); !usable) {
        return console.Fail(usable.problem());
    }
    const std::optional<std::vector<FolderExamination>> examinations = ReadFolder(*folder, console);
    if (!examinations) {
        return kExitFailed;
    }
    if (examinations->empty()) {
        console.Message(CommandLine::tr("в папке %1 нет файлов результатов, набор данных BIDS не записан.")
                            .arg(Quoted(QString::fromStdString(PathForMessage(PathToUtf8(*folder))))));
        return kExitFailed;
    }
    const Status written = WriteBidsDataset(out, BidsDataset(*examinations, {p.Has("with-names")}));
    if (!written) {
        return console.Fail(written.problem());
    }
    console.Out(CommandLine::tr("Обследований: %1, набор данных BIDS записан в %2.")
                    .arg(examinations->size())
                    .arg(Quoted(QDir::toNativeSeparators(p.Value("bids")))) +
                QLatin1Char('\n'));
    return kExitDone;
}

int PrintPdf(const ParsedCommandLine& p, Console& console) {
    const std::string file = p.Value("pdf").toStdString();
    const Result<std::string> text = ReadInputFile(PathFromUtf8(file));
    if (!text) {
        return console.Fail(text.problem());
    }
    const Result<ExaminationData> parsed = ReadResultsJson(*text);
    if (!parsed) {
        return console.Fail({ProblemCode::BadData, file, DescribeParseError(parsed.problem())});
    }
    const ExaminationData& data = *parsed;
    const Status written = WriteReportPdf(PathFromUtf8(p.argument.toStdString()),
                                          RenderReport(data, SystemRegionalFormats()), data);
    if (!written) {
        return console.Fail(written.problem());
    }
    return kExitDone;
}

int ChangeSettings(const ParsedCommandLine& p, Console& console) {
    SettingsFile settings = Settings(p);
    if (p.Has("set-operator")) {
        std::optional<std::string> password = AskPassword(console);
        if (!password) {
            console.Message(CommandLine::tr("пароль не получен, настройки не изменены."));
            return kExitFailed;
        }
        std::string hash;
        if (!password->empty()) {
            Result<std::string> hashed = HashPassword(*password);
            Wipe(*password);
            if (!hashed) {
                console.Message(CommandLine::tr("пароль не удалось преобразовать, настройки не изменены."));
                return kExitFailed;
            }
            hash = std::move(hashed).value();
        }
        // Both keys, even empty: one without the other keeps the gate shut.
        settings.SetKept(kOperatorUserKey, p.Value("set-operator"));
        settings.SetKept(kOperatorPasswordHashKey, QString::fromStdString(hash));
    }
    if (p.Has("results-dir")) {
        // Kept absolute: a relative folder would depend on where the program is started.
        const QString dir = p.Value("results-dir");
        settings.Set(kResultsDirKey,
                     dir.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(dir).absoluteFilePath()));
    }
    if (p.Has("report-encoding")) {
        settings.Set(kReportEncodingKey, QString::fromStdString(ReportEncodingName(*ParseReportEncoding(
                                             p.Value("report-encoding").toStdString()))));
    }
    if (const Status saved = settings.Save(); !saved) {
        console.Message(QString::fromStdString(settings.SaveMessage(saved.problem())));
        return kExitFailed;
    }
    console.Out(
        CommandLine::tr("Настройки записаны в %1.").arg(Quoted(QDir::toNativeSeparators(settings.Path()))) +
        QLatin1Char('\n'));
    // Read back as the window will read it: what was there before may still shut the gate.
    const SettingsFile written(settings.Path());
    if (const std::optional<SettingsProblem> problem = written.Credentials().settingsProblem) {
        console.Message(GateFaultMessage({GateFault::Kind::Settings, *problem}));
        return kExitFailed;
    }
    return kExitDone;
}

void BinaryStdout() {
#ifdef _WIN32
    // CR LF is already in the text; text mode would double the CR. A window program
    // started with no console has no stdout descriptor (-2), which _setmode must not get.
    if (_fileno(stdout) >= 0) {
        _setmode(_fileno(stdout), _O_BINARY);
    }
#endif
}

} // namespace

int ExitStatusFor(const Problem& problem) {
    switch (problem.code) {
    case ProblemCode::FileMissing:
    case ProblemCode::NotRegularFile:
    case ProblemCode::NotAFolder:
    case ProblemCode::BadData:
    case ProblemCode::TooLarge:
    case ProblemCode::BadUsage:
    case ProblemCode::NotInEncoding:
    case ProblemCode::PathTooLong:
        return kExitBadInput;
    case ProblemCode::AccessDenied:
    case ProblemCode::ReadFailed:
    case ProblemCode::WriteFailed:
    case ProblemCode::DiskFull:
    case ProblemCode::AlreadyExists:
    case ProblemCode::NoResources:
    case ProblemCode::ReadOnly:
    case ProblemCode::SystemRefused:
        return kExitFailed;
    }
    return kExitFailed;
}

QString HelpText() {
    const QString program = QStringLiteral("telvor-quent");
    QString text =
        CommandLine::tr("TELVOR-Quent: методика диагностики кратковременной зрительной памяти на числа.\n"
                        "Без команды открывается окно обследования.") +
        QStringLiteral("\n\n") + CommandLine::tr("Использование:") + QLatin1Char('\n');
    const auto form = [](const OptionSpec& o) {
        QString f = Dashed(o);
        if (o.valueName != nullptr) {
            f += QLatin1Char(' ') + QLatin1String(o.valueName);
        }
        return f;
    };
    // One line per command: its option, then what belongs to it.
    text += QStringLiteral("  ") + program + QStringLiteral(" [--config FILE]\n");
    for (const OptionSpec& command : kOptions) {
        if (!command.namesVerb) {
            continue;
        }
        QString line = QStringLiteral("  ") + program + QLatin1Char(' ') + form(command);
        for (const OptionSpec& o : kOptions) {
            if (o.verb == command.verb && !o.namesVerb) {
                line += QStringLiteral(" [") + form(o) + QLatin1Char(']');
            }
        }
        if (const PositionalSpec* a = ArgumentOf(command.verb); a != nullptr) {
            line += a->required ? QLatin1Char(' ') + QLatin1String(a->name)
                                : QStringLiteral(" [") + QLatin1String(a->name) + QLatin1Char(']');
        }
        text += line + QLatin1Char('\n');
    }

    constexpr int kColumn = 32;
    const auto entry = [&](QString names, const char* description) {
        names = QStringLiteral("  ") + names;
        names += names.size() < kColumn ? QString(kColumn - names.size(), QLatin1Char(' '))
                                        : QLatin1Char('\n') + QString(kColumn, QLatin1Char(' '));
        text +=
            names +
            Translated(description).replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(kColumn, ' ')) +
            QLatin1Char('\n');
    };
    text += QLatin1Char('\n') + CommandLine::tr("Параметры:") + QLatin1Char('\n');
    for (const OptionSpec& o : kOptions) {
        const QString shortForm =
            o.shortName != nullptr ? QStringLiteral("-") + QLatin1String(o.shortName) + QStringLiteral(", ")
                                   : QString();
        entry(shortForm + form(o), o.description);
    }
    text += QLatin1Char('\n') + CommandLine::tr("Аргументы:") + QLatin1Char('\n');
    for (const PositionalSpec& a : kArguments) {
        if (a.description != nullptr) {
            entry(QLatin1String(a.name), a.description);
        }
    }

    text += QLatin1Char('\n') + CommandLine::tr("Коды завершения:") + QLatin1Char('\n');
    text += QStringLiteral("  0  ") + CommandLine::tr("выполнено") + QLatin1Char('\n');
    text += QStringLiteral("  1  ") +
            CommandLine::tr("программа не смогла это сделать (чтение, запись, настройки)") +
            QLatin1Char('\n');
    text += QStringLiteral("  2  ") +
            CommandLine::tr("неверные данные или вызов (параметры, файл не того вида)") + QLatin1Char('\n');
    return text;
}

namespace {

int RunCommand(const ParsedCommandLine& p, Console& console) {
    switch (p.verb) {
    case Verb::Help:
        console.Out(HelpText());
        return kExitDone;
    case Verb::Version:
        console.Streams().out << "TELVOR-Quent " << TELVOR_VERSION << "\n";
        return kExitDone;
    case Verb::Report:
        return PrintReport(p, console);
    case Verb::Summary:
        return PrintSummary(p, console);
    case Verb::Bids:
        return ExportBids(p, console);
    case Verb::Pdf:
        return PrintPdf(p, console);
    case Verb::Settings:
        return ChangeSettings(p, console);
    case Verb::Any:
    case Verb::Window:
        break;
    }
    return kExitDone;
}

// Done only when what was written reached the file, pipe or terminal: flushed, its state
// checked, then closed, since a full disk may tell only at the flush or the close.
int Finished(int status, Console& console) {
    CommandLineStreams& s = console.Streams();
    s.out.flush();
    const bool outFailed = !s.out;
    const std::error_code closeError = s.closeOut ? s.closeOut() : std::error_code();
    if (status != kExitDone) {
        return status; // told already
    }
    if (outFailed || closeError) {
        const std::string where = CommandLine::tr("стандартный вывод").toStdString();
        return console.Fail(closeError ? telvor::FileProblem(closeError, PathFromUtf8(where), true)
                                       : Problem{ProblemCode::WriteFailed, where, {}});
    }
    // A message that was lost, a file passed over unsaid: nobody can be told, yet it is not done.
    s.err.flush();
    return s.err ? kExitDone : kExitFailed;
}

} // namespace

std::optional<int> RunCommandLine(const std::vector<std::string>& args, CommandLineStreams s,
                                  GuiOptions& gui) {
    Console console(s);
    const ParsedCommandLine p = Parse(args);
    if (p.error) {
        return Finished(console.BadUsage(*p.error), console);
    }
    if (p.verb == Verb::Window) {
        gui.configFile = p.Value("config");
        return std::nullopt;
    }
    return Finished(RunCommand(p, console), console);
}

std::optional<int> HandleCommandLine(int argc, char** argv, GuiOptions& gui) {
#ifndef _WIN32
    // Before anything is opened: a journal must never get the number of a closed stderr.
    HoldClosedStandardDescriptors();
#endif
    std::vector<std::string> args;
#ifdef _WIN32
    // The wide command line: argv holds the ANSI code page, which lacks most of Unicode.
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) {
            args.push_back(QString::fromWCharArray(wide[i]).toStdString());
        }
        LocalFree(wide);
    }
#else
    for (int i = 1; i < argc; ++i) {
        args.push_back(QString::fromLocal8Bit(argv[i]).toStdString()); // UTF-8
    }
#endif
    if (const ParsedCommandLine window = Parse(args); !window.error && window.verb == Verb::Window) {
        gui.configFile = window.Value("config");
        return std::nullopt;
    }
    BinaryStdout();
    // The report's regional forms are those of the user's locale.
    std::setlocale(LC_ALL, "");
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
    DWORD mode = 0;
    const bool terminal = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
#else
    const bool terminal = ::isatty(STDIN_FILENO) != 0;
#endif
    // For the messages' translations; a command needs no window. Drawing a PDF needs the
    // fonts of a GUI application but no screen.
    std::unique_ptr<QCoreApplication> app;
    if (const ParsedCommandLine command = Parse(args); !command.error && command.verb == Verb::Pdf) {
#ifndef _WIN32
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
#endif
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    const ScopedOperatorLanguage language(EnvironmentLanguage());
#ifdef _WIN32
    // The console the command was started from has its own stream buffers.
    return RunCommandLine(args, {std::cout, std::cerr, std::cin, terminal, ConsoleCharset()}, gui);
#else
    StandardOutputBuffer buffer;
    std::ostream out(&buffer);
    return RunCommandLine(
        args, {out, std::cerr, std::cin, terminal, ConsoleCharset(), [&buffer] { return buffer.Close(); }},
        gui);
#endif
}

} // namespace telvor

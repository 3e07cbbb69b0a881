/*
 * Turns the program's arguments into a checked command, runs it and gives an exit status that also
 * accounts for whether the output arrived. Parse fills a ParsedCommandLine from the kOptions and
 * kArguments tables, which also feed HelpText, so the accepted options and the printed help stay
 * in step. RunParsed hands window requests back to the caller as nullopt and sends the other verbs
 * through kCommands, after which Finished settles the status. HandleCommandLine parses before it
 * creates an application object or installs a language, so errors travel as functions that word
 * their message only when RunParsed calls them.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>

#include <clocale>
#include <functional>
#include <iostream>
#include <memory>
#include <set>

#include "app/cli/command.h"
#include "app/operator_language.h"

#ifndef TELVOR_VERSION
// Used when the build passes no version, so that --version still compiles and prints a word.
#define TELVOR_VERSION "unknown"
#endif

namespace telvor {

using namespace cli;

namespace {

// One row drives the parsing, the checks between options and the help. A row with namesVerb false
// and a verb other than Any needs a second row naming that verb, because Parse dereferences
// VerbOption(o.verb) to tell which command the option belongs to. The pointers refer to string
// literals, so a row copied into an error function stays valid.
struct OptionSpec {
    const char* name;        // long name, without the dashes
    const char* shortName;   // nullptr: none
    const char* valueName;   // nullptr: a switch
    const char* description; // translated in the context "CommandLine"; '\n' breaks the line
    Verb verb;               // the command it names or belongs to; Any: every command
    bool namesVerb;          // giving it chooses the command
};

// Every option of the program, in the order --help lists them. A new option is one line here
// (and its command's work in app/cli/).
const OptionSpec kOptions[] = {
    {"operator", nullptr, nullptr,
     QT_TRANSLATE_NOOP("CommandLine", "открывает окно оператора: обследования папки результатов,\n"
                                      "их отчёты, печать и новое обследование"),
     Verb::Operator, true},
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

// A row without a description is still accepted by Parse and shown in the usage lines, but gets no
// entry in the help's argument list. That is how the two FOLDER rows share one entry.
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

// Gives nullptr for a command that takes no argument. Verb::Window has no row either, so a bare
// word without a command is refused as excess.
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

// The parser's message in the operator's language, without its full stop. Parsed before the
// language is installed, it comes in the parser's English and is worded again here.
QString ParserError(QString text) {
    // Each pattern is split around its %1 and the text between the two halves is taken as the
    // value: "Missing value after '--report'." gives --report, which goes into the translated
    // pattern. A text that fits neither pattern is kept and only loses its full stop.
    for (const char* pattern : kParserTexts) {
        const QString source = QLatin1String(pattern);
        const qsizetype at = source.indexOf(QStringLiteral("%1"));
        const QString before = source.left(at);
        const QString after = source.mid(at + 2);
        // The length check keeps the two halves from overlapping in a short text, which would make
        // the length given to mid negative.
        if (text.size() >= before.size() + after.size() && text.startsWith(before) && text.endsWith(after)) {
            text = QCoreApplication::translate("QCommandLineParser", pattern)
                       .arg(text.mid(before.size(), text.size() - before.size() - after.size()));
            break;
        }
    }
    if (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    return text;
}

// Gives the first option in table order that names the verb, so Settings, named by three options,
// yields --set-operator. Window and Any have none and give nullptr; callers that dereference the
// result must rule them out first.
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

// The checks run from general to particular: the parser's own errors, repeated options,
// conflicting commands, options of another command, the bare argument, and last the values. The
// first failure ends the parsing, and later checks rely on earlier ones, since p.verb is
// meaningful only once at most one command is known to be named.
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
    // The parser skips the first entry as the program name, so one is put in front of the
    // arguments, which come without it.
    QStringList list{QStringLiteral("telvor-quent")};
    for (const std::string& a : args) {
        list << QString::fromStdString(a);
    }

    ParsedCommandLine p;
    // Stores the message as a function and returns a copy of p. The message functions must capture
    // by value, because they are called after Parse and its locals are gone.
    const auto fail = [&p](std::function<QString()> message) {
        p.error = std::move(message);
        return p;
    };
    if (!parser.parse(list)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString& name = unknown.first();
            return fail([=] {
                // A one-letter name is shown with a single dash. Single-dash words are read as
                // runs of short options, so -help is taken as h, e, l, p and the complaint is
                // about -e.
                return CommandLine::tr("неизвестный параметр %1")
                    .arg(Quoted((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name));
            });
        }
        return fail([text = parser.errorText()] { return ParserError(text); });
    }

    std::set<Verb> verbs;
    for (const OptionSpec& o : kOptions) {
        if (!parser.isSet(QLatin1String(o.name))) {
            continue;
        }
        const QStringList given = parser.values(QLatin1String(o.name));
        // Only options with a value are refused when repeated, since two values would leave it
        // unclear which one counts. A repeated switch such as --summary --summary changes nothing
        // and passes.
        if (o.valueName != nullptr && given.size() > 1) {
            return fail([=] {
                return CommandLine::tr("параметр %1 указан больше одного раза").arg(Quoted(Dashed(o)));
            });
        }
        // A switch has no values, so it is stored under its name with an empty string.
        p.values[o.name] = given.isEmpty() ? QString() : given.first();
        if (o.namesVerb) {
            // The set holds verbs, not options, so several options may name one command:
            // --set-operator with --results-dir gives just Settings and is accepted, while --help
            // with --version gives two verbs and fails below.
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
        return fail([=] {
            return CommandLine::tr("команды нельзя совмещать: %1").arg(named.join(QStringLiteral(", ")));
        });
    }
    // Without a naming option the verb is Window, even when --config is given, because that option
    // belongs to Any.
    p.verb = verbs.empty() ? Verb::Window : *verbs.begin();
    for (const OptionSpec& o : kOptions) {
        // For example, --summary --encoding utf-8 makes the verb Summary while --encoding belongs
        // to Report, so the message says that --encoding goes only with --report. The same check
        // refuses --encoding given with no command at all.
        if (p.Has(o.name) && o.verb != Verb::Any && o.verb != p.verb) {
            return fail([=] {
                return CommandLine::tr("%1 относится только к %2")
                    .arg(Dashed(o), Dashed(*VerbOption(o.verb)));
            });
        }
    }
    const QStringList positional = parser.positionalArguments();
    const PositionalSpec* argument = ArgumentOf(p.verb);
    // A command that takes no argument objects to the first bare word; one that takes an argument
    // objects to the second, in the next check.
    if (!positional.isEmpty() && argument == nullptr) {
        return fail([=] { return CommandLine::tr("лишний аргумент %1").arg(Quoted(positional.first())); });
    }
    if (positional.size() > 1) {
        return fail([=] { return CommandLine::tr("лишний аргумент %1").arg(Quoted(positional[1])); });
    }
    if (positional.isEmpty() && argument != nullptr && argument->required) {
        return fail([=] {
            // Shows the command together with the value it was given: --pdf r.json without a
            // second name asks for OUT.pdf after "--pdf r.json".
            return CommandLine::tr("после %1 нужен %2")
                .arg(Dashed(*VerbOption(p.verb)) + QLatin1Char(' ') + p.Value(VerbOption(p.verb)->name),
                     QLatin1String(argument->name));
        });
    }
    // Empty when no argument was given; an optional FOLDER reaches its command this way.
    p.argument = positional.value(0);
    // Values are tried here so that a wrong one ends as a usage error before the command starts
    // and writes anything.
    for (const char* name : {"encoding", "report-encoding"}) {
        if (p.Has(name) && !ParseReportEncoding(p.Value(name).toStdString())) {
            return fail([=] {
                return CommandLine::tr("кодировка %1 неизвестна: нужна utf-8 или cp1251")
                    .arg(Quoted(p.Value(name)));
            });
        }
    }
    if (p.Has("csv") && !ParseCsvDialect(p.Value("csv").toStdString())) {
        return fail([=] {
            return CommandLine::tr("вид CSV %1 неизвестен: нужен excel или rfc4180")
                .arg(Quoted(p.Value("csv")));
        });
    }
    // Both options belong to Summary, so the check by verb lets them through together; they choose
    // two different output formats and have to be excluded by name.
    if (p.Has("xlsx") && p.Has("csv")) {
        return fail([=] {
            return CommandLine::tr("%1 и %2 нельзя совмещать")
                .arg(QStringLiteral("--csv"), QStringLiteral("--xlsx"));
        });
    }
    // The parser reports a missing value itself, but accepts --xlsx= as a value that is empty.
    if (p.Has("xlsx") && p.Value("xlsx").isEmpty()) {
        return fail([=] {
            return CommandLine::tr("после %1 нужен %2")
                .arg(QStringLiteral("--xlsx"), QStringLiteral("OUT.xlsx"));
        });
    }
    return p;
}

} // namespace

// Status 2 covers what the user has to correct in the input or the call, status 1 what the system
// refused. The switch has no default, so a compiler that warns about unhandled enumerators points
// out a new ProblemCode; the return after it covers a value outside the enumerators.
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

// Builds the usage lines and the option list from the same tables that Parse reads. The texts are
// translated at the time of the call, so the operator language has to be installed before.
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
    // Each naming option gets its own line, followed by the options of its verb and its argument,
    // with optional parts in brackets: "--summary [--csv excel|rfc4180] [--xlsx OUT.xlsx]
    // [FOLDER]".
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
        // Descriptions start at column 32. "--pdf FILE.json" with its indent takes 17 characters
        // and is padded with 15 spaces; "--report-encoding utf-8|cp1251" takes exactly 32, which
        // leaves no gap, so its description moves to the next line. Line breaks inside a
        // description are indented to the same column.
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

int PrintHelp(const ParsedCommandLine&, Console& console) {
    console.Out(HelpText());
    return kExitDone;
}

int PrintVersion(const ParsedCommandLine&, Console& console) {
    console.Streams().out << "TELVOR-Quent " << TELVOR_VERSION << "\n";
    return kExitDone;
}

// Every command by the verb that names it; each one lives in its own file under app/cli/.
struct CommandSpec {
    Verb verb;
    int (*run)(const ParsedCommandLine&, Console&);
};
// Window and Operator have no row, because RunParsed returns before it gets here with them. A new
// command needs a row as well as its options: a verb not found here ends as kExitDone without
// doing anything.
const CommandSpec kCommands[] = {
    {Verb::Report, report::Run},   {Verb::Summary, summary::Run},   {Verb::Bids, bids::Run},
    {Verb::Pdf, pdf::Run},         {Verb::Settings, settings::Run}, {Verb::Help, PrintHelp},
    {Verb::Version, PrintVersion},
};

int RunCommand(const ParsedCommandLine& p, Console& console) {
    for (const CommandSpec& command : kCommands) {
        if (command.verb == p.verb) {
            return command.run(p, console);
        }
    }
    return kExitDone;
}

// Done only when what was written reached the file, pipe or terminal: flushed, its state
// checked, then closed, since a full disk may tell only at the flush or the close.
int Finished(int status, Console& console) {
    // The output is flushed and closed even after a failed command, but a failure status is
    // returned as it stands, so one failure is not reported twice.
    CommandLineStreams& s = console.Streams();
    s.out.flush();
    // Read before the close, since closeOut may be unset and the stream's state is then the only
    // sign of a lost write.
    const bool outFailed = !s.out;
    const std::error_code closeError = s.closeOut ? s.closeOut() : std::error_code();
    if (status != kExitDone) {
        return status; // told already
    }
    if (outFailed || closeError) {
        const std::string where = CommandLine::tr("стандартный вывод").toStdString();
        // The error from the close is preferred because it carries the system's reason; the
        // stream's state tells only that some write failed. The words for standard output take the
        // place of a file name in the message.
        return console.Fail(closeError ? telvor::FileProblem(closeError, PathFromUtf8(where), true)
                                       : Problem{ProblemCode::WriteFailed, where, {}});
    }
    // A message that was lost, a file passed over unsaid: nobody can be told, yet it is not done.
    s.err.flush();
    return s.err ? kExitDone : kExitFailed;
}

} // namespace

namespace {

// Every path that runs a command or reports an error ends in Finished, so lost output changes the
// status there too. For the two window verbs the streams are left alone and only gui is filled in.
std::optional<int> RunParsed(const ParsedCommandLine& p, CommandLineStreams s, GuiOptions& gui) {
    Console console(s);
    if (p.error) {
        // The message is worded here, with the language installed by now, and not when Parse found
        // the error.
        return Finished(console.BadUsage(p.error()), console);
    }
    if (p.verb == Verb::Window || p.verb == Verb::Operator) {
        gui.configFile = p.Value("config");
        gui.operatorWindow = p.verb == Verb::Operator;
        return std::nullopt;
    }
    return Finished(RunCommand(p, console), console);
}

} // namespace

std::optional<int> RunCommandLine(const std::vector<std::string>& args, CommandLineStreams s,
                                  GuiOptions& gui) {
    return RunParsed(Parse(args), std::move(s), gui);
}
// Window requests leave early, before an application object is made, because Qt allows only one at
// a time and the window needs its own. A usage error stays on the command path, even for a window,
// since it has to be printed.
std::optional<int> HandleCommandLine(int argc, char** argv, GuiOptions& gui) {
    HoldStandardDescriptors();
    const ParsedCommandLine p = Parse(ProgramArguments(argc, argv));
    if (!p.error && (p.verb == Verb::Window || p.verb == Verb::Operator)) {
        gui.configFile = p.Value("config");
        gui.operatorWindow = p.verb == Verb::Operator;
        return std::nullopt;
    }
    BinaryStandardOutput();
    // The report's regional forms are those of the user's locale.
    std::setlocale(LC_ALL, "");
    const bool terminal = OpenCommandConsole();
    // For the messages' translations; a command needs no window. Drawing a PDF needs the
    // fonts of a GUI application but no screen.
    std::unique_ptr<QCoreApplication> app;
    if (!p.error && p.verb == Verb::Pdf) {
        // Has to come before the QGuiApplication, which picks its platform plugin while it is
        // being constructed.
        UseOffscreenPlatform();
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Declared after app, so it is destroyed first, while the application object still exists. It
    // stays in force for the whole run below, including the wording of a stored parse error.
    const ScopedOperatorLanguage language(EnvironmentLanguage());
    return RunOnStandardStreams(terminal,
                                [&](CommandLineStreams s) { return RunParsed(p, std::move(s), gui); });
}

} // namespace telvor

#include "app/command_line.h"

#include <QDir>
#include <QFileInfo>

#include <clocale>
#include <cstdio>
#include <iostream>
#include <sodium.h>

#include "app/settings.h"
#include "results/report_command.h"
#include "results/storage/durable_file.h"
#include "results/storage/password_hash.h"
#include "results/storage/summary.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

#ifndef TELVOR_VERSION
#define TELVOR_VERSION "unknown"
#endif

namespace telvor {

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

constexpr const char* kUsage =
    "Использование:\n"
    "  telvor-quent [--config FILE]                    обследование\n"
    "  telvor-quent --report FILE.json [--encoding utf-8|cp1251]\n"
    "                                                  отчёт по файлу результатов\n"
    "  telvor-quent --summary [FOLDER]                 сводка CSV по папке результатов\n"
    "  telvor-quent --set-operator NAME                имя и пароль оператора\n"
    "  telvor-quent --results-dir DIR                  папка результатов\n"
    "  telvor-quent --report-encoding utf-8|cp1251     кодировка сохраняемых отчётов\n"
    "  telvor-quent --help | --version\n"
    "--config FILE: файл настроек вместо стандартного, для любой команды.\n";

int BadArguments(std::ostream& err, const std::string& problem) {
    err << "telvor-quent: " << problem << ". Справка: telvor-quent --help\n";
    return kBadArguments;
}

// The password as typed, echo off on a terminal; one line from a pipe.
std::optional<std::string> ReadLine(std::istream& in, bool hidden) {
#ifdef _WIN32
    HANDLE console = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (hidden && GetConsoleMode(console, &mode)) {
        SetConsoleMode(console, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
        std::wstring line;
        wchar_t ch = 0;
        DWORD read = 0;
        while (ReadConsoleW(console, &ch, 1, &read, nullptr) && read == 1 && ch != L'\n') {
            if (ch != L'\r') {
                line += ch;
            }
        }
        SetConsoleMode(console, mode);
        return QString::fromStdWString(line).toStdString();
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

std::optional<std::string> AskPassword(CommandLineStreams& s) {
    if (!s.inIsTerminal) {
        return ReadLine(s.in, false);
    }
    s.err << "Пароль оператора (пустой — без пароля): " << std::flush;
    std::optional<std::string> first = ReadLine(s.in, true);
    s.err << "\nПовторите пароль: " << std::flush;
    std::optional<std::string> second = ReadLine(s.in, true);
    s.err << "\n";
    if (!first || !second) {
        return std::nullopt;
    }
    const bool same = *first == *second;
    Wipe(*second);
    if (!same) {
        Wipe(*first);
        s.err << "telvor-quent: пароли не совпадают, настройки не изменены.\n";
        return std::nullopt;
    }
    return first;
}

struct Parsed {
    std::optional<std::string> config;
    bool help = false;
    bool version = false;
    std::optional<std::string> reportFile;
    std::optional<std::string> reportEncoding; // of --report
    bool summary = false;
    std::optional<std::string> summaryFolder;
    std::optional<std::string> setOperator;
    std::optional<std::string> resultsDir;
    std::optional<std::string> defaultEncoding; // --report-encoding
};

// nullopt when the arguments were accepted; otherwise the exit status.
std::optional<int> Parse(const std::vector<std::string>& args, Parsed& p, std::ostream& err) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&](std::optional<std::string>& into) -> bool {
            if (i + 1 >= args.size()) {
                BadArguments(err, "параметру " + a + " нужно значение");
                return false;
            }
            into = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            p.help = true;
        } else if (a == "--version") {
            p.version = true;
        } else if (a == "--config") {
            if (!value(p.config)) {
                return kBadArguments;
            }
        } else if (a == "--report") {
            if (!value(p.reportFile)) {
                return kBadArguments;
            }
        } else if (a == "--encoding") {
            if (!value(p.reportEncoding)) {
                return kBadArguments;
            }
        } else if (a == "--summary") {
            p.summary = true;
            if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
                p.summaryFolder = args[++i];
            }
        } else if (a == "--set-operator") {
            if (!value(p.setOperator)) {
                return kBadArguments;
            }
        } else if (a == "--results-dir") {
            if (!value(p.resultsDir)) {
                return kBadArguments;
            }
        } else if (a == "--report-encoding") {
            if (!value(p.defaultEncoding)) {
                return kBadArguments;
            }
        } else {
            return BadArguments(err, "неизвестный параметр «" + a + "»");
        }
    }
    const bool changesSettings = p.setOperator || p.resultsDir || p.defaultEncoding;
    const int commands =
        int{p.help} + int{p.version} + int{p.reportFile.has_value()} + int{p.summary} + int{changesSettings};
    if (commands > 1) {
        return BadArguments(err, "команды нельзя совмещать");
    }
    if (p.reportEncoding && !p.reportFile) {
        return BadArguments(err, "--encoding относится только к --report");
    }
    if (p.defaultEncoding && !ParseReportEncoding(*p.defaultEncoding)) {
        return BadArguments(err, "кодировка «" + *p.defaultEncoding + "» неизвестна: нужна utf-8 или cp1251");
    }
    return std::nullopt;
}

void BinaryStdout() {
#ifdef _WIN32
    // CR LF is already in the text; text mode would double the CR.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

int ChangeSettings(const Parsed& p, CommandLineStreams& s) {
    SettingsFile settings(QString::fromStdString(p.config.value_or("")));
    if (p.setOperator) {
        std::optional<std::string> password = AskPassword(s);
        if (!password) {
            s.err << "telvor-quent: пароль не получен, настройки не изменены.\n";
            return kFailed;
        }
        std::optional<std::string> hash;
        if (!password->empty()) {
            hash = HashPassword(*password);
            Wipe(*password);
            if (!hash) {
                s.err << "telvor-quent: пароль не удалось преобразовать, настройки не изменены.\n";
                return kFailed;
            }
        }
        settings.Set(kOperatorUserKey, QString::fromStdString(*p.setOperator));
        settings.Set(kOperatorPasswordHashKey, QString::fromStdString(hash.value_or("")));
    }
    if (p.resultsDir) {
        // Kept absolute: a relative folder would depend on where the program is started.
        const QString dir = QString::fromStdString(*p.resultsDir);
        settings.Set(kResultsDirKey,
                     dir.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(dir).absoluteFilePath()));
    }
    if (p.defaultEncoding) {
        settings.Set(kReportEncodingKey,
                     QString::fromStdString(ReportEncodingName(*ParseReportEncoding(*p.defaultEncoding))));
    }
    std::string error;
    if (!settings.Save(error)) {
        s.err << "telvor-quent: " << error << "\n";
        return kFailed;
    }
    s.out << "Настройки записаны в «" << QDir::toNativeSeparators(settings.Path()).toStdString() << "».\n";
    return kDone;
}

} // namespace

std::optional<int> RunCommandLine(const std::vector<std::string>& args, CommandLineStreams s,
                                  GuiOptions& gui) {
    Parsed p;
    if (const std::optional<int> status = Parse(args, p, s.err)) {
        return status;
    }
    if (p.help) {
        s.out << kUsage;
        return kDone;
    }
    if (p.version) {
        s.out << "TELVOR-Quent " << TELVOR_VERSION << "\n";
        return kDone;
    }
    if (p.reportFile) {
        std::vector<std::string> reportArgs = {"--report", *p.reportFile};
        std::optional<std::string> encoding = p.reportEncoding;
        if (!encoding) {
            // Reports come out as the program saves them.
            const SettingsFile settings(QString::fromStdString(p.config.value_or("")));
            encoding = ReportEncodingName(settings.Encoding().value_or(ReportEncoding::Utf8));
        }
        reportArgs.push_back("--encoding");
        reportArgs.push_back(*encoding);
        return RunReportCommand(reportArgs, s.out, s.err);
    }
    if (p.summary) {
        std::string folder = p.summaryFolder.value_or("");
        if (folder.empty()) {
            const SettingsFile settings(QString::fromStdString(p.config.value_or("")));
            folder = settings.ResultsDir().toStdString();
        }
        return PrintResultsSummary(PathFromUtf8(folder), s.out, s.err);
    }
    if (p.setOperator || p.resultsDir || p.defaultEncoding) {
        return ChangeSettings(p, s);
    }
    gui.configFile = QString::fromStdString(p.config.value_or(""));
    return std::nullopt;
}

std::optional<int> HandleCommandLine(int argc, char** argv, GuiOptions& gui) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        // UTF-8 on POSIX; the ANSI code page on Windows.
        args.push_back(QString::fromLocal8Bit(argv[i]).toStdString());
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
    return RunCommandLine(args, {std::cout, std::cerr, std::cin, terminal}, gui);
}

} // namespace telvor

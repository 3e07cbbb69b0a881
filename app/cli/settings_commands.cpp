#include "app/cli/command.h"

#include <QDir>
#include <QFileInfo>

#include <iostream>
#include <sodium.h>

#include "results/storage/password_hash.h"
#include "results/text_encoding.h"

#ifdef _WIN32
#include "ui/workstation/win32/win32_console.h"
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace telvor::cli::settings {

namespace fs = std::filesystem;

namespace {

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

} // namespace

int Run(const ParsedCommandLine& p, Console& console) {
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

} // namespace telvor::cli::settings

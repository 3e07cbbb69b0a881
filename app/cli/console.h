#pragma once
// The console a command speaks in: its messages in the console's character set, and the
// process's standard streams made ready for a command, each platform its own way
// (console_posix.cpp, console_win32.cpp).

#include <QCoreApplication>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/console_text.h"
#include "base/problem.h"
#include "ui/operator_messages.h"

namespace telvor::cli {

// The context of the command line's own texts.
struct CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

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

// Before anything is opened: a journal must never get the number of a closed stderr.
void HoldStandardDescriptors();

// The arguments after the program's name, in UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Standard output takes a command's bytes as they are.
void BinaryStandardOutput();

// The console made ready for a command's messages; whether standard input is a terminal.
bool OpenCommandConsole();

// Drawing a PDF needs the fonts of a GUI application but no screen.
void UseOffscreenPlatform();

// Runs `command` on the process's standard streams.
std::optional<int> RunOnStandardStreams(bool inIsTerminal,
                                        const std::function<std::optional<int>(CommandLineStreams)>& command);

} // namespace telvor::cli

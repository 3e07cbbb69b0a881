#pragma once
// The command line of telvor-quent: every command and option, parsed once. Without a command
// the examination window starts.

#include <QString>

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/problem.h"

namespace telvor {

// The exit statuses, the same for every command.
enum ExitStatus : int {
    kExitDone = 0,     // done
    kExitFailed = 1,   // the program could not do it: the system refused a read or a write
    kExitBadInput = 2, // bad input or usage: the options, or a file that is not what it should be
};
int ExitStatusFor(const Problem& problem);

struct GuiOptions {
    QString configFile; // empty: the platform's config location
    bool operatorWindow = false; // the operator's window instead of the examination's
};

// Runs the command the arguments name and gives its exit status; nullopt when the
// examination window is to start, with `gui` filled in. Creates the application object
// for a command itself, so it is called before the window's.
std::optional<int> HandleCommandLine(int argc, char** argv, GuiOptions& gui);

// The same over arguments without the program name (UTF-8), with the streams and the
// password source given (tests pass their own). Messages are in the installed operator
// language, written in `consoleCharset` (empty: UTF-8). Output that does not reach `out` or
// `err` fails the command, whatever it did.
struct CommandLineStreams {
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    bool inIsTerminal = false;
    std::string consoleCharset;
    // Closes `out` once the command is done and gives why a write to it failed, if one did;
    // unset, the stream's state alone tells.
    std::function<std::error_code()> closeOut = nullptr;
};
std::optional<int> RunCommandLine(const std::vector<std::string>& args, CommandLineStreams streams,
                                  GuiOptions& gui);

// The text --help prints, in the installed operator language.
QString HelpText();

} // namespace telvor

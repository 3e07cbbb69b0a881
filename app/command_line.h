#pragma once
// The command line of telvor-quent. Without a command it starts the examination.

#include <QString>

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace telvor {

struct GuiOptions {
    QString configFile; // empty: the platform's config location
};

// Runs the command the arguments name and gives its exit status; nullopt when
// the examination window is to start, with `gui` filled in.
std::optional<int> HandleCommandLine(int argc, char** argv, GuiOptions& gui);

// The same over arguments without the program name, with the streams and the
// password source given (tests pass their own).
struct CommandLineStreams {
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    bool inIsTerminal = false;
};
std::optional<int> RunCommandLine(const std::vector<std::string>& args, CommandLineStreams streams,
                                  GuiOptions& gui);

} // namespace telvor

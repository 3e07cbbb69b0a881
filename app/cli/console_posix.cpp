#include "app/cli/console.h"

#include <iostream>
#include <unistd.h>

namespace telvor::cli {

void HoldStandardDescriptors() {
    HoldClosedStandardDescriptors();
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(QString::fromLocal8Bit(argv[i]).toStdString()); // UTF-8
    }
    return args;
}

void BinaryStandardOutput() {}

bool OpenCommandConsole() {
    return ::isatty(STDIN_FILENO) != 0;
}

void UseOffscreenPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

std::optional<int>
RunOnStandardStreams(bool inIsTerminal,
                     const std::function<std::optional<int>(CommandLineStreams)>& command) {
    StandardOutputBuffer buffer;
    std::ostream out(&buffer);
    return command(
        {out, std::cerr, std::cin, inIsTerminal, ConsoleCharset(), [&buffer] { return buffer.Close(); }});
}

} // namespace telvor::cli

#include "app/cli/console.h"

#include <fcntl.h>
#include <io.h>
#include <iostream>
#include <windows.h>

#include <shellapi.h>

namespace telvor::cli {

void HoldStandardDescriptors() {}

std::vector<std::string> ProgramArguments(int, char**) {
    // The wide command line: argv holds the ANSI code page, which lacks most of Unicode.
    std::vector<std::string> args;
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) {
            args.push_back(QString::fromWCharArray(wide[i]).toStdString());
        }
        LocalFree(wide);
    }
    return args;
}

void BinaryStandardOutput() {
    // CR LF is already in the text; text mode would double the CR. A window program
    // started with no console has no stdout descriptor (-2), which _setmode must not get.
    if (_fileno(stdout) >= 0) {
        _setmode(_fileno(stdout), _O_BINARY);
    }
}

bool OpenCommandConsole() {
    SetConsoleOutputCP(CP_UTF8);
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

void UseOffscreenPlatform() {}

std::optional<int>
RunOnStandardStreams(bool inIsTerminal,
                     const std::function<std::optional<int>(CommandLineStreams)>& command) {
    // The console the command was started from has its own stream buffers.
    return command({std::cout, std::cerr, std::cin, inIsTerminal, ConsoleCharset()});
}

} // namespace telvor::cli

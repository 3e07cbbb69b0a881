// A window program (no console of its own) that uses the console the way telvor-quent's
// command line does: print, ask a password, or give the console up for the window.

#include "ui/workstation/win32/win32_console.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

bool HasConsole() {
    HANDLE output = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(output);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const std::string marker = argc > 2 ? argv[2] : "";
    telvor::CommandLineConsole console;
    // As the command line does: UTF-8 bytes, written as they are.
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    if (mode == "print") {
        std::cout << "out: TELVOR-Quent " << marker << " отчёт\n";
        std::cerr << "err: " << marker << "\n";
        return 3;
    }
    if (mode == "prompt") {
        std::cerr << "Пароль " << marker << ": " << std::flush;
        const std::optional<std::string> typed = telvor::ReadConsoleLineHidden();
        std::cout << "\ngot [" << typed.value_or("nothing") << "]\n";
        return typed ? 0 : 1;
    }
    if (mode == "window") {
        const bool attached = console.Attached() && HasConsole();
        console.Detach();
        return attached && !HasConsole() ? 0 : 1;
    }
    return 2;
}

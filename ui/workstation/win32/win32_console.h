#pragma once
// A window program on Windows starts without a console: the command line speaks in the
// console it was started from, and asks the operator's password there. Free of Qt and of
// <windows.h> in its interface.

#include <memory>
#include <optional>
#include <string>

namespace telvor {

// Attaches to the console of the parent process, if it has one (or keeps the one the
// process was given), and points the standard streams that are not redirected to a file or
// a pipe at it; what is redirected stays where it goes. Detach() or the end of its life lets
// the console go and gives it back its code pages, so that the examination window runs with
// no console at all.
class CommandLineConsole {
public:
    explicit CommandLineConsole(bool attach = true);
    ~CommandLineConsole();
    CommandLineConsole(const CommandLineConsole&) = delete;
    CommandLineConsole& operator=(const CommandLineConsole&) = delete;

    bool Attached() const { return attached_; }
    void Detach();

private:
    struct Streams;
    void Reopen(int index); // 0 stdin, 1 stdout, 2 stderr

    bool attached_ = false;
    unsigned outputCodePage_ = 0;
    unsigned inputCodePage_ = 0;
    std::unique_ptr<Streams> streams_;
};

// Whether standard input is a console (and not a file or a pipe).
bool StandardInputIsConsole();

// One line typed at the console, not echoed, in UTF-8 and without its line end; nullopt
// when standard input is no console or it closed before a line was typed.
std::optional<std::string> ReadConsoleLineHidden();

} // namespace telvor

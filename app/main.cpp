#include "app/app_setup.h"

#ifdef _WIN32
#include "ui/workstation/win32/win32_console.h"
#endif

int main(int argc, char** argv) {
    {
#ifdef _WIN32
        // A window program has no console: a command speaks in the one it was started
        // from, and the examination window lets it go.
        const telvor::CommandLineConsole console(argc > 1);
#endif
        if (const auto exitCode = telvor::HandleCommandLine(argc, argv)) {
            return *exitCode;
        }
    }
    return telvor::RunExamination(argc, argv);
}

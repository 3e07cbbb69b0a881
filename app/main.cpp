#include "app/app_setup.h"

#include <utility>

#ifdef _WIN32
#include "ui/workstation/win32/win32_console.h"
#endif

int main(int argc, char** argv) {
    telvor::GuiOptions gui;
    {
#ifdef _WIN32
        // A window program has no console: a command speaks in the one it was started
        // from, and the examination window lets it go.
        const telvor::CommandLineConsole console(argc > 1);
#endif
        if (const auto exitCode = telvor::HandleCommandLine(argc, argv, gui)) {
            return *exitCode;
        }
    }
    if (gui.operatorWindow) {
        return telvor::RunOperatorWindow(argc, argv, std::move(gui));
    }
    return telvor::RunExamination(argc, argv, std::move(gui));
}

#include "app/app_setup.h"

int main(int argc, char** argv) {
    if (const auto exitCode = telvor::HandleCommandLine(argc, argv)) {
        return *exitCode;
    }
    return telvor::RunExamination(argc, argv);
}

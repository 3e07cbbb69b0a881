#pragma once
// The program's set-up: the command line first, then the examination window.

#include <memory>
#include <optional>

class QApplication;

namespace telvor {

class ExamRecorder;
class OperatorGate;

// Runs what the command line asks for, if anything, and gives the exit code;
// nullopt when the examination window is to start.
std::optional<int> HandleCommandLine(int argc, char** argv);

// Application title, icon and embedded resources.
void SetUpApplication(QApplication& app);

// Where the operator settings and the results go.
std::unique_ptr<OperatorGate> CreateOperatorGate();
std::unique_ptr<ExamRecorder> CreateExamRecorder();

// Creates the main window and the About box and runs the message loop.
int RunExamination(int argc, char** argv);

} // namespace telvor

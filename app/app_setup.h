#pragma once
// The program's set-up: the command line first, then the examination window.

#include <memory>

#include "app/command_line.h"

class QApplication;

namespace telvor {

class ExamRecorder;
class OperatorGate;

// Application title, icon and embedded resources.
void SetUpApplication(QApplication& app);

// Where the operator settings and the results go.
std::unique_ptr<OperatorGate> CreateOperatorGate(const GuiOptions& options);
std::unique_ptr<ExamRecorder> CreateExamRecorder(const GuiOptions& options);

// Creates the main window and the About box with the options the command line left for them
// and runs the message loop.
int RunExamination(int argc, char** argv, GuiOptions options);

class OperatorWindow;

// The operator's window behind the operator gate (app/cli/operator_command.cpp): name and
// password first where the settings hold them; told that no password protects the results
// where they hold neither. nullptr when the operator did not get in, `status` then the exit status.
std::unique_ptr<OperatorWindow> EnterOperatorWindow(const QString& configFile, OperatorGate& gate, int& status);
int RunOperatorWindow(int argc, char** argv, GuiOptions options);

} // namespace telvor

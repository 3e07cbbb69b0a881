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

// The operator's window behind the operator gate (app/cli/operator_command.cpp).
int RunOperatorWindow(int argc, char** argv, GuiOptions options);

} // namespace telvor

// A run of the program that a test can kill: the real window with the program's
// gate and recorder takes an examination into set 2, says which clicks it made,
// then waits in the event loop. "start" only opens the window and prints its notice; "whole"
// takes a whole examination of the subject K-2 to its closing screen and ends.

#include <QApplication>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/exam_driver.h"
#include "ui/workstation/embedded_resources.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[2], "run") != 0 && std::strcmp(argv[2], "start") != 0 &&
                      std::strcmp(argv[2], "whole") != 0)) {
        std::fprintf(stderr, "usage: %s CONFIG run|start|whole\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    telvor::EnsureEmbeddedResources();
    std::setlocale(LC_ALL, "");
    telvor::testing::ExamDriver exam(QString::fromLocal8Bit(argv[1]), telvor::SystemRegionalFormats());

    if (std::strcmp(argv[2], "start") == 0) {
        std::printf("NOTICE %s\n", exam.Notice().toStdString().c_str());
        return 0;
    }
    if (std::strcmp(argv[2], "whole") == 0) {
        exam.clock.local.day = 22;
        exam.PassGate();
        exam.Register(QStringLiteral("K-2"), QStringLiteral("Петров П.П."));
        exam.StartTest(std::chrono::milliseconds(60000));
        for (int n = 1; n <= telvor::kSets; ++n) {
            exam.AnswerSet(3 + n);
        }
        return exam.form->ExamStage() == telvor::kStageFinished ? 0 : 1;
    }
    exam.PassGate();
    exam.Register(QStringLiteral("K-1"), QStringLiteral("Иванов И.И."));
    exam.Click(3, std::chrono::milliseconds(2000));
    exam.StartTest(std::chrono::milliseconds(60000));
    exam.AnswerSet(5);
    exam.EndExposure();
    std::string clicked;
    for (const int cell : {exam.KeyCells()[0], exam.OtherCell(), exam.KeyCells()[0]}) {
        exam.Click(cell, std::chrono::milliseconds(650));
        clicked += (clicked.empty() ? "" : ",") + std::to_string(cell);
    }
    // Every click above has been through the recorder; the test may kill us now.
    std::printf("CLICKED %s\n", clicked.c_str());
    std::fflush(stdout);
    return app.exec();
}

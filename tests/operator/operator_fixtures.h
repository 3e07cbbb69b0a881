#pragma once
// What the tests of the operator's window share: results files on disk, the program run as
// the command line runs it, and Qt's own file dialog answered from the keyboard.

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "results/results_file.h"
#include "support/storage_fixtures.h"
#include "support/wait_until.h"

namespace telvor::testing {

inline QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// The Qt file dialog on the screen, or null.
inline QFileDialog* ShownFileDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QFileDialog*>(w); d != nullptr && d->isVisible()) {
            return d;
        }
    }
    return nullptr;
}

// Types `path` into the open file dialog's name field and presses Enter.
inline void AnswerFileDialog(const std::filesystem::path& path) {
    ASSERT_TRUE(WaitUntil([] { return ShownFileDialog() != nullptr; })) << "no file dialog";
    QFileDialog* dialog = ShownFileDialog();
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    name->setText(Q(path));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return ShownFileDialog() == nullptr; }, std::chrono::seconds(5)))
        << "the file dialog took no " << path;
}

// The program (TELVOR_QUENT) with `arguments`: its standard output, the run checked.
inline QByteArray RunProgram(const QStringList& arguments) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(qEnvironmentVariable("TELVOR_QUENT"), arguments);
    EXPECT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    return program.readAllStandardOutput();
}

// Every file under `folder`, by its path there, with its bytes.
inline std::map<std::string, std::string> Tree(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[std::filesystem::relative(entry.path(), folder).generic_string()] = Slurp(entry.path());
        }
    }
    return files;
}

inline void WriteResults(const std::filesystem::path& file, const ExaminationData& data) {
    Spit(file, WriteResultsJson(data));
}

} // namespace telvor::testing

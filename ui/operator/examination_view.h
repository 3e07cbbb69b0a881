#pragma once
// One examination: its report as --report gives it, the chart of the printed report, print and
// PDF, and the same subject's examinations one after another.

#include <QDialog>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "results/examination_data.h"
#include "ui/operator/examinations_model.h"

class QLabel;
class QPlainTextEdit;
class QPrinter;
class QTableWidget;

namespace telvor {

class ExaminationView final : public QDialog {
    Q_OBJECT
public:
    // `history`: the examinations of the same code, this one among them.
    ExaminationView(const ExaminationRow& row, std::vector<ExaminationRow> history,
                    QWidget* parent = nullptr);

    // The report's bytes as --report writes them in UTF-8; empty when the file did not read.
    const std::string& ReportBytes() const { return report_; }
    // The printed report, on a printer set up already.
    void Print(QPrinter& printer);
    // The PDF --pdf writes; the operator is told when it could not be written.
    bool SavePdf(const QString& file);

private:
    void AskPrint();
    void AskSavePdf();

    QString path_;
    std::string report_;
    std::optional<ExaminationData> data_;
    QPlainTextEdit* text_ = nullptr;
    QLabel* problem_ = nullptr;
};

} // namespace telvor

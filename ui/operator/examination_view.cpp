/*
 * Shows one examination in a dialog: report text, charts, and a table of the examinations passed
 * in as its history. The constructor does all the loading: it reads the results file once, derives
 * the report text and the parsed data from the same bytes, and keeps both or neither. The parsed
 * data then feeds the chart, printing and the PDF, so a file that fails leaves a problem message
 * and the history, with print and PDF disabled. The two chart widgets paint only from what they
 * were given at construction. Print and SavePdf render the report afresh from the parsed data, and
 * the Ask methods put a dialog in front of them.
 */
#include "ui/operator/examination_view.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "results/regional_formats.h"
#include "results/report_text.h"
#include "results/results_file.h"
#include "results/storage/durable_file.h"
#include "results/text_encoding.h"
#include "ui/look.h"
#include "ui/operator_messages.h"
#include "ui/report_pdf.h"

namespace telvor {

namespace {

// The chart the printed report draws, at the widget's size.
class SetsChart final : public QWidget {
public:
    // Keeps a reference, not a copy: the examination must outlive the widget and stay at the same
    // address. ExaminationView passes the content of its own data_, which it sets once, before the
    // chart is made.
    explicit SetsChart(const ExaminationData& examination) : data_(examination) {
        setObjectName(QStringLiteral("chart"));
        setMinimumSize(560, 300);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        PaintSetsChart(painter, QRectF(rect()).adjusted(8, 8, -8, -8), data_);
    }

private:
    const ExaminationData& data_;
};

// Tcp and the N+ total of each examination of a subject, one after another.
class RepeatChart final : public QWidget {
public:
    explicit RepeatChart(std::vector<ExaminationRow> rows) : rows_(std::move(rows)) {
        setObjectName(QStringLiteral("repeatChart"));
        setMinimumSize(360, 180);
    }

protected:
    // Two scales share one plot: bars measured against plusTop on the left axis, the line against
    // timeTop on the right. Everything is recomputed on each paint, so resizing needs no further
    // handling.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const QFontMetrics metrics(font());
        // The margins hold the lettering: two text lines on top for the title and the scale
        // maxima, one below for the dates, 40 at the left and 48 at the right. The right one is
        // the 4 gap plus the 44 wide label drawn further down, so these numbers change together.
        const QRectF plot = QRectF(rect()).adjusted(40, metrics.height() * 2 + 8, -48, -metrics.height() - 8);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(rect()).adjusted(8, 4, -8, 0), Qt::AlignLeft | Qt::AlignTop,
                         ExaminationView::tr("N+ за обследование (столбцы) и Tcp, сек (линия)"));
        // Leaving here also guards the division by rows_.size() below.
        if (rows_.empty()) {
            return;
        }
        // Starting from a fixed top keeps the bars of different subjects comparable; only a
        // greater total stretches the scale. With totals 18 and 27 the top stays 45 and the taller
        // bar fills 60% of the height.
        int plusTop = 45; // five sets of nine
        double timeTop = 1;
        for (const ExaminationRow& r : rows_) {
            plusTop = std::max(plusTop, r.NPlusTotal());
            // A missing Tcp counts as 0 here and so never raises the scale.
            timeTop = std::max(timeTop, r.tcp.value_or(0));
        }
        // Rounded up to give a whole number as the axis label: a longest time of 2.35 makes the
        // top 3. As timeTop starts at 1, it cannot be zero when the points are divided by it.
        timeTop = std::ceil(timeTop);
        // Each examination gets an equal slot. At the minimum width of 360 the plot is 272 wide,
        // so four examinations get 68 each, with centres 34, 102, 170 and 238 from the left axis.
        const double slot = plot.width() / static_cast<double>(rows_.size());
        const auto centre = [&](std::size_t i) {
            return plot.left() + (static_cast<double>(i) + 0.5) * slot;
        };
        painter.drawLine(plot.bottomLeft(), plot.bottomRight());
        painter.drawLine(plot.bottomLeft(), plot.topLeft());
        painter.drawLine(plot.bottomRight(), plot.topRight());
        painter.drawText(QRectF(0, plot.top() - metrics.height(), plot.left() - 4, metrics.height()),
                         Qt::AlignRight, QString::number(plusTop));
        painter.drawText(QRectF(plot.right() + 4, plot.top() - metrics.height(), 44, metrics.height()),
                         Qt::AlignLeft, QString::number(timeTop));
        QPainterPath line;
        std::vector<QPointF> points;
        bool started = false;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const ExaminationRow& r = rows_[i];
            const double height = plot.height() * r.NPlusTotal() / plusTop;
            // The bar reaches 0.3 of a slot to either side of the centre, which leaves 40% of the
            // slot as the gap between neighbours.
            painter.fillRect(QRectF(centre(i) - slot * 0.3, plot.bottom() - height, slot * 0.6, height),
                             kChartPlusColor);
            painter.drawText(QRectF(centre(i) - slot / 2, plot.bottom() + 2, slot, metrics.height()),
                             Qt::AlignHCenter | Qt::AlignTop,
                             r.registered.toString(QStringLiteral("dd.MM.yy")));
            // An examination without Tcp keeps its bar and date but gets no point; the line runs
            // straight on to the next examination that has one.
            if (r.tcp) {
                const QPointF at(centre(i), plot.bottom() - plot.height() * *r.tcp / timeTop);
                // The first point must open the path with moveTo, as a lineTo on an empty path
                // would draw from the widget's corner at (0, 0).
                started ? line.lineTo(at) : line.moveTo(at);
                started = true;
                // Kept aside so that the dots are drawn after the line and lie on top of it.
                points.push_back(at);
            }
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kChartTimeColor, 2));
        painter.drawPath(line);
        // Set only after drawPath: with a brush active the painter would fill the area enclosed by
        // the line instead of just stroking it.
        painter.setBrush(kChartTimeColor);
        for (const QPointF& at : points) {
            painter.drawEllipse(at, 3.5, 3.5);
        }
    }

private:
    std::vector<ExaminationRow> rows_;
};

} // namespace

// `history` is taken by value because it is sorted here; the caller's order stays as it was.
ExaminationView::ExaminationView(const ExaminationRow& row, std::vector<ExaminationRow> history,
                                 QWidget* parent)
    : QDialog(parent), path_(row.path) {
    setObjectName(QStringLiteral("examination"));
    // Both values go into one arg() call, so a code that itself contains something like %2 is not
    // replaced by the name.
    setWindowTitle(tr("Обследование %1 — %2").arg(row.code, row.name));

    // The size limit keeps an oversized file from being loaded whole into the dialog.
    const Result<std::string> text = ReadRegularFile(PathFromUtf8(path_.toStdString()), kMaxResultsFileBytes);
    QString failure;
    if (!text) {
        failure = OperatorMessage({text.problem().code, path_.toStdString(), text.problem().detail});
    } else {
        // As --report gives it: the same function over the same regional forms.
        const Result<std::string> report = ReportText(*text, SystemRegionalFormats(), ReportEncoding::Utf8);
        Result<ExaminationData> parsed = ReadResultsJson(*text);
        // Both results are needed. When both fail the report's problem is the one shown, as it is
        // looked at first.
        if (!report || !parsed) {
            const Problem& inside = report ? parsed.problem() : report.problem();
            failure = OperatorMessage({inside.code, path_.toStdString(), DescribeParseError(inside)});
        } else {
            // Set together, so that the text on screen and the chart, print and PDF always come
            // from the same reading of the file.
            report_ = *report;
            data_ = std::move(parsed).value();
        }
    }

    auto* layout = new QVBoxLayout(this);
    problem_ = new QLabel(failure);
    problem_->setObjectName(QStringLiteral("problem"));
    problem_->setWordWrap(true);
    problem_->setVisible(!failure.isEmpty());
    layout->addWidget(problem_);

    auto* top = new QSplitter(Qt::Horizontal);
    text_ = new QPlainTextEdit;
    text_->setObjectName(QStringLiteral("report"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The length is passed explicitly, so the text does not depend on a terminating zero.
    text_->setPlainText(QString::fromUtf8(report_.data(), static_cast<qsizetype>(report_.size())));
    top->addWidget(text_);
    // Without parsed data there is nothing for the chart to refer to, so the splitter holds the
    // empty text alone.
    if (data_) {
        top->addWidget(new SetsChart(*data_));
    }
    // The report's widest lines whole beside the chart.
    top->setSizes({QFontMetrics(text_->font()).horizontalAdvance(QString(100, QLatin1Char('0'))), 560});
    layout->addWidget(top, 3);

    auto* same = new QLabel(tr("Обследования с тем же кодом, по дате:"));
    layout->addWidget(same);
    // Oldest first. The table and the repeat chart are both filled from this order, so row i of
    // the table is bar i of the chart.
    std::sort(history.begin(), history.end(),
              [](const ExaminationRow& a, const ExaminationRow& b) { return a.registered < b.registered; });
    auto* bottom = new QHBoxLayout;
    auto* table = new QTableWidget(static_cast<int>(history.size()), 5);
    table->setObjectName(QStringLiteral("history"));
    table->setHorizontalHeaderLabels({ExaminationsModel::ColumnTitle(ExaminationsModel::Registered),
                                      ExaminationsModel::ColumnTitle(ExaminationsModel::State),
                                      tr("N+ всего"), ExaminationsModel::ColumnTitle(ExaminationsModel::Tcp),
                                      ExaminationsModel::ColumnTitle(ExaminationsModel::V)});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    for (int i = 0; i < static_cast<int>(history.size()); ++i) {
        const ExaminationRow& r = history[static_cast<std::size_t>(i)];
        // The cells follow the order of the header labels above; a new column needs an entry in
        // both lists and a larger column count in the table.
        const QStringList cells = {r.registered.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                   ExaminationsModel::StateText(r.state), QString::number(r.NPlusTotal()),
                                   r.tcp ? QLocale().toString(*r.tcp, 'f', 2) : QString(),
                                   r.v ? QLocale().toString(*r.v, 'f', 2) : QString()};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // The examination on show is set in bold. It is matched by path, because the code is
            // common to the whole list.
            if (r.path == path_) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            table->setItem(i, c, item);
        }
    }
    table->resizeColumnsToContents();
    same->setBuddy(table);
    bottom->addWidget(table, 1);
    // The chart takes its own copy, as `history` ends with the constructor.
    bottom->addWidget(new RepeatChart(history), 1);
    layout->addLayout(bottom, 2);

    auto* buttons = new QDialogButtonBox;
    auto* print = buttons->addButton(tr("Печать…"), QDialogButtonBox::ActionRole);
    print->setObjectName(QStringLiteral("print"));
    print->setShortcut(QKeySequence::Print);
    auto* pdf = buttons->addButton(tr("Сохранить PDF…"), QDialogButtonBox::ActionRole);
    pdf->setObjectName(QStringLiteral("savePdf"));
    pdf->setShortcut(QKeySequence::Save);
    // Print and SavePdf check data_ again themselves, since they are public and can be called
    // without these buttons.
    print->setEnabled(data_.has_value());
    pdf->setEnabled(data_.has_value());
    buttons->addButton(tr("Закрыть"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("close"));
    connect(print, &QPushButton::clicked, this, &ExaminationView::AskPrint);
    connect(pdf, &QPushButton::clicked, this, &ExaminationView::AskSavePdf);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    text_->setFocus();
    resize(1280, 800);
}

void ExaminationView::Print(QPrinter& printer) {
    if (!data_) {
        return;
    }
    // Applied here even though AskPrint did so already: the operator may have changed the layout
    // in the print dialog, and another caller's printer may never have had it.
    printer.setPageLayout(ReportPageLayout());
    printer.setCreator(QStringLiteral("TELVOR-Quent"));
    PaintReport(printer, RenderReport(*data_, SystemRegionalFormats()), *data_);
}

void ExaminationView::AskPrint() {
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog opens so that it starts from the report's page.
    printer.setPageLayout(ReportPageLayout());
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(tr("Печать отчёта"));
    if (dialog.exec() == QDialog::Accepted) {
        Print(printer);
    }
}

// Returns true only when the file was written. Without parsed data it returns false and shows no
// message; the reading problem already stands at the top of the dialog.
bool ExaminationView::SavePdf(const QString& file) {
    if (!data_) {
        return false;
    }
    const Status written = WriteReportPdf(PathFromUtf8(file.toStdString()),
                                          RenderReport(*data_, SystemRegionalFormats()), *data_);
    if (!written) {
        QMessageBox::warning(this, windowTitle(), OperatorMessage(written.problem()));
        return false;
    }
    return true;
}

void ExaminationView::AskSavePdf() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // completeBaseName drops only the last suffix, so a results file a.b.json is offered as
    // a.b.pdf.
    const QString suggested =
        folder + QLatin1Char('/') + QFileInfo(path_).completeBaseName() + QStringLiteral(".pdf");
    const QString file =
        QFileDialog::getSaveFileName(this, tr("Сохранить PDF"), suggested, tr("Документы PDF (*.pdf)"));
    // An empty name means that the operator cancelled the dialog.
    if (!file.isEmpty()) {
        SavePdf(file);
    }
}

} // namespace telvor

#include "ui/report_pdf.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/clock.h"
#include "results/regional_formats.h"
#include "results/report_file.h"
#include "results/storage/printed_report.h"
#include "results/storage/summary.h"
#include "ui/look.h"

namespace telvor {

namespace {

// Device units: 1/720 inch, a tenth of a point.
constexpr int kResolution = 720;
constexpr double kMaxReportPoints = 8.0;
constexpr double kMinReportPoints = 4.0;

struct Units {
    double dpi;
    double Mm(double mm) const { return mm * dpi / 25.4; }
    double Pt(double points) const { return points * dpi / 72.0; }
};

QFont PrintFont(Face face, double points) {
    QFont font(FamilyFor(face));
    font.setStyleHint(face == Face::CourierNew ? QFont::Monospace : QFont::SansSerif);
    font.setFixedPitch(face == Face::CourierNew);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    font.setPointSizeF(points);
    return font;
}

// 8 pt (a pitch of 4.8 pt), smaller only where the longest line would not fit: the largest size at which the
// longest line fits the width.
QFont ReportFont(const std::vector<QString>& lines, double width, QPaintDevice* device) {
    QFont font = PrintFont(Face::CourierNew, kMaxReportPoints);
    double widest = 0;
    const QFontMetricsF metrics(font, device);
    for (const QString& line : lines) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    if (widest > width) {
        const double points = std::floor(kMaxReportPoints * width / widest * 10) / 10;
        font.setPointSizeF(std::max(kMinReportPoints, points));
    }
    return font;
}

// The lines as printed: one that is too wide even at the smallest size goes on over the lines it
// needs (a code or a name of hundreds of letters), so that nothing is cut off at the margin.
std::vector<QString> WrappedLines(const std::vector<QString>& lines, const QFontMetricsF& metrics,
                                  double width) {
    std::vector<QString> printed;
    for (QString rest : lines) {
        while (metrics.horizontalAdvance(rest) > width) {
            qsizetype fits = 1;
            qsizetype over = rest.size();
            while (over - fits > 1) {
                const qsizetype middle = (fits + over) / 2;
                if (metrics.horizontalAdvance(rest.left(middle)) <= width) {
                    fits = middle;
                } else {
                    over = middle;
                }
            }
            if (fits > 1 && rest.at(fits - 1).isHighSurrogate()) {
                --fits;
            }
            printed.push_back(rest.left(fits));
            rest.remove(0, fits);
        }
        printed.push_back(rest);
    }
    return printed;
}

struct SetBar {
    int set = 0;
    int plus = 0;
    int minus = 0;
    double seconds = 0;
};

std::vector<SetBar> ChartData(const ExaminationData& data) {
    const ExaminationScore score = ScoreRecorded(data);
    std::vector<SetBar> bars;
    for (const SetRecord& s : data.sets) {
        if (s.set < 1 || s.set > kSets) {
            continue;
        }
        const SetScore& sc = score.scores[static_cast<std::size_t>(s.set)];
        bars.push_back({s.set, sc.NPlus, sc.NMinus, SecondsOf(s.timeMs)});
    }
    return bars;
}

// A step of 1, 2 or 5 times a power of ten that gives at most `ticks` intervals.
double NiceStep(double span, int ticks) {
    const double raw = std::max(span, 1e-9) / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw) {
            return m * power;
        }
    }
    return 10 * power;
}

QString Number(double value) {
    return QString::number(value, 'g', 6);
}

void DrawChart(QPainter& painter, const QRectF& area, const std::vector<SetBar>& bars) {
    // In the device's own units: the PDF's tenths of a point, a printer's dots, a screen's pixels.
    const Units u{static_cast<double>(painter.device()->logicalDpiY())};
    const QFont title = PrintFont(Face::Arial, 10);
    const QFont label = PrintFont(Face::Arial, 8);
    const QFontMetricsF labelMetrics(label, painter.device());

    painter.setFont(title);
    const QRectF titleBox(area.left(), area.top(), area.width(), u.Mm(8));
    painter.setPen(Qt::black);
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("Число верных (N+) и неверных (N-) выборов и время (T) по наборам"));

    const double legendWidth = u.Mm(44);
    const QRectF plot(area.left() + u.Mm(16), area.top() + u.Mm(12),
                      area.width() - u.Mm(16) - u.Mm(14) - legendWidth, area.height() - u.Mm(12) - u.Mm(14));

    int countTop = 9;
    double timeLow = 0;
    double timeHigh = 0;
    for (const SetBar& b : bars) {
        countTop = std::max({countTop, b.plus, b.minus});
        timeLow = std::min(timeLow, b.seconds);
        timeHigh = std::max(timeHigh, b.seconds);
    }
    const int countStep = std::max(1, static_cast<int>(std::ceil(countTop / 10.0)));
    countTop = (countTop + countStep - 1) / countStep * countStep;
    const double timeStep = NiceStep(std::max(timeHigh - timeLow, 10.0), 6);
    timeLow = std::floor(timeLow / timeStep) * timeStep;
    timeHigh = std::max(timeLow + timeStep, std::ceil(timeHigh / timeStep) * timeStep);

    const auto countY = [&](double n) { return plot.bottom() - n * plot.height() / countTop; };
    const auto timeY = [&](double t) {
        return plot.bottom() - (t - timeLow) * plot.height() / (timeHigh - timeLow);
    };
    const double slot = plot.width() / kSets;
    const auto slotCentre = [&](int set) { return plot.left() + (set - 0.5) * slot; };

    // Grid and the count axis on the left.
    painter.setFont(label);
    for (int n = 0; n <= countTop; n += countStep) {
        const double y = countY(n);
        painter.setPen(QPen(QColor(0xD0, 0xD0, 0xD0), u.Pt(0.4)));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(plot.left() - u.Mm(8), y - u.Mm(3), u.Mm(6.5), u.Mm(6)),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(n));
    }
    // The time axis on the right.
    for (double t = timeLow; t <= timeHigh + timeStep / 1000; t += timeStep) {
        const double y = timeY(t);
        painter.setPen(QPen(Qt::black, u.Pt(0.5)));
        painter.drawLine(QPointF(plot.right(), y), QPointF(plot.right() + u.Mm(1), y));
        painter.drawText(QRectF(plot.right() + u.Mm(1.5), y - u.Mm(3), u.Mm(12), u.Mm(6)),
                         Qt::AlignLeft | Qt::AlignVCenter, Number(t));
    }

    // Bars: N+ left of the set's centre, N- right of it.
    const double barWidth = slot * 0.28;
    const double gap = slot * 0.04;
    for (const SetBar& b : bars) {
        const double centre = slotCentre(b.set);
        if (b.plus > 0) {
            painter.fillRect(QRectF(QPointF(centre - gap / 2 - barWidth, countY(b.plus)),
                                    QPointF(centre - gap / 2, plot.bottom())),
                             kChartPlusColor);
        }
        if (b.minus > 0) {
            painter.fillRect(QRectF(QPointF(centre + gap / 2, countY(b.minus)),
                                    QPointF(centre + gap / 2 + barWidth, plot.bottom())),
                             kChartMinusColor);
        }
    }

    // The answer time as a line over the bars.
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!bars.empty()) {
        QPainterPath line;
        line.moveTo(slotCentre(bars.front().set), timeY(bars.front().seconds));
        for (std::size_t i = 1; i < bars.size(); ++i) {
            line.lineTo(slotCentre(bars[i].set), timeY(bars[i].seconds));
        }
        painter.setPen(QPen(kChartTimeColor, u.Pt(1.0)));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(line);
        painter.setBrush(kChartTimeColor);
        for (const SetBar& b : bars) {
            painter.drawEllipse(QPointF(slotCentre(b.set), timeY(b.seconds)), u.Pt(1.6), u.Pt(1.6));
        }
    }

    // Axes, set numbers and axis titles.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, u.Pt(0.6)));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.drawLine(plot.bottomRight(), plot.topRight());
    for (int set = 1; set <= kSets; ++set) {
        painter.drawText(QRectF(slotCentre(set) - slot / 2, plot.bottom() + u.Mm(1), slot, u.Mm(5)),
                         Qt::AlignHCenter | Qt::AlignTop, QString::number(set));
    }
    painter.drawText(QRectF(plot.left(), plot.bottom() + u.Mm(7), plot.width(), u.Mm(6)),
                     Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Набор"));
    painter.save();
    painter.translate(area.left() + u.Mm(2), plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, -u.Mm(1), plot.height(), u.Mm(5)),
                     Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Число выборов"));
    painter.restore();
    painter.drawText(QRectF(plot.right() - u.Mm(10), plot.top() - u.Mm(8), u.Mm(24), u.Mm(5)),
                     Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("T, сек"));

    // The legend, right of the plot.
    const double legendLeft = plot.right() + u.Mm(16);
    const double row = labelMetrics.height() * 1.8;
    struct Entry {
        QColor colour;
        bool bar;
        QString text;
    };
    const Entry entries[] = {
        {kChartPlusColor, true, QStringLiteral("N+ — верные выборы")},
        {kChartMinusColor, true, QStringLiteral("N- — неверные выборы")},
        {kChartTimeColor, false, QStringLiteral("T — время выбора, сек")},
    };
    double y = plot.top() + row / 2;
    for (const Entry& e : entries) {
        const QRectF swatch(legendLeft, y - u.Mm(1.5), u.Mm(5), u.Mm(3));
        if (e.bar) {
            painter.fillRect(swatch, e.colour);
        } else {
            painter.setPen(QPen(e.colour, u.Pt(1.0)));
            painter.drawLine(QPointF(swatch.left(), y), QPointF(swatch.right(), y));
            painter.setBrush(e.colour);
            painter.drawEllipse(QPointF(swatch.center().x(), y), u.Pt(1.6), u.Pt(1.6));
            painter.setBrush(Qt::NoBrush);
        }
        painter.setPen(Qt::black);
        painter.drawText(QRectF(swatch.right() + u.Mm(2), y - row / 2, legendWidth - u.Mm(7), row),
                         Qt::AlignLeft | Qt::AlignVCenter, e.text);
        y += row;
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

// The pages as they fill, top to bottom. A first run without a painter counts them, so that
// the second can number each page "of M".
class Sheet {
public:
    Sheet(QPagedPaintDevice& device, QPainter* painter, int pages)
        : writer_(device), painter_(painter), pages_(pages), u_{static_cast<double>(device.logicalDpiY())},
          width_(device.width()), footer_(PrintFont(Face::Arial, 8)),
          height_(device.height() - QFontMetricsF(footer_, &device).lineSpacing() * 2) {}

    // In the device's own units: the PDF's tenths of a point, a printer's dots.
    const Units& U() const { return u_; }
    double Width() const { return width_; }
    double Height() const { return height_; }
    double Top() const { return y_; }
    QPainter* Painter() const { return painter_; }
    QPaintDevice* Device() const { return &writer_; }

    // Room for `height` below, on a new page when this one has too little (and anything on it).
    void Need(double height) {
        if (y_ > 0 && y_ + height > height_) {
            NewPage();
        }
    }
    void Skip(double height) { y_ += height; }

    // One line of text at `x`, on the next page when this one is full.
    void Line(const QFont& font, double x, const QString& text) {
        const QFontMetricsF metrics(font, &writer_);
        Need(metrics.lineSpacing());
        if (painter_ != nullptr) {
            painter_->setFont(font);
            painter_->setPen(Qt::black);
            painter_->drawText(QPointF(x, y_ + metrics.ascent()), text);
        }
        y_ += metrics.lineSpacing();
    }

    // The last page's number; call once, at the end.
    int Finish() {
        Footer();
        return page_;
    }

private:
    void NewPage() {
        Footer();
        if (painter_ != nullptr) {
            writer_.newPage();
        }
        ++page_;
        y_ = 0;
    }
    void Footer() {
        if (painter_ == nullptr) {
            return;
        }
        painter_->setFont(footer_);
        painter_->setPen(Qt::black);
        painter_->drawText(QRectF(0, height_, width_, writer_.height() - height_),
                           Qt::AlignRight | Qt::AlignBottom,
                           QStringLiteral("стр. %1 из %2").arg(page_).arg(pages_));
    }

    QPagedPaintDevice& writer_;
    QPainter* painter_;
    int pages_;
    Units u_;
    double width_;
    QFont footer_;
    double height_; // above the page number
    double y_ = 0;
    int page_ = 1;
};

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Label and value pairs in two columns; a value too wide for its column goes on over the lines it
// needs.
void DrawFields(Sheet& sheet, const std::vector<PrintedField>& fields, double points) {
    if (fields.empty()) {
        return;
    }
    QFont label = PrintFont(Face::Arial, points);
    label.setBold(true);
    const QFont value = PrintFont(Face::Arial, points);
    const QFontMetricsF labelMetrics(label, sheet.Device());
    double column = 0;
    for (const PrintedField& f : fields) {
        column = std::max(column, labelMetrics.horizontalAdvance(Text(f.label) + QStringLiteral(": ")));
    }
    column = std::min(column, sheet.Width() / 2);
    const QFontMetricsF valueMetrics(value, sheet.Device());
    for (const PrintedField& f : fields) {
        const std::vector<QString> parts =
            WrappedLines({Text(f.value)}, valueMetrics, sheet.Width() - column);
        sheet.Need(valueMetrics.lineSpacing());
        sheet.Line(label, 0, Text(f.label) + QLatin1Char(':'));
        sheet.Skip(-labelMetrics.lineSpacing());
        for (const QString& part : parts) {
            sheet.Line(value, column, part);
        }
    }
}

void DrawRule(Sheet& sheet) {
    const Units& u = sheet.U();
    sheet.Need(u.Mm(4));
    if (QPainter* p = sheet.Painter()) {
        p->setPen(QPen(Qt::black, u.Pt(0.5)));
        p->drawLine(QPointF(0, sheet.Top() + u.Mm(2)), QPointF(sheet.Width(), sheet.Top() + u.Mm(2)));
    }
    sheet.Skip(u.Mm(4));
}

// The mean time, SD and V named, and each finished set's scores under named columns.
void DrawSummary(Sheet& sheet, const PrintedSheet& printed) {
    const Units& u = sheet.U();
    if (printed.statistics.empty() && printed.sets.empty()) {
        return;
    }
    QFont title = PrintFont(Face::Arial, 10);
    title.setBold(true);
    const QFont cell = PrintFont(Face::Arial, 9);
    QFont head = cell;
    head.setBold(true);
    const QFont note = PrintFont(Face::Arial, 8);
    const QFontMetricsF metrics(cell, sheet.Device());
    const double rows = static_cast<double>(2 + printed.statistics.size() +
                                            (printed.sets.empty() ? 0 : printed.sets.size() + 3));
    sheet.Skip(u.Mm(4));
    // Kept on one page: the skips between its parts included.
    sheet.Need(std::min(rows * metrics.lineSpacing() * 1.1 + u.Mm(8), sheet.Height()));
    sheet.Line(title, 0,
               printed.incomplete && printed.statistics.empty() ? QStringLiteral("Завершённые наборы")
                                                                : QStringLiteral("Сводка"));
    sheet.Skip(u.Mm(1));
    DrawFields(sheet, printed.statistics, 9);
    if (printed.sets.empty()) {
        return;
    }
    if (!printed.statistics.empty()) {
        sheet.Skip(u.Mm(2));
    }
    // Right-aligned numbers under their names.
    const double columnWidth = u.Mm(18);
    const auto row = [&](const QFont& font, const std::vector<QString>& texts) {
        sheet.Need(metrics.lineSpacing());
        if (QPainter* p = sheet.Painter()) {
            p->setFont(font);
            p->setPen(Qt::black);
            for (std::size_t i = 0; i < texts.size(); ++i) {
                p->drawText(QRectF(static_cast<double>(i) * columnWidth, sheet.Top(), columnWidth - u.Mm(3),
                                   metrics.lineSpacing()),
                            Qt::AlignRight | Qt::AlignVCenter, texts[i]);
            }
        }
        sheet.Skip(metrics.lineSpacing());
    };
    std::vector<QString> names;
    for (const char* name : kSetColumns) {
        names.push_back(Text(name));
    }
    row(head, names);
    for (const std::vector<std::string>& set : printed.sets) {
        std::vector<QString> texts;
        for (const std::string& t : set) {
            texts.push_back(Text(t));
        }
        row(cell, texts);
    }
    sheet.Skip(u.Mm(1));
    sheet.Line(note, 0, Text(kSetColumnsNote));
}

// The psychologist's signature and the date, each on a line of its own to write on.
void DrawSignature(Sheet& sheet) {
    const Units& u = sheet.U();
    const QFont font = PrintFont(Face::Arial, 10);
    const QFontMetricsF metrics(font, sheet.Device());
    sheet.Skip(u.Mm(10));
    sheet.Need(metrics.lineSpacing() + u.Mm(2));
    if (QPainter* p = sheet.Painter()) {
        const QString sign = QStringLiteral("Подпись психолога:");
        const QString date = QStringLiteral("Дата:");
        const double base = sheet.Top() + metrics.ascent();
        const double signEnd = metrics.horizontalAdvance(sign) + u.Mm(2);
        const double dateAt = sheet.Width() * 0.62;
        const double dateEnd = dateAt + metrics.horizontalAdvance(date) + u.Mm(2);
        p->setFont(font);
        p->setPen(Qt::black);
        p->drawText(QPointF(0, base), sign);
        p->drawText(QPointF(dateAt, base), date);
        p->setPen(QPen(Qt::black, u.Pt(0.5)));
        p->drawLine(QPointF(signEnd, base + u.Mm(0.8)), QPointF(dateAt - u.Mm(6), base + u.Mm(0.8)));
        p->drawLine(QPointF(dateEnd, base + u.Mm(0.8)), QPointF(sheet.Width(), base + u.Mm(0.8)));
    }
    sheet.Skip(metrics.lineSpacing() + u.Mm(2));
}

// Lays the whole report out on `sheet`; gives the number of pages.
int LayOut(Sheet& sheet, const std::vector<QString>& texts, const PrintedSheet& printed,
           const ExaminationData& data) {
    const Units& u = sheet.U();
    DrawFields(sheet, printed.header, 10);
    if (printed.incomplete) {
        QFont mark = PrintFont(Face::Arial, 12);
        mark.setBold(true);
        sheet.Skip(u.Mm(1));
        sheet.Line(mark, 0, Text(kIncompleteMark));
    }
    DrawRule(sheet);

    const QFont font = ReportFont(texts, sheet.Width(), sheet.Device());
    for (const QString& text : WrappedLines(texts, QFontMetricsF(font, sheet.Device()), sheet.Width())) {
        sheet.Line(font, 0, text);
    }

    DrawSummary(sheet, printed);

    const double chartHeight = u.Mm(95);
    sheet.Skip(u.Mm(8));
    sheet.Need(chartHeight);
    if (QPainter* p = sheet.Painter()) {
        DrawChart(*p, QRectF(0, sheet.Top(), sheet.Width(), chartHeight), ChartData(data));
    }
    sheet.Skip(chartHeight);

    DrawSignature(sheet);
    return sheet.Finish();
}

} // namespace

QPageLayout ReportPageLayout(QPageSize::PageSizeId paper) {
    return QPageLayout(QPageSize(paper), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                       QPageLayout::Millimeter);
}

void PaintReport(QPagedPaintDevice& device, const ReportLines& lines, const ExaminationData& data,
                 const PrintedPage& page) {
    std::vector<QString> texts;
    for (const std::string& line : lines) {
        texts.push_back(QString::fromStdString(line));
    }
    const PrintedSheet printed = DescribePrintedSheet(
        data, page.labName, page.formats.value_or(ReportFormats(data, SystemRegionalFormats())));
    Sheet counting(device, nullptr, 0);
    const int pages = LayOut(counting, texts, printed, data);
    QPainter painter(&device);
    Sheet sheet(device, &painter, pages);
    LayOut(sheet, texts, printed, data);
}

void PaintSetsChart(QPainter& painter, const QRectF& area, const ExaminationData& data) {
    DrawChart(painter, area, ChartData(data));
}

std::string ReportPdfBytes(const ReportLines& lines, const ExaminationData& data, const PrintedPage& page) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setPageLayout(ReportPageLayout(page.paper));
        writer.setCreator(QStringLiteral("TELVOR-Quent"));
        writer.setTitle(QStringLiteral("Оперативная зрительная память на числа"));
        PaintReport(writer, lines, data, page);
    }
    return bytes.toStdString();
}

Status WriteReportPdf(const std::filesystem::path& file, const ReportLines& lines,
                      const ExaminationData& data, const PrintedPage& page) {
    return WritePrintedReport(file, ReportPdfBytes(lines, data, page));
}

} // namespace telvor

/*
 * Lays out an examination report, its text lines followed by a chart of the sets, on a paged
 * device, and can deliver the result as PDF bytes or a PDF file. The text is measured first to
 * choose one font size, then wrapped and paginated, and the chart goes below it or on a new page.
 * Chart counts are scored afresh from the examination data, while its times come from the set
 * records. Lengths are converted through the device's own DPI, so the same drawing code serves
 * PDF, printer and screen. A device's layout and resolution must be set before painting starts,
 * because the page size is read once at the beginning.
 */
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
#include "results/report_file.h"
#include "results/storage/printed_report.h"
#include "results/storage/summary.h"
#include "ui/look.h"

namespace telvor {

namespace {

// Device units: 1/720 inch, a tenth of a point.
constexpr int kResolution = 720;
// Bounds for ReportFont. The lower one wins over fitting the width, which is why WrappedLines
// still has to handle lines that are too wide.
constexpr double kMaxReportPoints = 8.0;
constexpr double kMinReportPoints = 4.0;

// Converts paper lengths to device units: at 720 dpi, 25.4 mm gives 720 units and 1 pt gives 10.
struct Units {
    double dpi;
    double Mm(double mm) const { return mm * dpi / 25.4; }
    double Pt(double points) const { return points * dpi / 72.0; }
};

// With hinting and kerning off, text width stays close to proportional to the point size, which
// ReportFont relies on when it scales from a single measurement.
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
    // Also keeps the division below from seeing zero: with no lines or only empty ones, widest
    // stays 0 and the 8 pt font is returned.
    if (widest > width) {
        // Rounded down to a tenth so the result does not exceed the width. With 5102 units
        // available and a longest line of 5760, 8 * 5102 / 5760 = 7.08 becomes 7.0 pt.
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
    // Taken by value because the loop below eats it from the front. An empty line skips that loop
    // and is still pushed, so blank lines survive.
    for (QString rest : lines) {
        while (metrics.horizontalAdvance(rest) > width) {
            // Binary search for the longest prefix that fits: `fits` units are taken to fit,
            // `over` units are too wide. With 10 letters of which 6 fit, the pair goes (1,10),
            // (5,10), (5,7), (6,7) and the line splits 6 + 4. Starting at 1 ensures that each pass
            // removes something, even where one letter is wider than the page.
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
            // A cut between the two halves of a surrogate pair would spoil the character on both
            // lines, so the whole pair moves to the next one.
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

// Keeps the order of data.sets, which is also the order in which DrawChart joins the time points.
std::vector<SetBar> ChartData(const ExaminationData& data) {
    const ExaminationScore score = ScoreRecorded(data);
    std::vector<SetBar> bars;
    for (const SetRecord& s : data.sets) {
        // The set number serves both as an index into the scores and as a slot on the chart, so a
        // number outside 1..kSets must not get past here.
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
    // The floor of 1e-9 keeps log10 away from zero. A span of 37 with 6 ticks gives raw 6.17 and
    // power 1, so the first sufficient step is 10, making four intervals.
    const double raw = std::max(span, 1e-9) / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw) {
            return m * power;
        }
    }
    return 10 * power;
}

// The 'g' format drops trailing zeros, so 20.0 is printed as "20".
QString Number(double value) {
    return QString::number(value, 'g', 6);
}

// Painting order matters: grid, bars, time line, axes, legend, each over what came before. The
// painter's font and pen are left changed and antialiasing ends switched off, so a caller that
// goes on drawing must set its own.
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
    // The margins hold the count labels and title on the left, the time labels and legend on the
    // right, the heading above and the set numbers below. An area of 180 by 95 mm leaves a plot of
    // 106 by 69 mm.
    const QRectF plot(area.left() + u.Mm(16), area.top() + u.Mm(12),
                      area.width() - u.Mm(16) - u.Mm(14) - legendWidth, area.height() - u.Mm(12) - u.Mm(14));

    // Starting at 9 keeps low counts from being stretched to full height; starting both times at 0
    // keeps zero on the time axis.
    int countTop = 9;
    double timeLow = 0;
    double timeHigh = 0;
    for (const SetBar& b : bars) {
        countTop = std::max({countTop, b.plus, b.minus});
        timeLow = std::min(timeLow, b.seconds);
        timeHigh = std::max(timeHigh, b.seconds);
    }
    // A whole-number step giving at most ten intervals, with the top rounded up to a multiple of
    // it: a highest count of 23 gives step 3 and top 24.
    const int countStep = std::max(1, static_cast<int>(std::ceil(countTop / 10.0)));
    countTop = (countTop + countStep - 1) / countStep * countStep;
    // Both ends move outwards to multiples of the step: times up to 37 s give an axis of 0 to 40.
    // Where all times are zero or there are no bars, the top becomes one step, 2, so that timeY
    // does not divide by zero.
    const double timeStep = NiceStep(std::max(timeHigh - timeLow, 10.0), 6);
    timeLow = std::floor(timeLow / timeStep) * timeStep;
    timeHigh = std::max(timeLow + timeStep, std::ceil(timeHigh / timeStep) * timeStep);

    // Device y grows downwards, so values are subtracted from the bottom edge.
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
    // Two bars and the gap take 0.60 of a slot, leaving 0.40 of it between neighbouring sets.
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
    // A set missing from the data gets no point, and the line runs straight between its
    // neighbours. A single set shows only its dot.
    if (!bars.empty()) {
        QPainterPath line;
        line.moveTo(slotCentre(bars.front().set), timeY(bars.front().seconds));
        for (std::size_t i = 1; i < bars.size(); ++i) {
            line.lineTo(slotCentre(bars[i].set), timeY(bars[i].seconds));
        }
        painter.setPen(QPen(kChartTimeColor, u.Pt(1.0)));
        // drawPath fills with the current brush, so it has to be empty here; the dots then need it
        // set.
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
    // After the turn, x runs up the page, so the text box is as wide as the plot is high and
    // centred on the new origin. Without the restore, the titles and legend below would be rotated
    // too.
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
    // y is the centre of the current legend row; swatch and text are both placed around it.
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

} // namespace

// On A4 the 15 mm margins leave 180 by 267 mm for drawing.
QPageLayout ReportPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                       QPageLayout::Millimeter);
}

void PaintReport(QPagedPaintDevice& device, const ReportLines& lines, const ExaminationData& data) {
    QPainter painter(&device);
    const Units u{static_cast<double>(device.logicalDpiY())};
    const QRectF page(QPointF(0, 0), QSizeF(device.width(), device.height()));

    std::vector<QString> texts;
    for (const std::string& line : lines) {
        texts.push_back(QString::fromStdString(line));
    }
    const QFont font = ReportFont(texts, page.width(), &device);
    const QFontMetricsF metrics(font, &device);
    painter.setFont(font);
    painter.setPen(Qt::black);
    double y = 0;
    for (const QString& text : WrappedLines(texts, metrics, page.width())) {
        // Breaks before a line whose full height would not fit. The same painter carries on across
        // pages, keeping its font and pen.
        if (y + metrics.lineSpacing() > page.height()) {
            device.newPage();
            y = 0;
        }
        // drawText at a point expects the baseline, while y is the top of the line, hence the
        // ascent.
        painter.drawText(QPointF(0, y + metrics.ascent()), text);
        y += metrics.lineSpacing();
    }

    const double chartHeight = u.Mm(95);
    y += u.Mm(8);
    // The chart is never split. On a 267 mm page it stays below the text only if that ends within
    // 164 mm; otherwise it starts at the top of a new page, without the 8 mm gap.
    if (y + chartHeight > page.height()) {
        device.newPage();
        y = 0;
    }
    DrawChart(painter, QRectF(0, y, page.width(), chartHeight), ChartData(data));
}

// The same chart for a painter that is already active; `area` is in that painter's units, and the
// inner sizes follow its device's DPI.
void PaintSetsChart(QPainter& painter, const QRectF& area, const ExaminationData& data) {
    DrawChart(painter, area, ChartData(data));
}

std::string ReportPdfBytes(const ReportLines& lines, const ExaminationData& data) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the writer's life before the bytes are copied out, so the document
        // is complete by then.
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setPageLayout(ReportPageLayout());
        writer.setCreator(QStringLiteral("TELVOR-Quent"));
        writer.setTitle(QStringLiteral("Оперативная зрительная память на числа"));
        PaintReport(writer, lines, data);
    }
    return bytes.toStdString();
}

// The whole PDF is built in memory first, so the file is not touched until drawing has finished;
// the status is the one WritePrintedReport gives.
Status WriteReportPdf(const std::filesystem::path& file, const ReportLines& lines,
                      const ExaminationData& data) {
    return WritePrintedReport(file, ReportPdfBytes(lines, data));
}

} // namespace telvor

#pragma once
// The report for print: pages headed by the lab, the operator, the subject and the date, the
// report's lines in a fixed-pitch font, a labelled summary of the sets, a chart of them (N+ and N-
// as bars, the answer time as a line) and a line for the psychologist's signature, each page
// numbered. Needs a QGuiApplication.

#include <QColor>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>

#include <filesystem>
#include <optional>
#include <string>

#include "base/problem.h"
#include "results/examination_data.h"
#include "results/report.h"

class QPagedPaintDevice;
class QPainter;

namespace telvor {

// The chart's colours, plain so that a printout and a picture of it tell them apart.
inline const QColor kChartPlusColor{0x2E, 0x7D, 0x32};
inline const QColor kChartMinusColor{0xC6, 0x28, 0x28};
inline const QColor kChartTimeColor{0x15, 0x65, 0xC0};

// What the page takes besides the examination.
struct PrintedPage {
    std::string labName; // from the settings; empty: no such line
    // The forms `lines` were written in, for the header's date; by default the examination's
    // recorded ones, else this machine's.
    std::optional<RegionalFormats> formats;
    QPageSize::PageSizeId paper = QPageSize::A4;
};

// A4 (or `paper`), portrait, margins of 15 mm: the page the report is laid out on.
QPageLayout ReportPageLayout(QPageSize::PageSizeId paper = QPageSize::A4);
// The report's pages on `device` (a PDF writer, a printer), laid out in its own resolution: the
// header, `lines` exactly as given, the summary, the chart, the signature line, each page numbered.
void PaintReport(QPagedPaintDevice& device, const ReportLines& lines, const ExaminationData& data,
                 const PrintedPage& page = {});
// The chart of the sets alone, in `area` of the painter's device (sized for about 180 x 95 mm).
void PaintSetsChart(QPainter& painter, const QRectF& area, const ExaminationData& data);

// The PDF document of those pages.
std::string ReportPdfBytes(const ReportLines& lines, const ExaminationData& data,
                           const PrintedPage& page = {});

// Writes it to `file` (0600 when new). An earlier PDF there is replaced atomically;
// anything else (a results file, a report, a folder) is left alone: AlreadyExists.
Status WriteReportPdf(const std::filesystem::path& file, const ReportLines& lines,
                      const ExaminationData& data, const PrintedPage& page = {});

} // namespace telvor

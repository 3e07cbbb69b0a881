#pragma once
// The report for print: A4 pages of its lines in a fixed-pitch font, then a chart of
// the sets (N+ and N- as bars, the answer time as a line). Needs a QGuiApplication.

#include <QColor>
#include <QPageLayout>
#include <QRectF>

#include <filesystem>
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

// A4, portrait, margins of 15 mm: the page the report is laid out on.
QPageLayout ReportPageLayout();
// The report's pages on `device` (a PDF writer, a printer), laid out in its own resolution.
void PaintReport(QPagedPaintDevice& device, const ReportLines& lines, const ExaminationData& data);
// The chart of the sets alone, in `area` of the painter's device (sized for about 180 x 95 mm).
void PaintSetsChart(QPainter& painter, const QRectF& area, const ExaminationData& data);

// The PDF document: `lines` exactly as given, one text line each, then the chart of
// the sets `data` holds.
std::string ReportPdfBytes(const ReportLines& lines, const ExaminationData& data);

// Writes it to `file` (0600 when new). An earlier PDF there is replaced atomically;
// anything else (a results file, a report, a folder) is left alone: AlreadyExists.
Status WriteReportPdf(const std::filesystem::path& file, const ReportLines& lines,
                      const ExaminationData& data);

} // namespace telvor

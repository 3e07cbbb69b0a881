#pragma once
// The report for print: A4 pages of its lines in a fixed-pitch font, then a chart of
// the sets (N+ and N- as bars, the answer time as a line). Needs a QGuiApplication.

#include <QColor>

#include <filesystem>
#include <string>

#include "base/problem.h"
#include "results/examination_data.h"
#include "results/report.h"

namespace telvor {

// The chart's colours, plain so that a printout and a picture of it tell them apart.
inline const QColor kChartPlusColor{0x2E, 0x7D, 0x32};
inline const QColor kChartMinusColor{0xC6, 0x28, 0x28};
inline const QColor kChartTimeColor{0x15, 0x65, 0xC0};

// The PDF document: `lines` exactly as given, one text line each, then the chart of
// the sets `data` holds.
std::string ReportPdfBytes(const ReportLines& lines, const ExaminationData& data);

// Writes it to `file` (0600 when new). An earlier PDF there is replaced atomically;
// anything else (a results file, a report, a folder) is left alone: AlreadyExists.
Status WriteReportPdf(const std::filesystem::path& file, const ReportLines& lines,
                      const ExaminationData& data);

} // namespace telvor

#pragma once
// The report for print: pages headed by the lab, the operator, the subject and the date, the
// report's lines in a fixed-pitch font, a labelled summary of the sets, a chart of them (N+ and N-
// as bars, the answer time as a line) and a line for the psychologist's signature, each page
// numbered. Needs a QGuiApplication.

#include <QColor>
#include <QPageSize>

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

// What the page takes besides the examination.
struct PrintedPage {
    std::string labName;     // from the settings; empty: no such line
    RegionalFormats formats; // the forms `lines` were written in, for the header's date
    QPageSize::PageSizeId paper = QPageSize::A4;
};

// The PDF document: `lines` exactly as given, one text line each, with the header, the summary and
// the chart of the sets `data` holds.
std::string ReportPdfBytes(const ReportLines& lines, const ExaminationData& data, const PrintedPage& page);

// Writes it to `file` (0600 when new). An earlier PDF there is replaced atomically;
// anything else (a results file, a report, a folder) is left alone: AlreadyExists.
Status WriteReportPdf(const std::filesystem::path& file, const ReportLines& lines,
                      const ExaminationData& data, const PrintedPage& page);

} // namespace telvor

// The printed report on A4 and on Letter, read back by poppler's tools: the page size asked for,
// every page numbered of all, the report's text whole, and the signature on the last page.

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/storage_fixtures.h"
#include "ui/report_pdf.h"

namespace telvor {
namespace {

// Runs a program to its end and returns its standard output, read as UTF-8. A failed start, a run
// of over 60 seconds or a non-zero exit code fails the test under the program's name, but the
// caller still goes on with whatever was printed.
QString Output(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Drops all white space, so that wrapping and the column padding of pdftotext do not count when
// texts are compared.
QString Squeezed(QString text) {
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

TEST(ReportPdfPaper, EveryPageIsNumberedAndTheTextWholeOnA4AndLetter) {
    // Every cell marked in every set and a long name: the longest report, over pages.
    ExaminationData data = testing::SampleComplete();
    // The run of 300 letters offers no space to wrap at, which tests that an overlong word is not
    // cut off.
    data.name = std::string(40, 'W') + " " + "Константинопольская-Голенищева А. В. " + std::string(300, 'x');
    data.operatorName = "Петрова А. В.";
    for (SetRecord& set : data.sets) {
        set.answers.assign(set.panel.begin(), set.panel.end());
    }
    const ReportLines lines = RenderReport(data, RegionalFormats::Russian());
    QString report;
    for (const std::string& line : lines) {
        report += QString::fromStdString(line);
    }

    // pdfinfo gives sizes in points of 1/72 inch: Letter, 8.5 by 11 inches, is 612 x 792. The
    // optional decimals are for sizes that are not whole, as A4's are not.
    const struct {
        QPageSize::PageSizeId paper;
        const char* size;
    } papers[] = {{QPageSize::A4, R"(Page size:\s+595(\.\d+)? x 842(\.\d+)? pts \(A4\))"},
                  {QPageSize::Letter, R"(Page size:\s+612(\.\d+)? x 792(\.\d+)? pts \(letter\))"}};
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    for (const auto& p : papers) {
        SCOPED_TRACE(p.size);
        const QString pdf = temp.filePath(QStringLiteral("%1.pdf").arg(static_cast<int>(p.paper)));
        std::ofstream(pdf.toStdString(), std::ios::binary)
            << ReportPdfBytes(lines, data, {"Лаборатория «Вектор»", RegionalFormats::Russian(), p.paper});
        const QString info = Output(QStringLiteral("pdfinfo"), {pdf});
        EXPECT_TRUE(info.contains(QRegularExpression(QString::fromLatin1(p.size)))) << info.toStdString();
        const int pages =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
        // This also stops the test when no page count was found, since an empty capture converts
        // to 0.
        ASSERT_GE(pages, 3);

        QStringList texts =
            Output(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                .split(QLatin1Char('\f'));
        // pdftotext ends each page with a form feed, so the split leaves an empty piece after the
        // last one: 3 pages give 4 pieces.
        ASSERT_EQ(texts.size(), pages + 1);
        QString joined;
        for (int n = 1; n <= pages; ++n) {
            const QString number = QStringLiteral("стр. %1 из %2").arg(n).arg(pages);
            QStringList rows = texts[n - 1].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            while (!rows.isEmpty() && rows.last().trimmed().isEmpty()) {
                rows.removeLast();
            }
            ASSERT_FALSE(rows.isEmpty());
            EXPECT_EQ(rows.last().trimmed(), number);
            // The number row is taken out before joining. Left in, it would stand inside the
            // report's text at each page break, and the search for the whole report would fail.
            rows.removeLast();
            joined += Squeezed(rows.join(QString()));
        }
        EXPECT_TRUE(joined.contains(Squeezed(report)));
        EXPECT_TRUE(texts[pages - 1].contains(QStringLiteral("Подпись психолога:")));
    }
}

} // namespace
} // namespace telvor

// The operator's window over a results folder of many examinations: the time from opening it
// to its first row and to every row, the longest the window's event loop waited meanwhile, and
// the peak resident memory. The folder is made first from one results file, each copy with a
// code and a registration of its own.
// Usage: telvor_bench_operator TEMPLATE.json [--files N] [--folder DIR]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "ui/operator/operator_window.h"
#include "ui/workstation/embedded_resources.h"

namespace {

// The highest resident memory so far, in kilobytes on Linux. It does not go down again, so a later
// reading includes the earlier peak.
long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Replaces the first match and returns the text unchanged when there is none, so the template must
// hold the code and the registration exactly as main() spells them.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TEMPLATE.json [--files N] [--folder DIR]\n", argv[0]);
        return 2;
    }
    int files = 10000;
    std::string folder;
    // Options come in pairs of name and value; an unknown name is passed over together with its
    // value.
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--files") == 0) {
            files = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--folder") == 0) {
            folder = argv[i + 1];
        }
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string templ = buffer.str();

    QApplication app(argc, argv);
    telvor::EnsureEmbeddedResources();
    QDir().mkpath(QString::fromStdString(folder));
    const std::string results = folder + "/results";
    QDir().mkpath(QString::fromStdString(results));
    for (int n = 0; n < files; ++n) {
        char stem[64];
        char code[16];
        char registered[32];
        // Codes come round again after 2500 files, so 10000 files give four examinations to a
        // code. For n = 61 the registration is 2024-02-06T09:01:02.345; days stop at 28, so the
        // date exists in any month.
        std::snprintf(code, sizeof code, "S%05d", n % 2500);
        std::snprintf(registered, sizeof registered, "2024-%02d-%02dT%02d:%02d:02.345", 1 + n % 12,
                      1 + n % 28, 8 + n / 60 % 10, n % 60);
        std::snprintf(stem, sizeof stem, "2024-%02d-%02d_%02d-%02d-02_%s", 1 + n % 12, 1 + n % 28,
                      8 + n / 60 % 10, n % 60, code);
        std::string text = Replaced(templ, "\"code\": \"417\"", std::string("\"code\": \"") + code + "\"");
        text = Replaced(text, "\"registered_at\": \"2024-12-21T10:15:02.345\"",
                        std::string("\"registered_at\": \"") + registered + "\"");
        // The number at the end keeps the names distinct where the rest of the name repeats. The
        // temporary stream is closed at the end of the statement, before the window reads the
        // folder.
        std::ofstream(results + "/" + stem + "_" + std::to_string(n) + ".json", std::ios::binary) << text;
    }
    const std::string ini = folder + "/telvor.ini";
    std::ofstream(ini) << "[General]\nResultsDir=" << results << "\n";
    // Read after the files are made, so that making them is part of the baseline.
    const long before = PeakKilobytes();

    QElapsedTimer clock;
    // -1 means not seen yet, as 0 ms would be a possible reading.
    qint64 firstRow = -1;
    qint64 allRows = -1;
    qint64 longestWait = 0;
    qint64 lastTick = 0;
    clock.start();
    telvor::OperatorWindow window(QString::fromStdString(ini));
    window.show();
    // A timer every 5 ms: how late it comes is how long the window could not answer.
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // The wait is the whole gap between two ticks, so an idle loop already shows about 5 ms.
        // The first row is noticed at a tick too, and so up to one gap late.
        const qint64 now = clock.elapsed();
        longestWait = std::max(longestWait, now - lastTick);
        lastTick = now;
        if (firstRow < 0 && window.Model().rowCount() > 0) {
            firstRow = now;
        }
    });
    QObject::connect(&window, &telvor::OperatorWindow::FolderRead, [&] {
        allRows = clock.elapsed();
        // The rows may all have come between two ticks; the first is then given the time of the
        // last.
        if (firstRow < 0) {
            firstRow = allRows;
        }
        // Quits from the event loop on its next turn, after the window has finished sending its
        // signal.
        QTimer::singleShot(0, &app, &QApplication::quit);
    });
    // Starts the gaps here, which leaves the window's construction out of the longest wait, though
    // not out of the row times.
    lastTick = clock.elapsed();
    tick.start();
    app.exec();

    std::printf("operator window, %d results files (%zu bytes each)\n", files, templ.size());
    std::printf("  first row shown:       %lld ms\n", static_cast<long long>(firstRow));
    std::printf("  every row shown:       %lld ms (%d rows)\n", static_cast<long long>(allRows),
                window.Model().rowCount());
    std::printf("  longest event-loop wait while reading: %lld ms\n", static_cast<long long>(longestWait));
    std::printf("  peak resident memory:  %ld MiB (%ld MiB before the window opened)\n",
                PeakKilobytes() / 1024, before / 1024);
    // Also a check on the run: the exit status is 0 when the window shows as many rows as files
    // were asked for.
    return window.Model().rowCount() == files ? 0 : 1;
}

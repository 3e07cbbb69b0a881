// Start-up of a program, seen from the X server: the time from the process's start to
// the first frame of its window (the first drawing into a window whose _NET_WM_PID is
// the process), and the process's peak resident memory.
// Usage: telvor_bench_first_frame [--runs N] [--settle-ms MS] -- program [args...]

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench/percentile.h"

namespace {

using bench::Percentile;

using Clock = std::chrono::steady_clock;

struct Options {
    int runs = 10;
    int settleMs = 1000;
    // Points into argv and ends with the null pointer that execvp needs.
    std::vector<char*> command;
};

struct RunResult {
    double firstFrameMs = 0;
    // In kilobytes, the unit Linux uses for ru_maxrss.
    long peakRssKb = 0;
};

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The process a window says it belongs to, or nothing when the window is gone or the property is
// missing or of another shape.
std::optional<long> WindowPid(Display* display, Window window, Atom pidAtom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<long> pid;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        // Xlib hands over 32-bit items as an array of unsigned long, also where a long has 64
        // bits, so the value is read as a long and not as four bytes.
        if (type == XA_CARDINAL && format == 32 && count == 1) {
            pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        }
        XFree(data);
    }
    return pid;
}

// Errors about windows that are gone before we look at them are expected.
int IgnoreXError(Display*, XErrorEvent*) {
    // Xlib's default handler would end the benchmark; the value returned here is ignored.
    return 0;
}

// One start of the program, from fork to its end. Nothing is returned when it could not be
// started, ended early or drew no frame in time.
std::optional<RunResult> RunOnce(Display* display, int damageEvent, const Options& options) {
    const Window root = DefaultRootWindow(display);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    // Asked for before the fork, and confirmed by the XSync, so that even a window created at once
    // is reported. The loop below then throws away what an earlier run left in the queue.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent stale;
        XNextEvent(display, &stale);
    }

    // Read before the fork, so that fork, exec and the loading of the program all count.
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return std::nullopt;
    }
    if (child == 0) {
        execvp(options.command[0], options.command.data());
        std::perror("exec");
        // Leaves without exit handlers or flushing, which belong to the parent, as does the X
        // connection the child has inherited. The parent then reports a program that ended before
        // its first frame.
        _exit(127);
    }

    std::vector<Damage> damages;
    std::optional<Clock::time_point> firstFrame;
    const Clock::time_point giveUp = start + std::chrono::seconds(30);
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    while (!firstFrame && Clock::now() < giveUp) {
        // XPending comes before poll because Xlib may already hold events in its own queue, for
        // which the socket would stay silent; it also sends off the waiting XDamageCreate
        // requests. The 100 ms limit gives the loop a chance to notice a dead child or the 30 s
        // limit.
        if (XPending(display) == 0) {
            poll(&fd, 1, 100);
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                std::fprintf(stderr, "first-frame: the program ended before its first frame\n");
                return std::nullopt;
            }
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        // The damage is not subtracted anywhere, so with XDamageReportNonEmpty a window reports
        // its first drawing and then keeps quiet.
        if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
            // every new top-level may be the program's; its owner is known once it draws
            damages.push_back(XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty));
        } else if (event.type == damageEvent + XDamageNotify) {
            // Taken before WindowPid, whose round trip to the server would otherwise be added to
            // the figure.
            const Clock::time_point now = Clock::now();
            const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
            // Compared with the pid of the child itself: a window drawn by a further process that
            // the program starts does not count.
            if (WindowPid(display, notify.drawable, pidAtom) == static_cast<long>(child)) {
                firstFrame = now;
            }
        }
    }
    XSelectInput(display, root, NoEventMask);
    for (Damage damage : damages) {
        XDamageDestroy(display, damage);
    }
    XSync(display, False);

    if (firstFrame) {
        // let deferred start-up work (sounds, fonts) reach its peak before the reading
        usleep(static_cast<useconds_t>(options.settleMs) * 1000);
    }
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    // Gives the usage of this child alone; getrusage(RUSAGE_CHILDREN) would give the largest of
    // the runs so far. It blocks until the program has ended, so the program has to heed SIGTERM.
    wait4(child, &status, 0, &usage);
    if (!firstFrame) {
        std::fprintf(stderr, "first-frame: no frame within 30 s\n");
        return std::nullopt;
    }
    return RunResult{MsBetween(start, *firstFrame), usage.ru_maxrss};
}

// Reads options up to "--" and takes the rest as the command untouched, even where it looks like
// an option. An unknown option, or one without its value, is refused.
bool ParseOptions(int argc, char** argv, Options& options) {
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--runs" && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, which becomes one run.
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--settle-ms" && i + 1 < argc) {
            options.settleMs = std::max(0, std::atoi(argv[++i]));
        } else {
            return false;
        }
    }
    for (; i < argc; ++i) {
        options.command.push_back(argv[i]);
    }
    options.command.push_back(nullptr);
    // The closing null is already in, so more than one entry means that a program was named.
    return options.command.size() > 1;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--runs N] [--settle-ms MS] -- program [args...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "first-frame: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreXError);
    int damageEvent = 0;
    int damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "first-frame: the X server has no DAMAGE extension\n");
        return 1;
    }

    std::vector<double> frames;
    std::vector<double> peaks;
    for (int run = 1; run <= options.runs; ++run) {
        const std::optional<RunResult> result = RunOnce(display, damageEvent, options);
        // A failed run has printed its reason and is left out; the figures rest on the runs that
        // worked.
        if (!result) {
            continue;
        }
        frames.push_back(result->firstFrameMs);
        peaks.push_back(static_cast<double>(result->peakRssKb) / 1024.0);
        std::printf("run %2d: first frame %7.1f ms, peak resident memory %6.1f MB\n", run,
                    result->firstFrameMs, peaks.back());
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    // Percentile needs at least one reading.
    if (frames.empty()) {
        return 1;
    }
    std::printf("\nstart-up over %zu runs           median      p90      max\n", frames.size());
    std::printf("  process start to first frame %7.1f  %7.1f  %7.1f ms\n", Percentile(frames, 50),
                Percentile(frames, 90), Percentile(frames, 100));
    std::printf("  peak resident memory          %7.1f  %7.1f  %7.1f MB\n", Percentile(peaks, 50),
                Percentile(peaks, 90), Percentile(peaks, 100));
    return 0;
}

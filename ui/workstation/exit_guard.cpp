/*
 * Routes the ways out of the program to RestoreWorkstation(), which reaches the workstation
 * through a global pointer because terminate and signal handlers take no context. On POSIX systems
 * a signal handler only writes a byte to a pipe; a socket notifier then wakes the event loop,
 * which closes the main window and quits. The guard's destructor restores the workstation once
 * more and then puts the earlier handlers back.
 */
#include "ui/workstation/exit_guard.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <atomic>
#include <cstdlib>
#include <exception>

#ifdef _WIN32
#include "ui/workstation/win32/win32_exit_handlers.h"
#else
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace telvor {

namespace {

// Not owned: the workstation must outlive the guard, whose destructor still calls it.
std::atomic<Workstation*> gWorkstation{nullptr};
std::terminate_handler gPreviousTerminate = nullptr;

// May run several times, for instance at aboutToQuit and again in the guard's destructor, so the
// workstation calls must bear repeating.
void RestoreWorkstation() {
    static std::atomic<bool> restoring{false};
    Workstation* workstation = gWorkstation.load();
    // The flag turns away a call that arrives while another is running, such as a terminate raised
    // during the restoring itself.
    if (workstation == nullptr || restoring.exchange(true)) {
        return;
    }
    // An exception must not leave here, since callers include the terminate handler and a
    // destructor.
    try {
        workstation->SetCursorShown(true);
        workstation->ShowTaskbar();
        workstation->RestoreSchedulingPriority();
    } catch (...) {
        // Nothing more can be done on the way out.
    }
    restoring.store(false);
}

[[noreturn]] void OnTerminate() {
    RestoreWorkstation();
    if (gPreviousTerminate != nullptr) {
        gPreviousTerminate();
    }
    std::abort();
}

#ifndef _WIN32
constexpr std::array<int, 3> kClosingSignals{SIGTERM, SIGINT, SIGHUP};
int gSignalPipe[2] = {-1, -1};

extern "C" void OnClosingSignal(int signalNumber) {
    // Only async-signal-safe work here: the event loop does the rest.
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const auto written = write(gSignalPipe[1], &byte, 1);
    errno = savedErrno;
}
#endif

class ExitGuardImpl final : public ExitGuard {
public:
    ExitGuardImpl(QWidget* mainWindow, Workstation& workstation) : mainWindow_(mainWindow) {
        gWorkstation.store(&workstation);
        gPreviousTerminate = std::set_terminate(&OnTerminate);
        if (QCoreApplication* app = QCoreApplication::instance()) {
            quitConnection_ = QObject::connect(app, &QCoreApplication::aboutToQuit, &RestoreWorkstation);
        }
#ifdef _WIN32
        InstallWin32ExitHandlers(
            workstation, mainWindow != nullptr ? static_cast<std::uintptr_t>(mainWindow->winId()) : 0);
#else
        InstallSignalHandlers();
#endif
    }

    ~ExitGuardImpl() override {
        // Must come before gWorkstation is cleared, or it would find nothing to restore.
        RestoreWorkstation();
#ifdef _WIN32
        RemoveWin32ExitHandlers();
#else
        RemoveSignalHandlers();
#endif
        QObject::disconnect(quitConnection_);
        std::set_terminate(gPreviousTerminate);
        gPreviousTerminate = nullptr;
        gWorkstation.store(nullptr);
    }

    ExitGuardImpl(const ExitGuardImpl&) = delete;
    ExitGuardImpl& operator=(const ExitGuardImpl&) = delete;

private:
#ifndef _WIN32
    void InstallSignalHandlers() {
        // If no pipe can be made, the signals keep the actions they had and signalsInstalled_
        // stays false.
        if (pipe(gSignalPipe) != 0) {
            return;
        }
        for (int fd : gSignalPipe) {
            // Non-blocking at both ends: a full pipe cannot stall the signal handler, and the
            // draining loop ends once the pipe is empty.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        notifier_ = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnSignalArrived(); });
        struct sigaction action = {};
        action.sa_handler = &OnClosingSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        // Handlers go in last, when the pipe and its notifier are ready to receive a signal.
        for (std::size_t i = 0; i < kClosingSignals.size(); ++i) {
            sigaction(kClosingSignals[i], &action, &previousActions_[i]);
        }
        signalsInstalled_ = true;
    }

    void RemoveSignalHandlers() {
        if (!signalsInstalled_) {
            return;
        }
        // The reverse order of installing: the old actions return first, so that no handler writes
        // to a closed descriptor, and the notifier goes before the descriptor it watches.
        for (std::size_t i = 0; i < kClosingSignals.size(); ++i) {
            sigaction(kClosingSignals[i], &previousActions_[i], nullptr);
        }
        notifier_.reset();
        for (int& fd : gSignalPipe) {
            close(fd);
            fd = -1;
        }
        signalsInstalled_ = false;
    }

    void OnSignalArrived() {
        std::array<unsigned char, 16> drained{};
        // The pipe is emptied because the notifier keeps firing while bytes remain. Their values
        // are not used: several signals together ask for one close.
        while (read(gSignalPipe[0], drained.data(), drained.size()) > 0) {
        }
        // The normal close: the window's close handler shows the taskbar and keeps the
        // report; the loop then ends even if another top-level window is still open.
        if (mainWindow_) {
            mainWindow_->close();
        }
        QCoreApplication::quit();
    }

    std::unique_ptr<QSocketNotifier> notifier_;
    std::array<struct sigaction, kClosingSignals.size()> previousActions_{};
    bool signalsInstalled_ = false;
#endif
    // Becomes null by itself if the window is destroyed before the guard.
    QPointer<QWidget> mainWindow_;
    QMetaObject::Connection quitConnection_;
};

} // namespace

std::unique_ptr<ExitGuard> InstallExitGuard(QWidget* mainWindow, Workstation& workstation) {
    return std::make_unique<ExitGuardImpl>(mainWindow, workstation);
}

} // namespace telvor

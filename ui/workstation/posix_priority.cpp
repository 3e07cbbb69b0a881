// Linux: SCHED_FIFO where the process may have it, RealtimeKit where it runs, a lower
// nice value otherwise. Each applies to the calling thread, the one with the window.

#ifndef _WIN32

#include "ui/workstation/scheduling_priority.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariant>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace telvor {

namespace {

// The lowest of Linux's 1..99, yet ahead of threads under normal scheduling.
constexpr int kRealTimePriority = 1;
constexpr int kNiceValue = -10;
// RealtimeKit grants only to threads limited in how long they may run without sleeping.
constexpr rlim_t kRealTimeLimitUs = 200000;

Problem Refused(const std::string& what) {
    return Problem{ProblemCode::AccessDenied, "", what};
}

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// Remembers the calling thread's policy and gives it back.
class SavedPolicy {
public:
    void Save() {
        // Zero means the calling thread on Linux, so Save and Put have to run on the same one. A
        // failed query leaves policy_ at -1, and Put then does nothing.
        policy_ = sched_getscheduler(0);
        sched_getparam(0, &param_);
    }
    void Put() const {
        if (policy_ >= 0) {
            sched_setscheduler(0, policy_, &param_);
        }
    }

private:
    int policy_ = -1;
    sched_param param_{};
};

class RealTimeMeans final : public PriorityMeans {
public:
    std::string Kind() const override { return "realtime"; }
    Result<std::string> Raise() override {
        // Taken before the change, or the policy to go back to would be SCHED_FIFO itself.
        saved_.Save();
        sched_param param{};
        param.sched_priority = kRealTimePriority;
        // Nothing the program starts inherits it.
        if (sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) != 0) {
            return Refused("SCHED_FIFO " + std::to_string(kRealTimePriority) + ": " + ErrnoText(errno));
        }
        return "SCHED_FIFO " + std::to_string(kRealTimePriority);
    }
    void Restore() override { saved_.Put(); }

private:
    SavedPolicy saved_;
};

// Past the soft limit the thread gives up its real-time policy rather than be killed.
extern "C" void OnRealTimeExceeded(int) {
    // SCHED_OTHER accepts only priority 0, hence the zeroed parameter.
    sched_param param{};
    sched_setscheduler(0, SCHED_OTHER, &param);
}

class RealtimeKitMeans final : public PriorityMeans {
public:
    std::string Kind() const override { return "realtime-service"; }
    Result<std::string> Raise() override {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            return Refused("no system bus");
        }
        saved_.Save();
        getrlimit(RLIMIT_RTTIME, &savedLimit_);
        // The limits count processor time spent without a blocking system call. At the soft one,
        // 100000 us, the kernel sends SIGXCPU; at the hard one, 200000 us, SIGKILL. The gap is the
        // handler's time to act.
        const rlimit limit{kRealTimeLimitUs / 2, kRealTimeLimitUs};
        if (setrlimit(RLIMIT_RTTIME, &limit) != 0) {
            return Refused("RLIMIT_RTTIME: " + ErrnoText(errno));
        }
        struct sigaction action = {};
        action.sa_handler = &OnRealTimeExceeded;
        sigemptyset(&action.sa_mask);
        // In place before real-time scheduling is asked for: by default SIGXCPU ends the process.
        sigaction(SIGXCPU, &action, &savedAction_);

        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.RealtimeKit1"), QStringLiteral("/org/freedesktop/RealtimeKit1"),
            QStringLiteral("org.freedesktop.RealtimeKit1"), QStringLiteral("MakeThreadRealtime"));
        // D-Bus matches argument types exactly: the thread id goes as an unsigned 64-bit number,
        // the priority as an unsigned 32-bit one.
        call << QVariant::fromValue(static_cast<qulonglong>(gettid()))
             << QVariant::fromValue(static_cast<uint>(kRealTimePriority));
        // Holds this thread for up to 1000 ms. An absent service, a refusal and a timeout all come
        // back as an error message rather than a ReplyMessage.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            Undo();
            return Refused(reply.errorName().toStdString() + " " + reply.errorMessage().toStdString());
        }
        return "SCHED_RR " + std::to_string(kRealTimePriority) + " through RealtimeKit";
    }
    void Restore() override {
        // The policy goes first, so that the SIGXCPU handler is still there while the thread may
        // be real-time.
        saved_.Put();
        Undo();
    }

private:
    void Undo() {
        sigaction(SIGXCPU, &savedAction_, nullptr);
        setrlimit(RLIMIT_RTTIME, &savedLimit_);
    }

    SavedPolicy saved_;
    rlimit savedLimit_{RLIM_INFINITY, RLIM_INFINITY};
    struct sigaction savedAction_ = {};
};

class NiceMeans final : public PriorityMeans {
public:
    std::string Kind() const override { return "nice"; }
    Result<std::string> Raise() override {
        const auto thread = static_cast<id_t>(gettid());
        // -1 is a valid nice value as well as the error return, so only an errno cleared
        // beforehand tells them apart.
        errno = 0;
        saved_ = getpriority(PRIO_PROCESS, thread);
        if (errno != 0) {
            return Refused("getpriority: " + ErrnoText(errno));
        }
        // Lower values are favoured more: from -12, setting -10 would be a step down, while from 0
        // it is a raise.
        if (saved_ <= kNiceValue) {
            return Refused("nice is " + std::to_string(saved_) + " already");
        }
        if (setpriority(PRIO_PROCESS, thread, kNiceValue) != 0) {
            return Refused("nice " + std::to_string(kNiceValue) + ": " + ErrnoText(errno));
        }
        return "nice " + std::to_string(kNiceValue);
    }
    // With a thread id, Linux changes that thread alone, so this has to run on the thread that
    // called Raise.
    void Restore() override { setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), saved_); }

private:
    int saved_ = 0;
};

} // namespace

// Ordered from the strongest means to the mildest. Building them changes no scheduling; that waits
// for Raise.
std::vector<std::unique_ptr<PriorityMeans>> PlatformPriorityMeans() {
    std::vector<std::unique_ptr<PriorityMeans>> means;
    means.push_back(std::make_unique<RealTimeMeans>());
    means.push_back(std::make_unique<RealtimeKitMeans>());
    means.push_back(std::make_unique<NiceMeans>());
    return means;
}

} // namespace telvor

#endif

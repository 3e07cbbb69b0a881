// The scheduling priority of the test: the means tried in order, what is recorded when
// one grants and when all refuse, and the real system's policy read back after raising
// and after restoring.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "ui/workstation/scheduling_priority.h"

namespace telvor {
namespace {

// Grants or refuses as told, and keeps what was asked of it.
class ScriptedMeans final : public PriorityMeans {
public:
    // The log is held by reference, so the three means of one case write into a single list and
    // the order of calls across them shows. The vector must outlive the means.
    ScriptedMeans(std::string kind, bool grants, std::vector<std::string>& log)
        : kind_(std::move(kind)), grants_(grants), log_(log) {}
    std::string Kind() const override { return kind_; }
    // Logs the attempt before deciding it, so a refused attempt leaves an entry too. The refusal
    // text "b refused" reappears behind the kind in the recorded detail, as "b: b refused".
    Result<std::string> Raise() override {
        log_.push_back("raise " + kind_);
        if (!grants_) {
            return Problem{ProblemCode::AccessDenied, "", kind_ + " refused"};
        }
        return kind_ + " granted";
    }
    void Restore() override { log_.push_back("restore " + kind_); }

private:
    std::string kind_;
    bool grants_;
    std::vector<std::string>& log_;
};

// One row of the table: who grants, what Raise must return both times, and the exact calls
// expected.
struct MeansCase {
    const char* name;
    std::vector<bool> grants; // of "a", "b", "c" in this order
    PriorityGrant grant;
    std::vector<std::string> log; // raise twice, restore twice
};

TEST(SchedulingPriority, TakesTheFirstMeansThatGrantsAndRestoresItOnce) {
    // In "second grants" the first Raise logs "raise a" and "raise b", the second adds nothing,
    // the first Restore logs "restore b" and the second adds nothing. With no grant, both Raise
    // calls go through all three means and neither Restore reaches any of them.
    const MeansCase cases[] = {
        {"first grants", {true, true, true}, {"a", "a granted"}, {"raise a", "restore a"}},
        {"second grants", {false, true, true}, {"b", "b granted"}, {"raise a", "raise b", "restore b"}},
        {"none grants",
         {false, false, false},
         {"none", "a: a refused; b: b refused; c: c refused"},
         {"raise a", "raise b", "raise c", "raise a", "raise b", "raise c"}},
    };
    for (const MeansCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the priority object, so it is destroyed after the means that refer to
        // it.
        std::vector<std::string> log;
        std::vector<std::unique_ptr<PriorityMeans>> means;
        const char* kinds[] = {"a", "b", "c"};
        for (std::size_t i = 0; i < 3; ++i) {
            means.push_back(std::make_unique<ScriptedMeans>(kinds[i], c.grants[i], log));
        }
        SchedulingPriority priority(std::move(means));
        EXPECT_EQ(priority.Raise(), c.grant);
        // Raised already: asked for nothing more; refused: asked again.
        EXPECT_EQ(priority.Raise(), c.grant);
        EXPECT_EQ(priority.Raised(), c.grant.kind != "none");
        priority.Restore();
        priority.Restore();
        EXPECT_FALSE(priority.Raised());
        // Compared while the priority object is still alive, so whatever its destruction might do
        // is not part of the expected calls.
        EXPECT_EQ(log, c.log);
    }
}

TEST(SchedulingPriority, WithNoMeansRecordsThatThereWereNone) {
    SchedulingPriority priority({});
    EXPECT_EQ(priority.Raise(), (PriorityGrant{"none", "no means on this system"}));
}

struct Reading {
    int policy = -1;
    int nice = 0;
};

Reading ReadBack() {
    Reading r;
    // The kernel may report the reset-on-fork flag within the policy value. It is masked out so
    // that a plain comparison with SCHED_FIFO or SCHED_RR holds.
    r.policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    errno = 0;
    // On Linux the nice value belongs to a thread, so the calling thread's id is asked for, the
    // same thread that raises.
    r.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return r;
}

// What the system says of the thread fits what was recorded as granted.
void ExpectReadingFits(const PriorityGrant& grant, const Reading& before, const Reading& now) {
    if (grant.kind == "realtime") {
        EXPECT_EQ(now.policy, SCHED_FIFO);
        sched_param param{};
        sched_getparam(0, &param);
        EXPECT_EQ(param.sched_priority, 1);
        EXPECT_EQ(grant.detail, "SCHED_FIFO 1");
    } else if (grant.kind == "realtime-service") {
        // Either real-time policy is accepted, because the service and not the caller settles
        // which one is given.
        EXPECT_TRUE(now.policy == SCHED_RR || now.policy == SCHED_FIFO) << now.policy;
    } else if (grant.kind == "nice") {
        EXPECT_EQ(now.policy, before.policy);
        EXPECT_EQ(now.nice, -10);
    } else {
        // Any kind not named above ends here and fails, so a new kind of grant needs its own
        // branch.
        EXPECT_EQ(grant.kind, "none");
        EXPECT_EQ(now.policy, before.policy);
        EXPECT_EQ(now.nice, before.nice);
    }
}

TEST(PlatformPriority, RaisedAsRecordedAndRestoredToWhatItWas) {
    const Reading before = ReadBack();
    SchedulingPriority priority(PlatformPriorityMeans());
    const PriorityGrant grant = priority.Raise();
    SCOPED_TRACE(grant.kind + ": " + grant.detail);
    ExpectReadingFits(grant, before, ReadBack());
    if (geteuid() == 0) {
        // Allowed to: nothing else is tried first.
        EXPECT_EQ(grant.kind, "realtime");
    }
    priority.Restore();
    const Reading after = ReadBack();
    EXPECT_EQ(after.policy, before.policy);
    EXPECT_EQ(after.nice, before.nice);
}

// A process that may not raise its priority: an unprivileged user with no real-time
// or nice allowance. What it records names every refusal.
TEST(PlatformPriority, RefusedByTheSystemIsRecordedWithTheReasons) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to become an unprivileged user";
    }
    // After the fork the child has its own memory, and a failed expectation there would not reach
    // the parent's test result. The child therefore reports as text through a pipe.
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        // Both the soft and the hard limit become zero, so the child cannot raise them again once
        // it has given up root.
        const rlimit none{0, 0};
        setrlimit(RLIMIT_RTPRIO, &none);
        setrlimit(RLIMIT_NICE, &none);
        std::string out;
        // The group goes first: after setuid the process would no longer have the right to change
        // it.
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            out = "setuid failed";
        } else {
            const Reading before = ReadBack();
            SchedulingPriority priority(PlatformPriorityMeans());
            const PriorityGrant grant = priority.Raise();
            const Reading now = ReadBack();
            const bool fits = grant.kind == "none" ? now.policy == before.policy && now.nice == before.nice
                                                   : grant.kind != "realtime";
            out = grant.kind + "\n" + grant.detail + "\n" + (fits ? "fits" : "does not fit");
        }
        [[maybe_unused]] const auto written = write(channel[1], out.data(), out.size());
        // Leaves without running the exit handlers and stream flushes inherited from the parent's
        // test program.
        _exit(0);
    }
    // The parent's copy of the write end must be closed, or read would never report the end and
    // the loop below would hang.
    close(channel[1]);
    std::string got;
    char buffer[512];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) {
        got.append(buffer, static_cast<std::size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    // Waits after the pipe is drained, so a child still writing is not left blocked.
    waitpid(child, &status, 0);
    ASSERT_NE(got, "setuid failed");
    SCOPED_TRACE(got);
    EXPECT_NE(got.find("\nfits"), std::string::npos);
    // With position 0, rfind is a test for a prefix. The reasons are checked just when nothing was
    // granted.
    if (got.rfind("none\n", 0) == 0) {
        EXPECT_NE(got.find("realtime: SCHED_FIFO 1: "), std::string::npos);
        EXPECT_NE(got.find("nice: nice -10: "), std::string::npos);
    }
}

} // namespace
} // namespace telvor

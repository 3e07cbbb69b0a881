// With no sound server, or one that never answers, the signals are silent and change nothing
// else: the call returns, the event loop goes on, the operator is told once on stderr, and
// nothing hangs or crashes when the sounds are released.

#include "support/wait_until.h"
#include "ui/workstation/resource_sounds.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace telvor {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the sounds tell the operator, from whichever thread tells it.
class Notices {
public:
    std::function<void(const std::string&)> Sink() {
        return [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        };
    }
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Counts the event loop's turns.
class Ticks {
public:
    Ticks() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { ++count_; });
        timer_.start(1);
    }
    int Count() const { return count_; }

private:
    QTimer timer_;
    int count_ = 0;
};

// A sound server's socket that takes connections and what is sent on them, and answers nothing.
class MuteServer {
public:
    explicit MuteServer(const std::string& path) {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        listening_ = listener_ >= 0 &&
                     bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                     listen(listener_, 4) == 0;
    }
    ~MuteServer() {
        for (const int fd : {client_, listener_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    MuteServer(const MuteServer&) = delete;
    MuteServer& operator=(const MuteServer&) = delete;

    bool Listening() const { return listening_; }

    // True while a client is connected that has sent something and not hung up.
    bool ClientWaits() {
        if (client_ < 0) {
            client_ = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        }
        if (client_ < 0) {
            return false;
        }
        char buffer[4096];
        for (;;) {
            const ssize_t got = recv(client_, buffer, sizeof buffer, 0);
            if (got > 0) {
                received_ += static_cast<std::size_t>(got);
                continue;
            }
            return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && received_ > 0;
        }
    }

private:
    int listener_ = -1;
    int client_ = -1;
    bool listening_ = false;
    std::size_t received_ = 0;
};

TEST(SilentSoundTest, PlayingWithNoServerTellsTheOperatorOnceAndLeavesTheProgramRunning) {
    ASSERT_TRUE(qEnvironmentVariableIsSet("PULSE_SERVER")) << "the test points the sound client nowhere";
    Notices notices;
    auto sounds = std::make_unique<ResourceSounds>(notices.Sink());
    Ticks ticks;
    sounds->Play("ID_START");
    sounds->Play("ID_Finish");
    sounds->Play("NO_SUCH_SOUND");
    EXPECT_TRUE(testing::WaitUntil([&] { return !notices.Lines().empty() && ticks.Count() >= 50; }));
    sounds->Play("ID_START");
    const int before = ticks.Count();
    EXPECT_TRUE(testing::WaitUntil([&] { return ticks.Count() >= before + 50; }));
    sounds.reset();
    EXPECT_THAT(notices.Lines(), ElementsAre("TELVOR-Quent: звуковые сигналы не слышны (Connection refused); "
                                             "обследование проводится без них."));
}

TEST(SilentSoundTest, AServerThatNeverAnswersHoldsUpNeitherTheLoopNorTheEnd) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath("native").toStdString();
    MuteServer server(path);
    ASSERT_TRUE(server.Listening());
    const QByteArray unanswered = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", ("unix:" + path).c_str());
    Notices notices;
    auto sounds = std::make_unique<ResourceSounds>(notices.Sink());
    Ticks ticks;
    sounds->Play("ID_START");
    // The client has asked and waits for an answer that never comes; the loop turns meanwhile.
    EXPECT_TRUE(testing::WaitUntil([&] { return server.ClientWaits() && ticks.Count() >= 50; }));
    sounds.reset();
    EXPECT_THAT(notices.Lines(), IsEmpty());
    qputenv("PULSE_SERVER", unanswered);
}

} // namespace
} // namespace telvor

// With no sound server at all the signals are silent and change nothing else: the call
// returns, the event loop goes on, and nothing crashes when the sounds are released.

#include "support/wait_until.h"
#include "ui/workstation/resource_sounds.h"

#include <QApplication>
#include <QSoundEffect>
#include <QTimer>

#include <gtest/gtest.h>

namespace telvor {
namespace {

TEST(SilentSoundTest, PlayingWithNoServerLeavesTheProgramRunning) {
    ASSERT_TRUE(qEnvironmentVariableIsSet("PULSE_SERVER")) << "the test points the sound client nowhere";
    auto sounds = std::make_unique<ResourceSounds>();
    sounds->Play("ID_START");
    sounds->Play("ID_Finish");
    sounds->Play("ID_START");
    sounds->Play("NO_SUCH_SOUND");

    // The loop keeps delivering events while the effects try to load and play.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(1);
    const auto effects = qApp->findChildren<QSoundEffect*>();
    EXPECT_EQ(effects.size(), 2); // one per known sound, reused
    EXPECT_TRUE(testing::WaitUntil([&] {
        for (QSoundEffect* effect : qApp->findChildren<QSoundEffect*>()) {
            if (effect->status() == QSoundEffect::Loading || effect->status() == QSoundEffect::Null) {
                return false;
            }
        }
        return ticks >= 50;
    }));
    sounds->Play("ID_Finish");
    EXPECT_TRUE(testing::WaitUntil([&] { return ticks >= 100; }));

    sounds.reset();
    EXPECT_TRUE(qApp->findChildren<QSoundEffect*>().isEmpty());
}

} // namespace
} // namespace telvor

// Layout switching on a Wayland desktop through Plasma's session service, against a service
// of the same interface on a session bus of the test's own.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QMutex>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/workstation/unavailable_operations.h"
#include "ui/workstation/wayland/kde_layouts.h"
#include "ui/workstation/wayland/wayland_workstation.h"

// One entry of the layout list, which travels over D-Bus as a structure of three strings.
struct FakeLayout {
    QString shortName;
    QString variant;
    QString description;
};
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(FakeLayout)

QDBusArgument& operator<<(QDBusArgument& argument, const FakeLayout& layout) {
    argument.beginStructure();
    argument << layout.shortName << layout.variant << layout.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, FakeLayout& layout) {
    argument.beginStructure();
    // The fields must be read in the order in which they are written above, because a D-Bus
    // structure carries no field names.
    argument >> layout.shortName >> layout.variant >> layout.description;
    argument.endStructure();
    return argument;
}

// org.kde.KeyboardLayouts as Plasma offers it: the layouts and the one to switch to.
class FakeKeyboardLayouts final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KeyboardLayouts")

public:
    explicit FakeKeyboardLayouts(QList<FakeLayout> layouts) : layouts_(std::move(layouts)) {}

    // Returns a copy made under the lock, since the test reads the list from its own thread while
    // setLayout appends to it from the service's.
    std::vector<uint> Switches() {
        const QMutexLocker lock(&mutex_);
        return switches_;
    }

public slots:
    QList<FakeLayout> getLayoutsList() { return layouts_; }
    uint getLayout() {
        const QMutexLocker lock(&mutex_);
        return current_;
    }
    bool setLayout(uint index) {
        const QMutexLocker lock(&mutex_);
        // Noted before the range check, so a refused index is listed too. An empty list therefore
        // proves that no switch was even asked for.
        switches_.push_back(index);
        if (index >= static_cast<uint>(layouts_.size())) {
            return false;
        }
        current_ = index;
        return true;
    }

private:
    // Never changed after construction, so getLayoutsList can read it without the lock.
    const QList<FakeLayout> layouts_;
    QMutex mutex_;
    std::vector<uint> switches_;
    uint current_ = 0;
};

namespace telvor {
namespace {

class KdeLayoutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt must know how to marshal both the structure and the list of it before getLayoutsList
        // can be served over the bus.
        qDBusRegisterMetaType<FakeLayout>();
        qDBusRegisterMetaType<QList<FakeLayout>>();
        // The address is printed to standard output, where the loop below waits for it. Without
        // forking, the daemon stays a child process that TearDown can kill.
        daemon_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(daemon_.waitForStarted()) << "dbus-daemon (package dbus-daemon) is needed";
        // Output may arrive in pieces, so the loop waits for a whole line and does not settle for
        // part of the address.
        while (!daemon_.canReadLine()) {
            ASSERT_TRUE(daemon_.waitForReadyRead(10000)) << "the bus gave no address";
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        ASSERT_FALSE(address_.isEmpty());
    }
    void TearDown() override {
        // Tests without a service skip this part. In the others the order matters: the connection
        // is closed first so that no further calls come in, then the thread is stopped and joined,
        // and only then is the object deleted, when no thread can still be running its slots.
        if (service_) {
            QDBusConnection::disconnectFromBus(QStringLiteral("fake"));
            serviceThread_.quit();
            serviceThread_.wait();
            service_.reset();
        }
        // Qt keeps connections by name. Without this, the next test's Client() would get the old
        // connection to a bus that is gone, not one to its own daemon.
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        daemon_.kill();
        daemon_.waitForFinished();
    }

    // The service answers from a thread of its own, as another process would.
    void OfferLayouts(QList<FakeLayout> layouts) {
        service_ = std::make_unique<FakeKeyboardLayouts>(std::move(layouts));
        // Moved before it is registered, so that its slots run in the service thread and can
        // answer while the test's thread is waiting for the reply.
        service_->moveToThread(&serviceThread_);
        serviceThread_.start();
        QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("fake"));
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(
            bus.registerObject(QStringLiteral("/Layouts"), service_.get(), QDBusConnection::ExportAllSlots));
        // The service name is claimed last, so that the object is already in place once clients
        // can find the service.
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.kde.keyboard")));
    }

    QDBusConnection Client() { return QDBusConnection::connectToBus(address_, QStringLiteral("client")); }

    QProcess daemon_;
    QString address_;
    QThread serviceThread_;
    std::unique_ptr<FakeKeyboardLayouts> service_;
};

const QList<FakeLayout> kUsRu{{"us", "", "English (US)"}, {"ru", "", "Russian"}};

TEST_F(KdeLayoutsTest, SwitchesToTheDesktopsIndexOfTheLayout) {
    OfferLayouts(kUsRu);
    KdeLayouts layouts(Client());
    EXPECT_EQ(layouts.Layouts(), (std::vector<std::string>{"us", "ru"}));
    EXPECT_TRUE(layouts.Select("ru"));
    EXPECT_TRUE(layouts.Select("us"));
    // In kUsRu, "ru" has index 1 and "us" index 0, in the order they were selected.
    EXPECT_EQ(service_->Switches(), (std::vector<uint>{1, 0}));
}

TEST_F(KdeLayoutsTest, ALayoutTheDesktopLacksIsNotSwitchedTo) {
    OfferLayouts({{"us", "", "English (US)"}, {"de", "", "German"}});
    KdeLayouts layouts(Client());
    EXPECT_FALSE(layouts.Select("ru"));
    // The missing layout has to be refused before any call is made, since even a rejected
    // setLayout would be listed.
    EXPECT_TRUE(service_->Switches().empty());
}

TEST_F(KdeLayoutsTest, NoServiceNoLayouts) {
    KdeLayouts layouts(Client());
    // A desktop without the service gives nullopt, which is different from a service with an empty
    // list.
    EXPECT_EQ(layouts.Layouts(), std::nullopt);
    EXPECT_FALSE(layouts.Select("us"));
}

// The backend: where Plasma answers, the layouts the program selects are switched there and
// only the pointer is unavailable; elsewhere the layout is unavailable too, and said so.
TEST_F(KdeLayoutsTest, TheWaylandWorkstationSwitchesWherePlasmaAnswers) {
    OfferLayouts({{"ru", "", "Russian"}, {"us", "", "English (US)"}});
    WaylandWorkstation workstation(KdeLayouts(Client()), false);
    EXPECT_EQ(workstation.UnavailableOperations() & kFeatureKeyboard, 0u);
    EXPECT_NE(workstation.UnavailableOperations() & kFeatureWarp, 0u);
    // These are the Windows identifiers of the US English and the Russian layout. Here the desktop
    // lists "ru" first, so they must become index 1 and then 0, which shows that the index comes
    // from the desktop's list.
    workstation.SelectKeyboardLayout("00000409");
    workstation.SelectKeyboardLayout("00000419");
    EXPECT_EQ(service_->Switches(), (std::vector<uint>{1, 0}));
    EXPECT_EQ(workstation.FailedOperations(), 0u);
    EXPECT_EQ(workstation.Platform(), "wayland");
}

TEST_F(KdeLayoutsTest, WithoutPlasmaTheLayoutIsUnavailableAndTheOperatorIsTold) {
    ::testing::internal::CaptureStderr();
    // Standard error is captured around the constructor alone, so the notice must come when the
    // workstation is made, before any layout is selected.
    WaylandWorkstation workstation(KdeLayouts(Client()), false);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(workstation.UnavailableOperations() & kFeatureKeyboard, 0u);
    EXPECT_NE(said.find("переключите раскладку сами"), std::string::npos) << said;
    EXPECT_EQ(said.find("setxkbmap"), std::string::npos) << said;
    workstation.SelectKeyboardLayout("00000419");
    // An operation already reported as unavailable does not count as failed when it is asked for.
    EXPECT_EQ(workstation.FailedOperations(), 0u);
}

} // namespace
} // namespace telvor

#include "kde_layouts_test.moc"

// The module's system bus connection when the bus daemon goes away, hangs or comes back: the GUI
// thread never waits for it, calls fail at once while it is away, the loss is logged once, and
// once a daemon answers at the address again it is reached. A bus daemon of the test's own,
// killed, stopped and started again at the same address.
#include <gtest/gtest.h>

#include <csignal>

#include <QDir>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>

#include "FakeLogger.h"
#include "common/GuiThreadProbe.h"
#include "common/HungListener.h"
#include "common/TestSupport.h"
#include "core/Log.h"
#include "common/ScopedSystemBus.h"
#include "system/SystemBus.h"
#include "system/SystemBusInterface.h"
#include "system/SystemBusLink.h"
#include "system/SystemBusService.h"

ECS_STARTS_THREADS;

namespace systembustest {

// A D-Bus type of the test's own, as the module registers its own (a profile map).
struct WireProbe
{
    QString text;
    int number = 0;
};

QDBusArgument& operator<<(QDBusArgument& argument, const WireProbe& probe)
{
    argument.beginStructure();
    argument << probe.text << probe.number;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, WireProbe& probe)
{
    argument.beginStructure();
    argument >> probe.text >> probe.number;
    argument.endStructure();
    return argument;
}

}  // namespace systembustest

Q_DECLARE_METATYPE(systembustest::WireProbe)

namespace systembustest {

using korvel::ecs::SystemBus;
using korvel::ecs::SystemBusInterface;
using korvel::ecs::SystemBusLink;

constexpr const char* kDaemon = "/usr/bin/dbus-daemon";
// Short, so that a case sees several attempts.
constexpr int kRetryMs = 200;

class SystemBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFileInfo(kDaemon).isExecutable())
            GTEST_SKIP() << kDaemon << " is not installed";
        ASSERT_TRUE(m_dir.isValid());
        QFile config(m_dir.filePath("bus.conf"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(
            QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                           "<busconfig><type>system</type><listen>unix:path=%1</listen>"
                           "<auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                           "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy>"
                           "</busconfig>")
                .arg(socket())
                .toUtf8());
        config.close();
        korvel::logger::LOG::setLogger(m_logger);
        bus().setRetryInterval(kRetryMs);
        bus().setAddress("unix:path=" + socket());
    }
    void TearDown() override
    {
        bus().setAddress({});
        bus().setRetryInterval(SystemBus::kRetryMs);
        korvel::logger::LOG::setLogger({});
        stopDaemon();
    }

    QString socket() const { return m_dir.filePath("bus"); }
    bool startDaemon()
    {
        m_daemon = std::make_unique<QProcess>();
        m_daemon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon->start(
            kDaemon, {"--config-file=" + m_dir.filePath("bus.conf"), "--nofork", "--nopidfile", "--print-address=1"});
        // It prints its address once it listens.
        return m_daemon->waitForStarted(testsupport::scaled(10000)) &&
               testsupport::waitFor([&] { return m_daemon->state() == QProcess::Running && m_daemon->canReadLine(); },
                                    10000);
    }
    void stopDaemon()
    {
        if (!m_daemon)
            return;
        ::kill(pid_t(m_daemon->processId()), SIGCONT);
        m_daemon->kill();
        m_daemon->waitForFinished(testsupport::scaled(10000));
        m_daemon.reset();
    }
    bool pauseDaemon(bool paused) const
    {
        return m_daemon && ::kill(pid_t(m_daemon->processId()), paused ? SIGSTOP : SIGCONT) == 0;
    }
    int linesWith(const char* text) const { return m_logger->countContaining(text); }

    korvel::ecs::SystemBus& bus() { return m_bus.bus(); }

    testsupport::ScopedSystemBus m_bus;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_daemon;
    std::shared_ptr<sim::FakeLogger> m_logger = std::make_shared<sim::FakeLogger>();
};

// What an answer leaves; shared, so that an answer that comes after the wait gave up lands here.
struct Answer
{
    bool answered = false;
    QString error;
};

// The error of an answer, "" when the call worked; the calls answer later, never inside the call.
QString readFeatures(SystemBusInterface& daemon)
{
    const auto answer = std::make_shared<Answer>();
    daemon.readAll({"Features"}, [answer](const QVariantMap& values, const QString& e) {
        answer->answered = true;
        answer->error = e.isEmpty() && !values.contains("Features") ? QString("no Features") : e;
    });
    if (!testsupport::waitFor([answer] { return answer->answered; }, 10000))
        return "no answer";
    return answer->error;
}
QString callGetId(SystemBusInterface& daemon)
{
    const auto answer = std::make_shared<Answer>();
    daemon.call("GetId", {}, [answer](const QDBusMessage& reply) {
        answer->answered = true;
        answer->error = reply.type() == QDBusMessage::ReplyMessage ? QString() : reply.errorName();
    });
    if (!testsupport::waitFor([answer] { return answer->answered; }, 10000))
        return "no answer";
    return answer->error;
}

// A held-up GUI thread shows as a late tick: a connection made on it waits 25 s for a daemon that
// does not answer, far above what the machine's load makes late.
qint64 stallCap()
{
    return std::min(testsupport::scaled(150), 1000);
}

using testsupport::threadNames;

// Lost, the bus takes its services along: each one followed is told gone (its pages say "not
// available" instead of showing the last values as current), the loss is told in one line, and
// calls fail at once. Back, it is reached by itself and the services are told there again.
TEST_F(SystemBusTest, ALostBusIsToldOnceTakesItsServicesAlongAndIsReachedAgainWhenItIsBack)
{
    ASSERT_TRUE(startDaemon());
    ASSERT_TRUE(testsupport::waitFor([this] { return bus().isConnected(); }, 10000));
    // The bus daemon's own interface: its "Features" property; and its own name, which it owns.
    SystemBusInterface daemon("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", 2000, nullptr);
    EXPECT_EQ(readFeatures(daemon), "");
    korvel::ecs::SystemBusService service("org.freedesktop.DBus", nullptr);
    QSignalSpy registered(&service, &korvel::ecs::SystemBusService::registered);
    QSignalSpy unregistered(&service, &korvel::ecs::SystemBusService::unregistered);
    QSignalSpy disconnected(&bus(), &SystemBus::disconnected);
    ASSERT_TRUE(testsupport::waitFor([&] { return service.isPresent(); }, 10000));
    m_logger->clear();

    stopDaemon();
    ASSERT_TRUE(testsupport::waitFor([this] { return !bus().isConnected(); }, 10000));
    EXPECT_TRUE(testsupport::waitFor([&] { return unregistered.count() == 1; }, 10000)) << "told gone with the bus";
    EXPECT_FALSE(service.isPresent());
    EXPECT_EQ(disconnected.count(), 1);
    for (int poll = 0; poll < 5; ++poll) {
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(readFeatures(daemon), "org.freedesktop.DBus.Error.Disconnected");
        EXPECT_LT(took.elapsed(), 1000) << "no call waits on a bus that is away";
        EXPECT_NE(callGetId(daemon), "");
    }
    EXPECT_EQ(linesWith("the system bus is gone"), 1);
    int warnings = 0;
    for (const auto& line : m_logger->lines())
        warnings += line.severity >= korvel::logger::Warning ? 1 : 0;
    EXPECT_EQ(warnings, 1) << "one loss, one line";
    // An action nobody waits for is refused aloud, not dropped.
    daemon.call("GetId");
    EXPECT_TRUE(testsupport::waitFor([&] { return linesWith("GetId refused: the system bus is not available") == 1; }));

    ASSERT_TRUE(startDaemon());
    ASSERT_TRUE(testsupport::waitFor([this] { return bus().isConnected(); }, 10000)) << "reached again by itself";
    EXPECT_EQ(readFeatures(daemon), "");
    EXPECT_EQ(callGetId(daemon), "");
    EXPECT_TRUE(testsupport::waitFor([&] { return service.isPresent(); }, 10000)) << "told there again";
    EXPECT_EQ(linesWith("the system bus is back"), 1);
    EXPECT_EQ(linesWith("the system bus is gone"), 1);
    EXPECT_EQ(unregistered.count(), 1);
}

// The module's release stops the connection and its threads at once, a second stop does
// nothing, and the next use (a module loaded again) connects anew.
TEST_F(SystemBusTest, AStopEndsTheThreadsAndALaterUseConnectsAnew)
{
    ASSERT_TRUE(startDaemon());
    ASSERT_TRUE(testsupport::waitFor([this] { return bus().isConnected(); }, 10000));
    ASSERT_TRUE(threadNames().contains("System bus"));
    ASSERT_TRUE(threadNames().contains("Bus relay"));

    bus().stop();
    // Joined: gone on return.
    EXPECT_FALSE(threadNames().contains("Bus relay")) << threadNames().join(", ").toStdString();
    // Qt's wait returns as the thread ends; the system takes it a moment after.
    EXPECT_TRUE(testsupport::pollFor([] { return !threadNames().contains("System bus"); }, 1000))
        << threadNames().join(", ").toStdString();
    bus().stop();

    EXPECT_TRUE(testsupport::waitFor([this] { return bus().isConnected(); }, 10000));
    SystemBusInterface daemon("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", 2000, nullptr);
    EXPECT_EQ(readFeatures(daemon), "");
}

// A stop that gave up waiting (the link's thread held past its wait) leaves the old link to end
// when it can; the link started after it has a connection of its own, which the old one's end
// does not take along: no loss is told, and the bus stays in use.
TEST_F(SystemBusTest, ALinkStartedAfterAStopThatTimedOutKeepsItsOwnConnection)
{
    ASSERT_TRUE(startDaemon());
    ASSERT_TRUE(testsupport::waitFor([this] { return bus().isConnected(); }, 10000));
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    auto releaseGuard = qScopeGuard([&release] { release.set_value(); });
    std::atomic<QThread*> held{nullptr};
    // Held past the stop's wait, until let go below.
    bus().onLink(
        [released, &held](SystemBusLink*) {
            held = QThread::currentThread();
            released.wait_for(std::chrono::milliseconds(testsupport::scaled(60000)));
        },
        false);
    bus().stop();
    ASSERT_TRUE(testsupport::pollFor([&held] { return held != nullptr; }, 10000));
    const QPointer<QThread> oldThread = held.load();

    SystemBusInterface daemon("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", 2000, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return callGetId(daemon).isEmpty(); }, 10000)) << "a new link connects";
    m_logger->clear();
    releaseGuard.dismiss();
    release.set_value();
    // The old link's thread ends once let go.
    ASSERT_TRUE(testsupport::pollFor([] { return threadNames().count("System bus") == 1; }, 10000))
        << threadNames().join(", ").toStdString();
    // A window in which the old link's end must take nothing of the new one's.
    QTest::qWait(1000);
    EXPECT_TRUE(bus().isConnected());
    EXPECT_EQ(callGetId(daemon), "");
    EXPECT_EQ(linesWith("the system bus is gone"), 0);
    EXPECT_TRUE(oldThread.isNull()) << "the old link's thread is deleted once it ends";
}

// A daemon that takes the connection and never answers: stopped before the module first
// connects, or killed while it runs and its socket taken by a listener that never answers (a
// daemon restarted that hangs). The GUI thread goes on, calls fail at once, and a daemon that
// answers at the address is reached.
TEST_F(SystemBusTest, ADaemonThatDoesNotAnswerHoldsUpNothing)
{
    enum class Hang { StoppedBeforeTheFirstConnection, ListenerAfterALoss };
    const struct
    {
        const char* name;
        Hang hang;
    } cases[] = {
        {"stopped before the first connection", Hang::StoppedBeforeTheFirstConnection},
        {"a listener after a loss", Hang::ListenerAfterALoss},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The daemon to be stopped is not reached before it is: an attempt that reached it between
        // its start and the stop would be made on the link's thread, with Qt's own wait.
        bus().setAddress("unix:path=" +
                         (c.hang == Hang::StoppedBeforeTheFirstConnection ? m_dir.filePath("elsewhere") : socket()));
        m_logger->clear();
        ASSERT_TRUE(startDaemon());
        std::unique_ptr<testsupport::HungListener> listener;
        if (c.hang == Hang::StoppedBeforeTheFirstConnection) {
            ASSERT_TRUE(pauseDaemon(true));
            // A connection of its own asked for while the daemon is stopped.
            bus().setAddress("unix:path=" + socket());
        } else {
            ASSERT_TRUE(testsupport::waitFor([this] { return bus().isConnected(); }, 10000));
            stopDaemon();
            listener = std::make_unique<testsupport::HungListener>(socket());
            ASSERT_TRUE(listener->listening());
        }
        SystemBusInterface daemon("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", 2000,
                                  nullptr);
        testsupport::GuiThreadProbe probe;
        probe.start();
        // Past the bound of an attempt that waits for an answer, at each tick a call.
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                EXPECT_EQ(readFeatures(daemon), "org.freedesktop.DBus.Error.Disconnected");
                return probe.ticks() >= 3 * SystemBus::kAnswerMs / 100;
            },
            30000));
        probe.stop();
        EXPECT_LT(probe.worstLatenessMs(), stallCap());
        EXPECT_FALSE(bus().isConnected());
        // A daemon that answers at the address.
        if (listener) {
            EXPECT_GE(listener->taken(), 1u) << "the module asked the listener";
            listener.reset();
            ASSERT_TRUE(startDaemon());
        } else {
            ASSERT_TRUE(pauseDaemon(false));
        }
        ASSERT_TRUE(testsupport::waitFor([this] { return bus().isConnected(); }, 10000));
        EXPECT_EQ(readFeatures(daemon), "");
        stopDaemon();
    }
}

// Reads asked for while one is under way (a service saying "changed" again and again) cost one
// more read after its answer, not one each; the answers go to the last one asked for.
TEST_F(SystemBusTest, ReadsAskedDuringAReadAreAnsweredByOneReadAfterIt)
{
    ASSERT_TRUE(startDaemon());
    ASSERT_TRUE(testsupport::waitFor([this] { return bus().isConnected(); }, 10000));
    SystemBusInterface daemon("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", 2000, nullptr);
    QStringList answers;
    const auto asked = [&](const QString& who) {
        return [&answers, who](const QVariantMap& values, const QString& error) {
            answers << who + (error.isEmpty() && values.contains("Features") ? "" : " " + error);
        };
    };
    daemon.readLatest({"Features"}, asked("first"));
    for (const char* who : {"second", "third", "fourth"})
        daemon.readLatest({"Features"}, asked(who));
    EXPECT_EQ(daemon.pending(), 1) << "one read at a time";
    ASSERT_TRUE(testsupport::waitFor([&] { return answers.size() == 2; }, 10000));
    // A third read would have been sent inside the second answer.
    EXPECT_EQ(daemon.pending(), 0);
    EXPECT_EQ(answers, QStringList({"first", "fourth"}));

    // Over, it reads at once again.
    daemon.readLatest({"Features"}, asked("fifth"));
    ASSERT_TRUE(testsupport::waitFor([&] { return answers.size() == 3; }, 10000));
    EXPECT_EQ(answers.last(), "fifth");
}

// A value as it came off the bus, written out whole: what a received argument holds is read
// only by walking it.
QString dump(const QVariant& value);

QString dump(const QDBusArgument& argument)
{
    QStringList parts;
    switch (argument.currentType()) {
    case QDBusArgument::BasicType: return dump(argument.asVariant());
    case QDBusArgument::VariantType: return "<" + dump(argument.asVariant().value<QDBusVariant>().variant()) + ">";
    case QDBusArgument::StructureType:
        argument.beginStructure();
        while (!argument.atEnd())
            parts << dump(argument);
        argument.endStructure();
        return "(" + parts.join(", ") + ")";
    case QDBusArgument::ArrayType:
        argument.beginArray();
        while (!argument.atEnd())
            parts << dump(argument);
        argument.endArray();
        return "[" + parts.join(", ") + "]";
    case QDBusArgument::MapType:
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            const QString key = dump(argument);
            parts << key + ": " + dump(argument);
            argument.endMapEntry();
        }
        argument.endMap();
        return "{" + parts.join(", ") + "}";
    default: return "?";
    }
}

QString dump(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        return dump(value.value<QDBusArgument>());
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        return "<" + dump(value.value<QDBusVariant>().variant()) + ">";
    QString text;
    QDebug(&text).noquote() << value;
    return text;
}

// Takes every call to its path, answers it and keeps it.
class WireReceiver : public QDBusVirtualObject
{
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        connection.send(message.createReply());
        std::lock_guard<std::mutex> lock(m_mutex);
        m_taken << message;
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
    // The signature and the values of each call taken, as Qt reads them.
    QStringList taken() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QStringList seen;
        for (const QDBusMessage& message : m_taken) {
            QStringList values;
            for (const QVariant& value : message.arguments())
                values << dump(value);
            seen << message.signature() + " " + values.join(", ");
        }
        return seen;
    }

private:
    mutable std::mutex m_mutex;
    QList<QDBusMessage> m_taken;
};

// Whether a probe is in the value, at any depth Qt would marshal it from.
bool holdsProbe(const QVariant& value)
{
    const int type = value.userType();
    if (type == qMetaTypeId<WireProbe>())
        return true;
    if (type == qMetaTypeId<QDBusVariant>())
        return holdsProbe(value.value<QDBusVariant>().variant());
    if (type == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        return std::any_of(map.begin(), map.end(), holdsProbe);
    }
    if (type == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        return std::any_of(list.begin(), list.end(), holdsProbe);
    }
    return false;
}

// Qt's D-Bus thread may let go of a sent call last, and a value of a D-Bus type of ours in it
// would end there, unordered with the thread that made it: the link hands Qt each such value,
// however deep, in its wire form, and the receiver reads the very call Qt would have sent.
TEST_F(SystemBusTest, ValuesOfOurTypesReachQtInWireFormAndTheReceiverReadsTheSameCall)
{
    qDBusRegisterMetaType<WireProbe>();
    ASSERT_TRUE(startDaemon());
    ASSERT_TRUE(testsupport::waitFor([this] { return bus().isConnected(); }, 10000));
    QDBusConnection receiving = QDBusConnection::connectToBus("unix:path=" + socket(), "wire-receiver");
    QDBusConnection sending = QDBusConnection::connectToBus("unix:path=" + socket(), "wire-sender");
    const auto disconnect = qScopeGuard([] {
        QDBusConnection::disconnectFromBus("wire-receiver");
        QDBusConnection::disconnectFromBus("wire-sender");
    });
    ASSERT_TRUE(receiving.isConnected() && sending.isConnected());
    WireReceiver viaLink;
    WireReceiver viaQt;
    ASSERT_TRUE(receiving.registerVirtualObject("/link", &viaLink));
    ASSERT_TRUE(receiving.registerVirtualObject("/qt", &viaQt));

    const QVariant probe = QVariant::fromValue(WireProbe{"seven", 7});
    const struct
    {
        const char* shape;
        QVariant value;
    } cases[] = {
        {"a value", probe},
        {"in a variant", QVariant::fromValue(QDBusVariant(probe))},
        {"in a map of variants", QVariantMap{{"probe", probe}, {"plain", 1}}},
        {"in a list of variants", QVariantList{QString("plain"), probe}},
        {"in a map in a variant", QVariant::fromValue(QDBusVariant(QVariantMap{{"probe", probe}}))},
        {"in a list in a map", QVariantMap{{"list", QVariantList{probe}}}},
        {"none of ours", QVariantMap{{"plain", QStringList{"a", "b"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        const auto call = [&](const char* path) {
            QDBusMessage message = QDBusMessage::createMethodCall(receiving.baseService(), path, "test.Wire", "Take");
            message << c.value;
            return message;
        };
        const QVariantList wire = SystemBusLink::wireCall(call("/link")).arguments();
        EXPECT_FALSE(std::any_of(wire.begin(), wire.end(), holdsProbe));

        const int before = viaLink.taken().size();
        SystemBusInterface link(receiving.baseService(), "/link", "test.Wire", 2000, nullptr);
        const auto answer = std::make_shared<Answer>();
        link.call("Take", {c.value}, [answer](const QDBusMessage& reply) {
            answer->answered = true;
            answer->error = reply.type() == QDBusMessage::ReplyMessage ? QString() : reply.errorMessage();
        });
        ASSERT_TRUE(testsupport::waitFor([answer] { return answer->answered; }, 10000));
        EXPECT_EQ(answer->error, "");
        // The receiver answers on this thread.
        const QDBusPendingCall direct = sending.asyncCall(call("/qt"));
        ASSERT_TRUE(testsupport::waitFor([&] { return direct.isFinished(); }, 10000));
        EXPECT_FALSE(direct.isError()) << direct.error().message().toStdString();
        ASSERT_EQ(viaLink.taken().size(), before + 1);
        EXPECT_EQ(viaLink.taken().last(), viaQt.taken().last());
    }
}

}  // namespace systembustest

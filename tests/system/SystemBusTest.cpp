// The module's system bus connection when the bus daemon goes away and comes back: calls fail at
// once while it is away, the loss is logged once, and the next call after its return reaches it
// again. A bus daemon of the test's own, killed and started again at the same address.
#include <gtest/gtest.h>

#include <QDir>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "FakeLogger.h"
#include "common/TestSupport.h"
#include "core/Log.h"
#include "system/SystemBusInterface.h"

ECS_STARTS_THREADS;

namespace systembustest {

using korvel::ecs::SystemBus;
using korvel::ecs::SystemBusInterface;

constexpr const char* kDaemon = "/usr/bin/dbus-daemon";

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
        SystemBus::setRetryInterval(0);
        SystemBus::setAddress("unix:path=" + socket());
    }
    void TearDown() override
    {
        SystemBus::setAddress({});
        SystemBus::setRetryInterval(SystemBus::kRetryMs);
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
        m_daemon->kill();
        m_daemon->waitForFinished(testsupport::scaled(10000));
        m_daemon.reset();
    }
    int linesWith(const char* text) const { return m_logger->countContaining(text); }

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_daemon;
    std::shared_ptr<sim::FakeLogger> m_logger = std::make_shared<sim::FakeLogger>();
};

// The error of an answer, "" when the call worked; the calls answer later, never inside the call.
QString readFeatures(SystemBusInterface& daemon)
{
    bool answered = false;
    QString error;
    daemon.readAll({"Features"}, [&](const QVariantMap& values, const QString& e) {
        answered = true;
        error = e.isEmpty() && !values.contains("Features") ? QString("no Features") : e;
    });
    if (!testsupport::waitFor([&] { return answered; }, 10000))
        return "no answer";
    return error;
}
QString callGetId(SystemBusInterface& daemon)
{
    bool answered = false;
    QString error;
    daemon.call("GetId", {}, [&](const QDBusMessage& reply) {
        answered = true;
        error = reply.type() == QDBusMessage::ReplyMessage ? QString() : reply.errorName();
    });
    if (!testsupport::waitFor([&] { return answered; }, 10000))
        return "no answer";
    return error;
}

TEST_F(SystemBusTest, ALostBusIsToldOnceAndReachedAgainWhenItIsBack)
{
    ASSERT_TRUE(startDaemon());
    // The bus daemon's own interface: its "Features" property.
    SystemBusInterface daemon("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", 2000, nullptr);
    EXPECT_EQ(readFeatures(daemon), "");

    stopDaemon();
    ASSERT_TRUE(testsupport::waitFor([] { return !SystemBus::connection().isConnected(); }, 10000));
    for (int poll = 0; poll < 5; ++poll) {
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(readFeatures(daemon), "org.freedesktop.DBus.Error.Disconnected");
        EXPECT_LT(took.elapsed(), 1000) << "no call waits on a bus that is away";
        EXPECT_NE(callGetId(daemon), "");
    }
    EXPECT_EQ(linesWith("the system bus is gone"), 1);
    EXPECT_EQ(linesWith("cannot read"), 0) << "a bus that is away is told once, not at every call";

    ASSERT_TRUE(startDaemon());
    EXPECT_EQ(readFeatures(daemon), "");
    EXPECT_EQ(callGetId(daemon), "");
    EXPECT_EQ(linesWith("the system bus is back"), 1);
    EXPECT_EQ(linesWith("the system bus is gone"), 1);
}

// Reads asked for while one is under way (a service saying "changed" again and again) cost one
// more read after its answer, not one each; the answers go to the last one asked for.
TEST_F(SystemBusTest, ReadsAskedDuringAReadAreAnsweredByOneReadAfterIt)
{
    ASSERT_TRUE(startDaemon());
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

}  // namespace systembustest

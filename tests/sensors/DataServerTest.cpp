#include <gtest/gtest.h>

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "common/ComponentFixture.h"
#include "sensors/DataServer.h"

using components_test::HostEnv;
using korvel::ecs::DataServer;
using testsupport::sensor;

namespace {

QString touchFile(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return path;
}

}  // namespace

TEST(DataServerTest, TalkerStartsAsEC)
{
    DataServer server;
    EXPECT_EQ(server.talker, "EC");
}

TEST(DataServerTest, BamTextGoesToEveryActiveAlertManagementSensor)
{
    HostEnv env;
    using korvel::sensors::SensorType;
    env.sensorManager->setConfigs({sensor("bam-1", SensorType::Bam, true),
                                   sensor("bam-off", SensorType::Bam, false),
                                   sensor("echo", SensorType::Echo, true),
                                   sensor("bam-2", SensorType::Bam, true)});
    DataServer server;
    server.sendDataToBam("$EIHBT,60,A,1*2C");

    const auto writes = env.sensorManager->writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].sensorId, "bam-1");
    EXPECT_EQ(writes[1].sensorId, "bam-2");
    EXPECT_EQ(writes[0].data, "$EIHBT,60,A,1*2C");
    EXPECT_TRUE(env.logged("written to bam-1 msg# 1", 0));
    EXPECT_FALSE(env.logger->contains("Error written to"));
}

TEST(DataServerTest, RefusedBamWriteIsLogged)
{
    HostEnv env;
    env.sensorManager->setConfigs({sensor("bam-1", korvel::sensors::SensorType::Bam, true)});
    env.sensorManager->setWritesRefused(true);
    DataServer server;
    server.sendDataToBam("$EIHBT,60,A,1*2C");
    EXPECT_TRUE(env.logged("Error written to bam-1", 4));
    EXPECT_TRUE(env.logged("written to bam-1 msg# 0", 0));
}

TEST(DataServerTest, BamTextWithoutSensorManagerDoesNothing)
{
    HostEnv env(false);
    DataServer server;
    server.sendDataToBam("$EIHBT,60,A,1*2C");
    EXPECT_EQ(env.logger->count(), 0u);
}

// A write report settles its pending VDR file and the "Lost VDR" alert follows the outcome.
TEST(DataServerTest, WriteStatusSettlesPendingVdrTransfer)
{
    HostEnv env;
    QTemporaryDir dir;
    DataServer server;
    const QString first = touchFile(dir, "screen1.png");
    const QString second = touchFile(dir, "charts.txt");
    server.addPendingVdrTransfer(5, first);
    server.addPendingVdrTransfer(6, second);

    korvel::sensors::SensorWriteStatus failed;
    failed.messageNumber = 5;
    failed.success = false;
    server.setSensorsWriteStatus(failed);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
    auto alert = env.alerts->alert("lostVDR", 3002);
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isActive());
    EXPECT_EQ(alert->priority(), 0);
    EXPECT_EQ(alert->category(), 1);
    EXPECT_EQ(alert->shortText(), L"Lost VDR");

    korvel::sensors::SensorWriteStatus ok;
    ok.messageNumber = 6;
    ok.success = true;
    server.setSensorsWriteStatus(ok);
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(server.pendingVdrTransfers().empty());
    EXPECT_EQ(env.alerts->count("rectify", 3002), 1u);
}

TEST(DataServerTest, WriteStatusOfAnotherWriteChangesNothing)
{
    HostEnv env;
    QTemporaryDir dir;
    DataServer server;
    const QString file = touchFile(dir, "screen1.png");
    server.addPendingVdrTransfer(5, file);
    korvel::sensors::SensorWriteStatus other;
    other.messageNumber = 9;
    server.setSensorsWriteStatus(other);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(server.pendingVdrTransfers().size(), 1u);
    EXPECT_TRUE(env.alerts->journal().empty());
}

TEST(DataServerTest, CleanupDeletesEveryPendingFile)
{
    HostEnv env(false);
    QTemporaryDir dir;
    DataServer server;
    const QString a = touchFile(dir, "a.png");
    const QString b = touchFile(dir, "b.txt");
    server.addPendingVdrTransfer(1, a);
    server.addPendingVdrTransfer(2, b);
    server.cleanup();
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_TRUE(server.pendingVdrTransfers().empty());
}

// Touches, mouse moves and key presses are operator actions; nothing is swallowed.
TEST(DataServerTest, EventFilterCountsOperatorActions)
{
    DataServer server;
    QObject watched;
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QEvent touch(QEvent::TouchBegin);
    struct Case
    {
        QEvent* event;
        quint64 counted;
    };
    const Case cases[] = {{&move, 1}, {&press, 0}, {&key, 1}, {&release, 0}, {&touch, 1}};
    for (const Case& c : cases) {
        const quint64 before = server.operatorActions();
        EXPECT_FALSE(server.eventFilter(&watched, c.event)) << c.event->type();
        EXPECT_EQ(server.operatorActions() - before, c.counted) << c.event->type();
    }
}

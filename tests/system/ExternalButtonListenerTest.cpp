// The console-button listener: datagrams sent with QUdpSocket to 127.0.0.1 arrive as texts on
// the main thread, from the listener's own thread; and, wired to the external devices service,
// a brightness button reaches the settings file and the display.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <algorithm>

#include "common/ComponentFixture.h"
#include "common/FakePrograms.h"
#include "common/TestSupport.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "system/ExternalButtonListener.h"
#include "system/ExternalDevices.h"

// Sends real UDP datagrams to a listener and checks what comes out of its signal. The listener
// reads on its own thread, while the tests connect to objects of the main thread, so texts arrive
// only while the waiting test lets queued calls run. Most tests ask for port 0 and read the port
// given from the listener, so that no fixed port has to be free. The last test adds the devices
// service and follows one button press to the settings file and a fake xrandr.
ECS_STARTS_THREADS;

namespace {

// An assertion that fails here leaves only this helper; the calling test goes on and then times
// out waiting for its text. An empty datagram passes with 0 bytes written.
void send(quint16 port, const QByteArray& datagram)
{
    QUdpSocket socket;
    ASSERT_EQ(socket.writeDatagram(datagram, QHostAddress::LocalHost, port), datagram.size());
}

using testsupport::threadNames;

}  // namespace

TEST(ExternalButtonListenerTest, DeliversDatagramsFromItsThread)
{
    auto listener = ExternalButtonListener::create(0);
    ASSERT_TRUE(listener);
    ASSERT_NE(listener->port(), 0);
    // Named by the thread itself, the first thing it does.
    EXPECT_TRUE(testsupport::waitFor([] { return threadNames().contains("Ext btn Listene"); }, 5000));

    QStringList received;
    QThread* emittedOn = nullptr;
    // As the connection's context this object makes the lambda run on the test's thread, so the
    // list needs no lock. Declared after the variables the lambda captures, it is destroyed, and
    // the connection with it, before they are.
    QObject receiver;
    QObject::connect(listener.get(), &ExternalButtonListener::receivedSignal, &receiver, [&](const QString& text) {
        received << text;
        emittedOn = QThread::currentThread();
    });
    // A trailing newline is kept, and each byte that is not UTF-8 becomes one U+FFFD.
    const struct
    {
        QByteArray datagram;
        QString text;
    } cases[] = {
        {"PWR_PRESSED", "PWR_PRESSED"},
        {"BRIGHT_UP\n", "BRIGHT_UP\n"},
        {"0123456789ABCDEFGHIJKLMNO", "0123456789ABCDEFGHIJ"},  // 25 bytes: the first 20
        {"", ""},  // and listening goes on
        {"BRIGHT_\xff\xfe", "BRIGHT_\ufffd\ufffd"},
        {"BRIGHT_DOWN", "BRIGHT_DOWN"},
    };
    QStringList want;
    for (const auto& c : cases) {
        send(listener->port(), c.datagram);
        want << c.text;
    }
    // The count includes the empty text, so an empty datagram that was dropped would end in a
    // timeout here.
    ASSERT_TRUE(testsupport::waitFor([&] { return received.size() == want.size(); }, 5000)) << received.size();
    EXPECT_EQ(received, want);
    EXPECT_EQ(emittedOn, QThread::currentThread()) << "queued to the receiver's thread";
}

TEST(ExternalButtonListenerTest, ATakenPortGivesNoListenerAndTheFirstListensOn)
{
    auto first = ExternalButtonListener::create(0);
    ASSERT_TRUE(first);
    auto second = ExternalButtonListener::create(first->port());
    EXPECT_FALSE(second);
    // Above 65535, the highest port: cut to 16 bits it would be 4464, which might well be free and
    // give a listener.
    EXPECT_FALSE(ExternalButtonListener::create(70000));

    QStringList received;
    QObject receiver;
    QObject::connect(first.get(), &ExternalButtonListener::receivedSignal, &receiver,
                     [&](const QString& text) { received << text; });
    send(first->port(), "PWR_PRESSED");
    ASSERT_TRUE(testsupport::waitFor([&] { return !received.isEmpty(); }, 5000));
    EXPECT_EQ(received, QStringList({"PWR_PRESSED"}));
}

// Destroyed while waiting for a datagram: the loop stops and the thread is joined.
TEST(ExternalButtonListenerTest, AListenerThatHeardNothingEndsItsThread)
{
    // The name has 15 characters, the longest Linux keeps for a thread. Counting from the present
    // number leaves other listeners' threads out of the result.
    const int before = threadNames().count("Ext btn Listene");
    auto listener = ExternalButtonListener::create(0);
    ASSERT_TRUE(listener);
    const quint16 port = listener->port();
    EXPECT_TRUE(testsupport::waitFor([&] { return threadNames().count("Ext btn Listene") == before + 1; }, 5000));
    listener.reset();
    // Read without waiting: the thread must already have ended when reset() returns.
    EXPECT_EQ(threadNames().count("Ext btn Listene"), before);
    // The port is free again.
    EXPECT_TRUE(ExternalButtonListener::create(port));
}

// The whole road: a datagram, the service's button handling, the settings file and xrandr.
TEST(ExternalButtonListenerTest, ABrightnessButtonReachesTheSettingsAndTheDisplay)
{
    components_test::HostEnv env;
    env.initializeCore();
    korvel::ecs::settings::EcsSettings* ecs = env.app->GetSettings()->ecsSettings();
    using Key = korvel::ecs::settings::EcsSettings;
    // The button steps the brightness of the selected palette; 0 goes with the day value set next.
    ecs->setSetting(Key::SYSTEM_DISPLAY_PALETTE, 0);
    ecs->setSetting(Key::SYSTEM_DISPLAY_BRIGHT_DAY, 1.0, true);
    testsupport::FakePrograms& fakes = testsupport::pathFakes();
    fakes.write({"xrandr", 0, "DP-1 connected primary 1920x1080+0+0 (normal)\n"});
    // Runs recorded while the settings were prepared must not pass for the button's.
    fakes.clearRuns("xrandr");

    auto listener = ExternalButtonListener::create(0);
    ASSERT_TRUE(listener);
    korvel::ecs::devices::ExternalDevices devices;
    QObject::connect(listener.get(), &ExternalButtonListener::receivedSignal, &devices,
                     &korvel::ecs::devices::ExternalDevices::onReceivedSignalFromExternalButton);
    send(listener->port(), "BRIGHT_UP");

    // One step up from 1.0, written with six decimals, for the output the fake xrandr lists as
    // connected.
    const QStringList applied({"--output", "DP-1", "--brightness", "1.100000"});
    auto appliedToTheDisplay = [&] {
        const auto runs = fakes.runs("xrandr");
        // Any run may match, since xrandr can also be started with other arguments.
        return std::any_of(runs.begin(), runs.end(), [&](const auto& run) { return run.arguments == applied; });
    };
    ASSERT_TRUE(testsupport::waitFor(appliedToTheDisplay, 10000));
    EXPECT_EQ(ecs->getSetting(Key::SYSTEM_DISPLAY_BRIGHT_DAY).toDouble(), 1.1);
    // Read from the disk, as the value in memory would not show that it was saved.
    QFile file(ecs->store().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("SYSTEM_DISPLAY_BRIGHT_DAY").toDouble(), 1.1);
}

// The console started while every platform service on the bus hangs (each mock stopped with
// SIGSTOP before the core starts: NetworkManager, the power service, remote assistance, removable
// media, GPIO and time): the GUI thread never waits for them, the pages say which services are
// not available, and once the services answer again the pages show their values without being
// asked again.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>

#include "common/BasicRenderLoop.h"
#include "common/GuiThreadProbe.h"
#include "common/PageWindowFixture.h"
#include "network/VncModel.h"
#include "system/ExternalDevices.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

// Long enough for a loaded machine; the conditions end the waits.
constexpr int kWaitMs = 30000;

class ServicesHungAtStartTest : public testsupport::PageWindowTest
{
protected:
    std::vector<sim::MockService> mocks() const override
    {
        std::vector<sim::MockService> all = sim::platformMocks();
        // The demo's SD card.
        sim::MockService media = sim::platformTemplate("velmora", "com.korvel.Velmora");
        media.arguments << "-p"
                        << QString::fromUtf8(
                               QJsonDocument(
                                   QJsonObject{
                                       {"devices", QJsonObject{{"mmcblk0p1", QJsonArray{false, false, "", "Generic",
                                                                                        "SD card", "DEMO0002", 512}}}}})
                                   .toJson(QJsonDocument::Compact));
        all.push_back(media);
        all.push_back(
            {"com.korvel.GPIO", {"-m", "dbusmock", "--system", "com.korvel.GPIO", "/", "com.korvel.GPIO.Manager"}});
        all.push_back(sim::dbusmockTemplate("timedated", "org.freedesktop.timedate1"));
        return all;
    }
    void beforeStart() override
    {
        for (const sim::MockService& mock : mocks())
            ASSERT_TRUE(m_bus->pauseMock(mock.busName, true)) << mock.busName.toStdString();
    }
    void TearDown() override
    {
        if (m_bus) {
            for (const sim::MockService& mock : mocks())
                m_bus->pauseMock(mock.busName, false);
        }
        EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
        PageWindowTest::TearDown();
    }

    QQuickItem* showNetworkPage(const QString& type)
    {
        return showPage("qrc:/common/qml/Settings/NetworkPages", type, {1000, 760});
    }
    QQuickItem* showMediaPage()
    {
        return showPage("qrc:/common/qml/Settings/TamrixSettingsPages", "MediaDevices", {1000, 760});
    }
    bool visible(const char* name) const
    {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    QString batteryInfo() const { return m_app->GetExternalDevices()->getBatteryInfoQML().value("info").toString(); }

    // The windows drawn on the GUI thread, where the probe counts the drawing as the thread's own
    // work: the threaded loop has it sleep while a render thread draws, as for a call's answer.
    testsupport::BasicRenderLoop m_renderLoop;
    testsupport::GuiThreadProbe m_probe;
};

}  // namespace

TEST_F(ServicesHungAtStartTest, TheConsoleAnswersAndThePagesFillOnceTheServicesAnswer)
{
    auto* vnc = qobject_cast<korvel::ecs::gui::VncModel*>(m_gui->viewModel("VncModel"));
    ASSERT_TRUE(vnc);
    ASSERT_TRUE(showNetworkPage("NetDevicesPage"));
    std::atomic<int> framesOffGuiThread{0};
    std::atomic<int> frames{0};
    QObject::connect(
        m_page.get(), &QQuickWindow::beforeRendering, m_page.get(),
        [&] {
            ++frames;
            if (QThread::currentThread() != m_page->thread())
                ++framesOffGuiThread;
        },
        Qt::DirectConnection);
    m_page->update();
    m_probe.start();
    EXPECT_TRUE(visible("serviceUnavailable"));

    // Past the bound of the reads left unanswered: the services count as not available.
    ASSERT_TRUE(testsupport::waitFor([&] { return !vnc->isServiceAvailable(); }, kWaitMs));
    const int seen = m_probe.ticks();
    ASSERT_TRUE(testsupport::waitFor([&] { return m_probe.ticks() >= seen + 20; }, kWaitMs));
    m_probe.stop();
    // A read held for its 2 s bound sleeps twice as long. Drawing in software and a busy machine
    // keep the thread running or waiting for a processor, which the bound leaves out: it does
    // not grow with the load.
    EXPECT_GT(frames.load(), 0);
    EXPECT_EQ(framesOffGuiThread.load(), 0) << "drawn on a render thread, which the GUI thread sleeps for";
    EXPECT_LT(m_probe.worstHeldMs(), 1000) << "late by " << m_probe.worstLatenessMs() << " ms";
    EXPECT_TRUE(visible("serviceUnavailable"));
    EXPECT_FALSE(item("deviceRow_eth0"));
    EXPECT_EQ(batteryInfo(), "Battery is not available");

    // The media page says so too, not that there are no media.
    ASSERT_TRUE(showMediaPage());
    EXPECT_TRUE(visible("serviceUnavailable"));
    EXPECT_FALSE(visible("empty"));

    for (const sim::MockService& mock : mocks())
        ASSERT_TRUE(m_bus->pauseMock(mock.busName, false));
    // The media come without Refresh pressed.
    EXPECT_TRUE(testsupport::waitFor([&] { return item("mount0") && !visible("serviceUnavailable"); }, kWaitMs));
    EXPECT_FALSE(visible("empty"));

    ASSERT_TRUE(showNetworkPage("NetDevicesPage"));
    QQuickItem* unavailable = item("serviceUnavailable");
    ASSERT_TRUE(unavailable);
    QQuickItem* eth0 = waitForWiredDeviceRow(kWaitMs);
    ASSERT_TRUE(eth0);
    EXPECT_EQ(textIn(eth0, "deviceTitle"), "eth0 Connected");
    EXPECT_FALSE(unavailable->isVisible());
    EXPECT_TRUE(testsupport::waitFor([&] { return vnc->isServiceAvailable(); }, kWaitMs));
    EXPECT_TRUE(testsupport::waitFor([&] { return batteryInfo() == "85, left: 01. 23."; }, kWaitMs))
        << batteryInfo().toStdString();
}

#pragma once
// The module started with its chart window drawn, as the console shows it: the alert manager's
// changes and the engine's voyage answers come back through the module's intake.
#include <gtest/gtest.h>

#include <QGeoCoordinate>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTouchDevice>

#include <atomic>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FakeTargets.h"
#include "SceneFBO.h"
#include "common/HostFixture.h"
#include "common/ModuleIntake.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/GuiRoot.h"
#include "core/Lookup.h"
#include "gui/GuiBase.h"
#include "korvel/event_dispatch/EventIdentity.h"
#include "korvel/event_dispatch/Events.h"
#include "korvel/routes/Route.h"
#include "nmea/NmeaDecoder.h"
#include "plugin/EventHandOver.h"
#include "plugin/EventProcessor.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

// A screen the console is shown on: the host's two sizes, by mouse or by a finger.
struct ConsoleLayout
{
    QSize size;
    bool touch;
    std::string name() const
    {
        return std::to_string(size.width()) + "x" + std::to_string(size.height()) + (touch ? " touch" : "");
    }
};
inline const ConsoleLayout kConsoleLayouts[] = {{{1920, 1080}, false}, {{1280, 800}, true}};

// The radio station's two distress calls: 257400001 disabled and drifting at 54°00.4847' N
// 003°01.0467' E (`raiseDistress`), 257400002 in flood at 54°01' N 003°02' E.
inline const QGeoCoordinate kFirstDistressAt(54 + 0.4847 / 60, 3 + 1.0467 / 60);
inline const QGeoCoordinate kSecondDistressAt(54 + 1.0 / 60, 3 + 2.0 / 60);
inline const char* const kSecondDistressCall = "CDDSC,12,2574000020,12,01,00,0540100302,1010,,,S,";

// The ferry of the traffic, under way south at 5 kn, at `at`.
inline sim::InjectedTarget ferryAt(const QGeoCoordinate& at)
{
    sim::InjectedTarget ferry;
    ferry.id = 257000009;
    ferry.name = "SKARVEL FERRY";
    ferry.position = at;
    ferry.cog = 171.6;
    ferry.sog = 5.0;
    return ferry;
}

class ConsoleWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::registerEngineQmlTypes();
        // The alert manager's changes come back as event 11, the engine's voyage answers as
        // events 36 and 37, through the module's intake as on the console.
        env.alerts->setEventDispatcher(env.dispatcher);
        env.dispatcher->setDelivery(sim::FakeEventDispatcher::Delivery::Synchronous);
        env.dispatcher->subscribe(intake, 1);
        env.initializeCore();
        handOver = std::make_unique<korvel::ecs::EventHandOver>(
            [this](int id, const korvel::event_dispatch::EventIdentity& identity, const std::any& payload) {
                voyageEvents.ProcessEvent(id, identity, payload);
            });
        env.sdk->fakeRoutesManager().setEventSink(
            [hand = handOver.get()](int id, const std::any& payload,
                                    const korvel::event_dispatch::EventIdentity& identity) {
                hand->post(id, identity, payload);
            });
        ready = std::make_unique<QSignalSpy>(env.app->GetGui(), &korvel::ecs::gui::GuiBase::scenesReady);
        window = korvel::ecs::lookup::guiRoot()->getQuickWindow(0);
        ASSERT_NE(window, nullptr);
        windowMade();
        ASSERT_TRUE(ready->count() > 0 || ready->wait(testsupport::scaled(20000))) << "the chart window started";
    }
    // The window is made; its chart and the components start once the event loop runs.
    virtual void windowMade() {}
    // The console of the voyages with its DSC radio station: the log's sensors, the AIS unit and
    // the station; a radar tracking targets besides when asked.
    void setUpWithDscRadio(bool radar = false)
    {
        auto sensors = sim::nmeaSensorConfigs();
        sensors.push_back(testsupport::sensor(sim::NmeaSources().dsc, korvel::sensors::SensorType::DscRadio));
        if (radar)
            sensors.push_back(testsupport::sensor("radar-1", korvel::sensors::SensorType::Arpa));
        env.sensorManager->setConfigs(sensors);
        ConsoleWindowTest::SetUp();
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const auto& line : env.logger->texts())
                std::cerr << "log: " << line << "\n";
        env.sdk->fakeRoutesManager().setEventSink({});
        env.sdk->fakeRoutesManager().waitEventsPosted();
        ready.reset();
        EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
    }

    korvel::ecs::settings::EcsSettings* ecs() const { return env.app->GetSettings()->ecsSettings(); }
    // The main window at one of the host's screen sizes (a full-screen window takes no size),
    // drawn.
    bool showAt(const QSize& size) const
    {
        window->showNormal();
        window->resize(size);
        return testsupport::waitFor([&] { return window->contentItem()->size() == QSizeF(size); }, 5000) &&
               testsupport::waitFrames(window);
    }
    // The same, on a touch screen or not.
    bool showAt(const QSize& size, bool touch) const
    {
        ecs()->setSetting(korvel::ecs::settings::EcsSettings::SYSTEM_IS_TOUCH_SCREEN, touch, false);
        return showAt(size);
    }
    bool showAt(const ConsoleLayout& layout) const { return showAt(layout.size, layout.touch); }
    // The side page at `page` beside the chart, by the arrows under the side pages, drawn.
    void showSidePage(int page) const
    {
        QQuickItem* panel = item("rightPanel");
        ASSERT_NE(panel, nullptr);
        for (int i = 0; i < 10 && panel->property("shownIndex").toInt() != page; ++i) {
            click(item("nextSidePage"));
            testsupport::waitFrames(window, 1);
        }
        ASSERT_EQ(panel->property("shownIndex").toInt(), page);
        testsupport::waitFrames(window);
    }
    void showSidePage(const QString& name) const
    {
        SCOPED_TRACE(name.toStdString());
        QQuickItem* panel = item("rightPanel");
        ASSERT_NE(panel, nullptr);
        showSidePage(panel->property("pageNames").toStringList().indexOf(name));
    }
    // Sentences of a sensor, decoded as the host decodes them, through the module's intake.
    void hear(const QStringList& sentences) const
    {
        sim::NmeaDecoder decoder;
        for (const QString& sentence : sentences) {
            const auto decoded = decoder.decode(sim::withChecksum(sentence.toStdString()));
            ASSERT_EQ(decoded.outcome, sim::NmeaDecoder::Outcome::Decoded)
                << sentence.toStdString() << ": " << decoded.reason;
            for (const auto& event : decoded.events)
                env.dispatcher->deliver(static_cast<int>(Events::SensorData), korvel::event_dispatch::EventIdentity{},
                                        event);
        }
    }
    // The radio station's distress call of 257400001, disabled and drifting (the longest nature of
    // distress in the alarm's text); the SOS banner stands until the distress is ended.
    void raiseDistress() const
    {
        ASSERT_NO_FATAL_FAILURE(
            hear({"CDDSC,12,2574000010,12,06,00,0540000301,1007,,,S,E", "CDDSE,1,1,A,2574000010,00,48470467"}));
        QQuickItem* banner = item("sosBanner");
        ASSERT_NE(banner, nullptr);
        ASSERT_TRUE(testsupport::waitFor([&] { return banner->isVisible(); }, 5000)) << "the SOS banner stands";
    }

    // Own ship at `position`, 10 kn due east: the engine follows a route only with a position,
    // course and speed.
    void underWayEast(const QGeoCoordinate& position) const
    {
        auto* ship = env.app->GetOwnShip();
        ship->SetPosition(position.latitude(), position.longitude(), 0, 0, 0, 0);
        ship->setSog(10.0);
        ship->setCog(90.0);
        ship->setHdg(90.0, 0);
    }
    // A checked route through `points` (latitude, longitude), turns of 0.1 NM, cross-track limits
    // of `xtd` on either side.
    static std::shared_ptr<Route> checkedRoute(const std::wstring& uid, const std::wstring& name,
                                               const std::vector<std::pair<double, double>>& points, double xtd)
    {
        auto route = std::make_shared<Route>();
        route->uid = uid;
        route->name = name;
        route->checkStatus = RCS_Clear;
        for (const auto& [lat, lon] : points) {
            Waypoint wp;
            wp.position = QGeoCoordinate(lat, lon);
            wp.turnRadius = 0.1;
            wp.xtdStarboard = wp.xtdPort = xtd;
            route->waypoints.push_back(wp);
        }
        return route;
    }
    // An AIS target reported to the engine, still at `at`.
    void aisReport(unsigned long mmsi, const QString& name, const QGeoCoordinate& at, int kind = ATK_ClassA,
                   int status = 15) const
    {
        sim::InjectedTarget t;
        t.id = mmsi;
        t.kind = kind;
        t.name = name;
        t.position = at;
        t.cog = 90.0;
        t.sog = 0.0;
        t.status = status;
        env.sdk->fakeTargets().inject(t);
    }
    // Every text shown below `root`, in its visible items.
    static void shownTexts(QQuickItem* root, std::vector<QQuickItem*>& texts)
    {
        for (QQuickItem* child : root->childItems()) {
            if (!child->isVisible() || child->opacity() <= 0.0)
                continue;
            if (child->inherits("QQuickText") && !child->property("text").toString().isEmpty())
                texts.push_back(child);
            shownTexts(child, texts);
        }
    }

    QQuickItem* item(const QString& name) const
    {
        return testsupport::quickItems(window->contentItem(), name).value(0);
    }
    void click(QQuickItem* at) const
    {
        ASSERT_NE(at, nullptr);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(at));
    }
    static QTouchDevice* finger()
    {
        static QTouchDevice* device = QTest::createTouchDevice();
        return device;
    }
    // A press where the officer presses: a finger on a touch screen, else the mouse.
    void press(const QPoint& point, bool touch) const
    {
        if (!touch) {
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, point);
            return;
        }
        QTest::touchEvent(window, finger()).press(0, point, window);
        QTest::touchEvent(window, finger()).release(0, point, window);
    }
    void press(QQuickItem* at, bool touch) const
    {
        ASSERT_NE(at, nullptr);
        press(testsupport::centreOf(at), touch);
    }
    // A finger on the window: down at `from`, resting there `restMs`, moved to `to` as a hand
    // moves, lifted there.
    void swipe(const QPoint& from, const QPoint& to, int restMs = 0) const
    {
        QTest::touchEvent(window, finger()).press(0, from, window);
        if (restMs > 0)
            QTest::qWait(restMs);
        for (int step = 1; step <= 10; ++step) {
            QTest::qWait(10);
            QTest::touchEvent(window, finger()).move(0, from + (to - from) * step / 10, window);
        }
        QTest::touchEvent(window, finger()).release(0, to, window);
    }

    // The test's clock for the console's parts that take one (`testClock()`). Declared before
    // `env`, it outlives them: a part may still read its clock while the core goes, after the
    // test's own fixture has gone.
    std::atomic<qint64> clockMs{0};
    std::function<qint64()> testClock()
    {
        return [at = &clockMs] { return at->load(); };
    }
    testsupport::HostEnv env;
    std::shared_ptr<testsupport::ModuleIntake> intake = std::make_shared<testsupport::ModuleIntake>();
    korvel::ecs::EventProcessorEcdis voyageEvents;
    std::unique_ptr<korvel::ecs::EventHandOver> handOver;
    std::unique_ptr<QSignalSpy> ready;
    QQuickWindow* window = nullptr;
};

// The console with its DSC radio station (and a radar, where `radar` says so) as it starts: the
// DSC layer off, the day palette, by mouse; touch and palette put back after.
class DscConsoleTest : public ConsoleWindowTest
{
protected:
    explicit DscConsoleTest(bool radar = false) : radar(radar) {}
    void SetUp() override
    {
        setUpWithDscRadio(radar);
        if (HasFatalFailure())
            return;
        ecs()->setSetting(korvel::ecs::settings::EcsSettings::RUVANTA_TARGETS_SHOW, false, false);
        ecs()->setSetting(korvel::ecs::settings::EcsSettings::SYSTEM_DISPLAY_PALETTE, 0, false);
        testsupport::takeQtWarnings();
    }
    void TearDown() override
    {
        ecs()->setSetting(korvel::ecs::settings::EcsSettings::SYSTEM_IS_TOUCH_SCREEN, false, false);
        ecs()->setSetting(korvel::ecs::settings::EcsSettings::SYSTEM_DISPLAY_PALETTE, 0, false);
        ConsoleWindowTest::TearDown();
    }

private:
    const bool radar;
};

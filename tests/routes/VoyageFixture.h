#pragma once
// A started core on the stand-in host whose chart engine answers voyage starts and stops with
// host events from its own thread; they reach the module through the plug-in's event processor
// and the hand-over to the main thread, as on the console.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QTest>

#include <memory>

#include "common/HostFixture.h"
#include "common/RouteFixture.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "gui/GuiBase.h"
#include "plugin/EventHandOver.h"
#include "plugin/EventProcessor.h"
#include "routes/Routes.h"
#include "routes/VoyageProcessor.h"
#include "sensors/OwnShip.h"
#include "settings/CommonData.h"
#include "settings/Settings.h"
#include "shell/MessagesModel.h"

namespace voyagetest {

using korvel::ecs::voyage::VoyageProcessor;
using korvel::event_dispatch::EventIdentity;

inline Waypoint at(double lat, double lon)
{
    Waypoint wp;
    wp.position = QGeoCoordinate(lat, lon);
    wp.legGeometry = 0;
    wp.turnRadius = 0.1;
    wp.xtdStarboard = 0.1;
    wp.xtdPort = 0.1;
    return wp;
}

// East along 54° N, then north: own ship starts on the first leg.
inline std::shared_ptr<Route> corner(const std::wstring& uid = L"corner")
{
    auto route = std::make_shared<Route>();
    route->uid = uid;
    route->name = L"Corner";
    route->checkSettings.minDist = 370;
    route->waypoints = {at(54.0, 3.0), at(54.0, 3.1), at(54.1, 3.1)};
    route->waypoints[2].name = L"North End";
    return route;
}

struct VoyageFixture : ::testing::Test
{
    testsupport::HostEnv env;
    korvel::ecs::EventProcessorEcdis events;
    std::unique_ptr<korvel::ecs::EventHandOver> handOver;
    VoyageProcessor* voyage = nullptr;
    sim::FakeRoutesManager& engine = env.sdk->fakeRoutesManager();

    void SetUp() override
    {
        env.initializeCore();
        // No main window: its chart needs a GL context, which offscreen runs lack.
        for (QObject* root : env.app->getEngine()->rootObjects())
            delete root;
        testsupport::takeQtWarnings();
        voyage = env.app->GetVoyageProcessor();
        ASSERT_NE(voyage, nullptr);
        handOver = std::make_unique<korvel::ecs::EventHandOver>(
            [this](int id, const EventIdentity& identity, const std::any& payload) {
                events.ProcessEvent(id, identity, payload);
            });
        engine.setEventSink([hand = handOver.get()](int id, const std::any& payload, const EventIdentity& identity) {
            hand->post(id, identity, payload);
        });
        ownShip()->initialize();
        moveShip(54.0, 3.02, 10.0, 90.0);
        env.alerts->clearJournal();
    }

    void TearDown() override
    {
        engine.setEventSink({});
        engine.waitEventsPosted();
        EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
    }

    korvel::ecs::vessel::OwnShip* ownShip() const { return env.app->GetOwnShip(); }
    korvel::ecs::settings::CommonData* common() const { return env.app->GetSettings()->commonData(); }

    void moveShip(double lat, double lon, double sog, double cog)
    {
        ownShip()->SetPosition(lat, lon, 0, 0, 0, 0);
        ownShip()->setSog(sog);
        ownShip()->setCog(cog);
        ownShip()->setHdg(cog, 0);
    }

    // Until the engine's answers have reached the processor: its tasks have ended, the engine has
    // posted what they asked for and the hand-over has passed it on; once more after the events
    // posted meanwhile (a failed task's word, the hand-over's wake) were taken.
    void settle()
    {
        const auto quiet = [this] {
            return voyage->tasksFinished() && engine.waitEventsPosted(std::chrono::milliseconds(0)) &&
                   handOver->waiting() == 0;
        };
        ASSERT_TRUE(testsupport::waitFor([&] {
            if (!quiet())
                return false;
            testsupport::drainEvents();
            return quiet();
        }));
    }

    // Activates the route and waits until the engine's answer has made the voyage active (a
    // loaded machine may take longer than the settling rounds).
    void activateSettled(std::shared_ptr<Route> route)
    {
        ASSERT_TRUE(voyage->activateVoyage(std::move(route), 0));
        settle();
        ASSERT_TRUE(routetest::waitUntil([&] { return voyage->isVoyageActivated(); }));
    }

    QString activatedRouteId() const
    {
        return common()->getCommonData(korvel::ecs::settings::CommonData::ACTIVATED_ROUTE_ID).toString();
    }

    QStringList messages() const { return env.app->GetGui()->messagesModel()->messageTexts(); }
};

}  // namespace voyagetest

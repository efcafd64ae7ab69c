// The officer's main flows through the main window by real clicks (QTest mouse events on the
// window, read back from what the window shows): a bottom page opened from the main menu and
// closed again, an alert acknowledged from the alert list, a route activated from the route list.
// The drop-downs, the table rows and the messages' place are clicked beside the pages they serve.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#include "common/ModuleIntake.h"
#include "FakeRoutesManager.h"
#include "SceneFBO.h"
#include "common/HostFixture.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/GuiRoot.h"
#include "core/Lookup.h"
#include "gui/GuiBase.h"
#include "korvel/routes/Route.h"
#include "plugin/EventHandOver.h"
#include "plugin/EventProcessor.h"
#include "routes/Routes.h"
#include "routes/VoyageProcessor.h"
#include "safety/AlertModel.h"
#include "sensors/OwnShip.h"

ECS_STARTS_THREADS;

namespace {

using korvel::event_dispatch::EventIdentity;

class OfficerClicks : public ::testing::Test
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
            [this](int id, const EventIdentity& identity, const std::any& payload) {
                voyageEvents.ProcessEvent(id, identity, payload);
            });
        env.sdk->fakeRoutesManager().setEventSink(
            [hand = handOver.get()](int id, const std::any& payload, const EventIdentity& identity) {
                hand->post(id, identity, payload);
            });
        ready = std::make_unique<QSignalSpy>(env.app->GetGui(), &korvel::ecs::gui::GuiBase::scenesReady);
        window = korvel::ecs::lookup::guiRoot()->getQuickWindow(0);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(ready->count() > 0 || ready->wait(testsupport::scaled(20000))) << "the chart window started";
        window->requestActivate();
        ASSERT_TRUE(testsupport::waitActive(window));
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

    QQuickItem* item(const QString& name) const
    {
        const auto found = testsupport::quickItems(window->contentItem(), name);
        return found.isEmpty() ? nullptr : found.first();
    }
    void click(QQuickItem* at) const
    {
        ASSERT_NE(at, nullptr);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(at));
    }
    QString shownPage() const
    {
        QQuickItem* basement = item("basement");
        return basement && basement->property("opened").toBool() ? basement->property("currentName").toString()
                                                                 : QString();
    }
    // The page of that name from the main menu: the menu button, then the page's entry.
    void openFromMenu(const QString& name)
    {
        click(item("menuButton"));
        QQuickItem* entry = item("menu_" + name);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(testsupport::waitFor([&] { return entry->isVisible() && entry->opacity() == 1.0; }, 3000));
        click(entry);
        ASSERT_TRUE(testsupport::waitFor([&] { return shownPage() == name; }, 5000));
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

    testsupport::HostEnv env;
    std::shared_ptr<testsupport::ModuleIntake> intake = std::make_shared<testsupport::ModuleIntake>();
    korvel::ecs::EventProcessorEcdis voyageEvents;
    std::unique_ptr<korvel::ecs::EventHandOver> handOver;
    std::unique_ptr<QSignalSpy> ready;
    QQuickWindow* window = nullptr;
};

// Each bottom page from its menu entry; the entry of the page shown closes it again.
TEST_F(OfficerClicks, TheMainMenuOpensAndClosesTheBottomPages)
{
    for (const char* name : {"Logbook", "Routes", "alertsWidget", "navtexWidget", "Settings"}) {
        SCOPED_TRACE(name);
        openFromMenu(name);
        EXPECT_TRUE(item("basement")->isVisible());
    }
    click(item("menuButton"));
    QQuickItem* entry = item("menu_Settings");
    ASSERT_TRUE(testsupport::waitFor([&] { return entry->isVisible() && entry->opacity() == 1.0; }, 3000));
    click(entry);
    EXPECT_TRUE(testsupport::waitFor([&] { return shownPage().isEmpty(); }, 5000));
}

// An alarm on the alert list: its row chosen, "ACK" acknowledges it in the alert manager.
TEST_F(OfficerClicks, AnAlarmIsAcknowledgedFromTheAlertList)
{
    auto key = env.alerts->createKey("", "Grounding alarm", 3031);
    env.alerts->raise(key, korvel::bam::Alarm, korvel::bam::CategoryA, L"s", L"Grounding alarm", L"t");
    openFromMenu("alertsWidget");
    QQuickItem* table = item("alertTable");
    ASSERT_NE(table, nullptr);
    QQuickItem* row = nullptr;
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return (row = testsupport::itemWithText(table, "Grounding alarm")) != nullptr; }, 5000));
    QQuickItem* ack = item("acknowledgeRow");
    ASSERT_NE(ack, nullptr);
    EXPECT_FALSE(ack->isEnabled()) << "no row chosen yet";
    click(row);
    ASSERT_TRUE(testsupport::waitFor([&] { return ack->isEnabled(); }, 3000));
    click(ack);
    EXPECT_EQ(env.alerts->count("acknowledge", 3031), 1u);
    EXPECT_TRUE(testsupport::waitFor([&] { return testsupport::itemWithText(table, "\u2713") != nullptr; }, 5000))
        << "the row shows the acknowledgement";
    testsupport::screenshotIfAsked(window, "alert-acknowledged");
}

// A checked route on the route list: its row chosen, "Activate" starts the voyage.
TEST_F(OfficerClicks, ARouteIsActivatedFromTheRouteList)
{
    // Under way on the first leg.
    underWayEast(QGeoCoordinate(54.0, 3.02));
    const auto route = checkedRoute(L"harbour", L"Harbour", {{54.0, 3.0}, {54.0, 3.1}, {54.1, 3.1}}, 0.1);
    ASSERT_TRUE(env.app->GetRoutes()->addRoute(route));
    openFromMenu("Routes");
    QQuickItem* row = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] { return (row = item("routeRow0")) != nullptr && row->isVisible(); }, 5000));
    QQuickItem* activate = item("activate");
    ASSERT_NE(activate, nullptr);
    EXPECT_EQ(activate->property("text").toString(), "Activate");
    click(row);
    click(activate);
    auto* voyage = env.app->GetVoyageProcessor();
    ASSERT_TRUE(testsupport::waitFor([&] { return voyage->isVoyageActivated(); }, 20000));
    EXPECT_TRUE(testsupport::waitFor([&] { return activate->property("text").toString() == "Deactivate"; }, 5000));
    testsupport::screenshotIfAsked(window, "route-activated");
}

// The officer steers back to a waypoint astern, chosen in the route page's list: the page gives
// the real distance and time to it, the strip keeps own ship where it is, and no turn warning
// comes for a turn the ship is not approaching.
TEST_F(OfficerClicks, AWaypointAsternChosenOnTheRoutePageShowsTheWayBackToIt)
{
    // East along 54° N with slight turns; own ship on the third leg, 5 min from the next turn.
    const QGeoCoordinate here(54.0015, 3.12);
    underWayEast(here);
    const auto route = checkedRoute(L"sound", L"Sound",
                                    {{54.0, 3.0}, {54.0, 3.05}, {54.0015, 3.1}, {54.0015, 3.15}, {54.0, 3.2}}, 0.2);
    for (size_t i = 0; i < route->waypoints.size(); ++i) {
        route->waypoints[i].name = QStringLiteral("WP %1").arg(i + 1).toStdWString();
        route->waypoints[i].legGeometry = 0;
    }
    const QGeoCoordinate wp2 = route->waypoints[1].position;
    auto* voyage = env.app->GetVoyageProcessor();
    ASSERT_TRUE(voyage->activateVoyage(route, 0));
    ASSERT_TRUE(testsupport::waitFor([&] { return voyage->isVoyageActivated(); }, 20000));

    // The route page beside the chart: its tab, then "WP 2" in its list of waypoints.
    QQuickItem* tabs = item("sidePageTabs");
    ASSERT_NE(tabs, nullptr);
    QQuickItem* tab = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] { return (tab = testsupport::itemWithText(tabs, "R")) != nullptr; }, 5000));
    click(tab);
    QQuickItem* page = item("Route");
    ASSERT_TRUE(testsupport::waitFor([&] { return page->isVisible(); }, 5000));
    QQuickItem* list = testsupport::quickItems(page, "waypointList").value(0);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return list->property("currentIndex").toInt() == 3; }, 10000))
        << "WP 4 is steered to";
    ASSERT_TRUE(testsupport::chooseInDropDown(window, list, "WP 2"));

    const auto figure = [&](const char* name) {
        QQuickItem* row = testsupport::quickItems(page, name).value(0);
        QQuickItem* value = row ? testsupport::quickItems(row, "value").value(0) : nullptr;
        return value ? value->property("text").toString() : QString();
    };
    // "2.75 NM" and "0:08:54": the straight way back at 10 kn.
    const double backNm = here.distanceTo(wp2) / 1852.0;
    const auto seconds = [](const QString& text) {
        const QStringList parts = text.split(':');
        return parts.size() == 3 ? parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt() : -1;
    };
    const auto shown = [&] {
        const QString distance = figure("wheelOver");
        return distance.endsWith(" NM") && std::abs(distance.chopped(3).toDouble() - backNm) < 0.015 &&
               std::abs(seconds(figure("timeToPoint")) - backNm / 10.0 * 3600.0) < 5;
    };
    ASSERT_TRUE(testsupport::waitFor(shown, 20000))
        << figure("wheelOver").toStdString() << " " << figure("timeToPoint").toStdString() << ", expected " << backNm
        << " NM";
    EXPECT_EQ(list->property("currentIndex").toInt(), 1);

    // The strip: own ship between WP 3 and WP 4, where it is, not on WP 2.
    QQuickItem* strip = item("voyageWidget");
    ASSERT_NE(strip, nullptr);
    const auto dots = testsupport::quickItems(strip, "waypointDot");
    ASSERT_EQ(dots.size(), 5);
    QQuickItem* own = testsupport::quickItems(strip, "voyageShip").value(0);
    ASSERT_TRUE(own && own->isVisible());
    const auto centreX = [](QQuickItem* at) { return at->mapToScene(QPointF(at->width() / 2, 0)).x(); };
    EXPECT_GT(centreX(own), centreX(dots[2]));
    EXPECT_LT(centreX(own), centreX(dots[3]));

    // Two more steps of the voyage: no turn warning was raised, the alert row shows none.
    QSignalSpy steps(voyage, &korvel::ecs::voyage::VoyageProcessor::voyageParametersChanged);
    ASSERT_TRUE(testsupport::waitFor([&] { return steps.count() >= 2; }, 20000));
    EXPECT_EQ(env.alerts->count("raise", 3028), 0u);
    QQuickItem* row = item("alertRow");
    ASSERT_NE(row, nullptr);
    QObject* source = row->property("source").value<QObject*>();
    ASSERT_NE(source, nullptr);
    const QString message = source->property("message").toString();
    EXPECT_FALSE(message.startsWith("WOL")) << message.toStdString();
    testsupport::screenshotIfAsked(window, "waypoint-astern-chosen");
}

}  // namespace

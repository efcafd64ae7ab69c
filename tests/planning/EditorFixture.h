#pragma once
// The route editor on a started core with the chart window's "main" scene, the engine stand-in
// and a routes database of its own.
#include <gtest/gtest.h>

#include <QDateTime>

#include <memory>

#include "routes/FakeRoutesDatabase.h"
#include "routes/FakeRoutesDatabaseManager.h"
#include "chart/ChartFixture.h"
#include "common/RouteFixture.h"
#include "planning/RoutesEditModel.h"
#include "routes/Routes.h"
#include "sdk/IOwnShipManager.h"
#include "sensors/OwnShip.h"

namespace editortest {

using korvel::ecs::Routes;
using korvel::ecs::gui::RoutesEditModel;

// A route of `count` waypoints 0.1° apart along 54.5° N from 3.0° E, 10 kn, great circles.
inline std::shared_ptr<Route> straightRoute(const std::wstring& uid, int count)
{
    auto route = std::make_shared<Route>();
    route->uid = uid;
    route->name = L"Straight";
    for (int i = 0; i < count; ++i) {
        Waypoint wp;
        wp.position = QGeoCoordinate(54.5, 3.0 + 0.1 * i);
        wp.plannedSpeed = 10.0;
        wp.number = static_cast<uint32_t>(i);
        route->waypoints.push_back(wp);
    }
    return route;
}

struct EditorTest : ::testing::Test
{
    charttest::ChartEnv env;
    std::shared_ptr<sim::FakeRoutesDatabaseManager> database = std::make_shared<sim::FakeRoutesDatabaseManager>();
    sim::FakeRoutesManager& engine = env.sdk->fakeRoutesManager();
    Routes* store = nullptr;
    std::unique_ptr<RoutesEditModel> model;

    void SetUp() override
    {
        env.app->setRoutesDatabaseManager(database);
        ASSERT_TRUE(env.load(charttest::kMainOnly));
        store = env.app->GetRoutes();
        model = std::make_unique<RoutesEditModel>();
        model->initialize();
    }

    void TearDown() override { idle(); }

    // Stores the route and opens an edit of it; the first recalculation has been applied.
    std::shared_ptr<Route> open(std::shared_ptr<Route> route)
    {
        EXPECT_TRUE(store->addRoute(route));
        model->setEditRoute(route);
        idle();
        return model->editableRoute();
    }

    // An edit of the source R1 (three waypoints, version 4) with a fourth waypoint added.
    void openEditedSource()
    {
        auto source = straightRoute(L"R1", 3);
        source->version = 4;
        open(source);
        model->insertWaypoint(3, QGeoCoordinate(54.6, 3.3));
        idle();
    }

    void idle()
    {
        EXPECT_TRUE(routetest::waitUntil([this] { return !model || !model->isBusy(); }));
    }

    QVariant cell(int row, int role) const { return model->data(model->index(row, 0), role); }

    // The route as the database holds it.
    bool storedRoute(const QString& uid, Route& route) const
    {
        const auto db = database->database();
        return db && db->readRoute(uid.toStdWString(), route);
    }

    // Own ship's hull for the manoeuvring zone.
    void setHull()
    {
        env.app->GetOwnShip()->initialize();
        auto ship = env.sdk->fakeOwnShipManager().ownShip(0).lock();
        ASSERT_TRUE(ship);
        for (const auto& [code, value] : {std::pair<int, double>{VAC_CcrpBow, 60.0},
                                          {VAC_CcrpStern, 40.0},
                                          {VAC_CcrpPort, 8.0},
                                          {VAC_CcrpStarboard, 12.0}})
            ship->setAttribute(code, value);
    }
};

}  // namespace editortest

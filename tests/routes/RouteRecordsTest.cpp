// The route records: defaults and copies.
#include <gtest/gtest.h>

#include <cmath>

#include <QSet>

#include "common/RouteFixture.h"
#include "korvel/routes/Route.h"

// Pins the default values of the route, waypoint, event mark and check result records, and the
// independence of a copied route. The first two tests build records with no arguments and compare
// fields with literal values, so a changed default shows up here. The last edits a copy at several
// depths and then reads the source again, since code that keeps a copy to compare with later
// relies on the two sharing nothing that a write can reach.
TEST(RouteRecords, DefaultRouteIsEmptyUncheckedWithEveryHazardClassOn)
{
    const Route route;
    EXPECT_TRUE(route.uid.empty() && route.name.empty() && route.author.empty());
    EXPECT_EQ(route.createdTime, 0);
    EXPECT_EQ(route.changedTime, 0);
    EXPECT_EQ(route.etd, 0);
    EXPECT_EQ(route.version, 0);
    EXPECT_TRUE(route.waypoints.empty());
    EXPECT_EQ(route.checkStatus, 0);

    const RouteCheckSettingsParams& settings = route.checkSettings;
    EXPECT_EQ(settings.catzoc, 0);
    EXPECT_EQ(settings.minDist, 0);
    EXPECT_EQ(settings.skp, 0.0);
    EXPECT_TRUE(settings.isBouy);
    const QSet<int> expected{100, 200, 201, 202, 203, 204, 205, 206, 207, 208,
                             209, 210, 211, 212, 300, 400, 401, 402, 403, 404};
    QSet<int> present;
    for (auto it = settings.checkSettings.cbegin(); it != settings.checkSettings.cend(); ++it) {
        present.insert(it.key());
        EXPECT_TRUE(it.value()) << it.key();
    }
    // The loop proves the value of the keys that are there; comparing the sets also catches a
    // missing key or an extra one.
    EXPECT_EQ(present, expected);
}

TEST(RouteRecords, DefaultWaypointCarriesTheEngineValues)
{
    const Waypoint wp;
    EXPECT_FALSE(wp.position.isValid());
    EXPECT_EQ(wp.number, 0u);
    EXPECT_TRUE(wp.name.empty());
    // Not all defaults are zero: these three would go unnoticed if the record were cleared instead
    // of constructed.
    EXPECT_EQ(wp.speedScale, 5.0);
    EXPECT_EQ(wp.reserved7, 2.0);
    EXPECT_EQ(wp.legGeometry, 1);
    for (double value : {wp.turnRadius, wp.plannedSpeed, wp.xtdPort, wp.xtdStarboard})
        EXPECT_EQ(value, 0.0);
    for (unsigned char byte : wp.reserved10)
        EXPECT_EQ(byte, 0);
    EXPECT_FALSE(wp.isStreamUp);
    EXPECT_EQ(wp.stayTime, 0);
    EXPECT_TRUE(wp.eventMarks.empty());

    const RouteEventMark mark;
    EXPECT_FALSE(mark.position.isValid());
    EXPECT_EQ(mark.warningDistance, 0.0);
    EXPECT_EQ(mark.warningTime, 0);
    EXPECT_EQ(mark.id, 0u);

    const WaypointCheckResult result;
    EXPECT_FALSE(result.incorrectGeometry || result.beyondLatitudeLimit || result.xtdExceedsMinDistance);
    EXPECT_TRUE(result.hazards.empty());
    EXPECT_EQ(result.status, 0);
}

TEST(RouteRecords, CopyIsDeepAndIndependent)
{
    const Route source = routetest::fullRoute();
    Route copy = source;
    EXPECT_SAME_ROUTE(copy, source);

    copy.waypoints[1].eventMarks[0].description = L"changed";
    copy.waypoints[0].position.setLatitude(10.0);
    copy.waypoints.push_back(Waypoint());
    // Qt containers share their data after a copy until one side is written. This write through
    // operator[] must detach the copy, leaving the source's entry true.
    copy.checkSettings.checkSettings[SAFETY_CONTOUR] = false;
    EXPECT_EQ(source.waypoints.size(), 3u);
    EXPECT_EQ(source.waypoints[1].eventMarks[0].description, L"Bay entrance \u2693 \"quoted\"");
    EXPECT_NE(source.waypoints[0].position.latitude(), 10.0);
    EXPECT_TRUE(source.checkSettings.checkSettings.value(SAFETY_CONTOUR));
}

// The engine stand-in's search routes (expanding square, sector, parallel tracks), their
// refusals, and the man-overboard mark and search layer on the chart.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <cmath>

#include "FakeLayers.h"
#include "FakeSDKScene.h"
#include "FakeSdkManager.h"
#include "ScenePainter.h"
#include "SearchPatterns.h"
#include "sdk/CustomLayers.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

constexpr double kSearchNm = 1852.0;
const QGeoCoordinate kDatum(54.0, 3.0);

// Defaults make a valid expanding square. The tests use kind 0 for the square, 1 for the sector
// and 2 for parallel tracks, and pass 9999.0 for a radius or spacing that is not given.
SARPatternParams pattern(int kind, double radius = 1.0, double spacing = 0.5, double bearing = 0.0, int side = 0)
{
    SARPatternParams p;
    p.pattern = kind;
    p.side = side;
    p.commencePoint = kDatum;
    p.legBearing = bearing;
    p.speedKn = 8.0;
    p.searchRadiusNm = radius;
    p.trackSpacingNm = spacing;
    return p;
}

std::vector<QGeoCoordinate> positions(const Route& route)
{
    std::vector<QGeoCoordinate> out;
    for (const Waypoint& w : route.waypoints)
        out.push_back(w.position);
    return out;
}

// distanceTo() gives metres on a sphere, while the routes are laid out on an ellipsoid, so
// comparisons of these lengths need a tolerance.
double nm(const QGeoCoordinate& a, const QGeoCoordinate& b)
{
    return a.distanceTo(b) / kSearchNm;
}

// Signed turn from one leg to the next, degrees, + to the right.
double turnAt(const std::vector<QGeoCoordinate>& p, size_t i)
{
    // Needs a point on both sides of i. From a leg on 350° to one on 80° the difference is -270,
    // which the loops below bring to +90, a right turn.
    double turn = p[i].azimuthTo(p[i + 1]) - p[i - 1].azimuthTo(p[i]);
    while (turn > 180.0)
        turn -= 360.0;
    while (turn < -180.0)
        turn += 360.0;
    return turn;
}

// The manager pointer belongs to sdk and is taken from it, so sdk must stay declared first.
struct SearchRoutes : ::testing::Test
{
    sim::FakeSdkManager sdk;
    IRoutesManager* manager = sdk.routesManager();
    Route route;
};

TEST_F(SearchRoutes, ExpandingSquareGrowsBySpacingTurningToTheSideAsked)
{
    for (const int side : {0, 1}) {
        SCOPED_TRACE(side);
        // Starts from an empty route for each side, so the checks see only this pass's waypoints.
        route = Route();
        ASSERT_TRUE(manager->generateSearchRoute(pattern(0, 1.0, 0.5, 30.0, side), route));
        const auto p = positions(route);
        // Legs 1, 1, 2, 2, 3, 3, 4 spacings: the square reaches the radius on every side.
        ASSERT_EQ(p.size(), 8u);
        EXPECT_EQ(p.front(), kDatum);
        EXPECT_EQ(route.waypoints.front().name, L"CSP");
        // Seven legs join the eight points, in multiples of the 0.5 NM spacing. The last, 4 * 0.5
        // = 2.0 NM, runs from 1 NM on one side of the datum to 1 NM on the other.
        const double legs[] = {0.5, 0.5, 1.0, 1.0, 1.5, 1.5, 2.0};
        for (size_t i = 0; i + 1 < p.size(); ++i)
            EXPECT_NEAR(nm(p[i], p[i + 1]), legs[i], 0.005) << i;
        EXPECT_NEAR(p[0].azimuthTo(p[1]), 30.0, 0.1);
        // Only inner points have a leg on either side. Side 0 turns right and side 1 left.
        for (size_t i = 1; i + 1 < p.size(); ++i)
            EXPECT_NEAR(turnAt(p, i), side == 0 ? 90.0 : -90.0, 0.2) << i;
        for (const Waypoint& w : route.waypoints)
            EXPECT_EQ(w.plannedSpeed, 8.0);
    }
    EXPECT_EQ(QString::fromStdWString(route.name).left(10), "SAR square");
}

TEST_F(SearchRoutes, SectorSearchCrossesTheDatumSixDirectionsApart)
{
    // The sector search needs a radius but no spacing, so 9999.0 is accepted here, whereas the
    // square is refused with it.
    ASSERT_TRUE(manager->generateSearchRoute(pattern(1, 2.0, 9999.0, 90.0), route));
    const auto p = positions(route);
    // Six of the ten waypoints lie on the circle; the other four are passes through the datum, the
    // last one among them.
    ASSERT_EQ(p.size(), 10u);
    std::vector<double> bearings;
    for (const QGeoCoordinate& point : p) {
        if (point == kDatum)
            continue;
        EXPECT_NEAR(nm(kDatum, point), 2.0, 0.015);  // a sphere measures here, an ellipsoid built it
        bearings.push_back(kDatum.azimuthTo(point));
    }
    ASSERT_EQ(bearings.size(), 6u);
    // Must come before the sort: only in route order is the first bearing that of the first leg.
    EXPECT_NEAR(bearings[0], 90.0, 0.1);
    std::sort(bearings.begin(), bearings.end());
    // Sorted, the bearings are near 30, 90, 150, 210, 270 and 330, none close enough to north to
    // wrap. Five gaps of 60 leave 60 for the sixth.
    for (size_t i = 1; i < bearings.size(); ++i)
        EXPECT_NEAR(bearings[i] - bearings[i - 1], 60.0, 0.2);
    EXPECT_EQ(p.back(), kDatum);
}

TEST_F(SearchRoutes, ParallelTracksCoverTheAreaFromTheEndNearestTheCommencePoint)
{
    // A box 2 NM east-west by 1 NM north-south; tracks east-west, 0.25 NM apart.
    const double dLat = 0.99 / 60.0, dLon = 2.0 / 60.0 / std::cos(54.0 * M_PI / 180.0);
    SARPatternParams p = pattern(2, 9999.0, 0.25, 90.0, 0);
    p.searchArea = {{54.0, 3.0}, {54.0, 3.0 + dLon}, {54.0 + dLat, 3.0 + dLon}, {54.0 + dLat, 3.0}};
    p.commencePoint = QGeoCoordinate(54.0 + dLat, 3.0 + dLon + 0.01);  // off the north-east corner
    ASSERT_TRUE(manager->generateSearchRoute(p, route));
    const auto w = positions(route);
    // The first track lies half a spacing inside the edge, so tracks at about 0.125, 0.375, 0.625
    // and 0.875 NM cover the 1 NM height; each has two ends.
    ASSERT_EQ(w.size(), 8u);  // four tracks
    // Side right of an eastward track is south: the search starts in the north.
    EXPECT_NEAR(nm(QGeoCoordinate(54.0 + dLat, w[0].longitude()), w[0]), 0.125, 0.01);
    EXPECT_GT(w[0].longitude(), w[1].longitude()) << "the first track starts at its eastern end";
    // Points i and i + 1 are the ends of one track. The step to i + 2 is as short as one spacing
    // only because neighbouring tracks run in opposite directions.
    for (size_t i = 0; i + 1 < w.size(); i += 2) {
        EXPECT_NEAR(nm(w[i], w[i + 1]), 2.0, 0.02) << "tracks span the box";
        if (i + 2 < w.size()) {
            EXPECT_NEAR(nm(w[i + 1], w[i + 2]), 0.25, 0.005) << "one spacing to the next track";
        }
    }

    // Without a bearing the tracks follow the area's longest side.
    p.legBearing = 361.0;
    // 361 lies outside the range of bearings and stands for none given.
    route = Route();
    ASSERT_TRUE(manager->generateSearchRoute(p, route));
    const auto v = positions(route);
    // Folding into half a circle accepts either direction along the track: 90 gives 450 mod 180 =
    // 90, and 270 gives 630 mod 180 = 90.
    EXPECT_NEAR(std::fmod(v[0].azimuthTo(v[1]) + 360.0, 180.0), 90.0, 0.5);
}

TEST_F(SearchRoutes, PatternsThatCannotBeLaidOutAreRefused)
{
    // Takes the parameters by value, so each case changes a copy of its own.
    const auto with = [](SARPatternParams p, auto change) {
        change(p);
        return p;
    };
    const struct
    {
        const char* what;
        SARPatternParams params;
    } cases[] = {
        {"no commence point", with(pattern(0), [](auto& p) { p.commencePoint = QGeoCoordinate(); })},
        {"radius not given", pattern(1, 9999.0)},
        {"square without spacing", pattern(0, 1.0, 9999.0)},
        {"zero spacing", pattern(0, 1.0, 0.0)},
        {"too many legs", pattern(0, 500.0, 0.1)},
        {"area of two corners", with(pattern(2),
                                     [](auto& p) {
                                         p.searchArea = {{54, 3}, {54.1, 3}};
                                     })},
        {"unknown pattern", pattern(3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        route = Route();
        // A name set beforehand shows that a refusal leaves the caller's route as it was, not
        // merely without waypoints.
        route.name = L"kept";
        EXPECT_FALSE(manager->generateSearchRoute(c.params, route));
        EXPECT_TRUE(route.waypoints.empty());
        EXPECT_EQ(route.name, L"kept");
    }
    // These parameters would otherwise give a route, so only the switch can cause this refusal.
    sdk.fakeRoutesManager().setFailing("generateSearchRoute", true);
    EXPECT_FALSE(manager->generateSearchRoute(pattern(0), route));
    const auto calls = sdk.fakeRoutesManager().searchCalls();
    // Refused calls are recorded too, with their result as the second member: one for each case
    // and one for the injected failure.
    ASSERT_EQ(calls.size(), std::size(cases) + 1);
    EXPECT_FALSE(calls.back().second);
    const QJsonObject report = sim::searchSection(&sdk.fakeRoutesManager(), &sdk.fakeOwnShipManager());
    EXPECT_EQ(report.value("routes").toArray().size(), static_cast<int>(calls.size()));
    EXPECT_FALSE(report.value("mob").toObject().value("active").toBool());
}

TEST(SearchDrawing, TheMarkAndTheSearchLayerAreDrawn)
{
    sim::FakeSdkManager sdk;
    auto scene = std::make_shared<sim::FakeSDKScene>();
    scene->setName(QStringLiteral("main"));
    scene->setViewSize(400, 400);
    ASSERT_TRUE(scene->setCenter(kDatum));
    ASSERT_TRUE(scene->setScale(50000));
    ASSERT_TRUE(scene->addCustomLayer(CLT_SearchAndRescue));
    sdk.ownShipManager()->setScenes({scene.get()});
    // Paints the scene anew on black and counts the matching pixels in a 17 by 17 square around
    // the position. The painter has to end before the image is read.
    const auto colourNear = [&](const QGeoCoordinate& at, auto matches) {
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        sim::paintScene(painter, scene->snapshot());
        painter.end();
        QPointF item;
        // Geographic points are passed as x = longitude, y = latitude.
        scene->convertPoint(ISDKScene::GeoToItem, QPointF(at.longitude(), at.latitude()), item);
        int hits = 0;
        for (int dx = -8; dx <= 8; ++dx)
            for (int dy = -8; dy <= 8; ++dy)
                hits += matches(image.pixelColor(item.toPoint() + QPoint(dx, dy)));
        return hits;
    };
    const auto red = [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    const auto tool = [](const QColor& c) { return c == sim::toolLayerColour(0); };
    const QGeoCoordinate mark(54.01, 3.01);
    // None before the mark is added, so the pixels found afterwards can only come from it.
    EXPECT_EQ(colourNear(mark, red), 0);
    ASSERT_TRUE(sdk.ownShipManager()->addMobMark(mark));
    EXPECT_GT(colourNear(mark, red), 0);
    ASSERT_TRUE(sdk.ownShipManager()->removeMobMark(1));
    EXPECT_EQ(colourNear(mark, red), 0);

    auto* layer = dynamic_cast<korvel::tolvek_sdk::ISARLayer*>(scene->getLayer(CLT_SearchAndRescue));
    ASSERT_NE(layer, nullptr);
    // On the other side of the datum from the mark, so the two checks look at different parts of
    // the image.
    const QGeoCoordinate point(53.99, 2.99);
    layer->showCommencePoint(point);
    EXPECT_GT(colourNear(point, tool), 0);
    layer->clear();
    EXPECT_EQ(colourNear(point, tool), 0);
}

}  // namespace

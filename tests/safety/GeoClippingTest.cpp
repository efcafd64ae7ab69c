// The clipping adapter: integer points about a reference longitude, and the three touch tests
// the grounding check makes of a chart object against its alert zone.
#include <gtest/gtest.h>

#include "safety/GeoClipping.h"

namespace {

using namespace korvel::ecs::clipping;

// A 0.01° square with its south-west corner at (lat, lon), open (Clipper closes it).
std::vector<QGeoCoordinate> clipSquare(double lat, double lon, double side = 0.01)
{
    return {{lat, lon}, {lat + side, lon}, {lat + side, lon + side}, {lat, lon + side}};
}

Path pathOf(const GeoFrame& frame, const std::vector<QGeoCoordinate>& points)
{
    Path path;
    EXPECT_TRUE(frame.toPath(points, path));
    return path;
}

TEST(GeoClipping, TouchTestsOfPointsLinesAndAreas)
{
    const GeoFrame frame(3.0);
    const Path zone = pathOf(frame, clipSquare(54.0, 3.0));
    struct Case
    {
        const char* what;
        std::vector<QGeoCoordinate> object;
        bool line;
        bool touches;
    };
    const std::vector<QGeoCoordinate> bent{{53.99, 2.99}, {53.99, 3.02}, {54.02, 3.02}};
    const Case cases[] = {
        {"point inside", {{54.005, 3.005}}, false, true},
        {"point on the edge", {{54.005, 3.01}}, false, true},
        {"point outside", {{54.005, 3.011}}, false, false},
        {"area half inside", clipSquare(54.005, 3.005), false, true},
        {"area around the zone", clipSquare(53.9, 2.9, 0.2), false, true},
        {"area beside the zone", clipSquare(54.0, 3.02), false, false},
        {"two-point line across the zone", {{54.005, 2.99}, {54.005, 3.02}}, true, true},
        {"two-point line beside the zone", {{54.02, 2.99}, {54.02, 3.02}}, true, false},
        {"line ending inside the zone", {{54.005, 2.99}, {54.005, 3.005}}, true, true},
        // Closed by its chord it would cover part of the zone; as a line it never enters it.
        {"bent line around the zone", bent, true, false},
        {"the same points as an area", bent, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(touches(pathOf(frame, c.object), zone, c.line), c.touches);
    }
    // The line alone: no area to overlap, but it runs through the zone.
    const Path line = pathOf(frame, {{54.005, 2.99}, {54.005, 3.02}});
    EXPECT_FALSE(overlaps(line, zone));
    EXPECT_TRUE(crossesOpen(line, zone));
    // A zone of fewer than three points holds nothing.
    EXPECT_FALSE(touchesPoint(pathOf(frame, {{54.0, 3.0}, {54.01, 3.01}}), Point(0, 0)));
}

TEST(GeoClipping, LongitudesStayNearTheReferenceAcross180)
{
    // Own ship at 179.995° E; the zone reaches over 180°, where longitudes turn negative.
    const GeoFrame frame(179.995);
    const Path zone = pathOf(frame, {{54.0, 179.99}, {54.01, 179.99}, {54.01, -179.99}, {54.0, -179.99}});
    for (double lon : {-179.995, 179.995}) {
        SCOPED_TRACE(lon);
        Point point;
        ASSERT_TRUE(frame.toPoint({54.005, lon}, point));
        EXPECT_TRUE(touchesPoint(zone, point));
    }
    // Half a world away is outside, not "inside a polygon round the globe".
    for (double lon : {0.0, -0.01, 90.0}) {
        SCOPED_TRACE(lon);
        Point point;
        ASSERT_TRUE(frame.toPoint({54.005, lon}, point));
        EXPECT_FALSE(touchesPoint(zone, point));
    }
    EXPECT_NEAR(GeoFrame::toLonLat(zone[2]).x(), 180.01, 1e-6);
}

TEST(GeoClipping, NumbersOnlyAndClippedPieces)
{
    const GeoFrame frame(3.0);
    Path path;
    EXPECT_FALSE(frame.toPath({{54.0, 3.0}, {qQNaN(), 3.0}}, path));
    EXPECT_FALSE(frame.toPath({{54.0, qInf()}}, path));
    EXPECT_FALSE(GeoFrame(qQNaN()).toPath({{54.0, 3.0}}, path));

    const Path zone = pathOf(frame, clipSquare(54.0, 3.0));
    Paths pieces;
    ASSERT_TRUE(clipTo(pathOf(frame, {{54.005, 2.99}, {54.005, 3.02}}), zone, true, pieces));
    ASSERT_EQ(pieces.size(), 1u);
    ASSERT_EQ(pieces[0].size(), 2u);
    EXPECT_NEAR(std::abs(GeoFrame::toLonLat(pieces[0][0]).x() - GeoFrame::toLonLat(pieces[0][1]).x()), 0.01, 1e-6);
    ASSERT_TRUE(clipTo(pathOf(frame, clipSquare(54.005, 3.005)), zone, false, pieces));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].size(), 4u);
}

}  // namespace

// What a frame shows, checked pixel by pixel on an image painted like the framebuffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QImage>
#include <QPainter>
#include <QtMath>

#include <GeographicLib/Geodesic.hpp>

#include "EngineFixture.h"
#include "FakeLayers.h"
#include "FakeGroundCheckManager.h"
#include "FakeOwnShip.h"
#include "FakeSDKScene.h"
#include "FakeTargets.h"
#include "ScenePainter.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using sim::FakeSDKScene;
using sim::scenePalette;

namespace {

class ScenePainting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scene.setChartStore(enginetest::testStore());
        scene.setViewSize(400, 400);
        ASSERT_TRUE(scene.setCenter(QGeoCoordinate(10.05, 20.05)));
        ASSERT_TRUE(scene.setScale(100000));
    }

    QImage paint()
    {
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        sim::paintScene(painter, scene.snapshot());
        return image;
    }

    // Where the geographic point is drawn.
    QPointF itemAt(const QGeoCoordinate& position)
    {
        QPointF item;
        const QPointF geo(position.longitude(), position.latitude());
        EXPECT_TRUE(scene.convertPoint(ISDKScene::GeoToItem, geo, item));
        return item;
    }

    // Colour of the image where the geographic point is drawn.
    QColor at(const QImage& image, double lat, double lon)
    {
        return image.pixelColor(itemAt(QGeoCoordinate(lat, lon)).toPoint());
    }

    // Own ship's past track drawn at the geographic point: its colour within a pixel above or
    // below (the line is 2 pixels wide).
    bool pastTrackAt(const QImage& image, const QGeoCoordinate& position)
    {
        const QPoint centre = itemAt(position).toPoint();
        for (int dy = -1; dy <= 1; ++dy)
            if (testsupport::similarColour(image.pixelColor(centre + QPoint(0, dy)), scenePalette(0).ownShip, 16))
                return true;
        return false;
    }

    // Own ship's object at the position; the scene draws it while the caller holds it.
    std::shared_ptr<sim::FakeSdkOwnShip> ownShipAt(const QGeoCoordinate& position)
    {
        auto ownShip = std::make_shared<sim::FakeSdkOwnShip>(0, journal);
        scene.setOwnShips(ownShip, {});
        ownShip->setPosition(position);
        return ownShip;
    }

    sim::CallJournal journal;
    FakeSDKScene scene;
};

}  // namespace

TEST_F(ScenePainting, LandAndDepthAreasInTheirColoursBetterChartOnTop)
{
    ASSERT_TRUE(scene.setScale(300000));  // both charts in view
    const QImage image = paint();
    const auto& day = scenePalette(0);
    EXPECT_EQ(at(image, 10.08, 20.05), day.land);
    // Defaults: shallow 2, safety 10, deep 20 m.
    EXPECT_EQ(at(image, 10.05, 20.09), day.veryShallow);  // 0–5 m
    EXPECT_EQ(at(image, 10.015, 20.085), day.mediumShallow);  // 5–30 m
    // Outside the better chart the coarse one shows: 30–50 m.
    EXPECT_EQ(at(image, 10.12, 20.05), day.deep);
    EXPECT_EQ(at(image, 9.99, 20.05), day.deep);
}

// Frames after the first reuse the cells' projected paths: each view must still put every area
// where its own projection puts the point.
TEST_F(ScenePainting, AreasStayInPlaceAcrossScalesRotationsAndCentres)
{
    const struct
    {
        double scale, rotation, lat, lon;
    } views[] = {
        {100000, 0, 10.05, 20.05},    {150000, 30, 10.05, 20.05}, {120000, 90, 10.05, 20.07},
        {300000, -135, 10.04, 20.06}, {150000, 0, 10.06, 20.06},
    };
    const auto& day = scenePalette(0);
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << "1:" << v.scale << " " << v.rotation << "°");
        ASSERT_TRUE(scene.setScale(v.scale));
        ASSERT_TRUE(scene.setRotation(v.rotation));
        ASSERT_TRUE(scene.setCenter(QGeoCoordinate(v.lat, v.lon)));
        const QImage image = paint();
        EXPECT_EQ(at(image, 10.08, 20.05), day.land);
        EXPECT_EQ(at(image, 10.05, 20.09), day.veryShallow);
        EXPECT_EQ(at(image, 10.015, 20.085), day.mediumShallow);
    }
}

// Areas of one colour are filled together: a hole stays open whichever way its ring runs, and
// where two such areas overlap the water is filled, not cancelled out.
TEST_F(ScenePainting, HolesStayOpenAndOverlapsFilledWhenAreasOfOneColourMeet)
{
    // A: 0–5 m, west half, with a hole (wound like its outer ring) from 20.02 to 20.05 E;
    // B: 0–5 m, east of 20.04 E, over the eastern part of the hole.
    const QByteArray json = R"({"type": "FeatureCollection",
  "cell": {"name": "ZZ9HOLE1", "edition": 1, "update": 0, "compilationScale": 20000,
           "bounds": {"south": 10.0, "west": 20.0, "north": 10.1, "east": 20.1}},
  "features": [
    {"type": "Feature", "id": 1, "properties": {"class": "DEPARE", "DRVAL1": 0.0, "DRVAL2": 5.0},
     "geometry": {"type": "Polygon", "coordinates": [
       [[20.0,10.0],[20.06,10.0],[20.06,10.1],[20.0,10.1],[20.0,10.0]],
       [[20.02,10.04],[20.05,10.04],[20.05,10.06],[20.02,10.06],[20.02,10.04]]]}},
    {"type": "Feature", "id": 2, "properties": {"class": "DEPARE", "DRVAL1": 0.0, "DRVAL2": 5.0},
     "geometry": {"type": "Polygon", "coordinates": [[[20.04,10.0],[20.1,10.0],[20.1,10.1],[20.04,10.1],[20.04,10.0]]]}}
  ]})";
    auto dataset = std::make_shared<sim::FakeChartDataSet>();
    dataset->name = QStringLiteral("Test");
    dataset->cells.push_back(enginetest::testStore()->datasets().front()->cells.front());  // coarse, 30–50 m
    QString error;
    auto cell = sim::ChartStore::readCell(json, QStringLiteral("Test"), &error);
    ASSERT_TRUE(cell) << error.toStdString();
    dataset->cells.push_back(cell);
    scene.setChartStore(
        std::make_shared<sim::ChartStore>(std::vector<std::shared_ptr<sim::FakeChartDataSet>>{dataset}));
    ASSERT_TRUE(scene.setScale(300000));

    const QImage image = paint();
    const auto& day = scenePalette(0);
    const struct
    {
        double lat, lon;
        QColor colour;
    } points[] = {
        {10.05, 20.03, day.deep},  // in the hole only: the coarse chart
        {10.05, 20.045, day.veryShallow},  // in the hole and in B
        {10.02, 20.05, day.veryShallow},  // in A and B
        {10.02, 20.01, day.veryShallow},  // A alone
        {10.05, 20.08, day.veryShallow},  // B alone
    };
    for (const auto& point : points) {
        SCOPED_TRACE(testing::Message() << point.lat << " " << point.lon);
        EXPECT_EQ(at(image, point.lat, point.lon), point.colour);
    }
}

TEST_F(ScenePainting, DepthShadingFollowsTheContoursOfTheScene)
{
    const struct
    {
        double shallow, safety, deep;
        bool twoShades;
        QColor sevenMetres;  // the 5–30 m area
    } cases[] = {
        {2, 10, 20, false, scenePalette(0).mediumShallow},
        {2, 4, 20, false, scenePalette(0).mediumDeep},
        {2, 4, 5, false, scenePalette(0).deep},
        {6, 8, 20, false, scenePalette(0).veryShallow},
        {2, 10, 4, false, scenePalette(0).mediumShallow},  // a deep contour above the safety contour
        {2, 4, 20, true, scenePalette(0).deep},
        {2, 10, 20, true, scenePalette(0).veryShallow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shallow << "/" << c.safety << "/" << c.deep << " " << c.twoShades);
        scene.setPortrayalParameter(PP_ShallowContour, c.shallow);
        scene.setPortrayalParameter(PP_SafetyContour, c.safety);
        scene.setPortrayalParameter(PP_DeepContour, c.deep);
        scene.setPortrayalParameter(PP_ColorMode, c.twoShades ? 1 : 0);
        EXPECT_EQ(at(paint(), 10.015, 20.085), c.sevenMetres);
    }
}

TEST_F(ScenePainting, PalettesDifferAndFollowTheSceneParameter)
{
    QColor land[3];
    for (int palette : {0, 1, 2}) {
        SCOPED_TRACE(palette);
        ASSERT_TRUE(scene.setSceneParameter(SP_Palette, palette));
        const QImage image = paint();
        land[palette] = at(image, 10.08, 20.05);
        EXPECT_EQ(land[palette], scenePalette(palette).land);
        EXPECT_EQ(at(image, 10.05, 20.09), scenePalette(palette).veryShallow);
    }
    EXPECT_NE(land[0], land[1]);
    EXPECT_NE(land[1], land[2]);
    EXPECT_NE(land[0], land[2]);
}

TEST_F(ScenePainting, HiddenViewingGroupIsNotDrawnButTheDisplayBaseStays)
{
    ASSERT_TRUE(scene.loadDisplayGroupsTreesJson(R"({"trees": [{"name": "Standard", "groups": [
        {"name": "viewing_group.13030", "visible": true}, {"name": "viewing_group.1", "visible": true}]}]})"));
    const QColor red = scenePalette(0).red;
    const QGeoCoordinate buoy(10.045, 20.05);  // in no group of its own: 1
    EXPECT_EQ(at(paint(), buoy.latitude(), buoy.longitude()), red);
    ASSERT_TRUE(scene.setDisplayGroupVisible(L"viewing_group.1", false));
    EXPECT_NE(at(paint(), buoy.latitude(), buoy.longitude()), red);
    // The depth areas are display base: the engine keeps them.
    EXPECT_FALSE(scene.setDisplayGroupVisible(L"viewing_group.13030", false));
    EXPECT_EQ(at(paint(), 10.05, 20.09), scenePalette(0).veryShallow);
}

// With every group of their objects hidden, the safety contour and the dangers shallower than it
// stay: the contour that is the safety contour (the shallowest at or below the one asked for)
// and the wreck (1.4 m) while it is shallower than the safety contour.
TEST_F(ScenePainting, SafetyContourAndIsolatedDangersBelongToTheDisplayBase)
{
    ASSERT_TRUE(scene.loadDisplayGroupsTreesJson(R"({"trees": [{"name": "Standard", "groups": [
        {"name": "viewing_group.1", "visible": true}]}]})"));
    ASSERT_TRUE(scene.setDisplayGroupVisible(L"viewing_group.1", false));
    // Dark pixels (the contour's and the danger symbol's) where the fills are all light.
    const auto darkNear = [&](const QImage& image, const QGeoCoordinate& at, int radius, int below) {
        const QPoint centre = itemAt(at).toPoint();
        for (int dx = -radius; dx <= radius; ++dx)
            for (int dy = -radius; dy <= radius; ++dy) {
                const QColor c = image.pixelColor(centre + QPoint(dx, dy));
                if (std::max({c.red(), c.green(), c.blue()}) < below)
                    return true;
            }
        return false;
    };
    const QGeoCoordinate onContour(10.03, 20.05);  // the 5 m contour, bold when the safety contour
    const QGeoCoordinate wreck(10.02, 20.07);
    const struct
    {
        double safetyContour;
        bool contour, wreck;
    } cases[] = {{5.0, true, true}, {1.0, true, false}, {6.0, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.safetyContour);
        scene.setPortrayalParameter(PP_SafetyContour, c.safetyContour);
        const QImage image = paint();
        EXPECT_EQ(darkNear(image, onContour, 2, 110), c.contour);
        EXPECT_EQ(darkNear(image, wreck, 8, 150), c.wreck);
    }
}

TEST_F(ScenePainting, HiddenCellsAreLeftOutAndLayer10DrawsFrames)
{
    ASSERT_TRUE(scene.setScale(300000));
    const auto store = scene.chartStore();
    const auto detailed = store->datasets().front()->cells.at(1);
    ASSERT_EQ(detailed->name, "ZZ9TEST1");
    const auto& day = scenePalette(0);
    // A frame on the detailed cell's southern edge, away from its other lines.
    auto framed = [&](const QImage& image) {
        const QPoint edge = itemAt(QGeoCoordinate(10.0, 20.05)).toPoint();
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (image.pixelColor(edge + QPoint(dx, dy)) == day.highlight)
                    return true;
        return false;
    };
    EXPECT_FALSE(framed(paint()));
    ASSERT_TRUE(scene.addCustomLayer(10));
    auto* frames = dynamic_cast<sim::FakeCellBoundaryLayer*>(scene.getLayer(10));
    ASSERT_NE(frames, nullptr);
    ASSERT_TRUE(frames->showCellBoundaries({detailed}));
    EXPECT_TRUE(framed(paint()));

    detailed->visible = false;
    const QImage hidden = paint();
    EXPECT_EQ(at(hidden, 10.08, 20.05), day.deep);  // the coarse chart where the land was
    EXPECT_TRUE(framed(hidden));
    detailed->visible = true;
    ASSERT_TRUE(frames->hideCellBoundaries({detailed}));
    EXPECT_FALSE(framed(paint()));
}

// The ERBL's range and bearing are those of the WGS-84 geodesic, the figures the console's cursor
// read-out and target pages give for the same two points, not the sphere's (which differ in the
// shown digits over a few miles).
TEST(ErblLabel, RangeAndBearingOnTheEllipsoid)
{
    struct Case
    {
        const char* what;
        QGeoCoordinate from, to;
    };
    const Case cases[] = {
        {"north-east, 12 NM at 54 N", {54.0, 3.0}, {54.14, 3.25}},
        {"south, 20 NM", {54.0, 3.0}, {53.667, 3.0}},
        {"west-north-west, 6 NM at 60 N", {60.0, 5.0}, {60.04, 4.8}},
        {"across the date line", {-33.9, 179.95}, {-33.85, -179.9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double metres = 0.0, azimuth = 0.0, back = 0.0;
        GeographicLib::Geodesic::WGS84().Inverse(c.from.latitude(), c.from.longitude(), c.to.latitude(),
                                                 c.to.longitude(), metres, azimuth, back);
        const QString expected = QStringLiteral("%1 NM  %2\u00b0")
                                     .arg(metres / 1852.0, 0, 'f', 2)
                                     .arg(azimuth < 0 ? azimuth + 360.0 : azimuth, 5, 'f', 1, QLatin1Char('0'));
        EXPECT_EQ(sim::erblLabel(c.from, c.to).toStdString(), expected.toStdString());
    }
}

// A bearing just west of north reads as north, as every bearing of the console does: never
// "360.0".
TEST(ErblLabel, ABearingThatRoundsToNorthReadsNorth)
{
    const struct
    {
        double azimuth;
        const char* shown;
    } cases[] = {{359.96, "000.0\u00b0"}, {359.999, "000.0\u00b0"}, {359.94, "359.9\u00b0"}, {0.04, "000.0\u00b0"}};
    const QGeoCoordinate from(54.0, 3.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.azimuth);
        double lat = 0.0, lon = 0.0;
        GeographicLib::Geodesic::WGS84().Direct(from.latitude(), from.longitude(), c.azimuth, 5 * 1852.0, lat, lon);
        EXPECT_TRUE(sim::erblLabel(from, {lat, lon}).endsWith(QString::fromUtf8(c.shown)))
            << sim::erblLabel(from, {lat, lon}).toStdString();
    }
}

TEST_F(ScenePainting, ErblLineAndLoupeOutlineWhileTheirLayersAreShown)
{
    ASSERT_TRUE(scene.addCustomLayer(2));
    ASSERT_TRUE(scene.addCustomLayer(6));
    auto* erbl = dynamic_cast<sim::FakeErblLayer*>(scene.getLayer(2));
    auto* loupe = dynamic_cast<sim::FakeLoupeContourLayer*>(scene.getLayer(6));
    ASSERT_TRUE(erbl && loupe);
    const QColor tool = sim::toolLayerColour(0);
    // The tool's colour somewhere along the segment between two points (dashes leave gaps).
    const auto drawn = [&](const QImage& image, const QGeoCoordinate& a, const QGeoCoordinate& b) {
        const QPointF from = itemAt(a);
        const QPointF to = itemAt(b);
        for (double f = 0.0; f <= 1.0; f += 0.02)
            for (int d = -1; d <= 1; ++d)
                if (image.pixelColor((from + (to - from) * f).toPoint() + QPoint(0, d)) == tool)
                    return true;
        return false;
    };
    const QGeoCoordinate from(10.02, 20.02);
    const QGeoCoordinate to(10.02, 20.08);
    // Away from the label at the line's end.
    const QGeoCoordinate lineFrom(10.02, 20.03), lineTo(10.02, 20.05);
    const QGeoCoordinate edgeFrom(10.07, 20.04), edgeTo(10.07, 20.06);
    erbl->setOrigin(from, qQNaN());
    erbl->setPoint(to);
    loupe->setContour({QGeoCoordinate(10.07, 20.03), QGeoCoordinate(10.07, 20.07), QGeoCoordinate(10.04, 20.07),
                       QGeoCoordinate(10.04, 20.03)});
    const QImage shown = paint();
    EXPECT_TRUE(drawn(shown, lineFrom, lineTo));
    EXPECT_TRUE(drawn(shown, edgeFrom, edgeTo));
    const auto snapshot = scene.snapshot();
    ASSERT_TRUE(snapshot.erbl.has_value());
    EXPECT_EQ(snapshot.erbl->point, to);
    EXPECT_EQ(snapshot.loupeContour.size(), 4u);

    erbl->setVisible(false);
    loupe->setVisible(false);
    const QImage hidden = paint();
    EXPECT_FALSE(drawn(hidden, lineFrom, lineTo));
    EXPECT_FALSE(drawn(hidden, edgeFrom, edgeTo));
}

TEST_F(ScenePainting, OwnShipAtItsPositionWithHeadingLineTurningWithTheChart)
{
    const QGeoCoordinate position(10.02, 20.03);
    const auto ownShip = ownShipAt(position);
    ownShip->setAttribute(VAC_Heading, 90.0);
    const QColor colour = scenePalette(0).ownShip;

    const auto offset = [&](const QImage& image, double dx, double dy) {
        return image.pixelColor((itemAt(position) + QPointF(dx, dy)).toPoint());
    };
    QImage image = paint();
    EXPECT_EQ(offset(image, 0, 0), colour);
    EXPECT_EQ(offset(image, 40, 0), colour);  // heading 090: to the right
    EXPECT_NE(offset(image, 0, -40), colour);

    ASSERT_TRUE(scene.setRotation(-90));  // heading up
    image = paint();
    EXPECT_EQ(offset(image, 0, 0), colour);
    EXPECT_EQ(offset(image, 0, -40), colour);
    EXPECT_NE(offset(image, 40, 0), colour);

    scene.setPortrayalParameter(PP_OwnShipShown, false);
    EXPECT_NE(offset(paint(), 0, 0), colour);
}

// The wake: own ship's positions along 20.02 E to 20.08 E, one a minute; a line through them
// while the past track is on, as far back as its length.
TEST_F(ScenePainting, PastTrackBehindOwnShipWhileOnAndAsLongAsAsked)
{
    qint64 now = 1717200000000;  // 2024-06-01 00:00 UTC
    const auto ownShip = ownShipAt(QGeoCoordinate(10.02, 20.02));
    ownShip->setClock([&] { return now; });
    ownShip->resetTrack();
    for (int minute = 0; minute <= 6; ++minute) {
        ownShip->setPosition(QGeoCoordinate(10.02, 20.02 + 0.01 * minute));
        now += 60000;
    }
    const auto drawn = [&](const QImage& image, double lon) { return pastTrackAt(image, QGeoCoordinate(10.02, lon)); };
    EXPECT_FALSE(drawn(paint(), 20.035)) << "off by default";

    scene.setPortrayalParameter(PP_OwnShipPastTrack, true);
    scene.setPortrayalParameter(PP_OwnShipPastTrackLength, 3600);
    QImage image = paint();
    EXPECT_TRUE(drawn(image, 20.025));
    EXPECT_TRUE(drawn(image, 20.055));

    scene.setPortrayalParameter(PP_OwnShipPastTrackLength, 150);  // the last two and a half minutes
    image = paint();
    EXPECT_FALSE(drawn(image, 20.025));
    EXPECT_TRUE(drawn(image, 20.065));

    scene.setPortrayalParameter(PP_OwnShipPastTrack, false);
    EXPECT_FALSE(drawn(paint(), 20.065));
}

// A position farther than own ship could have sailed since the one before (the stored position
// before the first fix, a receiver's glitch) starts a new stretch: no line is drawn across the
// jump, and each stretch is still drawn. The ship makes 12 kn, one position a minute.
TEST_F(ScenePainting, PastTrackDrawsNoLineAcrossAJump)
{
    qint64 now = 1717200000000;
    const auto ownShip = ownShipAt(QGeoCoordinate(10.02, 20.02));
    ownShip->setClock([&] { return now; });
    ownShip->setAttribute(VAC_SpeedOverGround, 12.0);
    ownShip->resetTrack();
    scene.setPortrayalParameter(PP_OwnShipPastTrack, true);
    scene.setPortrayalParameter(PP_OwnShipPastTrackLength, 3600);
    const double step = 12.0 * 1852.0 / 60.0 / (111320.0 * std::cos(qDegreesToRadians(10.02)));  // ° lon a minute
    const auto sail = [&](double fromLon, int minutes) {
        for (int minute = 0; minute <= minutes; ++minute) {
            ownShip->setPosition(QGeoCoordinate(10.02, fromLon + step * minute));
            now += 60000;
        }
    };
    sail(20.02, 3);
    sail(20.07, 3);  // 0.05° east of the last position a minute later: some 3 NM, 180 kn
    const auto drawn = [&](const QImage& image, double lon) { return pastTrackAt(image, QGeoCoordinate(10.02, lon)); };
    const QImage image = paint();
    EXPECT_TRUE(drawn(image, 20.02 + step)) << "the first stretch";
    EXPECT_TRUE(drawn(image, 20.07 + step)) << "the second stretch";
    for (const double lon : {20.035, 20.045, 20.055, 20.065})
        EXPECT_FALSE(drawn(image, lon)) << "a line across the jump at " << lon;
    const auto segments = ownShip->pastTrack(3600, 5000);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].size(), 4u);
    EXPECT_EQ(segments[1].size(), 4u);

    // A glitch is one point off the way: the way goes on after it in a stretch of its own.
    ownShip->resetTrack();
    sail(20.02, 1);
    ownShip->setPosition(QGeoCoordinate(10.5, 20.02));  // 29 NM north in a minute
    now += 60000;
    ownShip->setPosition(QGeoCoordinate(10.02, 20.02 + 3 * step));
    EXPECT_EQ(ownShip->pastTrack(3600, 5000).size(), 3u);
}

TEST_F(ScenePainting, OwnShipFromThePositionParameterWhenTheObjectHasNone)
{
    const QGeoCoordinate position(10.02, 20.03);
    EXPECT_NE(at(paint(), position.latitude(), position.longitude()), scenePalette(0).ownShip);
    scene.setPortrayalParameter(PP_OwnShipPosition, QVariant::fromValue(position));
    EXPECT_EQ(at(paint(), position.latitude(), position.longitude()), scenePalette(0).ownShip);
}

TEST_F(ScenePainting, NoChartWhereThereIsNoData)
{
    ASSERT_TRUE(scene.setCenter(QGeoCoordinate(0, 0)));
    const QImage image = paint();
    for (const QPoint p : {QPoint(0, 0), QPoint(200, 200), QPoint(399, 399)})
        EXPECT_EQ(image.pixelColor(p), scenePalette(0).background);
}

TEST_F(ScenePainting, TrueScaleOutlineAboutTheReferencePointWhenAskedFor)
{
    const QGeoCoordinate position(10.02, 20.03);
    const auto ownShip = ownShipAt(position);
    ownShip->setAttribute(VAC_Heading, 0.0);
    ownShip->setAttribute(VAC_CcrpBow, 150.0);
    ownShip->setAttribute(VAC_CcrpStern, 50.0);
    ownShip->setAttribute(VAC_CcrpPort, 15.0);
    ownShip->setAttribute(VAC_CcrpStarboard, 15.0);
    ASSERT_TRUE(scene.setScale(3780));  // one metre a pixel
    ASSERT_TRUE(scene.setCenter(position));
    const QPointF centre = itemAt(position);
    const QColor colour = scenePalette(0).ownShip;
    // The stern is 50 px behind the reference point, the sides 15 px off it.
    const auto sternDrawn = [&](const QImage& image) {
        return image.pixelColor((centre + QPointF(0, 50)).toPoint()) == colour ||
               image.pixelColor((centre + QPointF(0, 49)).toPoint()) == colour;
    };
    EXPECT_FALSE(sternDrawn(paint()));
    scene.setPortrayalParameter(PP_OwnShipTrueScaleOutline, true);
    const QImage image = paint();
    EXPECT_TRUE(sternDrawn(image));
    EXPECT_NE(image.pixelColor((centre + QPointF(0, 30)).toPoint()), colour);
    EXPECT_TRUE(image.pixelColor((centre + QPointF(15, 20)).toPoint()) == colour ||
                image.pixelColor((centre + QPointF(14, 20)).toPoint()) == colour);
}

TEST_F(ScenePainting, GroundingCheckZoneHazardsSectorAndBeams)
{
    // A check zone about the wreck of the detailed chart (1.4 m: a warning).
    sim::FakeGroundCheckManager manager(journal);
    const auto store = scene.chartStore();
    manager.setChartStoreSource([store] { return store; });
    auto parameters = std::make_shared<GroundingCheckParameters>();
    parameters->zone = {QGeoCoordinate(10.01, 20.06), QGeoCoordinate(10.03, 20.06), QGeoCoordinate(10.03, 20.08),
                        QGeoCoordinate(10.01, 20.08), QGeoCoordinate(10.01, 20.06)};
    parameters->safetyDepth = 7.5;
    parameters->safetyContour = 3.0;
    std::shared_ptr<IGroundingCheckResults> results;
    ASSERT_TRUE(manager.runGroundingCheck(parameters, results));
    ASSERT_TRUE(scene.addCustomLayer(17));
    auto* layer = dynamic_cast<sim::FakeGroundingCheckGeometryLayer*>(scene.getLayer(17));
    ASSERT_NE(layer, nullptr);

    const auto& day = scenePalette(0);
    const QPoint wreckRing = itemAt(QGeoCoordinate(10.02, 20.07)).toPoint() + QPoint(8, 0);
    const QPoint zoneEdge = itemAt(QGeoCoordinate(10.02, 20.06)).toPoint();
    const QPoint inSector = itemAt(QGeoCoordinate(10.025, 20.015)).toPoint();
    const QPoint onBeam = itemAt(QGeoCoordinate(10.015, 20.04)).toPoint();
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
    };
    const QImage before = paint();

    scene.showGroundingCheckResults(results, true);
    layer->setSector({QGeoCoordinate(10.01, 20.01), QGeoCoordinate(10.03, 20.01), QGeoCoordinate(10.03, 20.03),
                      QGeoCoordinate(10.01, 20.01)});
    layer->setBeams(QGeoCoordinate(10.015, 20.03), QGeoCoordinate(10.015, 20.05), QGeoCoordinate(), QGeoCoordinate());
    const QImage shown = paint();
    EXPECT_TRUE(near(shown.pixelColor(wreckRing), day.danger)) << shown.pixelColor(wreckRing).name().toStdString();
    EXPECT_TRUE(near(shown.pixelColor(zoneEdge), day.safetyContour));
    EXPECT_NE(shown.pixelColor(inSector), before.pixelColor(inSector)) << "the fan tints the chart";
    EXPECT_FALSE(near(shown.pixelColor(inSector), day.ownShip)) << "translucent";
    EXPECT_NE(shown.pixelColor(onBeam), before.pixelColor(onBeam));

    // Without the zone flag, and with the display and the layer cleared, the chart is as before.
    scene.showGroundingCheckResults(results, false);
    EXPECT_FALSE(near(paint().pixelColor(zoneEdge), day.safetyContour));
    scene.showGroundingCheckResults(nullptr, false);
    layer->setSector({});
    layer->setBeams({}, {}, {}, {});
    EXPECT_EQ(paint(), before);
}

// A zone reaching into the land of the detailed chart: its shore (10.06 N) is marked red where
// the zone covers it, not along the rest of the land's outline.
TEST_F(ScenePainting, GroundingHazardsAreMarkedWhereTheyMeetTheZone)
{
    sim::FakeGroundCheckManager manager(journal);
    const auto store = scene.chartStore();
    manager.setChartStoreSource([store] { return store; });
    auto parameters = std::make_shared<GroundingCheckParameters>();
    parameters->zone = {QGeoCoordinate(10.05, 20.02), QGeoCoordinate(10.07, 20.02), QGeoCoordinate(10.07, 20.04),
                        QGeoCoordinate(10.05, 20.04), QGeoCoordinate(10.05, 20.02)};
    parameters->safetyDepth = 7.5;
    parameters->safetyContour = 3.0;
    std::shared_ptr<IGroundingCheckResults> results;
    ASSERT_TRUE(manager.runGroundingCheck(parameters, results));
    scene.showGroundingCheckResults(results, false);
    const QImage image = paint();
    const QColor red = scenePalette(0).red;
    const auto redNear = [&](double lat, double lon) {
        const QPoint centre = itemAt(QGeoCoordinate(lat, lon)).toPoint();
        for (int dy = -2; dy <= 2; ++dy)
            if (testsupport::similarColour(image.pixelColor(centre + QPoint(0, dy)), red, 24))
                return true;
        return false;
    };
    EXPECT_TRUE(redNear(10.06, 20.03)) << "the shore inside the zone";
    EXPECT_FALSE(redNear(10.06, 20.08)) << "the shore beyond it";
}

TEST_F(ScenePainting, ObservationsOfLayer13WithTheirFixAndLines)
{
    ASSERT_TRUE(scene.addCustomLayer(13));
    auto* layer = dynamic_cast<sim::FakeObservationLayer*>(scene.getLayer(13));
    ASSERT_NE(layer, nullptr);
    const QColor colour = sim::observationColour(0);
    const auto drawnNear = [&](const QImage& image, const QGeoCoordinate& at, int radius) {
        const QPoint centre = itemAt(at).toPoint();
        for (int dx = -radius; dx <= radius; ++dx)
            for (int dy = -radius; dy <= radius; ++dy)
                if (image.pixelColor(centre + QPoint(dx, dy)) == colour)
                    return true;
        return false;
    };
    Observation fix;
    fix.fixLatitude = 10.05;
    fix.fixLongitude = 20.05;
    LopPoint mark;
    mark.latitude = 10.02;
    mark.longitude = 20.02;
    mark.bearing = 90.0f;  // the line runs east from the mark
    mark.distance = 1.5f;
    fix.lops.push_back(mark);
    layer->setObservations({fix});
    const QImage shown = paint();
    EXPECT_TRUE(drawnNear(shown, QGeoCoordinate(10.05, 20.05), 8)) << "the fix";
    EXPECT_TRUE(drawnNear(shown, QGeoCoordinate(10.02, 20.02), 3)) << "the mark";
    EXPECT_TRUE(drawnNear(shown, QGeoCoordinate(10.02, 20.035), 3)) << "on the bearing line";
    EXPECT_FALSE(drawnNear(shown, QGeoCoordinate(10.035, 20.02), 2)) << "not north of the mark";

    layer->setObservations({});
    const QImage removed = paint();
    EXPECT_FALSE(drawnNear(removed, QGeoCoordinate(10.05, 20.05), 8));

    // The lines being taken: a bearing without a distance still shows its line, a distance
    // without a bearing its circle; and the mark of a fix.
    LopPoint bearingOnly = mark;
    bearingOnly.distance = qQNaN();
    LopPoint rangeOnly = mark;
    rangeOnly.latitude = 10.04;
    rangeOnly.longitude = 20.07;
    rangeOnly.bearing = qQNaN();
    rangeOnly.distance = 0.6f;  // 0.01° of latitude
    layer->setLops({bearingOnly, rangeOnly});
    ObservationPoint point;
    point.fix = QGeoCoordinate(10.06, 20.08);
    layer->addObservationPoint(point);
    const QImage taken = paint();
    EXPECT_TRUE(drawnNear(taken, QGeoCoordinate(10.02, 20.035), 3)) << "on the bearing line";
    EXPECT_TRUE(drawnNear(taken, QGeoCoordinate(10.05, 20.07), 3)) << "on the distance circle";
    EXPECT_TRUE(drawnNear(taken, QGeoCoordinate(10.03, 20.07), 3)) << "on the distance circle";
    EXPECT_FALSE(drawnNear(taken, QGeoCoordinate(10.045, 20.07), 2)) << "inside the circle";
    EXPECT_TRUE(drawnNear(taken, QGeoCoordinate(10.06, 20.08), 8)) << "the fix mark";
}

TEST_F(ScenePainting, RendezvousPointOfLayer15WhileOneIsFound)
{
    ASSERT_TRUE(scene.addCustomLayer(15));
    auto* layer = dynamic_cast<sim::FakeRendezvousLayer*>(scene.getLayer(15));
    ASSERT_TRUE(layer);
    RendezvousInfo info;
    info.id = 5;
    info.position = QGeoCoordinate(10.05, 20.05);
    info.tcpaSeconds = 600;
    info.shipName = L"NORDKAP";
    layer->setRendezvous(info);
    EXPECT_FALSE(scene.snapshot().rendezvous);  // not found: nothing drawn
    info.founded = true;
    layer->setRendezvous(info);
    const auto snapshot = scene.snapshot();
    ASSERT_TRUE(snapshot.rendezvous);
    EXPECT_EQ(snapshot.rendezvous->label, "RDS NORDKAP 10 min");
    // The diamond's left corner, 9 pixels left of the point, in the target colour; red when unsafe.
    const auto corner = [&](const QColor& colour) {
        const QImage image = paint();
        const QPoint centre = itemAt(info.position).toPoint();
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (image.pixelColor(centre + QPoint(-9 + dx, dy)) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(corner(scenePalette(0).target));
    info.warningA = 1;
    info.warningB = 2;
    layer->setRendezvous(info);
    EXPECT_TRUE(corner(scenePalette(0).red));
}

TEST_F(ScenePainting, DscTargetsOfLayer14RedWhileInDistressAndFramedWhenSelected)
{
    ASSERT_TRUE(scene.addCustomLayer(14));
    auto* layer = dynamic_cast<sim::FakeRuvantaTargetsLayer*>(scene.getLayer(14));
    ASSERT_TRUE(layer);
    korvel::tolvek_sdk::RuvantaTarget quiet;
    quiet.mmsi = 257400001;
    quiet.position = QGeoCoordinate(10.03, 20.03);
    korvel::tolvek_sdk::RuvantaTarget distress = quiet;
    distress.mmsi = 257400002;
    distress.position = QGeoCoordinate(10.07, 20.07);
    distress.distCode = 1;
    layer->addOrUpdateTarget(quiet);
    layer->addOrUpdateTarget(distress);
    layer->selectTarget(257400001);
    const auto snapshot = scene.snapshot();
    ASSERT_EQ(snapshot.dscTargets.size(), 2u);
    EXPECT_TRUE(sim::hasDistress(snapshot));
    // Red on the ring of the ship in distress, the target colour on the other's, the highlight
    // on the frame of the selected one.
    const QImage image = paint();
    // The colour within two pixels of that distance left of the symbol's centre (the MMSI is
    // written on the right).
    const auto ring = [&](const QGeoCoordinate& at, double distance, const QColor& colour) {
        const QPoint centre = itemAt(at).toPoint();
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (image.pixelColor(centre + QPoint(-int(distance) + dx, dy)) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(ring(distress.position, 8, scenePalette(0).red));
    EXPECT_TRUE(ring(quiet.position, 8, scenePalette(0).target));
    EXPECT_FALSE(ring(quiet.position, 8, scenePalette(0).red));
    EXPECT_TRUE(ring(quiet.position, 14, scenePalette(0).highlight));
    EXPECT_FALSE(ring(distress.position, 14, scenePalette(0).highlight));

    layer->removeTarget(257400002);
    EXPECT_FALSE(sim::hasDistress(scene.snapshot()));
    layer->setVisible(false);
    EXPECT_TRUE(scene.snapshot().dscTargets.empty());
}

// The marks of a DSC target (ring, "D" and MMSI), and the red every alarm's mark is drawn in (a
// dangerous target, an active SART), stand 3 : 1 out from the chart's background and its water of
// every depth, drying ground among it (a ship in distress may lie aground), in every palette, and
// the "D" from the ring's fill while a distress is lit.
TEST(ScenePalettes, TheMarksOfADistressStandOutFromTheChartInEveryPalette)
{
    const char* const names[] = {"day", "dusk", "night"};
    for (int palette = 0; palette < 3; ++palette) {
        SCOPED_TRACE(names[palette]);
        const sim::ScenePalette& chart = scenePalette(palette);
        const QColor water[] = {chart.background,    chart.drying,     chart.veryShallow,
                                chart.mediumShallow, chart.mediumDeep, chart.deep};
        for (const bool distress : {true, false}) {
            SCOPED_TRACE(distress ? "in distress" : "quiet");
            const sim::DscMarkColours marks = sim::dscMarkColours(palette, distress);
            for (const QColor& under : water) {
                EXPECT_GE(testsupport::contrastRatio(marks.mark, under), 3.0)
                    << marks.mark.name().toStdString() << " on " << under.name().toStdString();
            }
            if (distress) {
                EXPECT_GE(testsupport::contrastRatio(marks.letterOnFill, marks.mark), 3.0)
                    << marks.letterOnFill.name().toStdString() << " on " << marks.mark.name().toStdString();
            }
        }
        for (const QColor& under : water) {
            EXPECT_GE(testsupport::contrastRatio(chart.red, under), 3.0)
                << "the alarms' red " << chart.red.name().toStdString() << " on " << under.name().toStdString();
        }
    }
}

// The frame about a selected target of every kind (an AIS ship, a radar echo, a DSC ship) and the
// ring about a highlighted one stand 3 : 1 out from the chart under them in every palette, over
// open water of each depth and where there is no chart. The frame is what selecting or
// highlighting adds to the picture, left of the mark (the labels and vectors lie right of it).
TEST_F(ScenePainting, SelectionAndHighlightFramesStandOutFromTheChartInEveryPalette)
{
    auto targets = std::make_shared<sim::FakeTargets>(journal, [] { return sim::OwnShipSnapshot{}; });
    scene.showTargets(targets, sim::FakeTargets::kAisBit | sim::FakeTargets::kArpaBit, true);
    ASSERT_TRUE(scene.addCustomLayer(14));
    auto* dsc = dynamic_cast<sim::FakeRuvantaTargetsLayer*>(scene.getLayer(14));
    ASSERT_TRUE(dsc);
    ASSERT_TRUE(scene.setScale(300000));

    struct Under
    {
        const char* what;
        QGeoCoordinate at;
        QColor sim::ScenePalette::*colour;
    };
    const Under places[] = {
        {"no chart", QGeoCoordinate(0.0, 0.0), &sim::ScenePalette::background},
        {"very shallow water", QGeoCoordinate(10.05, 20.09), &sim::ScenePalette::veryShallow},
        {"medium shallow water", QGeoCoordinate(10.015, 20.085), &sim::ScenePalette::mediumShallow},
        {"deep water", QGeoCoordinate(10.12, 20.05), &sim::ScenePalette::deep},
    };
    enum class Mark { Ais, Arpa, Dsc, Highlighted };
    const std::pair<Mark, const char*> marks[] = {
        {Mark::Ais, "selected AIS ship"},
        {Mark::Arpa, "selected radar echo"},
        {Mark::Dsc, "selected DSC ship"},
        {Mark::Highlighted, "highlighted AIS ship"},
    };
    const char* const names[] = {"day", "dusk", "night"};
    for (int palette = 0; palette < 3; ++palette) {
        SCOPED_TRACE(names[palette]);
        ASSERT_TRUE(scene.setSceneParameter(SP_Palette, palette));
        for (const Under& under : places) {
            SCOPED_TRACE(under.what);
            ASSERT_TRUE(scene.setCenter(under.at));
            for (const auto& [mark, what] : marks) {
                SCOPED_TRACE(what);
                sim::InjectedTarget report;
                report.type = mark == Mark::Arpa ? ITarget::Arpa : ITarget::Ais;
                report.id = 244000001;
                report.position = under.at;
                if (mark != Mark::Dsc)
                    targets->inject(report);
                korvel::tolvek_sdk::RuvantaTarget ship;
                ship.mmsi = 257400001;
                ship.position = under.at;
                if (mark == Mark::Dsc)
                    dsc->addOrUpdateTarget(ship);
                const QImage plain = paint();
                std::list<IChartObjectSP> picked;
                switch (mark) {
                case Mark::Ais:
                case Mark::Arpa: targets->setSelected(report.type, report.id, true); break;
                case Mark::Dsc: dsc->selectTarget(ship.mmsi); break;
                case Mark::Highlighted:
                    ASSERT_TRUE(scene.getObjectsInRect(under.at, under.at, picked));
                    ASSERT_FALSE(picked.empty());
                    ASSERT_TRUE(scene.highlightObject(picked.front()));
                    break;
                }
                const QImage framed = paint();
                const QPoint centre = itemAt(under.at).toPoint();
                const QColor chart = (scenePalette(palette).*under.colour);
                ASSERT_EQ(framed.pixelColor(centre - QPoint(40, 0)), chart) << "the chart about the mark";
                double best = 0.0;
                for (int x = centre.x() - 40; x < centre.x(); ++x) {
                    const QPoint at(x, centre.y());
                    if (framed.pixelColor(at) != plain.pixelColor(at))
                        best = std::max(best, testsupport::contrastRatio(framed.pixelColor(at), chart));
                }
                EXPECT_GE(best, 3.0) << "the frame in " << scenePalette(palette).highlight.name().toStdString()
                                     << " on " << chart.name().toStdString();
                scene.clearObjectHighlight();
                dsc->selectTarget(0);
                dsc->removeTarget(ship.mmsi);
                targets->remove(report.type, report.id);
            }
        }
    }
}

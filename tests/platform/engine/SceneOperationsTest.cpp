// The scene's view operations: centre, scale, rotation, conversions, zoom, and the chart
// queries that the scene information makes from a worker thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include <GeographicLib/Geodesic.hpp>

#include "EngineFixture.h"
#include "FakeLayers.h"
#include "FakeSDKScene.h"
#include "sdk/ICellsInfo.h"
#include "common/TestSupport.h"

// Drives a FakeSDKScene through its calls and compares the results with figures computed by
// GeographicLib, with round trips, or with values put in earlier. The tests share a fixture that
// gives them a scene with charts loaded and a known view, so the expected pixels and scales below
// follow from that view. Outputs are filled with a marker value where a test needs to see whether
// a refused call wrote to them. The last test differs from the rest: worker threads read the scene
// while the main thread changes it, and the workers report through atomic counters.
ECS_STARTS_THREADS;

using sim::FakeSDKScene;

namespace {

// GoogleTest builds a new fixture for each test, so a rotation, layer or injected failure set in
// one test does not reach the next.
class SceneOperations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The 400 by 300 view puts the centre at pixel (200, 150), which the plane test writes out
        // as literals. The assertions are fatal, so a test body does not run on a half-prepared
        // view.
        scene.setChartStore(enginetest::testStore());
        scene.setViewSize(400, 300);
        ASSERT_TRUE(scene.setCenter(QGeoCoordinate(10.05, 20.05)));
        ASSERT_TRUE(scene.setScale(100000));
    }

    QPointF convert(int kind, const QPointF& in)
    {
        // Starts from NaN so that a conversion that returns true without writing its output fails
        // the later EXPECT_NEAR checks, since a comparison with NaN does not hold. Geographic
        // points carry longitude in x and latitude in y.
        QPointF out(qQNaN(), qQNaN());
        EXPECT_TRUE(scene.convertPoint(kind, in, out)) << kind;
        return out;
    }

    FakeSDKScene scene;
};

}  // namespace

TEST_F(SceneOperations, ConversionsRoundTripAtAnyRotationAndCentre)
{
    // The last view straddles the date line. At 59.9 N and 1:100000, 0.01° of longitude is about
    // 558 m or 21 pixels, so 180° lies well inside the 200 pixels right of the centre.
    const struct
    {
        double lat, lon, rotation;
    } views[] = {{10.05, 20.05, 0}, {10.05, 20.05, -73.5}, {-33.9, 151.2, 180}, {59.9, 179.99, 12}};
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << v.lat << " " << v.lon << " " << v.rotation);
        ASSERT_TRUE(scene.setCenter(QGeoCoordinate(v.lat, v.lon)));
        ASSERT_TRUE(scene.setRotation(v.rotation));
        // With a ratio of 1, item and device coordinates would coincide and a mix-up of the two
        // would pass unnoticed.
        scene.setDevicePixelRatio(1.5);
        for (const QPointF item : {QPointF(0, 0), QPointF(123.4, 250.5), QPointF(400, 300)}) {
            // 4 then 5, and 2∘8
            const QPointF geo = convert(ISDKScene::ItemToGeo, item);
            const QPointF back = convert(ISDKScene::GeoToItem, geo);
            EXPECT_NEAR(back.x(), item.x(), 1e-6);
            EXPECT_NEAR(back.y(), item.y(), 1e-6);
            // Longitudes are compared here without wrapping, so the route through device pixels
            // must also give the same form of longitude as the direct one, even across the date
            // line.
            const QPointF viaDevice = convert(ISDKScene::DeviceToGeo, convert(ISDKScene::ItemToDevice, item));
            EXPECT_NEAR(viaDevice.x(), geo.x(), 1e-9);
            EXPECT_NEAR(viaDevice.y(), geo.y(), 1e-9);
            // 9∘3 = 5
            const QPointF viaDeviceBack = convert(ISDKScene::DeviceToItem, convert(ISDKScene::GeoToDevice, geo));
            EXPECT_NEAR(viaDeviceBack.x(), item.x(), 1e-6);
            EXPECT_NEAR(viaDeviceBack.y(), item.y(), 1e-6);
            // 7 then 6, in place as callers do
            QPointF point = geo;
            // Input and output are the same object, so the conversion has to read both coordinates
            // before it writes either.
            ASSERT_TRUE(scene.convertPoint(ISDKScene::GeoToPlane, point, point));
            ASSERT_TRUE(scene.convertPoint(ISDKScene::PlaneToGeo, point, point));
            // AngDiff reduces the difference by whole turns: 180.05 and -179.95 count as the same
            // longitude after the trip through the plane.
            EXPECT_NEAR(GeographicLib::Math::AngDiff(point.x(), geo.x()), 0.0, 1e-9);
            EXPECT_NEAR(point.y(), geo.y(), 1e-9);
        }
    }
}

TEST_F(SceneOperations, PlaneIsYUpAndTurnsWithTheChart)
{
    // 1 NM north of the centre.
    double lat = 0, lon = 0;
    GeographicLib::Geodesic::WGS84().Direct(10.05, 20.05, 0.0, 1852.0, lat, lon);
    double nm = 0;
    ASSERT_TRUE(scene.getOneNmInPixels(nm));
    // 1852 * 3780 / 100000 gives 70.0056 pixels for a mile at the fixture's scale.
    EXPECT_NEAR(nm, 1852.0 * 3780 / 100000, 1e-9);

    // Both expected points are written as if a mile were one pixel; the checks below stretch the
    // offset by the real length. For -90 the item x of 199 becomes 200 + (199 - 200) * 70, about
    // 130. The y signs of plane and item are opposite because item y grows downwards.
    const struct
    {
        double rotation;
        QPointF plane;  // where north lands, in NM-pixels
        QPointF item;
    } cases[] = {
        {0, {0, 1}, {200, 150 - 1}},
        {-90, {-1, 0}, {200 - 1, 150}},  // heading 090 up: north to the left
        {180, {0, -1}, {200, 150 + 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        ASSERT_TRUE(scene.setRotation(c.rotation));
        // The angle comes back as it was given: -90 is not turned into 270.
        EXPECT_DOUBLE_EQ(scene.getRotation(), c.rotation);
        const QPointF plane = convert(ISDKScene::GeoToPlane, QPointF(lon, lat));
        // The projection is spherical; the NM is measured on the ellipsoid: 1 % apart.
        const double tolerance = nm * 0.01;
        EXPECT_NEAR(plane.x(), c.plane.x() * nm, tolerance);
        EXPECT_NEAR(plane.y(), c.plane.y() * nm, tolerance);
        const QPointF item = convert(ISDKScene::GeoToItem, QPointF(lon, lat));
        EXPECT_NEAR(item.x(), 200 + (c.item.x() - 200) * nm, tolerance);
        EXPECT_NEAR(item.y(), 150 + (c.item.y() - 150) * nm, tolerance);
    }
}

TEST_F(SceneOperations, ZoomKeepsThePointUnderThePixel)
{
    // The pixel is deliberately off centre, 120 right and 110 up. A zoom about the centre by 4
    // would throw its point to (680, -290), so the check would catch it.
    const QPointF pixel(320, 40);
    const QPointF before = convert(ISDKScene::ItemToGeo, pixel);
    // The factors act one after another: 100000 becomes about 90909, then 101010, then 25253. The
    // geographic point is taken once before the loop, so drift from the three zooms adds up and
    // must still stay within 0.01 pixel.
    for (double factor : {1.1, 0.9, 4.0}) {
        SCOPED_TRACE(factor);
        double scale = 0;
        ASSERT_TRUE(scene.getScale(scale));
        ASSERT_TRUE(scene.zoomAt(factor, pixel));
        double after = 0;
        ASSERT_TRUE(scene.getScale(after));
        EXPECT_NEAR(after, scale / factor, 1e-6);
        const QPointF stays = convert(ISDKScene::GeoToItem, before);
        EXPECT_NEAR(stays.x(), pixel.x(), 0.01);
        EXPECT_NEAR(stays.y(), pixel.y(), 0.01);
    }
    // The scale is divided by the factor, so neither zero nor NaN leads to a usable scale.
    EXPECT_FALSE(scene.zoomAt(0.0, pixel));
    EXPECT_FALSE(scene.zoomAt(qQNaN(), pixel));
}

TEST_F(SceneOperations, RefusesWhatCannotBeAndLeavesOutputsAlone)
{
    EXPECT_FALSE(scene.setScale(0));
    EXPECT_FALSE(scene.setScale(-1));
    EXPECT_FALSE(scene.setScale(qInf()));
    EXPECT_FALSE(scene.setCenter(QGeoCoordinate()));
    EXPECT_FALSE(scene.setRotation(qQNaN()));
    QPointF out(1, 2);
    EXPECT_FALSE(scene.convertPoint(1, QPointF(0, 0), out));
    EXPECT_FALSE(scene.convertPoint(ISDKScene::GeoToItem, QPointF(0, 89.9), out));  // beyond Mercator
    // This check has to come before the successful PlaneToGeo conversion below, which may
    // overwrite the marker.
    EXPECT_EQ(out, QPointF(1, 2));

    // Injected failures.
    scene.setConvertKindFailing(ISDKScene::ItemToGeo, true);
    EXPECT_FALSE(scene.convertPoint(ISDKScene::ItemToGeo, QPointF(0, 0), out));
    EXPECT_TRUE(scene.convertPoint(ISDKScene::PlaneToGeo, QPointF(0, 0), out));
    scene.setFailing("getCenter", true);
    QGeoCoordinate centre(1, 1);
    EXPECT_FALSE(scene.getCenter(centre));
    EXPECT_EQ(centre, QGeoCoordinate(1, 1));

    // The scale is still the fixture's, so the three refused values left no trace, and failing
    // getCenter does not affect getScale.
    double scale = 0;
    ASSERT_TRUE(scene.getScale(scale));
    EXPECT_EQ(scale, 100000);
}

TEST_F(SceneOperations, BestScaleIsTheBestChartAtTheCentre)
{
    double best = 0;
    // Two charts cover this point and the smaller denominator, 20000, wins. At the next centre the
    // 1:200000 chart is the best left, and at 40 N there is none, which counts as a failure and
    // leaves the output alone.
    ASSERT_TRUE(scene.getBestScale(best));
    EXPECT_EQ(best, 20000);
    ASSERT_TRUE(scene.setCenter(QGeoCoordinate(10.3, 20.3)));
    ASSERT_TRUE(scene.getBestScale(best));
    EXPECT_EQ(best, 200000);
    ASSERT_TRUE(scene.setCenter(QGeoCoordinate(40, 20.3)));
    best = 7;
    EXPECT_FALSE(scene.getBestScale(best));
    EXPECT_EQ(best, 7);
}

TEST_F(SceneOperations, ObjectsInRectIncludePointsOnTheEdge)
{
    std::list<IChartObjectSP> objects;
    // Just the wreck's position, corners in either order.
    ASSERT_TRUE(scene.getObjectsInRect(QGeoCoordinate(10.021, 20.071), QGeoCoordinate(10.02, 20.07), objects));
    std::vector<int> classes;
    for (const auto& object : objects) {
        int c = 0;
        object->getFeatureClass(c);
        classes.push_back(c);
    }
    // The wreck and the areas around it, best chart first.
    EXPECT_EQ(classes, (std::vector<int>{42, 159, 119, 42}));
    // The list still holds the four objects from above, so the call must replace its content, not
    // append. Finding nothing is a success with an empty list.
    ASSERT_TRUE(scene.getObjectsInRect(QGeoCoordinate(40, 40), QGeoCoordinate(41, 41), objects));
    EXPECT_TRUE(objects.empty());
}

TEST_F(SceneOperations, CustomLayersOnceEachInOrder)
{
    for (int type = 0; type <= 17; ++type)
        EXPECT_TRUE(scene.addCustomLayer(type));
    EXPECT_FALSE(scene.addCustomLayer(3));
    EXPECT_FALSE(scene.addCustomLayer(18));
    EXPECT_FALSE(scene.addCustomLayer(-1));
    // The three refused calls, a duplicate and one number past each end, added nothing to the
    // list.
    ASSERT_EQ(scene.customLayers().size(), 18u);
    EXPECT_EQ(scene.customLayers().front(), 0);
    EXPECT_EQ(scene.customLayers().back(), 17);
    EXPECT_NE(scene.getLayer(14), nullptr);
    EXPECT_EQ(scene.getLayer(18), nullptr);

    // Each type answers to its interface, and to no other.
    const auto is = [&](int type, auto* wanted) {
        using Interface = std::remove_pointer_t<decltype(wanted)>;
        // The null pointer passed in serves just to carry the interface type; it is never
        // dereferenced. A missing layer also yields false, because a dynamic_cast of null is null.
        return dynamic_cast<Interface*>(scene.getLayer(type)) != nullptr;
    };
    EXPECT_TRUE(is(1, static_cast<IMarkersLayer*>(nullptr)));
    EXPECT_TRUE(is(2, static_cast<IErblLayer*>(nullptr)));
    EXPECT_TRUE(is(3, static_cast<IZoomToolLayer*>(nullptr)));
    EXPECT_TRUE(is(4, static_cast<ILogbookTrackLayer*>(nullptr)));
    EXPECT_TRUE(is(5, static_cast<IAlertsLayer*>(nullptr)));
    EXPECT_TRUE(is(6, static_cast<IMainSceneContourLayerForLoupe*>(nullptr)));
    EXPECT_TRUE(is(7, static_cast<IEventMarksLayer*>(nullptr)));
    EXPECT_TRUE(is(8, static_cast<IWaterpostsLayer*>(nullptr)));
    EXPECT_TRUE(is(10, static_cast<ICellBoundaryLayer*>(nullptr)));
    EXPECT_TRUE(is(11, static_cast<IGeometryEditLayer*>(nullptr)));
    EXPECT_TRUE(is(12, static_cast<korvel::tolvek_sdk::ISARLayer*>(nullptr)));
    EXPECT_TRUE(is(13, static_cast<IObservationLayer*>(nullptr)));
    EXPECT_TRUE(is(14, static_cast<korvel::tolvek_sdk::IRuvantaTargetsLayer*>(nullptr)));
    EXPECT_TRUE(is(15, static_cast<korvel::tolvek_sdk::IRendezvousLayer*>(nullptr)));
    EXPECT_TRUE(is(17, static_cast<IGroundingCheckGeometryLayer*>(nullptr)));
    EXPECT_FALSE(is(0, static_cast<IErblLayer*>(nullptr)));
    EXPECT_FALSE(is(16, static_cast<IErblLayer*>(nullptr)));
    EXPECT_FALSE(is(3, static_cast<IErblLayer*>(nullptr)));

    // Radar mode switches the chart layer and reads the result.
    EXPECT_TRUE(scene.getLayer(16)->setVisible(false));
    EXPECT_FALSE(scene.getLayer(16)->isVisible());
    // A test can put a layer of the wrong type in place.
    scene.setLayer(2, std::make_unique<sim::FakeZoomToolLayer>(2, scene.journal()));
    EXPECT_FALSE(is(2, static_cast<IErblLayer*>(nullptr)));
}

TEST_F(SceneOperations, LayersKeepTheirLastContent)
{
    for (int type = 0; type <= 17; ++type)
        ASSERT_TRUE(scene.addCustomLayer(type));
    auto* edit = dynamic_cast<IGeometryEditLayer*>(scene.getLayer(11));
    ASSERT_TRUE(edit);
    edit->setGeometryType(IGeometryEditLayer::Area);
    edit->setPoints({QGeoCoordinate(1, 1), QGeoCoordinate(2, 2)});
    // Naming the points by their coordinates, the list goes from 1, 2 to 1, 3, 2 by the insertion,
    // to 4, 3, 2 by the replacement and to 4, 3 by the removal at index 2.
    edit->insertPointAt(1, QGeoCoordinate(3, 3));
    edit->setPointAt(0, QGeoCoordinate(4, 4));
    edit->removePointAt(2);
    edit->removePointAt(7);  // out of range: nothing
    EXPECT_EQ(edit->getGeometryType(), IGeometryEditLayer::Area);
    EXPECT_EQ(edit->getPoints(), (std::vector<QGeoCoordinate>{QGeoCoordinate(4, 4), QGeoCoordinate(3, 3)}));
    EXPECT_TRUE(edit->clearGeometry());
    EXPECT_TRUE(edit->getPoints().empty());
    EXPECT_TRUE(edit->getBoundary().empty());

    auto* observations = dynamic_cast<IObservationLayer*>(scene.getLayer(13));
    ASSERT_TRUE(observations);
    ObservationPoint point;
    point.source = "GNSS";
    observations->addObservationPoint(point);
    // Reusing the same variable shows that the layer keeps its own copy: the first entry still
    // reads GNSS afterwards.
    point.source = "DR";
    observations->addObservationPoint(point);
    // An index of -1 removes the newest point, here DR, and leaves the first one.
    observations->removeObservationPoint(-1);
    ASSERT_EQ(observations->observationPointCount(), 1);
    ASSERT_TRUE(observations->getObservationPoint(0, point));
    EXPECT_EQ(point.source, "GNSS");
    EXPECT_FALSE(observations->getObservationPoint(1, point));

    // The call goes through the interface as a client would make it, while the fake's own type
    // gives access to what it recorded. The count of 1 shows that adding the layer is not counted
    // as a call.
    auto* erbl = static_cast<sim::FakeErblLayer*>(scene.layer(2));
    dynamic_cast<IErblLayer*>(scene.getLayer(2))->setOrigin(QGeoCoordinate(54.5, 3), qQNaN());
    EXPECT_EQ(erbl->origin, QGeoCoordinate(54.5, 3));
    EXPECT_TRUE(std::isnan(erbl->heading));
    EXPECT_EQ(erbl->calls(), 1);
    EXPECT_EQ(erbl->lastThread(), std::this_thread::get_id());

    auto* beams = dynamic_cast<IGroundingCheckGeometryLayer*>(scene.getLayer(17));
    beams->setBeams(QGeoCoordinate(1, 1), QGeoCoordinate(1, 2), QGeoCoordinate(2, 1), QGeoCoordinate(2, 2));
    EXPECT_EQ(static_cast<sim::FakeGroundingCheckGeometryLayer*>(scene.layer(17))->beams.size(), 4u);
    // Four invalid coordinates clear the beams instead of being stored as four points.
    beams->setBeams({}, {}, {}, {});
    EXPECT_TRUE(static_cast<sim::FakeGroundingCheckGeometryLayer*>(scene.layer(17))->beams.empty());
}

TEST_F(SceneOperations, ParametersHighlightAndRefreshAreKept)
{
    QVariant value;
    EXPECT_FALSE(scene.getPortrayalParameter(PP_OwnShipPosition, value));
    ASSERT_TRUE(scene.setPortrayalParameter(PP_OwnShipPosition, QVariant::fromValue(QGeoCoordinate(1, 2))));
    ASSERT_TRUE(scene.getPortrayalParameter(PP_OwnShipPosition, value));
    EXPECT_EQ(value.value<QGeoCoordinate>(), QGeoCoordinate(1, 2));

    std::list<IChartObjectSP> objects;
    // Both corners are the same point, so even a rectangle without area finds the objects there.
    ASSERT_TRUE(scene.getObjectsInRect(QGeoCoordinate(10.02, 20.07), QGeoCoordinate(10.02, 20.07), objects));
    ASSERT_FALSE(objects.empty());
    EXPECT_FALSE(scene.highlightObject(nullptr));
    ASSERT_TRUE(scene.highlightObject(objects.front()));
    EXPECT_EQ(scene.highlightedObject(), objects.front());
    ASSERT_TRUE(scene.clearObjectHighlight());
    EXPECT_EQ(scene.highlightedObject(), nullptr);

    scene.refresh();
    scene.refresh();
    // Two requests in a row are counted separately, not merged into one.
    EXPECT_EQ(scene.refreshCount(), 2);
    EXPECT_TRUE(scene.journal().texts().contains("ISDKScene::refresh()"));
}

TEST_F(SceneOperations, WorkersQueryWhileTheGuiThreadMovesTheScene)
{
    std::atomic<bool> stop{false};
    std::atomic<int> answers{0};
    std::atomic<int> torn{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i) {
        // The lambda captures local variables by reference, so the threads must be joined before
        // this test returns.
        workers.emplace_back([&] {
            while (!stop) {
                QGeoCoordinate centre;
                double scale = 0;
                QPointF corner;
                // Centre and scale come from separate calls and may belong to different moves.
                // What must hold is that each centre is whole in itself, including the fixture's
                // 10.05, 20.05 read before the first move.
                if (scene.getCenter(centre) && scene.getScale(scale) &&
                    scene.convertPoint(ISDKScene::ItemToGeo, QPointF(0, 0), corner)) {
                    // Every centre set lies 10° east of its latitude: anything else is half
                    // of one centre and half of another.
                    if (std::abs(centre.longitude() - centre.latitude() - 10.0) > 1e-9)
                        ++torn;
                    auto info = scene.getCellsInfo();
                    std::vector<IChartCellSP> cells;
                    // An answer counts when the chart query has succeeded too, so the total shows
                    // that workers got through the whole sequence while the scene was moving.
                    if (info && info->getCells({centre}, cells) && centre.isValid() && scale > 0)
                        ++answers;
                }
            }
        });
    }
    // The scene keeps moving until the workers have answered a while.
    for (int i = 0; i < 300 || answers < 30; ++i) {
        // Wrapping at 300 keeps the centre between 10.0 and 10.0299 N however long the loop runs,
        // so it does not wander off the charts while waiting for answers.
        const int step = i % 300;
        scene.setCenter(QGeoCoordinate(10.0 + step * 1e-4, 20.0 + step * 1e-4));
        scene.setScale(50000 + step);
        scene.setRotation(step);
    }
    // Must precede the joins: the workers loop until they see this flag. The counters are checked
    // after the joins, when they can no longer change.
    stop = true;
    for (auto& worker : workers)
        worker.join();
    EXPECT_GE(answers, 30);
    EXPECT_EQ(torn, 0);
}

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "ChartData.h"
#include "FakeOwnShip.h"
#include "FakeSDKScene.h"
#include "ScenePainter.h"

namespace {

// The main scene over the shipped data set, own ship under way in the sound.
struct MainScene
{
    MainScene()
    {
        scene.setViewSize(1280, 1024);
        scene.setCenter(QGeoCoordinate(54.4895, 2.945));
        scene.setScale(40000);
        ownShip->setPosition(QGeoCoordinate(54.4890, 2.9390));
        ownShip->setAttribute(VAC_Heading, 77.4);
        ownShip->setAttribute(VAC_CourseOverGround, 78.9);
        ownShip->setAttribute(VAC_SpeedOverGround, 12.1);
        scene.setOwnShips(ownShip, {});
    }

    sim::CallJournal journal;
    std::shared_ptr<sim::FakeSdkOwnShip> ownShip = std::make_shared<sim::FakeSdkOwnShip>(0, journal);
    sim::FakeSDKScene scene;
};

// One frame as the scene item paints it (raster here; the item paints into its framebuffer).
void BM_MainSceneFrame(benchmark::State& state)
{
    MainScene main;
    main.scene.setScale(static_cast<double>(state.range(0)));
    if (!main.scene.chartStore() || main.scene.chartStore()->cellsByScale().empty()) {
        state.SkipWithError("no chart data (data/charts)");
        return;
    }
    QImage image(1280, 1024, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        sim::paintScene(painter, main.scene.snapshot());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MainSceneFrame)->Arg(12000)->Arg(40000)->Arg(150000)->Unit(benchmark::kMillisecond);

// A drag step and a wheel step as the viewing state makes them: plane conversions, a new
// centre, and a zoom about the pointer.
void BM_PanZoomStep(benchmark::State& state)
{
    MainScene main;
    double dx = 3.0;
    for (auto _ : state) {
        QPointF point;
        main.scene.convertPoint(ISDKScene::GeoToPlane, QPointF(2.945, 54.4895), point);
        point += QPointF(dx, -dx);
        main.scene.convertPoint(ISDKScene::PlaneToGeo, point, point);
        main.scene.setCenter(QGeoCoordinate(point.y(), point.x()));
        main.scene.zoomAt(dx > 0 ? 1.1 : 1 / 1.1, QPointF(400, 300));
        dx = -dx;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PanZoomStep);

}  // namespace

#include <benchmark/benchmark.h>

#include <cmath>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include "ChartData.h"
#include "FakeOwnShip.h"
#include "FakeSDKScene.h"
#include "FakeUserObjects.h"
#include "ScenePainter.h"
#include "UserChartFile.h"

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

// The drawing of a full-HD frame's user-chart areas of seven points (first argument), as the
// scene's layer makes its picture beside the frame, with the view (second): 0 beside them, 1 all
// of them in view at 1:700 000 (a few pixels each, drawn as dots), 2 all of them in view at
// 1:40 000, each large and overlapping the others. View 1 decides the engine's bound on the user
// chart (FakeUserObjectsManager::kMaxUserChartObjects): goal, within about 50 ms; view 0 as fast
// as a frame without them. View 2 is the fill rate's worst case: a picture, never a frame, waits.
void BM_UserChartFrame(benchmark::State& state)
{
    sim::CallJournal journal;
    sim::FakeUserObjectsManager store(journal);
    // Brought in by one import, as a file from a medium comes.
    const int count = static_cast<int>(state.range(0));
    const bool large = state.range(1) == 2;
    std::vector<QByteArray> rows;
    for (int i = 0; i < count; ++i) {
        const double lat = large ? 54.47 + (i % 200) * 0.0002 : 54.4 + (i % 200) * 0.001;
        const double lon = large ? 2.9 + (i / 200 % 400) * 0.0002 : 2.8 + (i / 200 % 400) * 0.001;
        const double size = large ? 0.01 : 0.0004;
        QJsonArray ring;
        for (int k = 0; k <= 7; ++k)
            ring.append(
                QJsonArray{lon + 2 * size * std::cos(k % 7 * M_PI / 3.5), lat + size * std::sin(k % 7 * M_PI / 3.5)});
        const QJsonObject mu{{"id", i + 1}, {"theme", "Mariners Objects"}, {"visible", true}, {"geometryType", 4}};
        const QJsonObject feature{{"type", "Feature"},
                                  {"geometry", QJsonObject{{"type", "Polygon"}, {"coordinates", QJsonArray{ring}}}},
                                  {"properties", QJsonObject{{"class", "Caution area"}, {"code", 30001}, {"mu", mu}}}};
        rows.push_back(QJsonDocument(feature).toJson(QJsonDocument::Compact));
    }
    QTemporaryDir dir;
    QString error;
    if (count > 0 && (!sim::userchartfile::write(dir.filePath("objects.db3"), rows, error) ||
                      !store.importUserChartFile(dir.filePath("objects.db3").toStdWString(), {}))) {
        state.SkipWithError(qPrintable("the stand-in refused the objects: " + error + store.lastImportRefusal()));
        return;
    }
    MainScene main;
    main.scene.setViewSize(1920, 1080);
    main.scene.setScale(state.range(1) == 1 ? 700000 : 40000);
    if (state.range(1) == 0)
        main.scene.setCenter(QGeoCoordinate(55.0, 3.5));
    store.setScenes({&main.scene});
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        sim::SceneSnapshot snapshot = main.scene.snapshot();
        snapshot.userObjectsLayer = nullptr;  // the drawing itself, as the layer's worker does it
        sim::paintScene(painter, snapshot);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UserChartFrame)
    ->ArgsProduct({{0, 5000, 10000, 20000}, {0, 1, 2}})
    ->ArgNames({"objects", "view"})
    ->Unit(benchmark::kMillisecond);

// GeoJSON coordinates (nested arrays ending in [lon, lat]) moved east by dx degrees.
QJsonValue shiftedEast(const QJsonValue& coordinates, double dx)
{
    QJsonArray array = coordinates.toArray();
    if (!array.isEmpty() && array.first().isDouble()) {
        array[0] = array.first().toDouble() + dx;
        return array;
    }
    for (int i = 0; i < array.size(); ++i)
        array[i] = shiftedEast(array.at(i), dx);
    return array;
}

// The shipped chart data with every feature `times` times, the copies a few metres apart.
std::shared_ptr<const sim::ChartStore> denserCharts(int times)
{
    std::vector<std::shared_ptr<sim::FakeChartDataSet>> datasets;
    const QDir storage(sim::ChartStore::defaultRoot() + "/enc_storage");
    for (const QString& name : storage.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        auto dataset = std::make_shared<sim::FakeChartDataSet>();
        dataset->name = name;
        const QDir dir(storage.filePath(name));
        for (const QString& file : dir.entryList({"*.geojson"}, QDir::Files, QDir::Name)) {
            QFile in(dir.filePath(file));
            if (!in.open(QIODevice::ReadOnly))
                continue;
            QJsonObject cell = QJsonDocument::fromJson(in.readAll()).object();
            const QJsonArray features = cell.value("features").toArray();
            QJsonArray copies;
            int id = 0;
            for (int copy = 0; copy < times; ++copy) {
                for (const QJsonValue& value : features) {
                    QJsonObject feature = value.toObject();
                    QJsonObject geometry = feature.value("geometry").toObject();
                    geometry["coordinates"] = shiftedEast(geometry.value("coordinates"), copy * 0.0002);
                    feature["geometry"] = geometry;
                    feature["id"] = ++id;
                    copies.append(feature);
                }
            }
            cell["features"] = copies;
            if (auto read = sim::ChartStore::readCell(QJsonDocument(cell).toJson(), name))
                dataset->cells.push_back(read);
        }
        datasets.push_back(dataset);
    }
    return std::make_shared<const sim::ChartStore>(std::move(datasets));
}

// A full-HD frame at one step of the chart window's scale list (first argument), over the demo
// chart or one with ten times its features (second argument). Goal: at most 8 ms over the demo
// chart and 16 ms over the denser one, at every step.
void BM_ChartFrameFullHd(benchmark::State& state)
{
    MainScene main;
    main.scene.setViewSize(1920, 1080);
    main.scene.setScale(static_cast<double>(state.range(0)));
    static const auto tenfold = denserCharts(10);
    sim::SceneSnapshot snapshot = main.scene.snapshot();
    if (state.range(1) == 10)
        snapshot.store = tenfold;
    if (!snapshot.store || snapshot.store->cellsByScale().empty()) {
        state.SkipWithError("no chart data (data/charts)");
        return;
    }
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        sim::paintScene(painter, snapshot);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChartFrameFullHd)
    ->ArgsProduct({{500, 1000, 2500, 4000, 8000, 12000, 25000, 45000, 90000, 180000, 350000, 700000, 1500000, 3000000,
                    6000000, 12000000, 25000000, 45000000, 100000000},
                   {1, 10}})
    ->ArgNames({"scale", "density"})
    ->Unit(benchmark::kMillisecond);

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

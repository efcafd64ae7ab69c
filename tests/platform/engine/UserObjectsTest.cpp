// The manual-update records and the engine's user objects: catalogue, storage, refusals, the
// objects met by a rectangle, drawing and the geometry edit layer's points and boundary.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <atomic>

#include "EngineFixture.h"
#include "FakeLayers.h"
#include "FakeSDKScene.h"
#include "FakeSdkManager.h"
#include "UserChartFile.h"
#include "UserObjectsLayer.h"
#include "sdk/CustomLayers.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using sim::FakeUserObjectsManager;

MU::AttributeDescription description(int code, const wchar_t* name, QVariant defaultValue)
{
    MU::AttributeDescription d;
    d.code = code;
    d.name = name;
    d.type = 1;
    d.mandatory = true;
    d.allowedValues = {{L"a", 1}};
    d.defaultValue = defaultValue;
    return d;
}

TEST(UserObjectRecordsTest, ANewMasterCountsAsNotStored)
{
    const MU::MasterObject o;
    EXPECT_EQ(o.updateState, 5);
    EXPECT_EQ(o.engineRef, -1);
    EXPECT_EQ(o.id, 0);
    EXPECT_EQ(o.code, 0);
    EXPECT_FALSE(o.cell);
    EXPECT_EQ(o.geometry.type, 0);
    EXPECT_EQ(o.geometry.radius, 0.0);
    EXPECT_EQ(o.geometry.depthPointIndex, 0);
    EXPECT_EQ(o.editTime, 0);
    EXPECT_FALSE(o.visible);
    EXPECT_EQ(o.engineData[0] + o.engineData[1], 0u);
}

TEST(UserObjectRecordsTest, CopiesAreDeepButShareTheCellAndAMovedFromMasterKeepsItsScalars)
{
    MU::MasterObject original;
    original.id = 7;
    original.updateState = 2;
    original.name = L"Wreck";
    original.themeName = L"Dangers";
    original.cell = std::make_shared<sim::FakeChartCell>();
    original.attributes.resize(1);
    original.geometry.type = 4;
    original.geometry.radius = 1.5;
    original.geometry.points = {QGeoCoordinate(1, 2), QGeoCoordinate(1, 3), QGeoCoordinate(2, 2)};
    original.slaves.resize(2);
    original.editTime = 99;
    original.visible = true;

    MU::MasterObject copy = original;
    EXPECT_EQ(copy.cell, original.cell);
    copy.attributes.clear();
    copy.geometry.points.pop_back();
    copy.slaves.clear();
    EXPECT_EQ(original.attributes.size(), 1u);
    EXPECT_EQ(original.geometry.points.size(), 3u);
    EXPECT_EQ(original.slaves.size(), 2u);

    MU::MasterObject moved = std::move(original);
    EXPECT_EQ(moved.geometry.points.size(), 3u);
    EXPECT_TRUE(moved.cell);
    for (const MU::MasterObject* from : {&original, &copy}) {
        if (from == &copy)
            copy = std::move(moved);  // assignment moves the same way
        const MU::MasterObject& left = from == &copy ? moved : original;
        EXPECT_TRUE(left.name.empty());
        EXPECT_TRUE(left.themeName.empty());
        EXPECT_TRUE(left.attributes.empty());
        EXPECT_TRUE(left.geometry.points.empty());
        EXPECT_TRUE(left.slaves.empty());
        EXPECT_FALSE(left.cell);
        EXPECT_EQ(left.id, 7);
        EXPECT_EQ(left.updateState, 2);
        EXPECT_EQ(left.geometry.type, 4);
        EXPECT_EQ(left.geometry.radius, 1.5);
        EXPECT_EQ(left.editTime, 99);
        EXPECT_TRUE(left.visible);
    }
    EXPECT_EQ(copy.name, L"Wreck");
}

TEST(UserObjectRecordsTest, ADefaultSlaveTakesTheLowCodeAndTheDefaultAttributesOnly)
{
    MU::SlaveTemplateObject light;
    light.code = 0x1'0000'004bULL;  // beyond 32 bits
    light.name = L"Light";
    light.defaultAttributes = {description(75, L"Colour", QVariantList{3})};
    light.defaultAttributes[0].listed = true;
    light.optionalAttributes = {description(95, L"Height", 0)};
    const MU::SlaveObject slave = MU::SlaveObject::createDefaultSlave(light);
    EXPECT_EQ(slave.code, 0x4b);
    EXPECT_EQ(slave.name, L"Light");
    EXPECT_EQ(slave.updateState, 5);
    EXPECT_EQ(slave.id, 0);
    ASSERT_EQ(slave.attributes.size(), 1u);
    EXPECT_EQ(slave.attributes[0].code, 75);
    EXPECT_EQ(slave.attributes[0].name, L"Colour");
    EXPECT_EQ(slave.attributes[0].type, 1);
    EXPECT_TRUE(slave.attributes[0].listed);
    EXPECT_EQ(slave.attributes[0].value, QVariant(QVariantList{3}));

    light.defaultAttributes.clear();
    EXPECT_TRUE(MU::SlaveObject::createDefaultSlave(light).attributes.empty());
}

struct UserObjects : ::testing::Test
{
    sim::CallJournal journal;
    FakeUserObjectsManager manager{journal};
    QTemporaryDir root;
    std::shared_ptr<const sim::ChartStore> store = enginetest::testStore();
    IChartCellSP cell = store->cellsByScale().back();  // ZZ9TEST1
    qint64 now = 1'700'000'000'000;

    void SetUp() override
    {
        manager.setClock([this] { return now; });
        manager.setChartStoreSource([this] { return store; });
        manager.setDataRoot(root.path());
    }

    static MU::MasterObject object(const wchar_t* theme, const wchar_t* name, int type,
                                   std::vector<QGeoCoordinate> points)
    {
        MU::MasterObject o;
        o.themeName = theme;
        o.name = name;
        o.geometry.type = type;
        o.geometry.points = std::move(points);
        o.visible = true;
        return o;
    }
    MU::MasterObject wreck() const
    {
        MU::MasterObject o = object(L"Dangers", L"Wreck", 1, {QGeoCoordinate(10.02, 20.07)});
        o.cell = cell;
        return o;
    }
    MU::MasterObject cautionArea() const
    {
        return object(L"Mariners Objects", L"Caution area", 4,
                      {QGeoCoordinate(10.0, 20.0), QGeoCoordinate(10.0, 20.1), QGeoCoordinate(10.1, 20.1)});
    }
};

TEST_F(UserObjects, TheCatalogueHasTheMarinersThemeTemplatesAndATemplateByCode)
{
    std::map<std::wstring, std::vector<std::wstring>> dictionary;
    ASSERT_TRUE(manager.getManualUpdateDictionary(dictionary));
    EXPECT_EQ(dictionary.at(L"Mariners Objects").front(), L"Caution area");
    EXPECT_TRUE(dictionary.at(L"Withdrawn classes").empty());

    MU::MasterTemplateObject buoy;
    ASSERT_TRUE(manager.getObjectTemplate(L"Aids to navigation", L"Lateral buoy", buoy));
    EXPECT_EQ(buoy.code, 17u);
    EXPECT_EQ(buoy.geometryTypes, std::vector<int32_t>{1});
    ASSERT_EQ(buoy.singleSlaveTemplates.size(), 1u);
    EXPECT_EQ(buoy.singleSlaveTemplates[0].name, L"Topmark");
    EXPECT_EQ(buoy.slaveTemplates.size(), 2u);
    // Every editor type is offered somewhere, with allowed values, flags and defaults.
    MU::MasterTemplateObject area;
    ASSERT_TRUE(manager.getObjectTemplateByCode(30001, area));
    EXPECT_EQ(area.name, L"Caution area");
    EXPECT_TRUE(area.defaultAttributes[0].mandatory);
    EXPECT_TRUE(area.defaultAttributes[1].readOnly);
    std::set<int> types;
    for (const auto* t : {&area, &buoy})
        for (const auto* list : {&t->defaultAttributes, &t->optionalAttributes})
            for (const auto& d : *list)
                types.insert(d.type);
    EXPECT_TRUE(types.count(1) && types.count(2) && types.count(4) && types.count(5) && types.count(6));

    EXPECT_FALSE(manager.getObjectTemplate(L"Dangers", L"Caution area", area));
    EXPECT_FALSE(manager.getObjectTemplateByCode(424242, area));
}

TEST_F(UserObjects, CreatedObjectsAreStoredReadBackAndDrawn)
{
    MU::MasterObject update = wreck();
    ASSERT_TRUE(manager.createManualUpdateFeature(update));
    EXPECT_EQ(update.id, 1);
    EXPECT_EQ(update.code, 159);
    EXPECT_EQ(update.updateState, 0);
    EXPECT_EQ(update.editTime, now);
    MU::MasterObject area = cautionArea();
    area.slaves = {MU::SlaveObject()};
    area.slaves[0].name = L"Notice";
    area.slaves[0].code = 30020;
    area.attributes.resize(1);
    area.attributes[0].name = L"Caution text";
    area.attributes[0].value = "shoal";
    ASSERT_TRUE(manager.createUserChartFeature(area));
    EXPECT_EQ(area.id, 2);
    EXPECT_EQ(area.updateState, 5);
    EXPECT_TRUE(QFile::exists(root.filePath("manual_updates/ZZ9TEST1.geojson")));
    EXPECT_TRUE(QFile::exists(root.filePath("mariner_objects/objects.geojson")));

    now += 60'000;
    update.geometry.points = {QGeoCoordinate(10.03, 20.05, 4.5)};
    update.geometry.type = 100;
    ASSERT_TRUE(manager.updateManualUpdateFeature(update));
    EXPECT_EQ(update.updateState, 2);

    // A new stand-in on the same root reads them back and goes on counting.
    sim::CallJournal otherJournal;
    FakeUserObjectsManager reread(otherJournal);
    reread.setChartStoreSource([this] { return store; });
    QStringList errors;
    reread.setDataRoot(root.path(), &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    std::vector<MU::MasterObject> updates, userChart;
    ASSERT_TRUE(reread.getManualUpdateObjects(updates));
    ASSERT_TRUE(reread.getUserChartObjects(userChart));
    ASSERT_EQ(updates.size(), 1u);
    ASSERT_EQ(userChart.size(), 1u);
    EXPECT_EQ(updates[0].cell, cell);
    EXPECT_EQ(updates[0].editTime, now);
    EXPECT_EQ(updates[0].updateState, 2);
    EXPECT_EQ(updates[0].geometry.points[0].altitude(), 4.5);
    std::wstring dataset;
    ASSERT_TRUE(userChart[0].cell && userChart[0].cell->getDatasetName(dataset));
    EXPECT_EQ(dataset, L"Mariner objects");
    EXPECT_EQ(userChart[0].geometry.points.size(), 3u);  // not closed
    EXPECT_EQ(userChart[0].attributes[0].value.toString(), "shoal");
    EXPECT_EQ(userChart[0].slaves[0].code, 30020);
    MU::MasterObject third = cautionArea();
    ASSERT_TRUE(reread.createUserChartFeature(third));
    EXPECT_EQ(third.id, 3);

    // Drawn on the scenes given: both objects, user-chart objects hidden as a whole.
    auto scene = std::make_shared<sim::FakeSDKScene>();
    manager.setScenes({scene.get()});
    EXPECT_EQ(scene->snapshot().userObjects->size(), 2u);
    manager.setUserChartObjectsVisible(false);
    ASSERT_EQ(scene->snapshot().userObjects->size(), 1u);
    EXPECT_FALSE(scene->snapshot().userObjects->at(0).userChart);
    EXPECT_TRUE(manager.setFeatureVisibility(update, false));
    EXPECT_TRUE(scene->snapshot().userObjects->empty());

    ASSERT_TRUE(manager.deleteManualUpdateFeature(update));
    EXPECT_FALSE(QFile::exists(root.filePath("manual_updates/ZZ9TEST1.geojson")));
    EXPECT_EQ(sim::userObjectsSection(&manager), QJsonObject({{"manualUpdates", 0}, {"userChart", 1}}));
}

TEST_F(UserObjects, WhatARealStoreWouldRefuseIsNotStored)
{
    const auto withCell = [](MU::MasterObject o, IChartCellSP c) {
        o.cell = std::move(c);
        return o;
    };
    MU::MasterObject circle = object(L"Areas", L"Restricted area", 18, {QGeoCoordinate(10.05, 20.05)});
    circle.cell = cell;
    const struct
    {
        const char* what;
        MU::MasterObject object;
        bool manualUpdate;
    } cases[] = {
        {"class not in the catalogue", withCell(object(L"Dangers", L"Unicorn", 1, {QGeoCoordinate(10, 20)}), cell),
         true},
        {"type the class does not allow", withCell(object(L"Dangers", L"Wreck", 18, {QGeoCoordinate(10, 20)}), cell),
         true},
        {"no point", withCell(object(L"Dangers", L"Wreck", 1, {}), cell), true},
        {"latitude out of range", withCell(object(L"Dangers", L"Wreck", 1, {QGeoCoordinate(91, 20)}), cell), true},
        {"NaN", withCell(object(L"Dangers", L"Wreck", 1, {QGeoCoordinate(qQNaN(), 20)}), cell), true},
        {"circle without radius", circle, true},
        {"manual update without a cell", object(L"Dangers", L"Wreck", 1, {QGeoCoordinate(10, 20)}), true},
        {"user-chart object of another cell", withCell(cautionArea(), cell), false},
    };
    for (const auto& c : cases) {
        MU::MasterObject o = c.object;
        EXPECT_FALSE(c.manualUpdate ? manager.createManualUpdateFeature(o) : manager.createUserChartFeature(o))
            << c.what;
        EXPECT_EQ(o.id, 0) << c.what;
    }
    circle.geometry.radius = 0.5;
    EXPECT_TRUE(manager.createManualUpdateFeature(circle));

    MU::MasterObject unknown = cautionArea();
    unknown.id = 77;
    EXPECT_FALSE(manager.updateUserChartFeature(unknown));
    EXPECT_FALSE(manager.deleteUserChartFeature(unknown));
    // A manual update's id is not a user-chart object's.
    EXPECT_FALSE(manager.deleteUserChartFeature(circle));
    EXPECT_EQ(manager.manualUpdateCount(), 1);
    EXPECT_EQ(manager.userChartCount(), 0);

    // A failed write stores nothing and keeps the file.
    manager.writer().setFault(korvel::ecs::AtomicWriter::failAt(korvel::ecs::AtomicWriter::Step::Commit));
    MU::MasterObject area = cautionArea();
    EXPECT_FALSE(manager.createUserChartFeature(area));
    EXPECT_EQ(manager.userChartCount(), 0);
    manager.writer().setFault({});
    manager.setFailing("createUserChartFeature", true);
    EXPECT_FALSE(manager.createUserChartFeature(area));
}

TEST_F(UserObjects, ADamagedFileIsKeptAsideAndItsStoreStartsEmpty)
{
    MU::MasterObject update = wreck();
    ASSERT_TRUE(manager.createManualUpdateFeature(update));
    QFile damaged(root.filePath("mariner_objects/objects.geojson"));
    QDir().mkpath(root.filePath("mariner_objects"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"features\": [{\"type\": \"Feature\"");
    damaged.close();
    QStringList errors;
    manager.setDataRoot(root.path(), &errors);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(QFile::exists(root.filePath("mariner_objects/objects.geojson.bad")));
    EXPECT_EQ(manager.userChartCount(), 0);
    EXPECT_EQ(manager.manualUpdateCount(), 1);
    MU::MasterObject area = cautionArea();
    ASSERT_TRUE(manager.createUserChartFeature(area));
    EXPECT_EQ(area.id, 2);  // the counter of the file that read
}

TEST_F(UserObjects, TheObjectsMetByARectangleComeWithCellTimeAndFlag)
{
    MU::MasterObject update = wreck();
    MU::MasterObject area = cautionArea();
    MU::MasterObject circle = object(L"Mariners Objects", L"Caution area", 18, {QGeoCoordinate(9.0, 20.0)});
    circle.geometry.radius = 6.0;  // reaches 0.1° north
    ASSERT_TRUE(manager.createManualUpdateFeature(update) && manager.createUserChartFeature(area) &&
                manager.createUserChartFeature(circle));
    sim::FakeSDKScene scene;
    const auto idsIn = [&](QGeoCoordinate a, QGeoCoordinate b) {
        std::vector<MU::MasterObject> found;
        EXPECT_TRUE(manager.getObjectsInArea(&scene, a, b, found));
        std::vector<int> ids;
        for (const auto& o : found) {
            EXPECT_TRUE(o.cell);
            EXPECT_EQ(o.editTime, now);
            EXPECT_TRUE(o.visible);
            ids.push_back(o.id);
        }
        return ids;
    };
    // Inside the area only, on the wreck, and just north of the circle's centre.
    EXPECT_EQ(idsIn(QGeoCoordinate(10.05, 20.04), QGeoCoordinate(10.06, 20.05)), std::vector<int>({2}));
    EXPECT_EQ(idsIn(QGeoCoordinate(10.019, 20.069), QGeoCoordinate(10.021, 20.071)), std::vector<int>({1, 2}));
    EXPECT_EQ(idsIn(QGeoCoordinate(9.05, 19.99), QGeoCoordinate(9.06, 20.01)), std::vector<int>({3}));
    std::vector<MU::MasterObject> none;
    EXPECT_FALSE(manager.getObjectsInArea(nullptr, QGeoCoordinate(9, 19), QGeoCoordinate(11, 21), none));
}

TEST(EditLayerTest, PointsAreChartObjectsAndTheBoundaryIsTheFramedCell)
{
    sim::FakeSDKScene scene;
    scene.addCustomLayer(CLT_CellBoundary);
    scene.addCustomLayer(CLT_GeometryEdit);
    auto* edit = dynamic_cast<sim::FakeGeometryEditLayer*>(scene.layer(CLT_GeometryEdit));
    auto* frames = dynamic_cast<sim::FakeCellBoundaryLayer*>(scene.layer(CLT_CellBoundary));
    ASSERT_TRUE(edit && frames);
    edit->setPoints({QGeoCoordinate(10.0, 20.0), QGeoCoordinate(10.5, 20.5)});
    std::list<IChartObjectSP> objects;
    ASSERT_TRUE(scene.getObjectsInRect(QGeoCoordinate(10.4, 20.4), QGeoCoordinate(10.6, 20.6), objects));
    ASSERT_FALSE(objects.empty());
    int group = 0, featureClass = 0;
    QVariant index;
    std::vector<QGeoCoordinate> at;
    ASSERT_TRUE(objects.front()->getObjectGroup(group) && objects.front()->getFeatureClass(featureClass) &&
                objects.front()->getAttributeValue(56001, index) && objects.front()->getGeometryPoints(at));
    EXPECT_EQ(group, 224);
    EXPECT_EQ(featureClass, 61157);
    EXPECT_EQ(index.toList().value(0).toUInt(), 1u);
    EXPECT_EQ(at, std::vector<QGeoCoordinate>({QGeoCoordinate(10.5, 20.5)}));

    // No frame, one frame, two frames; a test's own boundary wins.
    EXPECT_TRUE(edit->getBoundary().empty());
    const auto store = enginetest::testStore();
    const IChartCellSP coarse = store->cellsByScale().front();
    const IChartCellSP detailed = store->cellsByScale().back();
    frames->showCellBoundaries({detailed});
    EXPECT_EQ(edit->getBoundary(),
              std::vector<QGeoCoordinate>({QGeoCoordinate(10.0, 20.0), QGeoCoordinate(10.1, 20.1)}));
    frames->showCellBoundaries({coarse, detailed});
    EXPECT_TRUE(edit->getBoundary().empty());
    edit->setBoundary({QGeoCoordinate(1, 2)});
    EXPECT_EQ(edit->getBoundary().size(), 1u);
    edit->useFramedBoundary();
    EXPECT_TRUE(edit->getBoundary().empty());
}

TEST(EditLayerTest, TheSceneDrawsTheEditedGeometryAndStoredObjects)
{
    sim::CallJournal journal;
    FakeUserObjectsManager manager(journal);
    auto scene = std::make_shared<sim::FakeSDKScene>();
    scene->setViewSize(200, 200);
    scene->setCenterLatLon(10.05, 20.05);
    scene->setScale(50000);
    scene->addCustomLayer(CLT_GeometryEdit);
    manager.setScenes({scene.get()});
    const auto paint = [&] {
        QImage image(200, 200, QImage::Format_ARGB32);
        QPainter painter(&image);
        sim::paintScene(painter, scene->snapshot());
        return image;
    };
    const QImage empty = paint();
    MU::MasterObject area;
    area.themeName = L"Mariners Objects";
    area.name = L"Caution area";
    area.geometry.type = 18;
    area.geometry.radius = 0.5;
    area.geometry.points = {QGeoCoordinate(10.05, 20.05)};
    area.visible = true;
    ASSERT_TRUE(manager.createUserChartFeature(area));
    const QImage withObject = paint();
    EXPECT_NE(withObject, empty);
    auto* edit = dynamic_cast<sim::FakeGeometryEditLayer*>(scene->layer(CLT_GeometryEdit));
    edit->setGeometryType(IGeometryEditLayer::Line);
    edit->setPoints({QGeoCoordinate(10.04, 20.04), QGeoCoordinate(10.06, 20.06)});
    EXPECT_NE(paint(), withObject);
}

// Many user-chart objects are drawn beside the frame: the first frame waits for none of them, the
// scene is told when their picture is there, and the picture moves with the chart until the next
// is made.
TEST(EditLayerTest, ManyObjectsAreDrawnBesideTheFrameAndMoveWithTheChart)
{
    sim::CallJournal journal;
    FakeUserObjectsManager manager(journal);
    // A square block of small areas about the view's centre, brought in by one import.
    const size_t count = sim::UserObjectsLayer::kDrawnAsideFrom + 24;
    std::vector<QByteArray> rows;
    for (size_t i = 0; i < count; ++i) {
        const double lat = 10.047 + (i % 32) * 0.0002, lon = 20.047 + (i / 32) * 0.0002;
        const QJsonArray ring{QJsonArray{lon, lat}, QJsonArray{lon + 0.00015, lat},
                              QJsonArray{lon + 0.00015, lat + 0.00015}, QJsonArray{lon, lat + 0.00015},
                              QJsonArray{lon, lat}};
        const QJsonObject mu{{"id", int(i) + 1}, {"theme", "Mariners Objects"}, {"visible", true}, {"geometryType", 4}};
        rows.push_back(
            QJsonDocument(QJsonObject{{"type", "Feature"},
                                      {"geometry", QJsonObject{{"type", "Polygon"}, {"coordinates", QJsonArray{ring}}}},
                                      {"properties", QJsonObject{{"class", "Caution area"}, {"mu", mu}}}})
                .toJson(QJsonDocument::Compact));
    }
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(sim::userchartfile::write(dir.filePath("many.db3"), rows, error)) << error.toStdString();
    ASSERT_TRUE(manager.importUserChartFile(dir.filePath("many.db3").toStdWString(), {}))
        << manager.lastImportRefusal().toStdString();

    auto scene = std::make_shared<sim::FakeSDKScene>();
    scene->setViewSize(200, 200);
    scene->setCenterLatLon(10.05, 20.05);
    scene->setScale(50000);
    std::atomic<int> told{0};
    scene->setChangeListener([&](int) { ++told; });
    const auto paint = [&] {
        QImage image(200, 200, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        sim::paintScene(painter, scene->snapshot());
        return image;
    };
    const QImage without = paint();
    manager.setScenes({scene.get()});
    told = 0;
    const QPoint block = [&] {
        QPointF item;
        scene->view().geoToItem(QPointF(20.05, 10.05), item);
        return item.toPoint();
    }();
    EXPECT_EQ(paint().pixel(block), without.pixel(block)) << "the first frame does not wait for them";
    ASSERT_TRUE(testsupport::pollFor([&] { return told.load() > 0; }, 30000))
        << "the scene is told when the picture is there";
    EXPECT_NE(paint().pixel(block), without.pixel(block));

    // A third of the view east: the picture moves with the chart, before a new one is made.
    scene->setCenterLatLon(10.05, 20.05 + 0.008);
    QPointF moved;
    scene->view().geoToItem(QPointF(20.05, 10.05), moved);
    const QImage shifted = paint();
    EXPECT_NE(shifted.pixel(moved.toPoint()), without.pixel(moved.toPoint()));
    EXPECT_EQ(shifted.pixel(block), without.pixel(block)) << "nothing left where the block was";
}

}  // namespace

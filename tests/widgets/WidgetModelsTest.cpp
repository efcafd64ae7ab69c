// Information widgets, chart data, user objects, logbook and system pages.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "common/ViewModelFixture.h"
#include "chartdata/SencWidgetModel.h"
#include "common/TestSupport.h"
#include "logbook/LogbookModel.h"
#include "network/NetworkConnectionsModel.h"
#include "network/NetworkDevicesModel.h"
#include "safety/GroundCheckWidgetPainter.h"
#include "system/Licenses.h"
#include "system/SystemInfoModel.h"
#include "userobjects/ManualUpdates.h"
#include "userobjects/MarkersModel.h"
#include "widgets/NavigationWidgetModel.h"
#include "widgets/NavtexModel.h"
#include "widgets/WaterpostsModel.h"
#include "widgets/WindPaintedItem.h"
#include "widgets/WindQmlModel.h"

namespace {

using namespace korvel::ecs::gui;
using namespace korvel::sensors;
using namespace viewmodels_test;

SensorTrouble trouble(const std::string& sensor, int kind)
{
    SensorTrouble t;
    t.sensorName = sensor;
    t.kind = kind;
    t.dataType = SensorDatatype::GnssLatLon;
    t.sentence = "GGA";
    return t;
}

TEST(NavigationWidgetModelTest, SensorTroublesAreListedOnce)
{
    NavigationWidgetModel model;
    QSignalSpy spy(&model, &NavigationWidgetModel::sensorsStatusChanged);
    model.sensorStatusAdded(trouble("GPS1", 2));
    model.sensorStatusAdded(trouble("GPS1", 2));  // already listed
    model.sensorStatusAdded(trouble("GPS1", 3));
    EXPECT_EQ(model.troubles().size(), 2u);
    EXPECT_EQ(spy.count(), 2);

    model.sensorStatusRemoved(trouble("GPS2", 2));  // not listed
    EXPECT_EQ(spy.count(), 2);
    model.sensorStatusRemoved(trouble("GPS1", 2));
    ASSERT_EQ(model.troubles().size(), 1u);
    EXPECT_EQ(model.troubles()[0].kind, 3);
    EXPECT_EQ(model.sensorsStatus().at(0).toMap().value("sensorName").toString(), "GPS1");
    EXPECT_EQ(spy.count(), 3);
}

TEST(NavtexModelTest, RefreshReloadsTheHeadersOfTheStore)
{
    HostEnv env;
    NavtexModel model;
    EXPECT_TRUE(model.initialize());
    for (int number : {3, 4}) {
        korvel::NavtexMessage m;
        m.header.number = number;
        m.header.code = "NA0" + std::to_string(number);
        m.header.unread = true;
        env.navtex->addMessage(m);
    }
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.refreshHeaders();
    EXPECT_EQ(reset.count(), 1);
    ASSERT_EQ(model.rowCount(), 2);
    QStringList codes;
    for (const auto& row : model.rows())
        codes << row.value("code").toString();
    EXPECT_TRUE(codes.contains("NA03"));
    EXPECT_TRUE(codes.contains("NA04"));
}

TEST(NavtexModelTest, WithoutTheStoreTheListStays)
{
    HostEnv env(false);
    NavtexModel model;
    model.refreshHeaders();
    EXPECT_TRUE(env.logged("navtex is nullptr"));
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(WaterpostsModelTest, RepliesOfTheWaterLevelSourceAreKept)
{
    WaterpostsModel model;
    QSignalSpy status(&model, &WaterpostsModel::connectionStatusUpdated);
    QSignalSpy networking(&model, &WaterpostsModel::networkingStatusUpdated);
    model.setCredentials({"10.0.0.5", "user", "secret"});
    model.setPosts({{L"p1", L"Pier", 59.9, 10.7, 2.0}});
    WaterMarkInfo marks;
    marks.postId = L"p1";
    marks.marks = {{100, 1.25}, {200, 1.5}};
    model.setWaterMarks(marks);
    model.connectionStatusChanged(Status::Connected);
    model.connectionStatusChanged(Status::Connected);
    model.networkingStatusChanged(true);

    EXPECT_EQ(model.credentials().login, "user");
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rows().at(0).value("name").toString(), "Pier");
    ASSERT_EQ(model.waterMarks().count(L"p1"), 1u);
    EXPECT_EQ(model.waterMarks().at(L"p1").marks.size(), 2u);
    EXPECT_EQ(model.connectionStatus(), int(Status::Connected));
    EXPECT_EQ(status.count(), 1);
    EXPECT_TRUE(model.isNetworking());
    EXPECT_EQ(networking.count(), 1);
}

TEST(LicensesTest, ListsTheTextFilesOfTheDirectory)
{
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("Qt_toolkit.txt", "LGPL");
    write("GeographicLib.txt", "MIT");
    write("notes.md", "not a licence");
    Licenses model;
    QSignalSpy loaded(&model, &Licenses::licensesLoaded);
    ASSERT_TRUE(model.loadLicenses(dir.path()));
    EXPECT_TRUE(model.isLoaded());
    EXPECT_EQ(loaded.count(), 1);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rows().at(0).value("title").toString(), "GeographicLib");
    EXPECT_EQ(model.rows().at(1).value("title").toString(), "Qt toolkit");
    EXPECT_EQ(model.text(1), "LGPL");
    EXPECT_EQ(model.text(5), QString());
}

TEST(LicensesTest, AMissingDirectoryLoadsNothing)
{
    Licenses model;
    QSignalSpy loaded(&model, &Licenses::licensesLoaded);
    EXPECT_FALSE(model.loadLicenses(QDir::tempPath() + "/no-such-licence-dir"));
    EXPECT_FALSE(model.loadLicenses(QString()));
    EXPECT_FALSE(model.isLoaded());
    EXPECT_EQ(loaded.count(), 0);
}

TEST(PublishingModelsTest, LogbookAndManualUpdatesPublishTheirNames)
{
    QQmlApplicationEngine engine;
    QQmlContext* context = engine.rootContext();
    LogbookModel logbook;
    logbook.initialize(context);
    ManualUpdates manual;
    manual.setQmlContext(context);
    const char* names[] = {"LogbookModel", "LogbookTrackModel", "LogbookSentencesModel", "LogbookENCModel",
                           "LogbookAlertsModel", "LogbookSettingsModel", "LogbookEventsModel",
                           "LogbookObservationsModel", "LogbookLOPsModel", "ManualUpdates",
                           "ManualUpdatesDatasetTableModel", "ManualUpdatesObjectEditorModel",
                           "ManualUpdatesDictionaryModel", "ManualUpdatesObjectAttributesModel",
                           "ManualUpdatesSlavesEditorModel", "ManualUpdatesSlaveAttributesModel",
                           "ManualUpdatesHistoryModel"};
    for (const char* name : names)
        EXPECT_NE(context->contextProperty(name).value<QObject*>(), nullptr) << name;
    EXPECT_EQ(context->contextProperty("LogbookTrackModel").value<QObject*>(), logbook.table("LogbookTrackModel"));

    // A second initialise publishes the same tables again rather than new ones.
    RowTableModel* track = logbook.table("LogbookTrackModel");
    logbook.initialize(context);
    EXPECT_EQ(logbook.table("LogbookTrackModel"), track);
    logbook.initialize(nullptr);
}

TEST(PublishingModelsTest, ManualUpdatesCleanupEverySixHours)
{
    ManualUpdates manual;
    EXPECT_EQ(manual.cleanupTimer()->interval(), 6 * 60 * 60 * 1000);
    EXPECT_FALSE(manual.cleanupTimer()->isActive());
    manual.initialize();
    EXPECT_TRUE(manual.cleanupTimer()->isActive());
}

TEST(SencWidgetModelTest, OwnsItsModelsAndLoadsTheDatasetTree)
{
    HostEnv env;
    SencWidgetModel model;
    for (QObject* sub : std::initializer_list<QObject*>{model.GetSACertsModel(), model.GetSencTreeModel(),
                                                        model.GetJournalTable(), model.GetSencUpdateListModel()}) {
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->parent(), &model);
    }
    ASSERT_NE(model.GetSencUpdateListModel()->getUpdateRecordsModel(), nullptr);
    EXPECT_EQ(model.GetSencUpdateListModel()->getUpdateRecordsModel()->parent(), model.GetSencUpdateListModel());

    std::vector<std::shared_ptr<IChartDataSet>> datasets;
    env.sdk->sencManager()->getDatasets(datasets);
    model.initialize();
    EXPECT_EQ(model.GetSencTreeModel()->rowCount(), static_cast<int>(datasets.size()));

    env.sdk->fakeSencManager().setDatasetsFail(true);
    EXPECT_FALSE(model.GetSencTreeModel()->reload());
    EXPECT_TRUE(env.logged("failed to get datasets"));
}

TEST(SencWidgetModelTest, WithoutTheChartEngineTheTreeStaysEmpty)
{
    HostEnv env(false);
    SencWidgetModel model;
    model.initialize();
    EXPECT_TRUE(env.logged("senc manager is nullptr"));
    EXPECT_EQ(model.GetSencTreeModel()->rowCount(), 0);
}

TEST(MarkersModelTest, DistanceAndBearingFollowOwnShip)
{
    HostEnv env;
    env.markers->insertMarker({1, QGeoCoordinate(60.0, 10.0), 0, 0, 0});
    MarkersModel model;  // loads the markers at construction
    ASSERT_EQ(model.rowCount(), 1);
    model.onOwnShipPositionChanged(99999, 99999);  // no position: values stay
    EXPECT_DOUBLE_EQ(model.rows().at(0).value("distance").toDouble(), 0.0);

    model.onOwnShipPositionChanged(59.0, 10.0);  // one degree south of the marker
    const QVariantMap row = model.rows().at(0);
    EXPECT_NEAR(row.value("distance").toDouble(), 60.0, 0.5);
    EXPECT_NEAR(row.value("bearing").toDouble(), 0.0, 0.01);
    EXPECT_NEAR(row.value("reverseBearing").toDouble(), 180.0, 0.01);

    env.markers->setRefuseAll(true);
    EXPECT_FALSE(model.reload());
    EXPECT_TRUE(env.logged("failed to read markers"));
}

TEST(SystemInfoModelTest, TakesTheStationSfiFromTheHost)
{
    HostEnv env;
    env.sensorManager->setSfi("II0042");
    SystemInfoModel model;
    QSignalSpy spy(&model, &SystemInfoModel::infoChanged);
    model.initialize();
    EXPECT_EQ(model.sfi(), "II0042");
    EXPECT_EQ(model.applicationName(), QGuiApplication::applicationDisplayName());
    EXPECT_EQ(spy.count(), 1);
}

TEST(PaintedItemsTest, RegisteredTypesLoadAndPaintWithoutWarnings)
{
    WindPaintedItem::registerQml();
    WindQmlModel::registerQml();
    qmlRegisterType<GroundCheckWidgetPainter>("GroundCheckWidgetPainter", 1, 0, "GroundCheckWidgetPainter");
    testsupport::takeQtWarnings();

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick 2.15
        import WindPaintedItem 1.0
        import WindQmlModel 1.0
        import GroundCheckWidgetPainter 1.0
        Item {
            property alias wind: arrow
            property alias sector: painter
            WindQmlModel { id: model }
            WindPaintedItem { id: arrow; width: 40; height: 40; angle: 90 }
            GroundCheckWidgetPainter { id: painter; width: 80; height: 40; sectorAngle: 400 }
        })",
                      QUrl("qrc:/test/painted.qml"));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    auto* arrow = root->property("wind").value<WindPaintedItem*>();
    auto* sector = root->property("sector").value<GroundCheckWidgetPainter*>();
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(sector, nullptr);
    EXPECT_DOUBLE_EQ(arrow->angle(), 90);
    EXPECT_DOUBLE_EQ(sector->sectorAngle(), 360);  // clamped

    const auto drawnPixels = [](QQuickPaintedItem* item) {
        QImage image(int(item->width()), int(item->height()), QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        item->paint(&painter);
        painter.end();
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += image.pixel(x, y) != QColor(Qt::black).rgb() ? 1 : 0;
        return drawn;
    };
    EXPECT_GT(drawnPixels(arrow), 0);
    EXPECT_GT(drawnPixels(sector), 0);
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

}  // namespace

namespace {

TEST(NetworkModelsTest, InitializeListsWithoutWarnings)
{
    testsupport::takeQtWarnings();
    korvel::ecs::gui::NetworkConnectionsModel connections;
    connections.initialize();
    korvel::ecs::gui::NetworkDevicesModel devices;
    devices.initialize();
    EXPECT_TRUE(devices.refreshTimer()->isActive());
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

}  // namespace

// The manual-updates and markers pages in the real main window under Xvfb: the cells in view, a
// manual update chosen, drawn and saved, its history row deleted, and a marker set at the chart's
// centre with its distance from own ship on the demo voyage; the user chart's import from a
// medium, cancelled, refused and done. Screenshots go to $ECS_SCREENSHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "FakeLayers.h"
#include "Gate.h"
#include "chart/ChartFixture.h"
#include "common/BasicRenderLoop.h"
#include "common/HostFixture.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/utils/SystemPaths.h"
#include "gui/GuiBase.h"
#include "sdk/CustomLayers.h"
#include "sensors/OwnShip.h"
#include "userobjects/ManualUpdates.h"
#include "userobjects/ManualUpdatesDatasetTableModel.h"
#include "userobjects/ManualUpdatesHistoryTreeModel.h"
#include "userobjects/MarkersModel.h"

ECS_STARTS_THREADS;

using korvel::ecs::gui::StateType;
using korvel::ecs::gui::TolvekWindow;

namespace {

QQuickItem* visibleItem(QQuickWindow* window, const char* name)
{
    QQuickItem* found = nullptr;
    (void)testsupport::waitFor(
        [&] {
            for (QQuickItem* i : testsupport::quickItems(window->contentItem(), QString::fromLatin1(name)))
                if (i->isVisible() && !found)
                    found = i;
            return found != nullptr;
        },
        10000);
    return found;
}

void press(QQuickItem* button)
{
    ASSERT_TRUE(button);
    QMetaObject::invokeMethod(button, "clicked");
}

// A left click on the item's centre, as the officer's finger gives it.
void tap(QQuickItem* item)
{
    ASSERT_TRUE(item);
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(item));
}

// A ".db3" made by the statements.
void userChartFileOf(const QString& path, const QStringList& statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "userChartWindow");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        for (const QString& statement : statements)
            ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase("userChartWindow");
}

// The first position of the demo voyage (its first GGA sentence).
QGeoCoordinate voyageStart(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    while (!file.atEnd()) {
        const QList<QByteArray> f = file.readLine().split(',');
        if (f.size() < 6 || !f[0].endsWith("GGA") || f[2].isEmpty())
            continue;
        const double lat = f[2].left(2).toDouble() + f[2].mid(2).toDouble() / 60.0;
        const double lon = f[4].left(3).toDouble() + f[4].mid(3).toDouble() / 60.0;
        return QGeoCoordinate(f[3] == "S" ? -lat : lat, f[5] == "W" ? -lon : lon);
    }
    return {};
}

// Starts the core and waits for its main window: shown, at the size of the console's screen, viewing.
void manualUpdatesWindowStarted(testsupport::HostEnv& env, TolvekWindow*& window)
{
    env.initializeCore();
    window = qobject_cast<TolvekWindow*>(env.app->GetGui()->getQuickWindow(0));
    ASSERT_TRUE(window);
    window->resize(1600, 900);
    ASSERT_TRUE(testsupport::waitExposed(window));
    ASSERT_TRUE(testsupport::waitFor([&] { return window->getCurrentStateType() == StateType::Viewing; }, 20000));
}

}  // namespace

TEST(ManualUpdatesWindow, CellsAnUpdateItsHistoryAndAMarker)
{
    const QString voyage = testsupport::sourceDir() + "/data/nmea/default.nmea";
    const QGeoCoordinate start = voyageStart(voyage);
    if (!start.isValid())
        GTEST_SKIP() << "no demo voyage in " << voyage.toStdString();
    const testsupport::BasicRenderLoop renderLoop;
    testsupport::takeQtWarnings();
    sim::registerEngineQmlTypes();
    korvel::ecs::gui::registerTolvekWindowQmlType();
    QTemporaryDir root;
    testsupport::HostEnv env;
    auto& store = env.sdk->fakeUserObjectsManager();
    store.setDataRoot(root.path());
    TolvekWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(manualUpdatesWindowStarted(env, window));
    auto* gui = env.app->GetGui();
    auto* main = qobject_cast<sim::SceneFBO*>(gui->getScene(QStringLiteral("main"), 0));
    ASSERT_TRUE(main);
    main->fakeScene()->setCenter(QGeoCoordinate(54.49, 2.95));
    main->fakeScene()->setScale(60000);
    env.app->GetOwnShip()->SetPosition(start.latitude(), start.longitude(), 0, 0, 0, 0);

    // "Manual update" first: the demo cells in view with their compilation scale.
    gui->showWidget(QStringLiteral("ManualUpdateRoot"));
    ASSERT_TRUE(visibleItem(window, "DatasetsTable"));
    auto* cells = gui->manualUpdates()->getManualUpdatesDatasetTableModel();
    ASSERT_TRUE(testsupport::waitFor([&] { return cells->rowCount() == 2; }, 5000));
    int detailed = -1;
    for (int row = 0; row < cells->rowCount(); ++row)
        if (cells->index(row, 0).data(257).toString() == "ZZ5SKV01")
            detailed = row;
    ASSERT_GE(detailed, 0);
    EXPECT_EQ(cells->index(detailed, 0).data(258).toString(), "1: 12000");
    EXPECT_TRUE(testsupport::screenshotIfAsked(window, "manual-updates-cells"));

    // "Select": the class dictionary, a wreck placed by a click inside the cell, saved.
    QQuickItem* table = visibleItem(window, "DatasetsTableView");
    ASSERT_TRUE(table);
    table->setProperty("currentRow", detailed);
    press(visibleItem(window, "selectButton"));
    press(visibleItem(window, "class Wreck"));
    ASSERT_TRUE(visibleItem(window, "ManUpdEditPage"));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(main));
    press(visibleItem(window, "saveButton"));
    ASSERT_TRUE(testsupport::waitFor([&] { return store.manualUpdateCount() == 1; }, 5000));

    // "History": the update under its cell, "Added" with its time; then deleted.
    press(visibleItem(window, "page History"));
    auto* history = gui->manualUpdates()->getManualUpdatesHistoryTreeModel();
    QModelIndex cell;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            cell = history->getIndexByName("ZZ5SKV01");
            return cell.isValid() && history->rowCount(cell) == 1;
        },
        10000));
    std::vector<MU::MasterObject> stored;
    ASSERT_TRUE(store.getManualUpdateObjects(stored));
    const QModelIndex object = history->index(0, 0, cell);
    EXPECT_EQ(history->data(object, 257).toString(), "Wreck");
    EXPECT_EQ(history->data(object, 259).toString(),
              "Added: " + QDateTime::fromMSecsSinceEpoch(stored[0].editTime).toString("dd.MM.yyyy hh:mm:ss"));
    QQuickItem* tree = visibleItem(window, "historyTree");
    ASSERT_TRUE(tree);
    QMetaObject::invokeMethod(tree, "toggle", Q_ARG(QVariant, QVariant::fromValue(cell)));
    press(visibleItem(window, "deleteObject"));
    QQuickItem* confirm = visibleItem(window, "deleteObjectDialog");
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(confirm->property("title").toString().startsWith("Delete object Wreck"));
    EXPECT_TRUE(testsupport::screenshotIfAsked(window, "manual-updates-history"));
    QMetaObject::invokeMethod(confirm, "apply");
    EXPECT_EQ(store.manualUpdateCount(), 0);

    // Markers: "Set" puts one at the chart's centre; the table measures it from own ship and
    // both scenes draw it.
    gui->showWidget(QStringLiteral("Markers"));
    ASSERT_TRUE(visibleItem(window, "MarkersWidget"));
    press(visibleItem(window, "setMarkerButton"));
    auto* markers = qobject_cast<korvel::ecs::gui::MarkersModel*>(
        env.app->GetRootContext()->contextProperty("MarkersModel").value<QObject*>());
    ASSERT_TRUE(markers);
    ASSERT_EQ(markers->rowCount(), 1);
    EXPECT_NEAR(markers->markers()[0].position.latitude(), 54.49, 1e-6);
    EXPECT_FALSE(
        markers->data(markers->index(0, 0), korvel::ecs::gui::MarkersModel::DistanceRole).toString().isEmpty());
    EXPECT_GT(markers->markers()[0].distance, 0.0);
    for (const char* name : {"main", "overview"}) {
        auto* scene = qobject_cast<sim::SceneFBO*>(gui->getScene(QString::fromLatin1(name), 0));
        ASSERT_TRUE(scene) << name;
        auto* layer = dynamic_cast<sim::FakeMarkersLayer*>(scene->fakeScene()->layer(CLT_Markers));
        ASSERT_TRUE(layer) << name;
        EXPECT_EQ(layer->markers.size(), 1u) << name;
    }
    EXPECT_TRUE(testsupport::screenshotIfAsked(window, "markers"));
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

// The import page as the officer works it: while the engine reads a file the page is busy and the
// window answers, "Cancel" ends the read with nothing added; a file whose "objects" reads without
// end is refused at once; a sound file is imported.
TEST(ManualUpdatesWindow, TheUserChartImportIsCancelledRefusedAndDone)
{
    const testsupport::BasicRenderLoop renderLoop;
    testsupport::takeQtWarnings();
    QTemporaryDir root;
    QTemporaryDir medium;
    korvel::ecs::SystemPaths paths = korvel::ecs::SystemPaths::current();
    paths.mediaRoot = medium.path();
    const korvel::ecs::ScopedSystemPaths redirected(paths);
    ASSERT_TRUE(QDir(medium.path()).mkpath("usb0"));
    sim::registerEngineQmlTypes();
    korvel::ecs::gui::registerTolvekWindowQmlType();
    testsupport::HostEnv env;
    auto& store = env.sdk->fakeUserObjectsManager();
    store.setDataRoot(root.path());
    // A sound file of one point, exported by a stand-in of its own, and a hostile one.
    {
        sim::FakeUserObjectsManager other(env.sdk->journal());
        MU::MasterObject point;
        point.themeName = L"Mariners Objects";
        point.name = L"Mariner point";
        point.geometry.type = 1;
        point.geometry.points = {QGeoCoordinate(54.5, 2.9)};
        ASSERT_TRUE(other.createUserChartFeature(point));
        ASSERT_TRUE(other.exportUserChartFile(medium.filePath("usb0/good.db3").toStdWString()));
    }
    userChartFileOf(medium.filePath("usb0/endless.db3"),
                    {"CREATE VIEW objects AS WITH RECURSIVE c(id) AS (SELECT 1 UNION ALL SELECT id+1 FROM c) "
                     "SELECT id, 'x' AS json FROM c"});
    TolvekWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(manualUpdatesWindowStarted(env, window));
    auto* gui = env.app->GetGui();
    auto* controller = gui->manualUpdates();

    gui->showWidget(QStringLiteral("ManualUpdateRoot"));
    tap(visibleItem(window, "page User chart"));
    tap(visibleItem(window, "importButton"));
    ASSERT_TRUE(visibleItem(window, "UserChartImport"));
    // The page slides in: tapped once it stands.
    QQuickItem* stack = visibleItem(window, "manualUpdatesStack");
    ASSERT_TRUE(stack);
    ASSERT_TRUE(testsupport::waitFor([&] { return !stack->property("busy").toBool(); }, 10000));
    tap(visibleItem(window, "searchButton"));
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return !controller->importSearchInProcess() && controller->importUserChartPathes().size() == 2; },
        10000));
    const auto row = [&](const char* file) {
        const int index = controller->importUserChartPathes().indexOf(medium.filePath(QStringLiteral("usb0/") + file));
        return visibleItem(window, qPrintable(QStringLiteral("importRow%1").arg(index)));
    };
    // The strip at the foot of the page, shown when a result comes.
    const auto infos = testsupport::quickItems(window->contentItem(), QStringLiteral("manualUpdatesInfo"));
    ASSERT_EQ(infos.size(), 1);
    QQuickItem* info = infos.first();

    // Held in the engine's read: busy, Import off, and Cancel stops it at its next step.
    auto gate = std::make_shared<sim::Gate>();
    store.setImportReadGate(gate);
    tap(row("good.db3"));
    QQuickItem* import = visibleItem(window, "importFileButton");
    tap(import);
    ASSERT_TRUE(gate->waitHeld());
    EXPECT_TRUE(controller->importInProcess());
    EXPECT_TRUE(visibleItem(window, "importBusy"));
    EXPECT_FALSE(import->isEnabled());
    EXPECT_TRUE(testsupport::screenshotIfAsked(window, "user-chart-import-busy"));
    tap(visibleItem(window, "cancelButton"));
    gate->open();
    ASSERT_TRUE(testsupport::waitFor([&] { return info->property("text").toString() == "Import cancelled"; }, 10000));
    EXPECT_EQ(store.importStepsAfterHold(), 0);
    EXPECT_FALSE(controller->importInProcess());
    EXPECT_EQ(store.userChartCount(), 0);
    EXPECT_TRUE(visibleItem(window, "UserChartImport"));  // Cancel ended the import, not the page
    store.setImportReadGate(nullptr);

    // A view that reads without end: refused by the engine at once.
    tap(row("endless.db3"));
    tap(import);
    ASSERT_TRUE(testsupport::waitFor([&] { return !controller->importInProcess(); }, 10000));
    // The officer reads why.
    EXPECT_EQ(info->property("text").toString(), "An error occurred while import: the file holds a view \"objects\"");

    tap(row("good.db3"));
    tap(import);
    ASSERT_TRUE(testsupport::waitFor([&] { return !controller->importInProcess(); }, 10000));
    EXPECT_EQ(info->property("text").toString(), "Import completed successfully");
    EXPECT_EQ(store.userChartCount(), 1);
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

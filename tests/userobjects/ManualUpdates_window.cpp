// The manual-updates and markers pages in the real main window under Xvfb: the cells in view, a
// manual update chosen, drawn and saved, its history row deleted, and a marker set at the chart's
// centre with its distance from own ship on the demo voyage. Screenshots go to
// $ECS_SCREENSHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "FakeLayers.h"
#include "chart/ChartFixture.h"
#include "common/HostFixture.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"
#include "sdk/CustomLayers.h"
#include "sensors/OwnShip.h"
#include "userobjects/ManualUpdates.h"
#include "userobjects/ManualUpdatesDatasetTableModel.h"
#include "userobjects/ManualUpdatesHistoryTreeModel.h"
#include "userobjects/MarkersModel.h"

using korvel::ecs::gui::StateType;
using korvel::ecs::gui::TolvekWindow;

namespace {

QQuickItem* visibleItem(QQuickWindow* window, const char* name)
{
    QQuickItem* found = nullptr;
    (void)QTest::qWaitFor(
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

}  // namespace

TEST(ManualUpdatesWindow, CellsAnUpdateItsHistoryAndAMarker)
{
    const QString voyage = testsupport::sourceDir() + "/data/nmea/default.nmea";
    const QGeoCoordinate start = voyageStart(voyage);
    if (!start.isValid())
        GTEST_SKIP() << "no demo voyage in " << voyage.toStdString();
    qputenv("QSG_RENDER_LOOP", "basic");
    testsupport::takeQtWarnings();
    sim::registerEngineQmlTypes();
    korvel::ecs::gui::registerTolvekWindowQmlType();
    QTemporaryDir root;
    testsupport::HostEnv env;
    auto& store = env.sdk->fakeUserObjectsManager();
    store.setDataRoot(root.path());
    env.initializeCore();
    auto* gui = env.app->GetGui();
    auto* window = qobject_cast<TolvekWindow*>(gui->getQuickWindow(0));
    ASSERT_TRUE(window);
    window->resize(1600, 900);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->getCurrentStateType() == StateType::Viewing; }, 20000));
    auto* main = qobject_cast<sim::SceneFBO*>(gui->getScene(QStringLiteral("main"), 0));
    ASSERT_TRUE(main);
    main->fakeScene()->setCenter(QGeoCoordinate(54.49, 2.95));
    main->fakeScene()->setScale(60000);
    env.app->GetOwnShip()->SetPosition(start.latitude(), start.longitude(), 0, 0, 0, 0);

    // "Manual update" first: the demo cells in view with their compilation scale.
    gui->showWidget(QStringLiteral("ManualUpdateRoot"));
    ASSERT_TRUE(visibleItem(window, "DatasetsTable"));
    auto* cells = gui->manualUpdates()->getManualUpdatesDatasetTableModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cells->rowCount() == 2; }, 5000));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.manualUpdateCount() == 1; }, 5000));

    // "History": the update under its cell, "Added" with its time; then deleted.
    press(visibleItem(window, "page History"));
    auto* history = gui->manualUpdates()->getManualUpdatesHistoryTreeModel();
    QModelIndex cell;
    ASSERT_TRUE(QTest::qWaitFor(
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
    QTest::qWait(200);
    EXPECT_TRUE(testsupport::screenshotIfAsked(window, "markers"));
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

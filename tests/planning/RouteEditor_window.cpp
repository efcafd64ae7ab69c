// The route editor on a real window (xcb under Xvfb, basic render loop): the planning page beside
// the chart, the demo route edited with the mouse through the route tool, then saved.
#include <gtest/gtest.h>

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "chart/ChartFixture.h"
#include "common/ControlStub.h"
#include "common/QuickItems.h"
#include "common/RouteFixture.h"
#include "common/TestSupport.h"
#include "core/GuiRoot.h"
#include "core/Lookup.h"
#include "gui/GuiBase.h"
#include "planning/RoutesEditModel.h"
#include "routes/FakeRoutesDatabase.h"
#include "routes/FakeRoutesDatabaseManager.h"
#include "routes/Routes.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::gui::GuiBase;
using korvel::ecs::gui::RoutesEditModel;
using korvel::ecs::gui::StateType;

const char* const kShownChart = R"(
import QtQuick 2.15
import TolvekWindow 1.0
import SDKQMLGL 1.0
TolvekWindow {
    objectName: "EcsWindow"
    width: 800; height: 600
    visible: true
    color: "black"
    SceneFBO { objectName: "main"; x: 0; y: 0; width: 800; height: 600 }
}
)";

TEST(RouteEditorWindow, TheDemoRouteIsEditedOnTheChartAndSaved)
{
    qputenv("QSG_RENDER_LOOP", "basic");
    testsupport::takeQtWarnings();
    charttest::ChartEnv env;
    auto database = std::make_shared<sim::FakeRoutesDatabaseManager>();
    // Its word goes to the host's log, as on the console: a clone without the shared RTZ schemas
    // checks the demo route structurally and says so there.
    database->setLogger(env.logger);
    env.app->setRoutesDatabaseManager(database);
    QSignalSpy ready(env.app->GetGui(), &GuiBase::scenesReady);
    ASSERT_TRUE(env.load(kShownChart));
    sim::SceneFBO* main = env.item("main");
    ASSERT_TRUE(main);
    ASSERT_TRUE(testsupport::waitExposed(env.window));
    ASSERT_TRUE(testsupport::waitFor([&] { return ready.count() == 1; }, 5000));

    // The demo route of the store, as the demo host stores it.
    korvel::ecs::Routes* store = env.app->GetRoutes();
    const QString file = testsupport::sourceDir() + "/data/routes/Skarvel_Sound_East.rtz";
    ASSERT_TRUE(store->importRoute(file, false, {}));
    std::shared_ptr<Route> source;
    for (const auto& route : *store->getRoutes())
        if (route->name == L"Skarvel_Sound_East")
            source = route;
    ASSERT_TRUE(source);
    const QString uid = QString::fromStdWString(source->uid);
    const int version = source->version;
    ASSERT_GE(source->waypoints.size(), 4u);

    auto* editor = korvel::ecs::lookup::guiRoot()->routesEditModel();
    ASSERT_TRUE(editor);
    editor->initialize();
    editor->setEditRoute(source);
    ASSERT_TRUE(routetest::waitUntil([&] { return !editor->isBusy(); }));
    std::shared_ptr<Route> edited = editor->editableRoute();
    ASSERT_TRUE(edited);
    const size_t count = edited->waypoints.size();

    // The planning page beside the chart, in a window of its own.
    QQmlEngine pages;
    QString error;
    QObject* stub =
        testsupport::installControlStub(pages, env.app->getEngine()->rootContext(), testsupport::sourceDir(), &error);
    ASSERT_TRUE(stub) << error.toStdString();
    pages.rootContext()->setContextProperty("RoutesEditModel", editor);
    pages.rootContext()->setContextProperty("RoutesEventModel", editor->eventModel());
    pages.rootContext()->setContextProperty("RoutesHazardsModel", editor->hazardsModel());
    QQmlComponent component(&pages, QUrl("qrc:/common/qml/Routes/RoutePlaningPage.qml"));
    std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(page) << component.errorString().toStdString();
    page->setParentItem(qobject_cast<QQuickItem*>(stub));
    page->setSize({900, 500});

    // The route's first legs fill the chart; the route tool is on.
    auto* scene = main->fakeScene();
    const QGeoCoordinate& a = edited->waypoints[0].position;
    const QGeoCoordinate& d = edited->waypoints[3].position;
    scene->setCenter(QGeoCoordinate((a.latitude() + d.latitude()) / 2, (a.longitude() + d.longitude()) / 2));
    scene->setScale(std::max(10000.0, a.distanceTo(d) * 3780.0 / 500.0));
    ASSERT_TRUE(env.window->activateState(StateType::Route));
    auto pixel = [&](const QGeoCoordinate& p) {
        QPointF item;
        scene->convertPoint(ISDKScene::GeoToItem, QPointF(p.longitude(), p.latitude()), item);
        return QPointF(std::round(item.x()), std::round(item.y()));
    };
    auto idle = [&] { return routetest::waitUntil([&] { return !editor->isBusy(); }); };

    // A click on the first leg inserts a waypoint there.
    const QPointF onLeg = pixel(
        QGeoCoordinate((edited->waypoints[0].position.latitude() + edited->waypoints[1].position.latitude()) / 2,
                       (edited->waypoints[0].position.longitude() + edited->waypoints[1].position.longitude()) / 2));
    QTest::mouseClick(env.window, Qt::LeftButton, Qt::NoModifier, onLeg.toPoint());
    ASSERT_TRUE(idle());
    ASSERT_EQ(edited->waypoints.size(), count + 1);
    const QGeoCoordinate inserted = edited->waypoints[1].position;

    // A drag of the third waypoint: saved when released, no longer checked.
    edited->checkStatus = RCS_Clear;
    const QPointF from = pixel(edited->waypoints[2].position);
    const QPointF to = from + QPointF(25, -30);
    QTest::mousePress(env.window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
    QTest::mouseMove(env.window, (from + QPointF(8, -10)).toPoint());
    QTest::mouseMove(env.window, to.toPoint());
    QTest::mouseRelease(env.window, Qt::LeftButton, Qt::NoModifier, to.toPoint());
    ASSERT_TRUE(idle());
    EXPECT_EQ(edited->checkStatus, RCS_NotChecked);
    Route stored;
    ASSERT_TRUE(database->database()->readRoute(edited->uid, stored));
    EXPECT_EQ(stored.waypoints[2].position, edited->waypoints[2].position);
    EXPECT_NE(pixel(edited->waypoints[2].position), from);

    // "Delete" on a right-clicked waypoint.
    QSignalSpy shown(env.window, &korvel::ecs::gui::TolvekWindow::showCustomButton);
    QTest::mouseClick(env.window, Qt::RightButton, Qt::NoModifier, pixel(edited->waypoints[3].position).toPoint());
    ASSERT_EQ(shown.count(), 1);
    emit env.window->customButtonClicked();
    ASSERT_TRUE(idle());
    EXPECT_EQ(edited->waypoints.size(), count);
    QQuickItem* table = testsupport::quickItems(page.get(), "waypointTable").value(0);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->property("count").toInt(), static_cast<int>(count));

    // The chart shows the edited route with its new waypoint.
    ASSERT_TRUE(testsupport::waitFrames(env.window));
    const QImage shot = env.window->grabWindow();
    ASSERT_FALSE(shot.isNull());
    const QString shotPath =
        QDir(qEnvironmentVariable("ECS_BINARY_DIR", QDir::tempPath())).filePath("route-editor.png");
    EXPECT_TRUE(shot.save(shotPath));
    const QPointF newPoint = pixel(inserted);
    int routePixels = 0;
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx) {
            const QColor c = shot.pixelColor(static_cast<int>(newPoint.x()) + dx, static_cast<int>(newPoint.y()) + dy);
            routePixels += c.blue() > 150 && c.red() < 80;
        }
    EXPECT_GT(routePixels, 0) << "no edited-route colour at the new waypoint; shot in " << shotPath.toStdString();

    // Save: the source replaced by its next version, in the store and the database file.
    editor->btnSaveEditRouteClicked();
    EXPECT_FALSE(editor->isEditing());
    std::shared_ptr<Route> saved;
    ASSERT_TRUE(store->getRoute(uid, saved));
    EXPECT_EQ(saved->version, version + 1);
    EXPECT_EQ(saved->waypoints.size(), count);
    ASSERT_TRUE(database->database()->readRoute(uid.toStdWString(), stored));
    EXPECT_EQ(stored.version, version + 1);
    page.reset();
    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

}  // namespace

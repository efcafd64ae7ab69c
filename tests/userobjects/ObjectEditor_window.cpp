// The object pages in the real main window's bottom panel, driven with the mouse on the chart.
// With ECS_SCREENSHOT_DIR set, each step leaves a picture there.
#include <gtest/gtest.h>

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "FakeLayers.h"
#include "chart/ChartFixture.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"
#include "sdk/CustomLayers.h"
#include "userobjects/ManualUpdates.h"
#include "userobjects/ManualUpdatesObjectEditorModel.h"

// Runs one long scenario in a real main window: an area is clicked on the chart and saved, then
// reopened and saved as a circle, and finally a manual update gets a latitude beyond its cell's
// edge. The helpers find items by name with a timeout; the test alternates between them,
// synthesized mouse clicks and direct calls on the editor model. The stages share one store and
// one window, so each begins only after the previous page has closed. The last checks look for
// both objects in the files and in the chart's snapshot.
ECS_STARTS_THREADS;

using charttest::ChartEnv;
using korvel::ecs::gui::ManualUpdatesObjectEditorModel;
using korvel::ecs::gui::StateType;
using korvel::ecs::gui::TolvekWindow;

namespace {

// Polls for up to ten seconds, because a page's items may appear some time after the call that
// opens it. The first visible match wins and later polls do not replace it; on a timeout the
// result is null, so callers have to check it.
QQuickItem* item(QQuickWindow* window, const char* name)
{
    QQuickItem* found = nullptr;
    (void)testsupport::waitFor(
        [&] {
            const auto items = testsupport::quickItems(window->contentItem(), QString::fromLatin1(name));
            for (QQuickItem* i : items)
                if (i->isVisible() && !found)
                    found = i;
            return found != nullptr;
        },
        10000);
    return found;
}

// Waits for the lookup itself to come back empty and, unlike item(), does not look at visibility.
bool gone(QQuickWindow* window, const char* name)
{
    return testsupport::waitFor(
        [&] { return testsupport::quickItems(window->contentItem(), QString::fromLatin1(name)).isEmpty(); }, 5000);
}

void pressEditorButton(QQuickItem* button)
{
    // A fatal assertion leaves only this helper, not the test that called it, so after a missing
    // button the test goes on to its own next check.
    ASSERT_TRUE(button);
    // The signal is raised by name instead of through a mouse event, so neither the button's place
    // nor anything lying over it matters.
    QMetaObject::invokeMethod(button, "clicked");
}

}  // namespace

TEST(ObjectEditorWindow, AnAreaItsCircleAndAClampedManualUpdateAreStoredAndDrawn)
{
    // Qt Quick reads this when it creates its render loop, so it must be set before the first
    // window exists. The basic loop renders on the GUI thread.
    qputenv("QSG_RENDER_LOOP", "basic");
    // Drops warnings left from earlier, so that the check at the end of the test counts only its
    // own.
    testsupport::takeQtWarnings();
    // Declared before the environment and therefore destroyed after it, so the store's directory
    // outlives the store.
    QTemporaryDir root;
    ChartEnv env;
    auto& store = env.sdk->fakeUserObjectsManager();
    store.setDataRoot(root.path());
    auto* window = qobject_cast<TolvekWindow*>(env.app->GetGui()->getQuickWindow(0));
    ASSERT_TRUE(window);
    ASSERT_TRUE(testsupport::waitExposed(window));
    ASSERT_TRUE(testsupport::waitFor([&] { return window->getCurrentStateType() == StateType::Viewing; }, 20000));
    auto* main = qobject_cast<sim::SceneFBO*>(env.app->GetGui()->getScene(QStringLiteral("main"), 0));
    ASSERT_TRUE(main);
    main->fakeScene()->setCenter(QGeoCoordinate(54.49, 2.95));
    main->fakeScene()->setScale(20000);
    auto* editor = env.app->GetGui()->manualUpdates()->getManualUpdatesObjectEditorModel();
    auto* layer = dynamic_cast<sim::FakeGeometryEditLayer*>(main->fakeScene()->layer(CLT_GeometryEdit));
    ASSERT_TRUE(editor && layer);
    // QTest::mouseClick expects window coordinates, while the points below are given in the chart
    // item's own; the mapping keeps them right wherever the layout puts the chart.
    const auto onChart = [&](double x, double y) { return main->mapToScene(QPointF(x, y)).toPoint(); };

    // The pages in the bottom panel, where the manual-updates page will hold them.
    env.app->GetGui()->showWidget(QStringLiteral("ManualUpdateRoot"));
    QQuickItem* panel = item(window, "ManualUpdateRoot");
    ASSERT_TRUE(panel);
    panel->setProperty("source",
                       QUrl::fromLocalFile(testsupport::sourceDir() + "/tests/userobjects/ManualUpdatesStack.qml"));
    QQuickItem* stack = item(window, "manualUpdatesStack");
    ASSERT_TRUE(stack);

    // A user-chart area: four clicks on the chart, the mandatory text, "Save".
    pressEditorButton(item(window, "class Caution area"));
    ASSERT_TRUE(item(window, "ManUpdEditPage"));
    ASSERT_EQ(window->getCurrentStateType(), StateType::EditGeometry);
    // The corners go round a rectangle of 250 by 140 pixels in order, so the outline does not
    // cross itself.
    for (QPointF p : {QPointF(150, 80), QPointF(400, 80), QPointF(400, 220), QPointF(150, 220)})
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, onChart(p.x(), p.y()));
    ASSERT_EQ(editor->editingObject().geometry.points.size(), 4u);
    QQuickItem* text = item(window, "textValue");
    ASSERT_TRUE(text);
    text->setProperty("text", QStringLiteral("Shoal reported"));
    // The text was set from code and not typed, so the end of editing has to be announced by hand.
    QMetaObject::invokeMethod(text, "editingFinished");
    EXPECT_TRUE(testsupport::screenshotIfAsked(window, "object-editor-area"));
    pressEditorButton(item(window, "saveButton"));
    ASSERT_TRUE(gone(window, "ManUpdEditPage"));
    ASSERT_EQ(store.userChartCount(), 1);
    EXPECT_EQ(window->getCurrentStateType(), StateType::Viewing);

    // The same object again, now a circle: its centre and a point on it.
    std::vector<MU::MasterObject> objects;
    ASSERT_TRUE(store.getUserChartObjects(objects));
    EXPECT_EQ(objects[0].attributes[0].value.toString(), "Shoal reported");
    // Handing the stored object back makes the next save a replacement: the store still holds one
    // user-chart object afterwards.
    editor->setEditingObject(objects[0]);
    QMetaObject::invokeMethod(stack, "openEditor");
    QQuickItem* types = item(window, "geometryType");
    ASSERT_TRUE(types);
    QMetaObject::invokeMethod(types, "activated", Q_ARG(int, 1));
    EXPECT_EQ(editor->getCurrGeometryType(), 18);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, onChart(300, 150));
    // The clicks lie 80 pixels apart. What radius that makes depends on the chart scale, so it is
    // only required to be positive.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, onChart(380, 150));
    EXPECT_GT(editor->getCircleRadius(), 0.0);
    EXPECT_TRUE(testsupport::screenshotIfAsked(window, "object-editor-circle"));
    pressEditorButton(item(window, "saveButton"));
    ASSERT_TRUE(gone(window, "ManUpdEditPage"));
    // Emptied first, so that the count below cannot include the object from the earlier read.
    objects.clear();
    store.getUserChartObjects(objects);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].geometry.type, 18);

    // A manual update of a cell: a position typed outside the cell lands on its edge.
    const auto cell = main->fakeScene()->chartStore()->cellsByScale().back();
    editor->setSelectedDataset(cell);
    editor->loadObjectTemplate("Dangers", "Wreck");
    QMetaObject::invokeMethod(stack, "openEditor");
    pressEditorButton(item(window, "addPoint"));
    QQuickItem* latitude = nullptr;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            // Unlike item(), this takes the first match without asking whether it is visible.
            const auto edits = testsupport::quickItems(window->contentItem(), QStringLiteral("latitudeEdit"));
            latitude = edits.isEmpty() ? nullptr : edits.first();
            return latitude != nullptr;
        },
        5000));
    const double north = cell->north;
    latitude->setProperty("latitude",
                          QStringLiteral("%1\u00b000.000'N").arg(static_cast<int>(north) + 1, 2, 10, QLatin1Char('0')));
    QMetaObject::invokeMethod(latitude, "editingFinish");
    ASSERT_EQ(editor->editingObject().geometry.points.size(), 1u);
    EXPECT_DOUBLE_EQ(editor->editingObject().geometry.points[0].latitude(), north);
    // The edited object and the layer that displays it must both hold the clamped value, or the
    // chart would show a position other than the one saved.
    EXPECT_DOUBLE_EQ(layer->getPoints().at(0).latitude(), north);
    EXPECT_TRUE(testsupport::screenshotIfAsked(window, "object-editor-clamped"));
    pressEditorButton(item(window, "saveButton"));
    ASSERT_TRUE(gone(window, "ManUpdEditPage"));
    EXPECT_EQ(store.manualUpdateCount(), 1);

    // The files hold them and the chart draws them.
    EXPECT_TRUE(QFile::exists(root.filePath("mariner_objects/objects.geojson")));
    EXPECT_TRUE(QFile::exists(root.filePath("manual_updates/" + cell->name + ".geojson")));
    // One user-chart object and one manual update make two.
    EXPECT_EQ(main->fakeScene()->snapshot().userObjects->size(), 2u);
    EXPECT_TRUE(testsupport::screenshotIfAsked(window, "object-editor-stored"));
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

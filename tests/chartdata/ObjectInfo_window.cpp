// The object information panel and the chart-objects page in the real main window over the demo
// charts: a click with the object inspector on the demo wreck and on the tidal station, and a
// display group switched off in the tree dialog and brought back by Cancel. With
// ECS_SCREENSHOT_DIR set, each step leaves a picture there.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "chart/ChartFixture.h"
#include "chartdata/ChartObjectsModel.h"
#include "chartdata/DisplayGroupsTreeModel.h"
#include "chartdata/ObjInfoTableModel.h"
#include "chartdata/ObjInfoTreeModel.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"

// Clicks through the real window and compares what the models hold with what is on screen. The
// fixture starts the application, waits until the window is exposed and in its Viewing state, and
// fetches the main scene and the two view models. A test finds a demo object in the chart store,
// centres the chart on it and clicks the middle, then waits for the tree's signal. Items are found
// by object name and are waited for, since they may appear some time after the click. Each test
// also fails if Qt warnings are left at its end.
ECS_STARTS_THREADS;

using charttest::ChartEnv;
using korvel::ecs::gui::ChartObjectsModel;
using korvel::ecs::gui::DisplayGroupTreeNode;
using korvel::ecs::gui::ObjInfoTableModel;
using korvel::ecs::gui::ObjInfoTreeModel;
using korvel::ecs::gui::StateType;
using korvel::ecs::gui::TolvekWindow;
using testsupport::centreOf;
using testsupport::quickItems;
using testsupport::screenshotIfAsked;

namespace {

// In milliseconds, as QSignalSpy::wait takes it. It is an upper limit: a wait ends as soon as its
// condition holds.
constexpr int kWait = 20000;

// The first shown item of that name in the window.
QQuickItem* shownItem(QQuickWindow* window, const QString& name)
{
    // Several items can share a name, and hidden ones are passed over. isVisible() also takes the
    // parents into account, so an item in a closed page does not count. The nullptr at the end is
    // used as well, to wait until something has gone.
    for (QQuickItem* item : quickItems(window->contentItem(), name)) {
        if (item->isVisible())
            return item;
    }
    return nullptr;
}

// For items repeated under one name, such as the "groupBox" of each display group, where only the
// text tells them apart. The text has to match exactly.
QQuickItem* shownItemWithText(QQuickWindow* window, const QString& name, const QString& text)
{
    for (QQuickItem* item : quickItems(window->contentItem(), name)) {
        if (item->isVisible() && item->property("text").toString() == text)
            return item;
    }
    return nullptr;
}

// The row of `parent` whose name is `name`.
QModelIndex rowNamed(const QAbstractItemModel& model, const QModelIndex& parent, const QString& name)
{
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex index = model.index(r, 0, parent);
        if (index.data(ObjInfoTreeModel::NameRole).toString() == name)
            return index;
    }
    // Only direct children are searched. Callers test isValid() to tell a missing row from a found
    // one.
    return QModelIndex();
}

// Returns -1 when the attribute is not listed, so the result has to be checked before it is passed
// to showAtt.
int attributeRow(const ObjInfoTableModel& table, const QString& name)
{
    for (int r = 0; r < table.rowCount(); ++r) {
        if (table.index(r, 0).data(ObjInfoTableModel::NameRole).toString() == name)
            return r;
    }
    return -1;
}

class ObjectInfoWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be set before the window is created. The basic loop renders on the GUI thread, so
        // the test and the drawing do not run side by side.
        qputenv("QSG_RENDER_LOOP", "basic");
        // Takes away warnings left from before, so that TearDown judges this test alone.
        testsupport::takeQtWarnings();
        env = std::make_unique<ChartEnv>();
        window = qobject_cast<TolvekWindow*>(env->app->GetGui()->getQuickWindow(0));
        ASSERT_TRUE(window);
        ASSERT_TRUE(testsupport::waitExposed(window));
        // The tests start from this state, and one of them expects the window to return to it.
        ASSERT_TRUE(testsupport::waitFor([&] { return window->getCurrentStateType() == StateType::Viewing; }, kWait));
        main = qobject_cast<sim::SceneFBO*>(env->app->GetGui()->getScene(QStringLiteral("main"), 0));
        ASSERT_TRUE(main);
        tree = env->app->GetGui()->viewModel<ObjInfoTreeModel>("ObjectTreeModel");
        table = env->app->GetGui()->viewModel<ObjInfoTableModel>("ObjectTableModel");
        ASSERT_TRUE(tree && table);
    }
    void TearDown() override
    {
        // Read before the environment goes, so that warnings from the shutdown itself are not
        // counted here. After the reset the raw pointers of the fixture must not be used.
        EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
        env.reset();
    }
    // The demo object with that class (and name), centred on "main".
    QPointF find(const QString& acronym, const QString& name = QString()) const
    {
        const auto store = env->sdk->fakeSencManager().chartStore();
        // The first match wins, in the order in which the store lists its cells. Without a name,
        // any object of the class will do.
        for (const auto& cell : store->cellsByScale()) {
            for (const auto& object : cell->features) {
                QVariant objnam;
                object->attributes.read(OBJNAM, objnam);
                if (object->acronym == acronym && (name.isEmpty() || objnam.toString() == name))
                    return object->geometry.bounds.center();
            }
        }
        // ADD_FAILURE does not stop the test: it runs on with the point (0, 0) but is already
        // marked as failed.
        ADD_FAILURE() << "no " << acronym.toStdString() << " in the demo charts";
        return QPointF();
    }
    // A click with the object inspector on the point (longitude, latitude).
    void inspect(const QPointF& lonLat)
    {
        // The point has longitude in x and latitude in y, while QGeoCoordinate takes latitude
        // first, hence the swap. With the object in the centre, a click in the middle of the scene
        // item lands on it.
        main->fakeScene()->setCenter(QGeoCoordinate(lonLat.y(), lonLat.x()));
        main->fakeScene()->setScale(10000);
        ASSERT_TRUE(window->activateState(StateType::ObjectInspector));
        // Created before the click, because the signal may come while the click is still being
        // handled. The count is looked at first, since wait() would then sit waiting for another
        // signal.
        QSignalSpy opened(tree, &ObjInfoTreeModel::openObjectInfo);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(main));
        ASSERT_TRUE(opened.count() > 0 || opened.wait(testsupport::scaled(kWait)));
        // The signal only says that the model is filled; the tree on screen may follow later. A
        // failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_TRUE(testsupport::waitFor([&] { return shownItem(window, "objectInfoTree") != nullptr; }, kWait));
    }
    // Opens the feature in the extended view, then one of its attributes.
    void open(const QString& feature, const QString& attribute, int mode)
    {
        const QModelIndex row = rowNamed(*tree, tree->getObjectsNodeIndex(), feature);
        ASSERT_TRUE(row.isValid()) << feature.toStdString();
        // Goes back to the attribute list first, so that a mode left by an earlier open() cannot
        // satisfy the check at the end.
        table->setMode(0);
        tree->extendedInfoClicked(row);
        ASSERT_EQ(tree->widgetMode(), 1);
        const int index = attributeRow(*table, attribute);
        ASSERT_GE(index, 0) << attribute.toStdString();
        // The attribute decides the view: in these tests TXTDSC gives mode 1 (text), PICREP mode 2
        // (picture) and TS_TSP mode 3 (tidal panel).
        table->showAtt(index);
        ASSERT_EQ(table->mode(), mode);
    }

    // Owns the application. The pointers below are borrowed from it and are valid only until
    // TearDown resets it.
    std::unique_ptr<ChartEnv> env;
    TolvekWindow* window = nullptr;
    sim::SceneFBO* main = nullptr;
    ObjInfoTreeModel* tree = nullptr;
    ObjInfoTableModel* table = nullptr;
};

TEST_F(ObjectInfoWindow, TheInspectorShowsTheDemoWreckAndTheTidalStation)
{
    inspect(find("WRECKS", "Wreck of the Lindholm"));
    // Both cells cover the wreck, so one click has to list the two of them.
    EXPECT_TRUE(rowNamed(*tree, tree->getMapNodeIndex(), "ZZ5SKV01").isValid());
    EXPECT_TRUE(rowNamed(*tree, tree->getMapNodeIndex(), "ZZ3SKV01").isValid());
    const QModelIndex wreck = rowNamed(*tree, tree->getObjectsNodeIndex(), "WRECKS");
    ASSERT_TRUE(wreck.isValid());
    EXPECT_TRUE(shownItem(window, "frameButton"));
    // Marked through the model, so that there is a mark on the chart for the second inspection to
    // take away.
    tree->changeObjectHighlight(wreck);
    EXPECT_TRUE(main->fakeScene()->highlightedObject());
    EXPECT_TRUE(screenshotIfAsked(window, "object-info-tree"));

    open("WRECKS", "TXTDSC", 1);
    QQuickItem* text = nullptr;
    // The lambda stores the item while it tests for it, so `text` is set once the wait succeeds.
    ASSERT_TRUE(
        testsupport::waitFor([&] { return (text = shownItem(window, "objectInfoTextArea")) != nullptr; }, kWait));
    EXPECT_TRUE(text->property("text").toString().startsWith("Wreck of the Lindholm"));
    EXPECT_TRUE(shownItem(window, "encodingBox"));
    EXPECT_TRUE(screenshotIfAsked(window, "object-info-text"));

    open("WRECKS", "PICREP", 2);
    QQuickItem* image = nullptr;
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return (image = shownItem(window, "objectInfoImage")) && image->property("status").toInt() == 1; },
        kWait));
    EXPECT_GT(image->property("implicitWidth").toReal(), 0);
    EXPECT_TRUE(screenshotIfAsked(window, "object-info-picture"));

    // Leaving the extended view: "Back" to the attributes, then to the tree.
    QQuickItem* back = shownItem(window, "objectInfoBack");
    ASSERT_TRUE(back);
    // The same button does two steps: the first click takes the table from the picture (mode 2) to
    // the attributes (mode 0), the second takes the tree's widget mode from 1 to 0.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(back));
    EXPECT_EQ(table->mode(), 0);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(back));
    EXPECT_EQ(tree->widgetMode(), 0);

    inspect(find("TS_PAD"));
    EXPECT_FALSE(main->fakeScene()->highlightedObject());  // a new inspection takes the mark away
    open("TS_PAD", "TS_TSP", 3);
    QQuickItem* station = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] { return (station = shownItem(window, "panelStation")) != nullptr; }, kWait));
    EXPECT_EQ(station->property("text").toString(), "Station Identifier: SKV1");
    EXPECT_TRUE(screenshotIfAsked(window, "object-info-tidal-panel"));
}

// "Pick a point on the chart": with the page open, a tap on a buoy shows the objects there,
// whatever tool the chart had; closing the page gives the chart its tool back.
TEST_F(ObjectInfoWindow, WithThePageOpenATapOnTheChartShowsTheObjectsThere)
{
    // The chart is placed by hand instead of through inspect(), which would switch on the
    // inspector. Here opening the page has to be enough for the tap to work.
    const QPointF buoy = find("BOYLAT");
    main->fakeScene()->setCenter(QGeoCoordinate(buoy.y(), buoy.x()));
    main->fakeScene()->setScale(10000);
    env->app->GetGui()->showWidget("ObjectInfo");
    ASSERT_TRUE(testsupport::waitFor([&] { return shownItem(window, "objectInfoHint") != nullptr; }, kWait))
        << "the page opens with its hint";
    // The page is already open at this point, so the signal counted is the one from the tap.
    QSignalSpy opened(tree, &ObjInfoTreeModel::openObjectInfo);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(main));
    ASSERT_TRUE(opened.count() > 0 || opened.wait(testsupport::scaled(kWait)));
    EXPECT_TRUE(rowNamed(*tree, tree->getObjectsNodeIndex(), "BOYLAT").isValid());
    EXPECT_TRUE(testsupport::waitFor([&] { return shownItem(window, "objectInfoHint") == nullptr; }, kWait))
        << "the hint gives way to what was found";
    EXPECT_TRUE(shownItem(window, "objectInfoWidget")) << "still open";

    QQuickItem* close = shownItem(window, "closeButton");
    ASSERT_TRUE(close);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(close));
    EXPECT_TRUE(testsupport::waitFor([&] { return shownItem(window, "objectInfoWidget") == nullptr; }, kWait));
    // Viewing is the state the fixture waited for, so this is the tool the chart had before the
    // page opened.
    EXPECT_EQ(window->getCurrentStateType(), StateType::Viewing);
}

TEST_F(ObjectInfoWindow, AGroupSwitchedInTheTreeDialogComesBackOnCancel)
{
    const QPointF wreck = find("WRECKS", "Wreck of the Lindholm");
    main->fakeScene()->setCenter(QGeoCoordinate(wreck.y(), wreck.x()));
    main->fakeScene()->setScale(20000);
    // A function written in QML takes its arguments as QVariant, so the string has to be wrapped
    // in one for the call to find it.
    QMetaObject::invokeMethod(window, "openWidget", Q_ARG(QVariant, QVariant("Settings")));
    QQuickItem* settings = nullptr;
    ASSERT_TRUE(
        testsupport::waitFor([&] { return (settings = shownItem(window, "settingsWidget")) != nullptr; }, kWait));
    QVariant opened;
    QMetaObject::invokeMethod(settings, "open", Q_RETURN_ARG(QVariant, opened),
                              Q_ARG(QVariant, QVariant("ChartObjects")));
    // `opened` starts out invalid, which reads as false, so this also catches a call that never
    // reached the function.
    ASSERT_TRUE(opened.toBool());
    QQuickItem* customize = nullptr;
    ASSERT_TRUE(
        testsupport::waitFor([&] { return (customize = shownItem(window, "customizeDisplay")) != nullptr; }, kWait));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(customize));
    ASSERT_TRUE(testsupport::waitFor([&] { return shownItem(window, "displayGroupsTree") != nullptr; }, kWait));

    // The first group of the "Other" tree (the soundings of the demo charts).
    QQuickItem* tab = shownItem(window, "treeTab1");
    ASSERT_TRUE(tab);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(tab));
    // Taken after the click on the tab, so that row 0 belongs to the tree now on screen.
    auto* groups = env->app->GetGui()->viewModel<ChartObjectsModel>("ChartObjectsModel")->treeModel();
    ASSERT_GT(groups->rowCount(), 0);
    const DisplayGroupTreeNode* first = groups->getNodeByIndex(groups->index(0, 0));
    ASSERT_TRUE(first && first->group());
    // Two names are needed: the scene knows the group by `name`, the check box shows
    // `displayName`. Both are copied, so the node is not used after the clicks.
    const QString name = QString::fromStdWString(first->group()->name);
    const QString text = QString::fromStdWString(first->group()->displayName);
    QQuickItem* box = nullptr;
    ASSERT_TRUE(
        testsupport::waitFor([&] { return (box = shownItemWithText(window, "groupBox", text)) != nullptr; }, kWait));
    // A group the scene does not know counts as not shown. The ASSERT that follows rules this out
    // before anything is switched, so the later false means that the group was turned off.
    const auto shown = [&] { return main->fakeScene()->displayGroupVisible(name).value_or(false); };
    ASSERT_TRUE(shown());
    EXPECT_TRUE(screenshotIfAsked(window, "chart-objects-tree-before"));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(box));
    // Checked right after the click, with no wait: the box acts on the chart at once, before the
    // dialog is closed.
    EXPECT_FALSE(shown());
    EXPECT_TRUE(screenshotIfAsked(window, "chart-objects-tree-switched-off"));

    QQuickItem* cancel = shownItem(window, "treeCancel");
    ASSERT_TRUE(cancel);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(cancel));
    // The group has to be back as soon as the click on Cancel returns; only the closing of the
    // dialog is waited for.
    EXPECT_TRUE(shown());
    ASSERT_TRUE(testsupport::waitFor([&] { return shownItem(window, "displayGroupsTree") == nullptr; }, kWait));
    EXPECT_TRUE(screenshotIfAsked(window, "chart-objects-after-cancel"));
}

}  // namespace

// The history tree of manual updates and user-chart objects over a started chart window and the
// engine stand-in's store.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "ChartData.h"
#include "FakeChartObjects.h"
#include "chart/ChartFixture.h"
#include "gui/GuiBase.h"
#include "userobjects/ManualUpdates.h"
#include "userobjects/ManualUpdatesHistoryTreeModel.h"
#include "userobjects/ManualUpdatesObjectEditorModel.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using charttest::ChartEnv;
using HistoryModel = ManualUpdatesHistoryTreeModel;

constexpr qint64 kMonday = 1'717'372'800'000;  // 2024-06-03 00:00 UTC

// The order of the members matters: `store` refers into env, which must exist first, and the
// tester is destroyed before env takes the model down.
struct History : ::testing::Test
{
    ChartEnv env;
    QTemporaryDir root;
    sim::FakeUserObjectsManager& store = env.sdk->fakeUserObjectsManager();
    HistoryModel* model = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
    MU::MasterObject buoy, wreck, point;

    void SetUp() override
    {
        ASSERT_TRUE(env.load());
        // No scene survey: neither its timer nor own ship's fixes start one.
        env.window->stopSceneInfoCollection();
        env.startUp();
        model = env.app->GetGui()->manualUpdates()->getManualUpdatesHistoryTreeModel();
        ASSERT_TRUE(model);
        tester =
            std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Each test writes to its own temporary directory, so no objects are carried over from one
        // test to the next.
        store.setDataRoot(root.path());
        const auto cells = env.sdk->fakeSencManager().chartStore()->cellsByScale();  // ZZ3SKV01, ZZ5SKV01
        // Created in an order that differs from that of their times: the point is first but
        // latest, at +3000. Among the manual updates the buoy is stored before the wreck, and a
        // later test relies on that to find the wreck at index 1.
        point = make(L"Mariners Objects", L"Mariner point", nullptr, kMonday + 3000);
        buoy = make(L"Aids to navigation", L"Lateral buoy", cells.back(), kMonday + 1000);
        wreck = make(L"Dangers", L"Wreck", cells.front(), kMonday + 2000);
        env.logger->clear();
    }
    // Stores one object with `at` as its time. Without a cell it goes to the user chart. The clock
    // stays at `at` afterwards, so a test that needs another time has to set it anew.
    MU::MasterObject make(const wchar_t* theme, const wchar_t* name, IChartCellSP cell, qint64 at)
    {
        store.setClock([at] { return at; });
        MU::MasterObject o;
        o.themeName = theme;
        o.name = name;
        o.geometry.type = 1;
        o.geometry.points = {QGeoCoordinate(54.5, 3.0)};
        o.visible = true;
        o.cell = cell;
        if (name == std::wstring(L"Lateral buoy")) {
            o.slaves.resize(2);
            o.slaves[0].name = L"Light";
            o.slaves[1].name = L"Notice";
        }
        EXPECT_TRUE(cell ? store.createManualUpdateFeature(o) : store.createUserChartFeature(o));
        // The copy is given the user chart's cell, since the model leaves out objects without one
        // when a test hands them to setObjects.
        if (!cell)
            o.cell = store.userChartCell();
        return o;
    }
    // A refresh through to the rebuilt tree.
    bool refreshed()
    {
        QSignalSpy rebuilt(model, &HistoryModel::modelReseted);
        model->refresh();
        settle();
        return rebuilt.count() == 1;
    }
    // The loads ended and their rebuilds done.
    void settle()
    {
        // The order counts: a load that ends on another thread posts its rebuild to this one. The
        // events can be delivered only after the wait, or a late rebuild would be missed.
        model->waitForLoads();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    // Walks down from a cell to an object to a slave; a level left at -1 ends the walk there.
    // at(2, 0, 1) is the second slave of the first object in the third cell.
    QModelIndex at(int top, int row = -1, int slave = -1) const
    {
        QModelIndex index = model->index(top, 0);
        if (row >= 0)
            index = model->index(row, 0, index);
        if (slave >= 0)
            index = model->index(slave, 0, index);
        return index;
    }
    QString name(const QModelIndex& index) const { return model->data(index, 257).toString(); }
};

TEST_F(History, CellsInNameOrderAfterTheUserChartWithObjectsAndSlaves)
{
    QSignalSpy start(model, &HistoryModel::refreshStart);
    QSignalSpy end(model, &HistoryModel::refreshEnd);
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(start.count(), 1);
    ASSERT_EQ(end.count(), 1);
    // The signal carries the earliest and the latest time of all objects, user chart included: the
    // buoy's +1000 and the point's +3000.
    EXPECT_EQ(end[0][0].toDateTime().toMSecsSinceEpoch(), kMonday + 1000);
    EXPECT_EQ(end[0][1].toDateTime().toMSecsSinceEpoch(), kMonday + 3000);

    ASSERT_EQ(model->rowCount(), 3);
    // The user chart comes first whatever its name; sorted with the others, "User objects" would
    // stand before "ZZ3SKV01" as well, so the names alone do not show this rule.
    EXPECT_EQ(name(at(0)), "User objects");
    EXPECT_EQ(name(at(1)), "ZZ3SKV01");
    EXPECT_EQ(name(at(2)), "ZZ5SKV01");
    EXPECT_EQ(name(at(0, 0)), "Mariner point");
    EXPECT_EQ(name(at(2, 0)), "Lateral buoy");
    EXPECT_EQ(name(at(2, 0, 1)), "Notice");
    EXPECT_EQ(model->columnCount(), 1);

    // Built with the same conversion to local time as the model's text, so the test passes in any
    // time zone.
    const QString added =
        "Added: " + QDateTime::fromMSecsSinceEpoch(kMonday + 1000).toLocalTime().toString("dd.MM.yyyy hh:mm:ss");
    // One row for each kind of node: 0 is a cell, 1 an object, 2 a slave and -1 no node. Whatever
    // is not an object counts as deleted and has no object name, so a page that asks only for
    // `deleted` offers no action on it.
    const struct
    {
        QModelIndex index;
        int type;
        QVariant mu, time, show;
        bool deleted;
        QString objectName;
    } rows[] = {
        {at(0), 0, false, "", {}, true, ""},
        {at(2, 0), 1, true, added, true, false, "Lateral buoy"},
        {at(0, 0), 1, false, "", true, false, "Mariner point"},  // a user-chart object is no update
        {at(2, 0, 0), 2, false, "", {}, true, ""},
        {QModelIndex(), -1, {}, {}, {}, true, ""},
    };
    for (const auto& r : rows) {
        const std::string where = name(r.index).toStdString();
        EXPECT_EQ(model->nodeType(r.index), r.type) << where;
        EXPECT_EQ(model->data(r.index, 258), r.mu) << where;
        EXPECT_EQ(model->data(r.index, 259), r.time) << where;
        EXPECT_EQ(model->data(r.index, 260), r.show) << where;
        EXPECT_EQ(model->getObjectDeleted(r.index), r.deleted) << where;
        EXPECT_EQ(model->getObjectNameByIndex(r.index), r.objectName) << where;
    }
    EXPECT_FALSE(model->data(at(0), Qt::DisplayRole).isValid());
    EXPECT_TRUE(model->rootIsParent(at(1)));
    EXPECT_FALSE(model->rootIsParent(at(1, 0)));
    // The search by name heeds case.
    EXPECT_EQ(model->getIndexByName("ZZ5SKV01"), at(2));
    EXPECT_FALSE(model->getIndexByName("zz5skv01").isValid());
    // There and back at the deepest level, which works only if each node knows its parent and its
    // own place.
    EXPECT_EQ(model->getIndexByNode(model->getNodeByIndex(at(2, 0, 1))), at(2, 0, 1));
    EXPECT_EQ(model->getNodeByRow(1), model->getNodeByIndex(at(1)));
    quint64 earliest = 0, latest = 0;
    ASSERT_TRUE(model->getEarlierAndLatestObjectsTime(earliest, latest));
    // The same bounds as the signal carried, now read from the tree.
    EXPECT_EQ(earliest, quint64(kMonday + 1000));
    EXPECT_EQ(latest, quint64(kMonday + 3000));
}

TEST_F(History, OperationWordsAndRolesOfEachInstance)
{
    auto cell = std::make_shared<sim::FakeChartCell>();
    cell->name = "ZZ5SKV01";
    // One object for each update state from 0 to 6, all in one cell, so they share a single top
    // row and the state is also the row.
    std::vector<MU::MasterObject> objects(7);
    for (int state = 0; state <= 6; ++state) {
        objects[state].name = L"Object";
        objects[state].cell = cell;
        objects[state].updateState = state;
        objects[state].editTime = kMonday;
    }
    ASSERT_TRUE(model->setObjects(objects));
    const QString time = QDateTime::fromMSecsSinceEpoch(kMonday).toLocalTime().toString("dd.MM.yyyy hh:mm:ss");
    const char* words[] = {"Added: ", "Deleted: ", "Changed: ", "Changed: ", "Changed: ", "", ""};
    for (int state = 0; state <= 6; ++state) {
        const QString expected = state < 5 ? words[state] + time : QString();
        EXPECT_EQ(model->data(at(0, state), 259).toString(), expected) << state;
        // Only state 5 is no manual update. State 6 still is one, although it has no word and
        // shows no time.
        EXPECT_EQ(model->data(at(0, state), 258).toBool(), state != 5) << state;
    }
    // State 1, the one shown as "Deleted: ", is the one that getObjectDeleted reports.
    EXPECT_TRUE(model->getObjectDeleted(at(0, 1)));

    // Every instance numbers its roles from 257.
    HistoryModel second;
    for (const HistoryModel* m : {model, &second}) {
        EXPECT_EQ(m->roleNames().value(257), "nameRole");
        EXPECT_EQ(m->roleNames().value(260), "showRole");
    }
    EXPECT_EQ(second.roles(), QVariantList({"nameRole", "muRole", "editTimeRole", "showRole"}));
}

TEST_F(History, TimeWindowAndTextFilter)
{
    ASSERT_TRUE(refreshed());
    // Names in the order of the tree: the user chart's point, then the wreck in ZZ3SKV01, then the
    // buoy in ZZ5SKV01. The expected lists follow that order, not the times.
    const auto objectNames = [this] {
        QStringList names;
        for (int top = 0; top < model->rowCount(); ++top)
            for (int row = 0; row < model->rowCount(at(top)); ++row)
                names << name(at(top, row));
        return names;
    };
    // A bound of 0 on either side turns the window off. The objects lie at +1000, +2000 and +3000,
    // so a window from +1001 to +2999 misses the buoy and the point by a millisecond each and
    // keeps the wreck.
    const struct
    {
        quint64 start, end;
        QStringList shown;
    } windows[] = {
        {0, kMonday + 1000, {"Mariner point", "Wreck", "Lateral buoy"}},  // no window
        {kMonday + 1000, 0, {"Mariner point", "Wreck", "Lateral buoy"}},
        {kMonday + 1000, kMonday + 2000, {"Wreck", "Lateral buoy"}},  // both bounds shown
        {kMonday + 1001, kMonday + 2999, {"Wreck"}},
        {kMonday + 4000, kMonday + 5000, {}},
    };
    for (const auto& w : windows) {
        // Takes effect at once: the names are read without waiting for a load.
        model->setTimeFilter(w.start, w.end);
        EXPECT_EQ(objectNames(), w.shown) << w.start << " " << w.end;
    }

    QSignalSpy start(model, &HistoryModel::refreshStart);
    QSignalSpy changed(model, &HistoryModel::filterChanged);
    model->setFilter("buoy");
    settle();
    // The last window had hidden every object, yet the buoy is back: the reload for a new text
    // does not keep the time window.
    EXPECT_EQ(objectNames(), QStringList{"Lateral buoy"});
    model->setFilter("buoy");  // the same text: no reload
    // The text filter heeds case, so "Buoy" does not find "Lateral buoy".
    model->setFilter("Buoy");
    settle();
    EXPECT_TRUE(objectNames().isEmpty());
    // Two reloads and two changes for three calls, as the repeated text counts for neither.
    EXPECT_EQ(start.count(), 2);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(model->filter(), "Buoy");
}

TEST_F(History, DeletionGoesByDatasetAndLeavesTheEmptyCell)
{
    ASSERT_TRUE(refreshed());
    // Only an object can be removed; a slave and a cell are refused and stay in the tree.
    EXPECT_FALSE(model->removeObject(at(2, 0, 0)));  // a slave
    EXPECT_FALSE(model->removeObject(at(2)));
    EXPECT_TRUE(model->removeObject(at(0, 0)));
    EXPECT_TRUE(model->removeObject(at(2, 0)));
    const auto& journal = env.sdk->journal();
    // The point went through the user chart's deletion and the buoy through that of manual
    // updates, once each. The wreck is the one update left in the store.
    EXPECT_EQ(journal.entries("IUserObjectsManager::deleteUserChartFeature").size(), 1u);
    EXPECT_EQ(journal.entries("IUserObjectsManager::deleteManualUpdateFeature").size(), 1u);
    EXPECT_EQ(store.userChartCount(), 0);
    EXPECT_EQ(store.manualUpdateCount(), 1);
    // All three cells are still there, two of them now empty; the rows below do not shift, so
    // at(1, 0) is still the wreck.
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->rowCount(at(0)), 0);
    EXPECT_EQ(model->rowCount(at(2)), 0);

    store.setFailing("deleteManualUpdateFeature", true);
    EXPECT_FALSE(model->removeObject(at(1, 0)));
    EXPECT_TRUE(env.logged("Failed to delete feature", 4));
    // The engine is asked first, and its refusal leaves the row in place, so the tree never shows
    // less than the store holds.
    EXPECT_EQ(model->rowCount(at(1)), 1);
    env.sdk->setUserObjectsManagerPresent(false);
    EXPECT_FALSE(model->removeObject(at(1, 0)));
    EXPECT_TRUE(env.logged("ManualUpdateManager is nullptr", 4));
}

TEST_F(History, LocateEditVisibilityAndPicking)
{
    ASSERT_TRUE(refreshed());
    sim::SceneFBO* main = env.item("main");
    // Starts away from the object, so the centring can be seen although the call returns false.
    ASSERT_TRUE(main->fakeScene()->setCenterLatLon(10, 10));
    EXPECT_FALSE(model->locateSceneToObject(at(2, 0)));  // centring highlights nothing
    QGeoCoordinate centre;
    ASSERT_TRUE(main->fakeScene()->getCenter(centre));
    EXPECT_NEAR(centre.latitude(), 54.5, 1e-9);
    EXPECT_NEAR(centre.longitude(), 3.0, 1e-9);

    ManualUpdatesObjectEditorModel* editor = env.app->GetGui()->manualUpdates()->getManualUpdatesObjectEditorModel();
    // Slaves and cells cannot be edited, and the wreck, a real object, is handed to the editor.
    EXPECT_FALSE(model->editObject(at(2, 0, 0)));
    EXPECT_FALSE(model->editObject(at(2)));
    EXPECT_TRUE(model->editObject(at(1, 0)));
    EXPECT_EQ(editor->editingObject().name, L"Wreck");

    // Switches the wreck from visible to hidden. The result is read from the store and not from
    // the tree, so it proves that the change reached the engine.
    ASSERT_TRUE(model->switchObjectVisibility(at(1, 0)));
    settle();
    std::vector<MU::MasterObject> updates;
    ASSERT_TRUE(store.getManualUpdateObjects(updates));
    // The wreck has index 1 because SetUp stored the buoy before it.
    EXPECT_FALSE(updates[1].visible);
    store.setFailing("setFeatureVisibility", true);
    EXPECT_FALSE(model->switchObjectVisibility(at(1, 0)));
    EXPECT_TRUE(env.logged("Failed set feature visibility", 4));
    EXPECT_FALSE(model->switchObjectVisibility(at(1)));

    EXPECT_TRUE(model->activateStatePickToObjectsFromChart());
    // The window is in state 13 as long as objects are being picked from the chart, and leaves it
    // on deactivation.
    EXPECT_EQ(static_cast<int>(env.window->getCurrentStateType()), 13);
    EXPECT_TRUE(model->deactivateStatePickToObjectsFromChart());
    EXPECT_NE(static_cast<int>(env.window->getCurrentStateType()), 13);
    EXPECT_TRUE(model->clearHighlight());

    // An object without points is not located; without scenes nothing is centred or cleared.
    auto cell = std::make_shared<sim::FakeChartCell>();
    cell->name = "ZZ5SKV01";
    MU::MasterObject empty;
    empty.cell = cell;
    model->setObjects({empty});
    // The cell is readable, so the row exists; the call fails because there is no point to centre
    // on.
    EXPECT_FALSE(model->locateSceneToObject(at(0, 0)));
    env.load(R"(
import QtQuick 2.15
import TolvekWindow 1.0
TolvekWindow { width: 100; height: 100 }
)");
    // The buoy has both a cell and a position, so the failure that follows can only come from the
    // missing scene.
    model->setObjects({buoy});
    env.logger->clear();
    EXPECT_FALSE(model->locateSceneToObject(at(0, 0)));
    EXPECT_TRUE(env.logged("main scene is nullptr", 4));
    EXPECT_FALSE(model->clearHighlight());
    EXPECT_TRUE(env.logged("scene nullptr", 4));
}

TEST_F(History, NodeInsertionAndRemovalBounds)
{
    ASSERT_TRUE(refreshed());
    const QModelIndex cell = at(2);
    // The buoy is the only child here, so this is 1, and the positions below are 1 for the refused
    // insertion, -1 for the end and 2 for the refused removal.
    const int children = model->rowCount(cell);
    auto* node = new ManualUpdatesHistoryTreeNode;
    // A position equal to the number of children is refused by the model; -1 is the way to append.
    // The refused node still belongs to the caller, who passes it again in the next line.
    EXPECT_FALSE(model->insertNode(node, cell, children));
    EXPECT_TRUE(model->insertNode(node, cell, -1));
    EXPECT_EQ(model->rowCount(cell), children + 1);
    EXPECT_EQ(node->parentNode(), model->getNodeByIndex(cell));
    EXPECT_EQ(node->pos(), children);
    // A node without any content has no type, so it gives -1 like an invalid index.
    EXPECT_EQ(model->nodeType(at(2, children)), -1);
    EXPECT_FALSE(model->removeNode(cell, -1));
    EXPECT_FALSE(model->removeNode(cell, children + 1));
    EXPECT_TRUE(model->removeNode(cell, children));
    EXPECT_EQ(model->rowCount(cell), children);

    ManualUpdatesHistoryTreeNode parent;
    // Naming a parent in the constructor does not put the node among its children; that takes
    // insertNode. Unlike the model, the node accepts a position equal to its number of children,
    // here 0.
    auto* child = new ManualUpdatesHistoryTreeNode(&parent);
    EXPECT_FALSE(parent.insertNode(child, 1));
    EXPECT_TRUE(parent.insertNode(child, 0));
    EXPECT_EQ(parent.childNode(0), child);
    EXPECT_EQ(parent.childNode(1), nullptr);
    EXPECT_FALSE(parent.removeNode(1));
    ManualUpdatesHistoryTreeNode stray;
    stray.setParentNode(&parent);
    // setParentNode sets only the upward link. The parent does not list this node, so it has no
    // position.
    EXPECT_EQ(stray.pos(), -1);
}

TEST_F(History, AnObjectWithoutCellIsLeftOutNotTheWholeTree)
{
    MU::MasterObject lost = wreck;
    lost.cell.reset();
    // False tells the caller that something was left out, yet the tree is built: the two top rows
    // are the user chart and the buoy's cell.
    EXPECT_FALSE(model->setObjects({buoy, lost, point}));
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_TRUE(env.logged("without a readable cell", 4));
}

TEST_F(History, ConcurrentLoadsEachEndAndTheTreeShowsTheLast)
{
    QSignalSpy end(model, &HistoryModel::refreshEnd);
    // The first two loads may or may not see the object created next; the third starts after it
    // and must. The tree therefore has to end with the result of the last one, whichever finishes
    // last.
    model->refresh();
    model->refresh();
    make(L"Dangers", L"Wreck", wreck.cell, kMonday + 4000);
    model->refresh();
    settle();
    // Each of the three loads announces its end, so a page that counts starts and ends comes out
    // even.
    EXPECT_EQ(end.count(), 3);
    // The wreck from SetUp and the one just made, both in ZZ3SKV01.
    EXPECT_EQ(model->rowCount(at(1)), 2);

    // An empty store: the current time twice.
    store.setDataRoot(QString());
    end.clear();
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(refreshed());
    ASSERT_EQ(end.count(), 1);
    EXPECT_GE(end[0][0].toDateTime().toMSecsSinceEpoch(), before);
    // Both times come from a single reading of the clock; two readings could differ by a
    // millisecond.
    EXPECT_EQ(end[0][0], end[0][1]);
    EXPECT_EQ(end[0][0].toDateTime().timeSpec(), Qt::UTC);
    EXPECT_EQ(model->rowCount(), 0);
    quint64 earliest = 0, latest = 0;
    // Without objects there are no bounds to give, and the return value says so.
    EXPECT_FALSE(model->getEarlierAndLatestObjectsTime(earliest, latest));

    // Failed queries leave their part out; without a manager no load ends.
    store.setFailing("getManualUpdateObjects", true);
    store.setFailing("getUserChartObjects", true);
    // With both queries failing the load still ends and the tree is rebuilt, so a page waiting for
    // the end is not left hanging.
    ASSERT_TRUE(refreshed());
    EXPECT_TRUE(env.logged("Failed to get MU history", 4));
    EXPECT_TRUE(env.logged("Failed to get user chart history", 4));
    env.sdk->setUserObjectsManagerPresent(false);
    end.clear();
    model->refresh();
    // Waits without delivering events, as no rebuild is expected: without a manager the refresh
    // stops before a load can end.
    model->waitForLoads();
    EXPECT_TRUE(env.logged("ManualUpdateManager is nullptr", 4));
    EXPECT_EQ(end.count(), 0);
}

}  // namespace

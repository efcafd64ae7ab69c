/*
 * Exercises the fake host services: logbook, application settings, markers, routes, navtex and
 * bridge. A recurring theme is ownership: the fakes hand out weak references and keep the strong
 * one, so a drop call makes the references expire unless a caller still holds a lock. The logbook
 * tests also cover scripted write results and time-window queries, and the bridge test a scripted
 * node list.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <set>

#include "Platform.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

TEST(Logbook, KeepsSettingsRecordsWhateverItAnswers)
{
    for (const bool result : {true, false}) {
        SCOPED_TRACE(result);
        sim::FakeLogbookPlugin plugin;
        // Each call below locks this anew and lets go at the end of the statement. A shared_ptr
        // kept in the test would hold the logbook alive and break the expired() check at the end.
        const std::weak_ptr<ILogBook> ref = plugin.getLogBook();
        plugin.logBook()->setWriteResult(result);

        auto actual = std::make_unique<LogRecordSettingsActual>();
        actual->time = 1000;
        actual->safetyDepth = 12.5;
        auto changed = std::make_unique<LogRecordSettingsChanged>();
        changed->time = 2000;
        changed->excludedDisplayGroups = std::vector<std::string>{"viewing_group.21010"};
        uint64_t out = 0;
        EXPECT_EQ(ref.lock()->writeSettingsActual(std::move(actual), out), result);
        EXPECT_EQ(ref.lock()->writeSettingsChanged(std::move(changed), out), result);

        // The record is kept even in the pass where the write answered false, so a test can script
        // a failure and still inspect what was written.
        const auto kept = plugin.logBook()->settingsActual();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].type, LogRecordType::SettingsActual);
        EXPECT_EQ(kept[0].safetyDepth, 12.5);
        // Optional fields that the writer left alone stay empty and are not filled with a default.
        EXPECT_FALSE(kept[0].safetyContour.has_value());
        const auto keptChanged = plugin.logBook()->settingsChanged();
        ASSERT_EQ(keptChanged.size(), 1u);
        EXPECT_EQ(keptChanged[0].type, LogRecordType::SettingsChanged);

        std::vector<LogRecordSettingsAll> listed;
        // The window from 1500 to 3000 leaves out the record at 1000 and keeps the one at 2000.
        // The query succeeds in both passes, as the scripted result governs writes only.
        EXPECT_TRUE(ref.lock()->getSettings(1500, 3000, 0, 1, listed, out));
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].time, 2000);

        plugin.dropLogBook();
        EXPECT_TRUE(ref.expired());
    }
}

TEST(Logbook, AlarmQueryIsWindowedAndThinned)
{
    sim::FakeLogBook book;
    // Written out of order on purpose: the expected lists are ascending, so the query has to sort
    // by time.
    for (const int64_t time : {5000, 1000, 1500, 2500, 9000}) {
        LogRecordAlarm alarm;
        alarm.time = time;
        book.writeAlarm(alarm);
    }
    // Both ends of the window are inclusive: 1500 to 5000 returns the records at 1500 and at 5000.
    // With an interval of 1000, the record at 1500 comes only 500 after the one at 1000 and is
    // left out, while 2500 stays. An empty window still answers true, with no records.
    const struct
    {
        int64_t from, to, interval;
        std::vector<int64_t> times;
    } cases[] = {
        {0, 10000, 0, {1000, 1500, 2500, 5000, 9000}},
        {1500, 5000, 0, {1500, 2500, 5000}},
        {1000, 10000, 1000, {1000, 2500, 5000, 9000}},
        {6000, 8000, 0, {}},
    };
    for (const auto& c : cases) {
        std::vector<LogRecordAlarm> records;
        uint64_t out = 0;
        ASSERT_TRUE(book.getAlarms(c.from, c.to, c.interval, 1, records, out));
        std::vector<int64_t> times;
        for (const auto& r : records)
            times.push_back(r.time);
        EXPECT_EQ(times, c.times) << c.from << ".." << c.to << " every " << c.interval;
    }
    // A closed book refuses the same full window that succeeded above.
    book.setOpen(false);
    std::vector<LogRecordAlarm> records;
    uint64_t out = 0;
    EXPECT_FALSE(book.isOpen());
    EXPECT_FALSE(book.getAlarms(0, 10000, 0, 1, records, out));
}

TEST(ApplicationSettings, EightSeparateDirectoriesUnderTheRoot)
{
    QTemporaryDir root;
    sim::FakeApplicationSettings given(root.path());
    sim::FakeApplicationSettings temporary;

    for (auto* settings : {&given, &temporary}) {
        const auto p = settings->getApplicationPaths();
        const std::vector<std::string> all = {p.path1,      p.path2,         p.path3,   p.passwordsDir,
                                              p.configRoot, p.sharedDataDir, p.dataDir, p.path8};
        // A set drops duplicates, so a size of 8 means that no two paths coincide.
        EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 8u);
        for (const auto& path : all) {
            EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).isDir()) << path;
            // The slash matters: without it, a sibling directory whose name merely begins with the
            // root's name would pass.
            EXPECT_TRUE(QString::fromStdString(path).startsWith(settings->root() + "/")) << path;
        }
    }
    EXPECT_EQ(given.root(), root.path());
    EXPECT_NE(temporary.root(), given.root());

    EXPECT_FALSE(given.getLoggerSettings().expired());
    given.setLoggerSettings(nullptr);
    EXPECT_TRUE(given.getLoggerSettings().expired());
}

TEST(SmallServices, MarkersKeepUniqueIndexes)
{
    sim::FakeMarkers markers;
    auto db = markers.getMarkersDatabase().lock();
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->insertMarker({1, QGeoCoordinate(59, 10), 1.5, 90, 270}));
    // Inserting an index that is taken fails and must leave the first marker alone; only
    // updateMarker replaces it. Removing an unknown index answers false.
    EXPECT_FALSE(db->insertMarker({1, QGeoCoordinate(60, 11), 0, 0, 0}));
    EXPECT_TRUE(db->updateMarker({1, QGeoCoordinate(60, 11), 2, 45, 225}));
    EXPECT_FALSE(db->removeMarker(2));

    std::vector<Marker> all;
    EXPECT_TRUE(db->getAllMarkers(all));
    ASSERT_EQ(all.size(), 1u);
    // 45 comes from the update; the first insert had 90 in that place.
    EXPECT_EQ(all[0].peleng, 45);

    const auto ref = markers.getMarkersDatabase();
    // The plug-in's reference goes first while db still holds the database, so the old weak
    // reference lives on until db.reset(), though a new request already gets an expired one.
    markers.dropDatabase();
    EXPECT_TRUE(markers.getMarkersDatabase().expired()) << "the plug-in let go";
    EXPECT_FALSE(ref.expired()) << "still held by the test";
    db.reset();
    EXPECT_TRUE(ref.expired());
}

TEST(SmallServices, PluginsHandOutWeakReferencesThatExpire)
{
    sim::FakeRoutes routes;
    sim::FakeNavtexPlugin navtex;
    const auto manager = routes.getRoutesDatabaseManager();
    const auto messages = navtex.getNavtex();
    ASSERT_FALSE(manager.expired());
    EXPECT_FALSE(manager.lock()->routesDatabase().expired());
    ASSERT_FALSE(messages.expired());

    routes.dropManager();
    navtex.dropNavtex();
    EXPECT_TRUE(manager.expired());
    EXPECT_TRUE(messages.expired());
}

TEST(SmallServices, BridgeAnswersWithTheScriptedNodes)
{
    sim::FakeBridgeModule bridge;
    std::map<std::string, NodeInfo> nodes;
    // Until a node list has been scripted, the bridge answers false, not true with an empty map.
    EXPECT_FALSE(bridge.onlineNodes(nodes));

    NodeInfo node;
    node.sfi = "EI0002";
    node.master = true;
    bridge.setOnlineNodes(std::map<std::string, NodeInfo>{{"b", node}});
    ASSERT_TRUE(bridge.onlineNodes(nodes));
    EXPECT_EQ(nodes.at("b").sfi, "EI0002");
}

}  // namespace

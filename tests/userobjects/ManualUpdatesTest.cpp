// The manual-updates controller: publishing its models, the clean-up of old manual updates, and
// the user chart's export, search and import on removable media.
#include <gtest/gtest.h>

#include <thread>

#include <QDateTime>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "common/TestSupport.h"
#include "ChartData.h"
#include "FakeChartObjects.h"
#include "Gate.h"
#include "common/HostFixture.h"
#include "core/utils/SystemPaths.h"
#include "userobjects/ManualUpdates.h"
#include "userobjects/ManualUpdatesHistoryTreeModel.h"
#include "userobjects/UserChartImportSearcher.h"

// Drives the manual-updates controller against a fake user-objects manager, with the clock, the
// pause between clean-up passes and the list of media replaced, so that results depend on neither
// real time nor real devices. One fixture prepares store and controller for the clean-up tests; a
// second builds on it with a temporary directory as medium for export, import and search. Work on
// other threads is held at semaphores or gates and released by the test, which makes overlaps
// repeatable. Outcomes are read from signals, log lines, the store's content and the journal of
// engine calls.
ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using korvel::ecs::ScopedSystemPaths;
using korvel::ecs::SystemPaths;

// Member order matters: the controller is declared after the host environment and the data
// directory, so it is destroyed first, while the store it works on still exists.
struct Controller : ::testing::Test
{
    testsupport::HostEnv env;
    sim::FakeUserObjectsManager& store = env.sdk->fakeUserObjectsManager();
    QTemporaryDir root;
    ManualUpdates updates;
    // A fixed local time, because the exported file's name is built from it: 31 May 2024, 14:25:01
    // gives "310524_142501". The age limits are counted back from the same value.
    qint64 now = QDateTime(QDate(2024, 5, 31), QTime(14, 25, 1), Qt::LocalTime).toMSecsSinceEpoch();

    void SetUp() override
    {
        store.setDataRoot(root.filePath("objects"));
        updates.setClock([this] { return now; });
        // The pause between failed passes does nothing by default, so retries cost no real
        // waiting. Tests replace it to count passes or to change the store between two of them.
        updates.setPurgePause([] {});
    }
    // A manual update of a demo cell (or a user-chart object) last edited at `editTime`.
    MU::MasterObject stored(qint64 editTime, bool userChart = false)
    {
        store.setClock([editTime] { return editTime; });
        MU::MasterObject o;
        o.themeName = userChart ? L"Mariners Objects" : L"Dangers";
        o.name = userChart ? L"Mariner point" : L"Wreck";
        o.geometry.type = 1;
        o.geometry.points = {QGeoCoordinate(54.5, 12.5)};
        if (!userChart)
            o.cell = env.sdk->fakeSencManager().chartStore()->cellsByScale().back();
        const bool created = userChart ? store.createUserChartFeature(o) : store.createManualUpdateFeature(o);
        EXPECT_TRUE(created);
        return o;
    }
    // Counts journal entries since the environment was made, so a number covers the whole test and
    // not just the last step.
    size_t calls(const char* operation) const
    {
        return env.sdk->journal().entries(QStringLiteral("IUserObjectsManager::") + operation).size();
    }
};

TEST_F(Controller, PublishesTheEightModelsInOrder)
{
    QQmlEngine engine;
    QQmlContext context(&engine);
    // A null context must be accepted quietly: the log is checked to be empty at the end, and the
    // real context set next must still receive its models.
    updates.setQmlContext(nullptr);
    updates.setQmlContext(&context);
    for (const char* name :
         {"ManualUpdates", "ManualUpdatesDatasetTableModel", "ManualUpdatesObjectEditorModel",
          "ManualUpdatesDictionaryModel", "ManualUpdatesObjectAttributesModel", "ManualUpdatesSlavesEditorModel",
          "ManualUpdatesSlaveAttributesModel", "ManualUpdatesHistoryModel"})
        EXPECT_NE(context.contextProperty(name).value<QObject*>(), nullptr) << name;
    EXPECT_EQ(context.contextProperty("ManualUpdatesHistoryModel").value<QObject*>(),
              static_cast<QObject*>(updates.getManualUpdatesHistoryTreeModel()));
    EXPECT_TRUE(env.logger->lines().empty());
}

TEST_F(Controller, OnlyManualUpdatesOlderThanTheLimitAreCleared)
{
    // The limit itself is still kept: an age of exactly kMaxAgeMs stays, one millisecond more is
    // deleted.
    const MU::MasterObject limit = stored(now - ManualUpdates::kMaxAgeMs);
    const MU::MasterObject older = stored(now - ManualUpdates::kMaxAgeMs - 1);
    const MU::MasterObject future = stored(now + 60'000);  // clock set back: not old
    stored(now - 10 * ManualUpdates::kMaxAgeMs, true);  // user-chart objects never age out
    // The result is the number of passes, not of deleted objects. Here both are 1; the retry test
    // below tells them apart.
    EXPECT_EQ(updates.purgeOldManualUpdates(), 1);
    std::vector<MU::MasterObject> left;
    ASSERT_TRUE(store.getManualUpdateObjects(left));
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].id, limit.id);
    EXPECT_EQ(left[1].id, future.id);
    EXPECT_EQ(store.userChartCount(), 1);
    // A single removal call shows that the kept objects were not even tried, rather than tried and
    // refused.
    EXPECT_EQ(calls("removeManualUpdateRecord"), 1u);
    EXPECT_NE(older.id, 0);
}

// With removal failing, every pass makes one attempt, logs one line and pauses once, the last pass
// included, so all four counts are 11. The object stays stored and a later clean-up can still take
// it.
TEST_F(Controller, FailedDeletionsAreRetriedAtMostElevenPasses)
{
    stored(now - ManualUpdates::kMaxAgeMs - 1);
    store.setFailing("removeManualUpdateRecord", true);
    int pauses = 0;
    updates.setPurgePause([&] { ++pauses; });
    EXPECT_EQ(updates.purgeOldManualUpdates(), 11);
    EXPECT_EQ(calls("removeManualUpdateRecord"), 11u);
    EXPECT_EQ(pauses, 11);
    EXPECT_EQ(env.logger->countContaining("failed to delete mu object"), 11);
    EXPECT_EQ(store.manualUpdateCount(), 1);

    // A deletion that succeeds on the second pass ends the clean-up there.
    updates.setPurgePause([&] { store.setFailing("removeManualUpdateRecord", false); });
    // The first pass fails, its pause lifts the fault and the second pass deletes the object,
    // hence 2.
    EXPECT_EQ(updates.purgeOldManualUpdates(), 2);
    EXPECT_EQ(store.manualUpdateCount(), 0);
}

TEST_F(Controller, TheCleanUpEndsWithoutManagerOrHistory)
{
    const struct
    {
        std::function<void(bool)> fault;
        const char* logged;
        // 0 means the clean-up ended before its first pass. An unreadable history counts as one
        // pass and is not retried, unlike a failed deletion; an empty history also takes one pass,
        // but logs nothing.
        int passes;
    } cases[] = {
        {[&](bool on) { env.sdk->setUserObjectsManagerPresent(!on); }, "uo manager is nullptr", 0},
        {[&](bool on) { store.setFailing("getManualUpdateObjects", on); }, "cannot read the manual-update history", 1},
        {[](bool) {}, nullptr, 1},  // nothing stored
    };
    for (const auto& c : cases) {
        env.logger->clear();
        c.fault(true);
        EXPECT_EQ(updates.purgeOldManualUpdates(), c.passes) << (c.logged ? c.logged : "empty");
        if (c.logged)
            EXPECT_TRUE(env.logged(c.logged)) << c.logged;
        else
            EXPECT_TRUE(env.logger->lines().empty());
        // The fault is lifted before the next row, so each row meets only its own.
        c.fault(false);
    }
    EXPECT_EQ(calls("removeManualUpdateRecord"), 0u);
}

TEST_F(Controller, ConcurrentTimeoutsStartOneCleanUpAtATime)
{
    stored(now - ManualUpdates::kMaxAgeMs - 1);
    store.setFailing("removeManualUpdateRecord", true);
    QSemaphore entered;
    QSemaphore release;
    // Runs inside the clean-up, off the test's thread: it reports its arrival, blocks until the
    // test releases it, then lifts the fault so that the second pass succeeds. It refers to local
    // semaphores, so the clean-up has to be waited for before the test returns.
    updates.setPurgePause([&] {
        entered.release();
        release.acquire();
        store.setFailing("removeManualUpdateRecord", false);
    });
    updates.setPurgeInterval(20);
    ASSERT_TRUE(updates.initialize());
    EXPECT_EQ(updates.purgeTimer()->interval(), 20);
    // Waiting here also runs the event loop, without which the timer would not fire. Nothing
    // acquires this semaphore, so its value is the number of pauses entered.
    QTRY_VERIFY_WITH_TIMEOUT(entered.available() == 1, 10000);
    // Further timeouts while the clean-up waits are skipped.
    QTRY_VERIFY_WITH_TIMEOUT(env.logger->countContaining("still running, skipped") >= 2, 10000);
    EXPECT_EQ(env.logger->countContaining("starting to clear 3 month older mu"), 1);
    // Stopped before the release, so that no further timeout can start another clean-up once the
    // held one ends.
    updates.purgeTimer()->stop();
    release.release();
    updates.waitForPurge();
    EXPECT_EQ(store.manualUpdateCount(), 0);
}

// Adds a temporary directory with one medium, "usb0". The controller asks for the offered list
// through a callback that reads the member at each call, so a test can add or withdraw media
// midway.
struct Media : Controller
{
    QTemporaryDir media;
    QString usb0;
    QStringList offered;
    void SetUp() override
    {
        // The override hides the base version, so it must be called: without it the clock would be
        // the real one and the exported names unpredictable.
        Controller::SetUp();
        ASSERT_TRUE(QDir(media.path()).mkpath("usb0"));
        usb0 = media.filePath("usb0");
        offered = QStringList{usb0};
        updates.setMediaSource([this] { return offered; });
    }
};

TEST_F(Media, ExportsIntoAnOfferedMediumUnderTheTimeOfDay)
{
    stored(now, true);
    QSignalSpy info(&updates, &ManualUpdates::showInfo);
    EXPECT_EQ(updates.getExportMedia(), QStringList{usb0});
    ASSERT_TRUE(updates.exportUserChart(usb0));
    const QString file = usb0 + "/mariner_objects_310524_142501.db3";
    EXPECT_TRUE(QFile::exists(file));
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info[0][0].toString(), "Export completed successfully.");
    // Within the same second: the same name, the later file in its place.
    stored(now, true);
    ASSERT_TRUE(updates.exportUserChart(usb0));
    EXPECT_EQ(QDir(usb0).entryList(QDir::Files), QStringList{"mariner_objects_310524_142501.db3"});
    // A second, empty store reads the file back. Two objects prove that the later export replaced
    // the earlier one, which held only one.
    sim::FakeUserObjectsManager fresh(env.sdk->journal());
    ASSERT_TRUE(fresh.importUserChartFile(file.toStdWString(), {}));
    EXPECT_EQ(fresh.userChartCount(), 2);

    // Only a medium on offer that is a directory: any other text writes nothing.
    info.clear();
    ASSERT_TRUE(QDir(media.path()).mkpath("usb1"));
    // An existing directory that is not offered, the parent of the media, the same parent written
    // as a path through the offered medium, a general directory and an empty text: being a real
    // directory is not enough.
    for (const QString& target : {media.filePath("usb1"), media.path(), usb0 + "/..", QString("/tmp"), QString()}) {
        EXPECT_FALSE(updates.exportUserChart(target)) << target.toStdString();
        // Taking the message out of the spy makes each target produce its own.
        EXPECT_EQ(info.takeLast()[0].toString(), "An error occurred while exporting.");
    }
    // The opposite case: offered, but not there. The export must fail without creating the
    // directory.
    offered << media.filePath("gone");
    EXPECT_FALSE(updates.exportUserChart(media.filePath("gone")));
    EXPECT_FALSE(QFileInfo::exists(media.filePath("gone")));
    EXPECT_EQ(QDir(media.filePath("usb1")).entryList(QDir::Files).size(), 0);
    // No medium: nothing to export to.
    offered.clear();
    EXPECT_TRUE(updates.getExportMedia().isEmpty());
}

TEST_F(Media, ExportAndImportStopWithoutEngine)
{
    // Gives index 0 an entry, so that the import is refused for want of the engine and not for a
    // bad index.
    updates.setImportUserChartPathes({usb0 + "/a.db3"});
    QSignalSpy info(&updates, &ManualUpdates::showInfo);
    env.sdk->setUserObjectsManagerPresent(false);
    EXPECT_FALSE(updates.exportUserChart(usb0));
    EXPECT_FALSE(updates.importUserChart(0));
    EXPECT_EQ(env.logger->countContaining("user objects is nullptr"), 2);
    testsupport::HostEnv noEngine(true, false);
    ManualUpdates alone;
    alone.setMediaSource([this] { return offered; });
    alone.setImportUserChartPathes({usb0 + "/a.db3"});
    EXPECT_FALSE(alone.exportUserChart(usb0));
    EXPECT_FALSE(alone.importUserChart(0));
    EXPECT_EQ(noEngine.logger->countContaining("sdk is nullptr"), 2);
    EXPECT_EQ(info.count(), 0);
    EXPECT_TRUE(QDir(usb0).entryList(QDir::Files).isEmpty());
}

// The file is read on the pool; its end says how it went.
TEST_F(Media, ImportsTheChosenFileOffTheGuiThread)
{
    stored(now, true);
    ASSERT_TRUE(updates.exportUserChart(usb0));
    const QString good = usb0 + "/mariner_objects_310524_142501.db3";
    const QString bad = usb0 + "/notes.db3";
    QFile text(bad);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a database");
    text.close();
    updates.setImportUserChartPathes({good, bad});
    QSignalSpy info(&updates, &ManualUpdates::showInfo);
    QSignalSpy busy(&updates, &ManualUpdates::importInProcessChanged);
    // Both values lie just outside the list of two. They are refused without a message and without
    // touching the busy state, whose changes are counted below.
    for (int index : {-1, 2})
        EXPECT_FALSE(updates.importUserChart(index)) << index;
    EXPECT_EQ(info.count(), 0);
    // The store already holds the exported object, so importing the good file raises the count
    // from 1 to 2; the bad file must leave it at 2.
    const struct
    {
        int index;
        const char* shown;
        int objects;
    } cases[] = {{0, "Import completed successfully", 2},
                 {1, "An error occurred while import: no database: file is not a database", 2}};  // and why
    for (const auto& c : cases) {
        info.clear();
        EXPECT_TRUE(updates.importUserChart(c.index));
        // Still busy on return, even if the read is already over: the end reaches the controller
        // through the event loop, which first runs in the wait below.
        EXPECT_TRUE(updates.importInProcess());
        ASSERT_TRUE(info.wait(testsupport::scaled(10000))) << c.shown;
        EXPECT_FALSE(updates.importInProcess());
        EXPECT_EQ(info[0][0].toString(), c.shown);
        EXPECT_EQ(store.userChartCount(), c.objects);
    }
    // Two imports, each switching busy on and off.
    EXPECT_EQ(busy.count(), 4);
    EXPECT_EQ(calls("importUserChartFile"), 2u);
    EXPECT_NE(env.sdk->journal().entries("IUserObjectsManager::importUserChartFile").back().thread,
              std::this_thread::get_id());
    EXPECT_EQ(updates.importUserChartPathes(), QStringList({good, bad}));
}

// While the engine reads, the page is busy, a second import is refused, and Cancel ends the
// read at its next step with nothing added; the page hears of it as the read ends.
TEST_F(Media, ARunningImportIsCancelled)
{
    stored(now, true);
    ASSERT_TRUE(updates.exportUserChart(usb0));
    updates.setImportUserChartPathes({usb0 + "/mariner_objects_310524_142501.db3"});
    auto gate = std::make_shared<sim::Gate>();
    store.setImportReadGate(gate);
    QSignalSpy info(&updates, &ManualUpdates::showInfo);
    // Must leave no cancellation behind: the import started next still has to reach the gate.
    updates.cancelImport();  // nothing runs: nothing to cancel
    ASSERT_TRUE(updates.importUserChart(0));
    ASSERT_TRUE(gate->waitHeld());  // the engine is reading the file
    EXPECT_TRUE(updates.importInProcess());
    EXPECT_FALSE(updates.importUserChart(0));
    EXPECT_TRUE(env.logged("user chart import already running", 3));
    // Cancelled while the read is held, and only then is the gate opened; the other way round the
    // read could finish before the request arrived.
    updates.cancelImport();
    gate->open();
    updates.waitForImport();
    // Waiting for the import does not deliver its result, which is posted to the controller's
    // thread. Sending the posted events here brings the message and clears the busy state.
    QCoreApplication::sendPostedEvents(&updates);
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(store.importStepsAfterHold(), 0);
    EXPECT_EQ(info[0][0].toString(), "Import cancelled");
    EXPECT_FALSE(updates.importInProcess());
    EXPECT_EQ(store.userChartCount(), 1);
    EXPECT_EQ(store.lastImportRefusal(), "read stopped");

    // Closed while an import waits in the engine: the controller waits for it to end.
    auto closing = std::make_unique<ManualUpdates>();
    closing->setImportUserChartPathes({usb0 + "/mariner_objects_310524_142501.db3"});
    auto second = std::make_shared<sim::Gate>();
    store.setImportGate(second);
    ASSERT_TRUE(closing->importUserChart(0));
    ASSERT_TRUE(second->waitHeld());
    // The gate is opened from another thread because destroying the controller blocks this one
    // until the import ends; opening it after the reset would never be reached.
    std::thread opener([second] { second->open(); });
    closing.reset();
    opener.join();
    EXPECT_EQ(second->held(), 0);
    store.setImportGate(nullptr);
}

TEST_F(Media, ConcurrentSearchIsRefusedAndOnlyRegularFilesAreFound)
{
    SystemPaths paths = SystemPaths::current();
    paths.mediaRoot = media.path();
    const ScopedSystemPaths redirected(paths);
    ASSERT_TRUE(QDir(usb0).mkpath("deep/deeper"));
    ASSERT_TRUE(QDir(usb0).mkpath("folder.db3"));
    // The suffix is matched without regard to case and anywhere in the name, so "a.DB3" and
    // "x.db3.bak" count while "notes.txt" does not. The directory "folder.db3" is left out
    // although its name fits.
    for (const char* name : {"a.DB3", "deep/deeper/x.db3.bak", "deep/notes.txt"}) {
        QFile f(usb0 + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Links are not followed: "link.db3" would list the first file again, and "loop" would lead to
    // "x.db3.bak" a second time.
    ASSERT_TRUE(QFile::link(usb0 + "/a.DB3", usb0 + "/link.db3"));
    ASSERT_TRUE(QFile::link(usb0 + "/deep", usb0 + "/loop"));

    // An old entry, to show that a new search empties the list before it adds anything.
    updates.setImportUserChartPathes({"earlier"});
    QSignalSpy found(&updates, &ManualUpdates::importUserChartPathesChanged);
    QSignalSpy busy(&updates, &ManualUpdates::importSearchInProcessChanged);
    updates.scanUserChartsImport();
    EXPECT_TRUE(updates.importSearchInProcess());
    updates.scanUserChartsImport();  // refused while the first runs
    EXPECT_TRUE(env.logged("user chart search already running", 3));
    QTRY_VERIFY_WITH_TIMEOUT(!updates.importSearchInProcess(), 10000);
    ASSERT_EQ(busy.count(), 2);
    ASSERT_EQ(found.count(), 3);  // emptied, then one notification per file
    EXPECT_TRUE(found[0][0].toStringList().isEmpty());
    // The order in which files are found is not fixed, so the growing list is checked first, one
    // entry and then two, and sorted only for the comparison with the expected names.
    QStringList both = found[2][0].toStringList();
    EXPECT_EQ(found[1][0].toStringList(), QStringList{both.first()});
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, QStringList({usb0 + "/a.DB3", usb0 + "/deep/deeper/x.db3.bak"}));

    // Nothing found: the list stays empty and the search ends.
    QTemporaryDir empty;
    paths.mediaRoot = empty.path();
    const ScopedSystemPaths none(paths);
    updates.scanUserChartsImport();
    QTRY_VERIFY_WITH_TIMEOUT(!updates.importSearchInProcess(), 10000);
    EXPECT_TRUE(updates.importUserChartPathes().isEmpty());
}

TEST_F(Media, AStoppedSearchStillFinishesFromItsThread)
{
    for (const char* name : {"a.db3", "b.db3", "c.db3"}) {
        QFile f(usb0 + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    UserChartImportSearcher searcher(media.path());
    QSignalSpy finished(&searcher, &UserChartImportSearcher::searchFinished);
    QSignalSpy found(&searcher, &UserChartImportSearcher::resultFound);
    // Stops the search from its own first result. Everything lives on this thread, so the slot
    // runs inside the emission and the search sees the stop before the second of three files.
    QObject::connect(&searcher, &UserChartImportSearcher::resultFound, &searcher, &UserChartImportSearcher::stopSearch);
    searcher.search();
    EXPECT_EQ(found.count(), 1);
    EXPECT_EQ(finished.count(), 1);

    // Stopped through the controller while its thread runs: the search ends and is cleaned up.
    SystemPaths paths = SystemPaths::current();
    paths.mediaRoot = media.path();
    const ScopedSystemPaths redirected(paths);
    updates.scanUserChartsImport();
    // The stop may arrive before, during or after the walk, so any number of files from none to
    // three is accepted; only foreign or repeated paths are wrong.
    emit updates.stopImportSearch();
    QTRY_VERIFY_WITH_TIMEOUT(!updates.importSearchInProcess(), 10000);
    // What it found before the stop are files of the medium, each once.
    const QStringList listed = updates.importUserChartPathes();
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()).size(), listed.size());
    for (const QString& path : listed)
        EXPECT_TRUE(QStringList({usb0 + "/a.db3", usb0 + "/b.db3", usb0 + "/c.db3"}).contains(path))
            << path.toStdString();
}

}  // namespace

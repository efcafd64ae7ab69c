// Route files on removable media through the route list: the search on its own thread over
// real directory trees, import into the store and export through the routes database stand-in.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/TestSupport.h"
#include "core/utils/SystemPaths.h"
#include "planning/EditorFixture.h"
#include "planning/RoutesListModel.h"

// Drives the route list model the way its page does, by button slots and row or path indexes,
// against a temporary directory that takes the place of the media root. A search walks that tree
// on a worker while the model's timer collects the result, so tests wait for the stop signal
// before they read the paths. Imports and exports then use indexes into the lists of paths, media
// directories and routes as the model holds them at that moment. Results are read from the
// showInfo messages, the log, the row count and the files left on disk.
ECS_STARTS_THREADS;

namespace {

using korvel::ecs::ScopedSystemPaths;
using korvel::ecs::SystemPaths;
using korvel::ecs::gui::RoutesListModel;
using korvel::ecs::gui::RouteTranserStruct;
using routetest::waitUntil;

struct RouteFilesTest : editortest::EditorTest
{
    QTemporaryDir root;  // holds the media root and what lies beside it
    QString media;
    std::unique_ptr<ScopedSystemPaths> paths;
    std::unique_ptr<RoutesListModel> list;

    void SetUp() override
    {
        EditorTest::SetUp();
        media = root.filePath("media");
        ASSERT_TRUE(QDir().mkpath(media + "/USB"));
        // The media root is redirected before the list model is built, so its searches and exports
        // work on the temporary tree and not on the machine's own media.
        SystemPaths moved = SystemPaths::current();
        moved.mediaRoot = media;
        paths = std::make_unique<ScopedSystemPaths>(moved);
        list = std::make_unique<RoutesListModel>();
        // The end of a search is noticed on a timer tick, so a 10 ms interval keeps each test
        // short.
        list->searchTimer()->setInterval(10);
        list->initialize();
    }
    void TearDown() override
    {
        // The model goes first, while the store and the environment of the base fixture still
        // exist. The global pool is then drained, so that no task outlives the test that started
        // it.
        list.reset();
        EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(testsupport::scaled(10000)));
        EditorTest::TearDown();
    }

    // Creates the parent directories as needed and returns the full path, in the form in which the
    // search is expected to list it.
    QString put(const QString& relative, const QByteArray& data = "x")
    {
        const QString path = media + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }
    // A search from the scan to the tick that ends it.
    QStringList search()
    {
        // The spy is set up before the scan starts, so a quick end cannot be missed. The result is
        // sorted because the order in which a directory is read is not fixed; anything that needs
        // a row index must take it from importRoutePathes() instead.
        QSignalSpy stopped(list.get(), &RoutesListModel::stopImportRoutesSearching);
        list->btnScanRoutesClicked();
        EXPECT_TRUE(waitUntil([&] { return stopped.count() == 1; }, 20000));
        QStringList found = list->importRoutePathes();
        found.sort();
        return found;
    }
    // With no message yet this is an empty string, so a comparison fails cleanly instead of
    // reading past the spy's end.
    QString lastInfo(const QSignalSpy& spy) const { return spy.isEmpty() ? QString() : spy.last()[0].toString(); }
    int stored = 0;
    // Stored as "S0", "S1", …
    std::shared_ptr<Route> storedRoute(const std::wstring& name)
    {
        // The row count is taken before the route is added, because the new row may appear only
        // once events have run. The uid comes from the counter and stays "S0", "S1" and so on,
        // while the name is replaced by the caller's.
        const int rows = list->rowCount();
        auto route = editortest::straightRoute(L"S" + std::to_wstring(stored++), 3);
        route->name = name;
        route->createdTime = 1;
        EXPECT_TRUE(store->addRoute(route));
        EXPECT_TRUE(waitUntil([&] { return list->rowCount() == rows + 1; }));
        return route;
    }
};

TEST_F(RouteFilesTest, TheSearchFromItsThreadListsRegularRouteFilesOnTheMedia)
{
    QTemporaryDir outside;
    QFile(outside.filePath("o.rtz")).open(QIODevice::WriteOnly);
    // The extension counts in any case and .rtzp is taken too. A directory called x.rtz is not
    // listed itself but is still searched.
    const QStringList expected = {put("USB/a.rtz"), put("USB/deep/er/B.RTZ"), put("USB/x.rtz/inner.rtz"),
                                  put("USB/zipped.RtzP")};
    // From here on come entries that must not be listed: a file in a hidden directory, another
    // extension, links to a file and to a directory off the medium, a FIFO and a file over the
    // size limit.
    put("USB/.hidden/h.rtz");
    put("USB/notes.txt");
    QFile::link(outside.filePath("o.rtz"), media + "/USB/link.rtz");
    QFile::link(outside.path(), media + "/USB/outside");
    ASSERT_EQ(::mkfifo(QFile::encodeName(media + "/USB/trap.rtz").constData(), 0644), 0);
    QFile big(put("USB/big.rtz"));
    // One MiB above the limit, made by resizing, so the test need not write that much data itself.
    ASSERT_TRUE(big.resize(RoutesListModel::kMaxRouteFileBytes + 1024 * 1024));

    QSignalSpy started(list.get(), &RoutesListModel::startImportRoutesSearching);
    QSignalSpy info(list.get(), &RoutesListModel::showInfo);
    QStringList sorted = expected;
    sorted.sort();
    EXPECT_EQ(search(), sorted);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(lastInfo(info), "Route Search Succeeded");
    EXPECT_FALSE(list->hasSearchWorker());
    // The list stands still after the end: no more ticks reset the page's choice.
    EXPECT_FALSE(list->searchTimer()->isActive());
}

TEST_F(RouteFilesTest, ConcurrentScansStartOneSearchAndACancelKeepsWhatWasFound)
{
    // The files are spread over 30 directories of 100 each: file 31 becomes USB/d1/r31.rtz. The
    // number is meant to keep the search busy while the second scan and the cancel arrive.
    for (int i = 0; i < 3000; ++i)
        put(QString("USB/d%1/r%2.rtz").arg(i % 30).arg(i));
    QSignalSpy started(list.get(), &RoutesListModel::startImportRoutesSearching);
    QSignalSpy lists(list.get(), &RoutesListModel::importRoutePathesChanged);
    list->btnScanRoutesClicked();
    list->btnScanRoutesClicked();
    EXPECT_EQ(started.count(), 1);
    list->btnCancelScanRoutesClicked();
    EXPECT_FALSE(list->hasSearchWorker());
    EXPECT_FALSE(list->isSearching());
    EXPECT_FALSE(list->searchTimer()->isActive());
    // How many files were found before the cancel depends on timing, so only the upper bound can
    // be checked, and an empty list is allowed.
    const QStringList kept = list->importRoutePathes();
    EXPECT_LE(kept.size(), 3000);

    // The next search starts over with an empty list.
    lists.clear();
    EXPECT_EQ(search().size(), 3000);
    ASSERT_FALSE(lists.isEmpty());
    // Only a list that held something has to be announced as emptied; if the cancel came before
    // the first find, the first signal may already carry new paths.
    if (!kept.isEmpty()) {
        EXPECT_TRUE(lists.first()[0].toStringList().isEmpty());
    }
}

TEST_F(RouteFilesTest, AnEmptyMediaRootEndsAtTheNextTick)
{
    QDir(media + "/USB").removeRecursively();
    QSignalSpy info(list.get(), &RoutesListModel::showInfo);
    EXPECT_TRUE(search().isEmpty());
    EXPECT_EQ(lastInfo(info), "Route Search Succeeded");
}

TEST_F(RouteFilesTest, SharedRouteFilesImportOrFail)
{
    REQUIRE_SHARED_DATA("rtz/valid");
    const QString shared = testsupport::sharedDataDir() + "/rtz/";
    int valid = 0;
    for (const QString& folder : {QString("valid"), QString("invalid")}) {
        for (const QString& name : QDir(shared + folder).entryList({"*.rtz"}, QDir::Files)) {
            ASSERT_TRUE(QDir().mkpath(media + "/USB/" + folder));
            ASSERT_TRUE(QFile::copy(shared + folder + "/" + name, media + "/USB/" + folder + "/" + name));
            valid += folder == "valid";
        }
    }
    const QStringList found = search();
    QSignalSpy info(list.get(), &RoutesListModel::showInfo);
    const QStringList listed = list->importRoutePathes();
    // The index passed to the import counts in the model's own order, so the loop runs over the
    // model's list and not over the sorted copy from search().
    for (int i = 0; i < listed.size(); ++i) {
        const int rows = list->rowCount();
        list->btnImportRouteClicked(i);
        QCoreApplication::processEvents();
        const bool good = listed[i].contains("/valid/");
        EXPECT_EQ(lastInfo(info), good ? "Import succeeded" : "Import failure") << listed[i].toStdString();
        // For an invalid file the expected count is already there, so this wait ends at once. A
        // row that turned up late would be caught by the total after the loop.
        EXPECT_TRUE(waitUntil([&] { return list->rowCount() == rows + (good ? 1 : 0); })) << listed[i].toStdString();
    }
    EXPECT_EQ(list->rowCount(), valid);
    EXPECT_EQ(found.size(), listed.size());
}

TEST_F(RouteFilesTest, ImportRefusesWhatChangedSinceTheSearch)
{
    auto route = storedRoute(L"Zipped");
    ASSERT_TRUE(database->exportRouteFile(media + "/USB", *route, true));
    const QString gone = put("USB/gone.rtz");
    const QString trap = put("USB/trap.rtz");
    ASSERT_EQ(search().size(), 3);
    const QStringList listed = list->importRoutePathes();
    QSignalSpy info(list.get(), &RoutesListModel::showInfo);

    // An index just outside either end is ignored without any message, not reported as a failed
    // import.
    list->btnImportRouteClicked(-1);
    list->btnImportRouteClicked(listed.size());
    EXPECT_EQ(info.count(), 0);

    // The model still lists both paths from the search. One file is now gone and the other is a
    // FIFO under the same name; opening that for reading would block with no writer, so the import
    // has to look at the file again before it reads it.
    QFile::remove(gone);
    QFile::remove(trap);
    ASSERT_EQ(::mkfifo(QFile::encodeName(trap).constData(), 0644), 0);
    list->btnImportRouteClicked(listed.indexOf(gone));
    EXPECT_EQ(lastInfo(info), "Import failure");
    list->btnImportRouteClicked(listed.indexOf(trap));
    EXPECT_EQ(lastInfo(info), "Import failure");
    EXPECT_TRUE(env.logger->contains(trap.toStdString()));

    // A zipped route file imports as one.
    list->btnImportRouteClicked(listed.indexOf(media + "/USB/Zipped.rtzp"));
    EXPECT_EQ(lastInfo(info), "Import succeeded");
    EXPECT_TRUE(waitUntil([&] { return list->rowCount() == 2; }));
}

TEST_F(RouteFilesTest, ExportWritesOnTheChosenMediumAndReimports)
{
    // A_STICK comes before USB in the list, so medium index 1 below means USB. This shows that the
    // index is honoured and not simply the first medium taken.
    ASSERT_TRUE(QDir().mkpath(media + "/A_STICK"));
    list->btnScanMedia();
    ASSERT_EQ(list->mediaDirs(), QStringList({media + "/A_STICK", media + "/USB"}));
    storedRoute(L"Fjord crossing");
    QSignalSpy info(list.get(), &RoutesListModel::showInfo);
    list->btnExportRouteClicked(1, 0);
    EXPECT_EQ(lastInfo(info), "Export succeeded.");
    const QString file = media + "/USB/Fjord crossing.rtz";
    int version = 0;
    int64_t changed = 0;
    // The stand-in's reader validates the file against its RTZ schema.
    EXPECT_TRUE(database->readRouteFileInfo(file, false, version, changed));

    ASSERT_EQ(search(), QStringList({file}));
    list->btnImportRouteClicked(0);
    ASSERT_TRUE(waitUntil([&] { return list->rowCount() == 2; }));
    std::shared_ptr<Route> original, imported;
    ASSERT_TRUE(list->getRouteByIndex(0, original));
    ASSERT_TRUE(list->getRouteByIndex(1, imported));
    // Which row the import takes is not assumed. The stored route is known by its uid S0, and the
    // two are swapped if they came the other way round.
    if (imported->uid == L"S0")
        std::swap(original, imported);
    EXPECT_EQ(imported->name, original->name);
    ASSERT_EQ(imported->waypoints.size(), original->waypoints.size());
    for (size_t i = 0; i < original->waypoints.size(); ++i) {
        // Positions pass through text in the file, so they may differ by 1e-6 degrees, about 0.1 m
        // of latitude; the planned speed must come back equal.
        EXPECT_NEAR(imported->waypoints[i].position.latitude(), original->waypoints[i].position.latitude(), 1e-6);
        EXPECT_NEAR(imported->waypoints[i].position.longitude(), original->waypoints[i].position.longitude(), 1e-6);
        EXPECT_DOUBLE_EQ(imported->waypoints[i].plannedSpeed, original->waypoints[i].plannedSpeed);
    }

    // There are two media and two routes, so index 2 is one past the last medium and row 5 lies
    // beyond the routes. Each is logged under its own message.
    list->btnExportRouteClicked(2, 0);
    EXPECT_TRUE(env.logger->contains("media dirs index invalid"));
    list->btnExportRouteClicked(0, 5);
    EXPECT_TRUE(env.logger->contains("route index invalid"));
}

// Neither a route's name nor a link the medium holds at the file's name leads off the medium.
TEST_F(RouteFilesTest, RouteFilesStayOnTheMedium)
{
    // Used as they are, the first name would climb out of the directory, the second would point
    // into a subdirectory, and the third meets a link planted under its file name.
    for (const std::wstring name : {L"../escape", L"a/b", L"Linked"})
        storedRoute(name);
    const QString victim = root.filePath("victim.conf");
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("system");
    file.close();
    ASSERT_TRUE(QFile::link(victim, media + "/USB/Linked.rtz"));
    list->btnScanMedia();
    for (int row = 0; row < list->rowCount(); ++row)
        list->btnExportRouteClicked(0, row);
    QStringList outside;
    // Looks through everything under the temporary root, hidden and special files included. Links
    // to directories are not followed, so each path found really lies where it says.
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.startsWith(media + "/USB/"))
            outside << path;
    }
    EXPECT_EQ(outside, QStringList{victim});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "system");
    // The export has to replace the link by a file of its own. Writing through it would have
    // changed the victim, whose content is checked above.
    EXPECT_FALSE(QFileInfo(media + "/USB/Linked.rtz").isSymLink());
    // One file per route directly in USB, with hidden files counted, so no temporary file is left
    // behind and "a/b" made no subdirectory of its own.
    EXPECT_EQ(QDir(media + "/USB").entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST_F(RouteFilesTest, AFailedExportLeavesNoFile)
{
    storedRoute(L"Harbour");
    struct Case
    {
        const char* what;
        std::function<void()> arrange, restore;
    };
    const QString target = media + "/USB";
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    const Case cases[] = {
        {"a file where the medium's directory was",
         [&] {
             QDir(target).removeRecursively();
             QFile file(target);
             file.open(QIODevice::WriteOnly);
         },
         [&] {
             QFile::remove(target);
             QDir().mkpath(target);
         }},
        {"a full medium",
         [&] {
             // A write past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; once
             // it is ignored, the write fails with an error instead. Only the soft limit drops to
             // 200 bytes, and the hard limit is kept so that the old value can be set again.
             std::signal(SIGXFSZ, SIG_IGN);
             const rlimit small{200, before.rlim_max};
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] { setrlimit(RLIMIT_FSIZE, &before); }},
        {"the database refuses", [&] { database->setFailing("exportRouteFile", true); },
         [&] { database->setFailing("exportRouteFile", false); }},
    };
    list->btnScanMedia();
    const int medium = list->mediaDirs().indexOf(target);
    ASSERT_GE(medium, 0);
    QSignalSpy info(list.get(), &RoutesListModel::showInfo);
    for (const Case& c : cases) {
        c.arrange();
        // The medium's index was looked up before the first case and the media are not scanned
        // again, so it still names the target while a plain file stands there.
        list->btnExportRouteClicked(medium, 0);
        // Restored before the checks, since the file size limit holds for the whole process and
        // the directory must exist again to be listed.
        c.restore();
        EXPECT_EQ(lastInfo(info), "Export failed.") << c.what;
        EXPECT_TRUE(QDir(target).entryList(QDir::Files | QDir::Hidden).isEmpty()) << c.what;
    }
    // The same export succeeds once nothing stands in its way, which ties the failures above to
    // their arranged causes.
    list->btnExportRouteClicked(medium, 0);
    EXPECT_EQ(lastInfo(info), "Export succeeded.");
}

TEST_F(RouteFilesTest, AStoredRouteIsKnownByNameVersionAndChangeTime)
{
    auto route = storedRoute(L"Harbour");
    // The route is changed through the pointer after it was stored, so the test relies on the list
    // seeing this same object.
    route->version = 3;
    route->changedTime = 1750000000;
    RouteTranserStruct record;
    record.RouteName = L"Harbour";
    record.RouteVersion = 3;
    record.RouteChangedTime = 1750000000;
    // A match returns the stored route's uid. Name, version and change time must all agree: one
    // second more, or a small h in the name, gives an empty string.
    EXPECT_EQ(list->checkIfRouteExist(record), "S0");
    record.RouteChangedTime = 1750000001;
    EXPECT_EQ(list->checkIfRouteExist(record), "");
    record.RouteChangedTime = 1750000000;
    record.RouteName = L"harbour";
    EXPECT_EQ(list->checkIfRouteExist(record), "");
    EXPECT_EQ(RouteTranserStruct().MessageId, std::numeric_limits<uint64_t>::max());
}

}  // namespace

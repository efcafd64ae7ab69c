// The routes database stand-in: routes in an SQLite file.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include "FakeLogger.h"
#include "common/HostileFiles.h"
#include "common/KillWhenHeld.h"
#include "common/RouteFixture.h"
#include "routes/FakeRoutesDatabase.h"
#include "common/TestSupport.h"

// Drives FakeRoutesDatabase against a real SQLite file and checks what the file holds after normal
// calls, refused calls and interrupted ones. The fixture gives each test its own temporary
// directory, a logger and an open database; opening the same path again plays the part of a
// restart. OtherConnection goes round the class, to count child rows that no listing shows or to
// hold a lock. The failure tests share one pattern: make a call fail, see that the stored routes
// are unchanged, then, in many of them, see that the same kind of call works again.
ECS_STARTS_THREADS;

namespace {

using sim::FakeRoutesDatabase;

Route withUid(const std::wstring& uid, const std::wstring& name = L"r")
{
    Route route = routetest::fullRoute(uid);
    route.name = name;
    return route;
}

// Builds a route whose size grows with the waypoint count, for tests that need a lot of data.
// Latitude rises by 0.001 a waypoint, so 400 of them run from 54.0 to 54.399 and all stay valid
// coordinates.
Route longRoute(const std::wstring& uid, int waypoints)
{
    Route route;
    route.uid = uid;
    for (int i = 0; i < waypoints; ++i) {
        Waypoint wp;
        wp.position = QGeoCoordinate(54.0 + i * 1e-3, 3.0);
        wp.name = L"a waypoint name that takes some room in the file " + std::to_wstring(i);
        route.waypoints.push_back(wp);
    }
    return route;
}

// A failed listing is reported with EXPECT because ASSERT cannot be used in a function that
// returns a value; the caller then gets whatever the list holds. Each use also adds a
// listRouteUids entry to db.calls().
std::vector<std::wstring> uids(FakeRoutesDatabase& db)
{
    std::vector<std::wstring> list;
    EXPECT_TRUE(db.listRouteUids(list));
    return list;
}

// A second connection to the file, as another program would hold one.
class OtherConnection
{
public:
    // The connection name is fixed and Qt replaces an existing connection of the same name, so
    // only one of these objects may live at a time.
    explicit OtherConnection(const QString& path)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        m_db.open();
    }
    // Qt wants no QSqlDatabase copy left when a connection is removed, so the member is
    // overwritten with an empty one before removeDatabase.
    ~OtherConnection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool exec(const QString& statement)
    {
        QSqlQuery query(m_db);
        return query.exec(statement);
    }
    // Gives -1 when the query fails, which no real count can equal. The table name is joined into
    // the text because SQL cannot bind an identifier.
    qint64 count(const QString& table)
    {
        QSqlQuery query(m_db);
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !query.next())
            return -1;
        return query.value(0).toLongLong();
    }

private:
    // Declared before m_db so that it is set when the constructor body uses it.
    QString m_name = QStringLiteral("test-other-connection");
    QSqlDatabase m_db;
};

struct DatabaseTest : ::testing::Test
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("data/routes/routes.sqlite"));
    std::shared_ptr<sim::FakeLogger> logger = std::make_shared<sim::FakeLogger>();
    // Must stay the last field: open() uses path and logger, which are initialised in order of
    // declaration. Destruction runs the other way, so the database closes before the directory is
    // deleted.
    std::unique_ptr<FakeRoutesDatabase> db = open();

    // Each call makes a separate object on the same file, with the shared logger, so one test can
    // hold several at once.
    std::unique_ptr<FakeRoutesDatabase> open()
    {
        auto database = std::make_unique<FakeRoutesDatabase>(path);
        database->setLogger(logger);
        return database;
    }
};

TEST_F(DatabaseTest, EveryFieldReadsBackAsStored)
{
    Route odd = routetest::fullRoute(L"odd");
    odd.waypoints[0].position = QGeoCoordinate();  // invalid: NaN kept
    odd.waypoints[2].position.setAltitude(12.5);
    odd.waypoints[1].turnRadius = std::nan("");
    odd.waypoints[2].eventMarks.push_back(RouteEventMark());
    odd.checkSettings.checkSettings.remove(NAVIGATIONAL_HAZARDS);
    odd.createdTime = -1;
    // The largest 64-bit value would change if it passed through a double on its way to or from
    // the file.
    odd.etd = std::numeric_limits<int64_t>::max();
    const Route routes[] = {routetest::fullRoute(L"full"), odd, Route()};
    for (const Route& route : routes) {
        SCOPED_TRACE(routetest::text(route.uid));
        ASSERT_TRUE(db->insertRoute(route)) << db->lastError().toStdString();
        Route read;
        // The target starts out dirty, so a field that readRoute fails to set shows up as a
        // difference.
        read.name = L"overwritten";
        ASSERT_TRUE(db->readRoute(route.uid, read));
        EXPECT_SAME_ROUTE(read, route);
    }
}

TEST_F(DatabaseTest, RoutesSurviveARestartInTheirOrder)
{
    for (const wchar_t* uid : {L"b", L"a", L"c", L"d"})
        ASSERT_TRUE(db->insertRoute(withUid(uid)));
    ASSERT_TRUE(db->eraseRoute(L"a"));
    ASSERT_TRUE(db->insertRoute(withUid(L"a", L"again")));
    // Erasing and inserting "a" again moves it to the end. The order is therefore that of
    // insertion, neither alphabetical nor the place it had before.
    const std::vector<std::wstring> order{L"b", L"c", L"d", L"a"};
    EXPECT_EQ(uids(*db), order);

    // Opened while the first object still holds the file, so what it reads must already have
    // reached the file and not just the first object's memory.
    auto second = open();
    EXPECT_EQ(uids(*second), order);
    for (const std::wstring& uid : order) {
        Route mine, theirs;
        ASSERT_TRUE(db->readRoute(uid, mine));
        ASSERT_TRUE(second->readRoute(uid, theirs));
        EXPECT_SAME_ROUTE(theirs, mine);
    }
    db.reset();
    auto third = open();
    EXPECT_EQ(uids(*third), order);
}

TEST_F(DatabaseTest, AUidIsStoredOnceUnlessDuplicatesAreAllowed)
{
    ASSERT_TRUE(db->insertRoute(withUid(L"same", L"first")));
    EXPECT_FALSE(db->insertRoute(withUid(L"same", L"second")));
    EXPECT_TRUE(db->lastError().contains("same"));
    EXPECT_EQ(uids(*db).size(), 1u);

    db->setAllowDuplicateUids(true);
    ASSERT_TRUE(db->insertRoute(withUid(L"same", L"second")));
    EXPECT_EQ(uids(*db), (std::vector<std::wstring>{L"same", L"same"}));
    Route read;
    ASSERT_TRUE(db->readRoute(L"same", read));
    EXPECT_EQ(read.name, L"first");
    // Two rows carry this uid now. The status must go to the first only, which the last check of
    // this test confirms on the second.
    ASSERT_TRUE(db->writeRouteStatus(L"same", 2));

    // The first goes; the second is what remains under the uid.
    ASSERT_TRUE(db->eraseRoute(L"same"));
    ASSERT_TRUE(db->readRoute(L"same", read));
    EXPECT_EQ(read.name, L"second");
    EXPECT_EQ(read.checkStatus, routetest::fullRoute().checkStatus);
}

TEST_F(DatabaseTest, StatusesAreWrittenReadAndReset)
{
    ASSERT_TRUE(db->insertRoute(withUid(L"x")));
    ASSERT_TRUE(db->insertRoute(withUid(L"y")));
    for (int status = 0; status <= 4; ++status) {
        ASSERT_TRUE(db->writeRouteStatus(L"x", status));
        Route read;
        ASSERT_TRUE(db->readRoute(L"x", read));
        EXPECT_EQ(read.checkStatus, status);
    }
    EXPECT_FALSE(db->writeRouteStatus(L"x", 5));
    EXPECT_FALSE(db->writeRouteStatus(L"x", -1));
    EXPECT_FALSE(db->writeRouteStatus(L"nobody", 1));
    // "x" was left at 4 by the loop, as the refused 5 and -1 must not count, and "y" still has the
    // status it was inserted with; both must end at 0.
    ASSERT_TRUE(db->resetAllRouteStatuses());
    for (const wchar_t* uid : {L"x", L"y"}) {
        Route read;
        ASSERT_TRUE(db->readRoute(uid, read));
        EXPECT_EQ(read.checkStatus, 0);
    }
}

TEST_F(DatabaseTest, UnknownUidsAreRefused)
{
    Route read;
    read.name = L"kept";
    EXPECT_FALSE(db->readRoute(L"nobody", read));
    // A failed read leaves the caller's route as it was.
    EXPECT_EQ(read.name, L"kept");
    EXPECT_FALSE(db->eraseRoute(L"nobody"));
    EXPECT_TRUE(db->lastError().contains("nobody"));
}

TEST_F(DatabaseTest, InjectedFailuresTouchNothing)
{
    ASSERT_TRUE(db->insertRoute(withUid(L"kept")));
    db->failNext("eraseRoute");
    EXPECT_FALSE(db->eraseRoute(L"kept"));
    EXPECT_EQ(uids(*db).size(), 1u);
    EXPECT_TRUE(db->eraseRoute(L"kept")) << "only the next call failed";

    // Unlike failNext, which spends itself on one call, this stays on until it is switched off.
    db->setFailing("listRouteUids", true);
    std::vector<std::wstring> list{L"untouched"};
    EXPECT_FALSE(db->listRouteUids(list));
    EXPECT_EQ(list, std::vector<std::wstring>{L"untouched"});
    // Failed calls are recorded too: the first eraseRoute and the last listRouteUids are the
    // injected failures, and the listRouteUids between the two erasures comes from uids().
    EXPECT_EQ(db->calls(),
              (std::vector<std::string>{"insertRoute", "eraseRoute", "listRouteUids", "eraseRoute", "listRouteUids"}));
}

// A failure between the statements of an insert leaves nothing of that route.
TEST_F(DatabaseTest, AFailedInsertIsRolledBackWhole)
{
    ASSERT_TRUE(db->insertRoute(withUid(L"before")));
    // A second connection sees only committed rows, so its counts show what a rollback really left
    // in the file.
    OtherConnection other(path);
    const qint64 waypoints = other.count(QStringLiteral("waypoints"));
    const qint64 marks = other.count(QStringLiteral("event_marks"));
    const qint64 filters = other.count(QStringLiteral("route_filters"));
    // After the route's row, after its filters, in the middle of its waypoints, at its event mark.
    for (int statements : {0, 1, 20, 22, 23}) {
        SCOPED_TRACE(statements);
        db->failNextInsertAfterStatements(statements);
        EXPECT_FALSE(db->insertRoute(withUid(L"broken")));
        EXPECT_EQ(uids(*db), std::vector<std::wstring>{L"before"});
        // The uid list would not show child rows left without their route, so the child tables are
        // counted as well.
        EXPECT_EQ(other.count(QStringLiteral("waypoints")), waypoints);
        EXPECT_EQ(other.count(QStringLiteral("event_marks")), marks);
        EXPECT_EQ(other.count(QStringLiteral("route_filters")), filters);
    }
    // This also shows that no row of "broken" stayed behind, since a stored uid would be refused
    // as a duplicate.
    EXPECT_TRUE(db->insertRoute(withUid(L"broken"))) << "the failure was injected once";
}

// A route saved again: in its place in the list, whole or not at all.
TEST_F(DatabaseTest, AReplacementKeepsItsPlaceAndIsWholeOrNothing)
{
    // The route to be replaced sits in the middle: an erase followed by an insert would give a, c,
    // b.
    for (const wchar_t* uid : {L"a", L"b", L"c"})
        ASSERT_TRUE(db->insertRoute(withUid(uid)));
    Route edited = withUid(L"b", L"edited");
    edited.etd += 3600;
    // The edited route has one waypoint and one setting fewer, so old child rows that survive the
    // replacement would appear in the route read back.
    edited.waypoints.pop_back();
    edited.waypoints[0].eventMarks.push_back(RouteEventMark());
    edited.checkSettings.checkSettings.remove(CAUTION_AREA);
    ASSERT_TRUE(db->replaceRoute(edited)) << db->lastError().toStdString();
    EXPECT_EQ(uids(*db), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    Route read;
    ASSERT_TRUE(db->readRoute(L"b", read));
    EXPECT_SAME_ROUTE(read, edited);

    // Failing after its row, after the old children went, among the filters, at a waypoint.
    OtherConnection other(path);
    // Counted after the successful replacement, so the baseline is the edited route and not the
    // first one.
    const qint64 waypoints = other.count(QStringLiteral("waypoints"));
    const qint64 marks = other.count(QStringLiteral("event_marks"));
    for (int statements : {0, 1, 3, 12, 22, 23}) {
        SCOPED_TRACE(statements);
        db->failNextInsertAfterStatements(statements);
        EXPECT_FALSE(db->replaceRoute(withUid(L"b", L"broken")));
        ASSERT_TRUE(db->readRoute(L"b", read));
        EXPECT_SAME_ROUTE(read, edited);
        EXPECT_EQ(other.count(QStringLiteral("waypoints")), waypoints);
        EXPECT_EQ(other.count(QStringLiteral("event_marks")), marks);
    }

    // A uid not stored yet is stored.
    ASSERT_TRUE(db->replaceRoute(withUid(L"d")));
    EXPECT_EQ(uids(*db), (std::vector<std::wstring>{L"a", L"b", L"c", L"d"}));
}

// Another process saving the route is killed at each statement of its replacement: the file
// keeps the route as it was.
TEST_F(DatabaseTest, AWriterKilledMidReplacementLeavesTheStoredRoute)
{
    const Route stored = withUid(L"kept", L"stored");
    ASSERT_TRUE(db->insertRoute(stored));
    Route edited = withUid(L"kept", L"edited");
    edited.etd += 3600;
    // Counted from zero: 3 holds the writer at the fourth call of the hook, and 24 needs at least
    // 25 calls.
    for (int held : {0, 1, 2, 3, 12, 23, 24}) {
        SCOPED_TRACE(held);
        const bool killed = testsupport::killWhenHeld([&](const std::function<void()>& hold) {
            // The writer opens its own connection, because an SQLite connection must not be
            // carried over into another process.
            FakeRoutesDatabase writer(path);
            int statement = 0;
            writer.setStatementHook([&] {
                if (statement++ == held)
                    hold();
            });
            writer.replaceRoute(edited);
        });
        // If the replacement finished before reaching the held statement, the checks below would
        // say nothing about an interrupted one.
        ASSERT_TRUE(killed) << "the writer was not held at that statement";
        // A fresh object has to read the file as the dead writer left it; SQLite drops the
        // unfinished transaction then.
        auto reopened = open();
        Route read;
        ASSERT_TRUE(reopened->readRoute(L"kept", read)) << reopened->lastError().toStdString();
        EXPECT_SAME_ROUTE(read, stored);
    }
    ASSERT_TRUE(db->replaceRoute(edited)) << "the file takes the next save";
    Route read;
    ASSERT_TRUE(db->readRoute(L"kept", read));
    EXPECT_SAME_ROUTE(read, edited);
}

TEST_F(DatabaseTest, AFullDiskKeepsTheDatabaseAsItWas)
{
    ASSERT_TRUE(db->insertRoute(withUid(L"kept")));
    db->setFull(true);
    // Long enough that it cannot be stored without new room in the file.
    EXPECT_FALSE(db->insertRoute(longRoute(L"big", 400)));
    EXPECT_EQ(db->lastError(), "routes database is full");
    EXPECT_EQ(uids(*db), std::vector<std::wstring>{L"kept"});
    db->setFull(false);
    EXPECT_TRUE(db->insertRoute(longRoute(L"big", 400)));
}

TEST_F(DatabaseTest, AReadOnlyFileRefusesChangesAndStillReads)
{
    ASSERT_TRUE(db->insertRoute(withUid(L"kept")));
    db->setReadOnly(true);
    EXPECT_FALSE(db->insertRoute(withUid(L"new")));
    EXPECT_FALSE(db->eraseRoute(L"kept"));
    EXPECT_FALSE(db->writeRouteStatus(L"kept", 1));
    EXPECT_FALSE(db->resetAllRouteStatuses());
    Route read;
    EXPECT_TRUE(db->readRoute(L"kept", read));
    // The comparison covers the status as well, so neither the refused write nor the refused reset
    // has changed it.
    EXPECT_SAME_ROUTE(read, withUid(L"kept"));
    db->setReadOnly(false);
    EXPECT_TRUE(db->insertRoute(withUid(L"new")));
}

TEST_F(DatabaseTest, ALockedDatabaseAnswersFalseAfterTheBusyTimeout)
{
    ASSERT_TRUE(db->insertRoute(withUid(L"kept")));
    // Keeps the test quick, as each refused call below waits this long for the lock.
    db->setBusyTimeout(100);
    {
        OtherConnection other(path);
        // An exclusive lock is needed because the listing must fail too, not only the writes.
        ASSERT_TRUE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        EXPECT_FALSE(db->insertRoute(withUid(L"new")));
        EXPECT_EQ(db->lastError(), "routes database is locked");
        std::vector<std::wstring> list;
        EXPECT_FALSE(db->listRouteUids(list));
        EXPECT_FALSE(db->writeRouteStatus(L"kept", 1));
        EXPECT_TRUE(logger->contains("routes database is locked", 4));
        other.exec(QStringLiteral("ROLLBACK"));
    }
    EXPECT_TRUE(db->insertRoute(withUid(L"new")));
    // "new" appears once: the insert that timed out was dropped, not carried out later.
    EXPECT_EQ(uids(*db), (std::vector<std::wstring>{L"kept", L"new"}));
    Route read;
    ASSERT_TRUE(db->readRoute(L"kept", read));
    EXPECT_SAME_ROUTE(read, withUid(L"kept"));
}

TEST_F(DatabaseTest, AFileThatIsNoDatabaseIsKeptAsideAndAnEmptyOneStarts)
{
    // The fixture has already opened a database on this path, so it is closed before the file is
    // overwritten.
    db.reset();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile garbage(path);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // Longer than the 100-byte header of an SQLite file and without its opening signature, so it
    // cannot pass for a database.
    const QByteArray bytes(5000, 'x');
    garbage.write(bytes);
    garbage.close();

    db = open();
    EXPECT_TRUE(uids(*db).empty());
    const QStringList aside =
        QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("routes.sqlite.corrupt-*")}, QDir::Files);
    // ASSERT, because front() below needs an entry.
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QFileInfo(path).absolutePath() + "/" + aside.front());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bytes) << "nothing lost";
    ASSERT_EQ(logger->lines().size(), 1u);
    EXPECT_EQ(logger->lines().front().severity, 4);
    EXPECT_TRUE(logger->contains(path.toStdString()));
    EXPECT_TRUE(logger->contains(aside.front().toStdString()));
    EXPECT_TRUE(db->insertRoute(withUid(L"fresh")));
}

// What stands where the database belongs but is no file (a named pipe, a link to a device, a
// directory, a looping link) is kept aside as a damaged file is, unopened, and an empty database
// starts: the routes stored from then on are kept.
TEST_F(DatabaseTest, WhatIsNoFileIsKeptAsideUnopenedAndAnEmptyOneStarts)
{
    using testsupport::Hostile;
    testsupport::PipeWatch pipes;
    pipes.watch(path);
    for (const Hostile kind : {Hostile::Pipe, Hostile::EndlessDevice, Hostile::Directory, Hostile::LoopingLink}) {
        SCOPED_TRACE(testsupport::hostileName(kind));
        db.reset();
        // Also clears away what the previous kind left aside, so that exactly one entry is
        // expected each time round.
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        ASSERT_TRUE(testsupport::plantHostile(path, kind));
        // Otherwise the message logged for the previous kind would satisfy the check for this one.
        logger->clear();
        db = open();
        EXPECT_TRUE(uids(*db).empty());
        // QDir::Files alone would miss directories, and pipes and broken links are listed only
        // with QDir::System.
        const QStringList aside = QDir(QFileInfo(path).absolutePath())
                                      .entryList({QStringLiteral("routes.sqlite.corrupt-*")},
                                                 QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        EXPECT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
        EXPECT_TRUE(logger->contains("kept aside", 4));
        EXPECT_TRUE(db->insertRoute(withUid(L"fresh")));
        // isFile() follows links, so a link to a regular file has to be ruled out separately.
        EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
    }
    EXPECT_EQ(pipes.opened(), QStringList()) << "a pipe was opened";
}

TEST_F(DatabaseTest, ConcurrentCallersAreServedOneAtATime)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run. Uids such as
        // "2-3" are unique to one thread, so no insert is refused as a duplicate.
        threads.emplace_back([this, t] {
            for (int i = 0; i < 5; ++i) {
                const std::wstring uid = std::to_wstring(t) + L"-" + std::to_wstring(i);
                EXPECT_TRUE(db->insertRoute(withUid(uid)));
                Route read;
                EXPECT_TRUE(db->readRoute(uid, read));
                EXPECT_TRUE(db->writeRouteStatus(uid, i % 5));
            }
        });
    }
    // All threads must end before the count, which expects 4 times 5 routes, and before the
    // fixture they use goes away.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(uids(*db).size(), 20u);
}

}  // namespace

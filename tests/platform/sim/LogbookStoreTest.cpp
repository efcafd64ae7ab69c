// The logbook stand-in over its SQLite file: windows and thinning, the record kinds as they go
// in and come back, marks, a closed or broken logbook, concurrent callers, export files and the
// recorder that follows the sensor events.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "FakeEventDispatcher.h"
#include "FakeLogBook.h"
#include "FakeLogger.h"
#include "FakeSensorManager.h"
#include "common/HostileFiles.h"
#include "logbook/LogbookRecorder.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

// The longitude follows the latitude: passing nullopt gives a record with no position at all,
// never half of one.
LogRecordTrack trackAt(int64_t time, std::optional<double> lat = 10.0)
{
    LogRecordTrack r;
    r.time = time;
    r.lat = lat;
    r.lon = lat ? std::optional<double>(20.0) : std::nullopt;
    return r;
}

// Keeps the order in which the records came, so comparing times checks the sorting as well as the
// selection.
std::vector<int64_t> timesOf(const std::vector<LogRecordTrack>& records)
{
    std::vector<int64_t> times;
    for (const auto& r : records)
        times.push_back(r.time);
    return times;
}

// Gives each test its own directory and logbook. The directory is declared before the logbook and
// so is destroyed after it, when the database has been let go.
class LogbookStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The "logbook" folder does not exist yet, so the logbook has to make the folder as well
        // as the file.
        book = std::make_unique<sim::FakeLogBook>(m_dir.filePath("logbook/logbook.sqlite"));
        book->setLogger(logger);
    }

    QTemporaryDir m_dir;
    std::shared_ptr<sim::FakeLogger> logger = std::make_shared<sim::FakeLogger>();
    std::unique_ptr<sim::FakeLogBook> book;
    // Receives the last output argument of the calls. The tests pass it because the interface asks
    // for it and draw no conclusion from its value.
    uint64_t out = 0;
};

TEST_F(LogbookStore, TrackWindowsAreThinnedFromTheirStart)
{
    ASSERT_TRUE(book->seed({trackAt(1000), trackAt(1000), trackAt(1500), trackAt(2500), trackAt(5000), trackAt(9000)}));
    const struct
    {
        int64_t from, to, interval;
        // With an interval, a record falls into bucket (time - from) / interval and the first of
        // each bucket is kept. From 1000 in steps of 1000, the times 1000 and 1500 share bucket 0,
        // so 1500 is left out. From 500 they fall into buckets 0 and 1, and both stay. An interval
        // of 1 does not thin at all: both records at 1000 come back.
        std::vector<int64_t> times;
    } cases[] = {
        {0, 10000, 0, {1000, 1000, 1500, 2500, 5000, 9000}},  // two in one millisecond both come
        {0, 10000, 1, {1000, 1000, 1500, 2500, 5000, 9000}},
        {1500, 5000, 0, {1500, 2500, 5000}},  // both ends belong to the window
        {1000, 10000, 1000, {1000, 2500, 5000, 9000}},  // the first of each second from 1000
        {500, 10000, 1000, {1000, 1500, 2500, 5000, 9000}},  // buckets counted from 500
        {6000, 8000, 0, {}},
        {9000, 1000, 0, {}},  // from after to
    };
    for (const auto& c : cases) {
        std::vector<LogRecordTrack> records;
        // An empty window, or one whose end lies before its start, is a successful query without
        // records and not a failure.
        EXPECT_TRUE(book->getTrack(c.from, c.to, c.interval, 1, records, out));
        EXPECT_EQ(timesOf(records), c.times) << c.from << ".." << c.to << " every " << c.interval;
    }

    // The order is turned round after thinning. Bucket 0 still gives 1000 and not 1500, although
    // 1500 is the newer of the two.
    book->setNewestFirst(true);
    std::vector<LogRecordTrack> records;
    ASSERT_TRUE(book->getTrack(1000, 10000, 1000, 1, records, out));
    EXPECT_EQ(timesOf(records), (std::vector<int64_t>{9000, 5000, 2500, 1000}));
}

TEST_F(LogbookStore, RecordsComeBackAsTheyWent)
{
    LogRecordTrack full = trackAt(100, -33.5);
    full.modeIndicator = 'D';
    full.sog = 5.0;
    full.bladeReversal = -15;
    full.rms = 0.25;
    // Has nothing but a time, so each optional value must come back absent and not as zero.
    LogRecordTrack bare;
    bare.time = 200;
    ASSERT_TRUE(book->seed({full, bare}));
    std::vector<LogRecordTrack> track;
    ASSERT_TRUE(book->getTrack(0, 1000, 0, 1, track, out));
    ASSERT_EQ(track.size(), 2u);
    EXPECT_EQ(track[0].lat, -33.5);
    EXPECT_EQ(track[0].modeIndicator, 'D');
    EXPECT_EQ(track[0].sog, 5.0);
    EXPECT_EQ(track[0].bladeReversal, -15);
    EXPECT_FALSE(track[0].hdg.has_value());
    // Neither record was given an id, so the store must hand out distinct ones.
    EXPECT_NE(track[0].id, track[1].id);
    for (const auto& absent : {track[1].lat, track[1].lon, track[1].hdop, track[1].cog, track[1].sog, track[1].stw,
                               track[1].hdg, track[1].rot, track[1].depth, track[1].rms})
        EXPECT_FALSE(absent.has_value());
    EXPECT_FALSE(track[1].modeIndicator || track[1].bladeRotation || track[1].bladeReversal);

    LogRecordAlarm alarm;
    alarm.time = 300;
    EXPECT_EQ(alarm.type, LogRecordType::Alarms);
    // The default position is the number -999, not an absent value, and must still be that number
    // after being stored and read.
    EXPECT_EQ(alarm.lat, -999);
    // Quotes, a statement end, a comma and a line break come back unchanged only if the texts are
    // passed to the database as values and not pasted into the statement.
    alarm.description = "Robert'); DROP TABLE alarms;--";
    alarm.secondText = "\"quoted\", and\nmore";
    book->writeAlarm(alarm);
    const auto alarms = book->alarms();
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].description, alarm.description);
    EXPECT_EQ(alarms[0].secondText, alarm.secondText);
    EXPECT_EQ(alarms[0].lat, -999);
    EXPECT_EQ(alarms[0].type, LogRecordType::Alarms);

    LogRecordManualObservation observation;
    observation.time = 400;
    EXPECT_EQ(observation.type, LogRecordType::ManualObservations);
    // This is the smallest positive normal double. Exact equality after the round trip needs the
    // value kept in full precision; shortened digits or rounding to zero would fail.
    EXPECT_EQ(observation.observedLat, 2.2250738585072014e-308);
    PositionLine line;
    line.sensorName = "Radar 1";
    line.type = 'B';
    line.bearing = 123.5;
    // The second line is left at its defaults, which checks both that the order of the list is
    // kept and that untouched values survive inside it.
    observation.lops = {line, PositionLine{}};
    ASSERT_TRUE(book->writeManualObservation(observation, out));
    std::vector<LogRecordManualObservation> observations;
    ASSERT_TRUE(book->getObservations(0, 1000, 0, 1, observations, out));
    ASSERT_EQ(observations.size(), 1u);
    EXPECT_EQ(observations[0].observedLat, 2.2250738585072014e-308);
    EXPECT_EQ(observations[0].misclosureBearing, 2.2250738585072014e-308);
    ASSERT_EQ(observations[0].lops.size(), 2u);
    EXPECT_EQ(observations[0].lops[0].sensorName, "Radar 1");
    EXPECT_EQ(observations[0].lops[0].bearing, 123.5);
    EXPECT_EQ(observations[0].lops[1].distance, 2.2250738585072014e-308);

    LogRecordEnc enc;
    enc.time = 500;
    enc.cellName = "NO4D0613";
    enc.updateNumber = 7;
    ASSERT_TRUE(book->writeEncRecord(enc));
    std::vector<LogRecordEnc> cells;
    ASSERT_TRUE(book->getEnc(0, 1000, 0, 1, cells, out));
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].cellName, "NO4D0613");
    EXPECT_EQ(cells[0].updateNumber, 7);
    EXPECT_EQ(cells[0].type, LogRecordType::Enc);

    auto settings = std::make_unique<LogRecordSettingsChanged>();
    settings->time = 600;
    // The list ends in an empty text and must come back with two items. A list that was not set,
    // such as addedDisplayGroups, has to stay absent and not turn into an empty list.
    settings->excludedDisplayGroups = std::vector<std::string>{"viewing_group.21010", ""};
    settings->rmsInputMode = 'M';
    // The call takes ownership and leaves the pointer null, so the checks below compare with
    // literal values instead of the record that was sent.
    ASSERT_TRUE(book->writeSettingsChanged(std::move(settings), out));
    std::vector<LogRecordSettingsAll> snapshots;
    ASSERT_TRUE(book->getSettings(0, 1000, 0, 1, snapshots, out));
    ASSERT_EQ(snapshots.size(), 1u);
    // The change is read back through the query for settings snapshots, and its type still tells
    // that it was written as a change.
    EXPECT_EQ(snapshots[0].type, LogRecordType::SettingsChanged);
    EXPECT_EQ(snapshots[0].excludedDisplayGroups, (std::vector<std::string>{"viewing_group.21010", ""}));
    EXPECT_FALSE(snapshots[0].addedDisplayGroups.has_value());
    EXPECT_EQ(snapshots[0].rmsInputMode, 'M');
}

TEST_F(LogbookStore, MarksAreNumberedAndTheirTextsUpdated)
{
    LogRecordOperationalMark fresh;
    EXPECT_EQ(fresh.type, LogRecordType::EventMarks);
    EXPECT_EQ(fresh.lat, 0);
    EXPECT_EQ(fresh.hdop, 0);
    EXPECT_EQ(fresh.modeIndicator, 0);

    // No number is set by the caller. The store counts the marks itself, and sending the same
    // object again with a new time gives mark 2, not a replacement of mark 1.
    fresh.time = 1000;
    fresh.name = "first";
    ASSERT_TRUE(book->addOperationalMark(fresh, out));
    fresh.time = 2000;
    ASSERT_TRUE(book->addOperationalMark(fresh, out));
    std::vector<LogRecordOperationalMark> marks;
    ASSERT_TRUE(book->getOperationalMarks(0, 5000, marks, out));
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].number, 1u);
    EXPECT_EQ(marks[1].number, 2u);

    // No mark has number 9, so the update fails and must not create one.
    EXPECT_FALSE(book->updateOperationalMark(3000, 60, 9, std::string("x"), std::nullopt, out));
    // An empty text and no text mean different things: the empty name overwrites "first", while
    // nullopt in the later update leaves the description alone.
    ASSERT_TRUE(book->updateOperationalMark(3000, 60, 2, std::string(), std::string("desc"), out));
    LogRecordOperationalMark read;
    ASSERT_TRUE(book->getOperationalMark(2, read));
    EXPECT_EQ(read.name, std::string()) << "an empty text stays present";
    EXPECT_EQ(read.description, std::string("desc"));
    // The update was called with 3000, but the mark keeps the time at which it was set.
    EXPECT_EQ(read.time, 2000);
    ASSERT_TRUE(book->updateOperationalMark(3000, 60, 2, std::nullopt, std::nullopt, out));
    ASSERT_TRUE(book->getOperationalMark(2, read));
    EXPECT_EQ(read.description, std::string("desc")) << "a text not given stays";
    EXPECT_FALSE(book->getOperationalMark(3, read));
}

TEST_F(LogbookStore, ClosedLogbookFillsNothing)
{
    // A record is stored before closing, so the empty results below come from the closed state and
    // not from an empty logbook.
    ASSERT_TRUE(book->seed({trackAt(1000)}));
    book->setOpen(false);
    EXPECT_FALSE(book->isOpen());
    std::vector<LogRecordTrack> track;
    std::vector<LogRecordRawSensorData> raw;
    std::vector<LogRecordOperationalMark> marks;
    EXPECT_FALSE(book->getTrack(0, 5000, 0, 1, track, out));
    EXPECT_FALSE(book->getRawSensorData(0, 5000, 0, 1, raw, out));
    EXPECT_FALSE(book->getOperationalMarks(0, 5000, marks, out));
    EXPECT_FALSE(book->addOperationalMark(LogRecordOperationalMark{}, out));
    EXPECT_TRUE(track.empty() && raw.empty() && marks.empty());
    int status = -1;
    EXPECT_FALSE(
        book->exportRecords({}, {{1, 0, 5000}}, {ExportFormat::TextFile}, m_dir.filePath("x").toStdString(), &status));
    EXPECT_NE(status, 0);
}

TEST_F(LogbookStore, QueryFailingMidwayKeepsWhatItFilled)
{
    ASSERT_TRUE(book->seed({trackAt(1000), trackAt(2000), trackAt(3000)}));
    // The query hands over two of the three records and then fails. A caller that gets false may
    // therefore hold part of the answer and must not take it for the whole.
    book->failAfter("getTrack", 2);
    std::vector<LogRecordTrack> track;
    EXPECT_FALSE(book->getTrack(0, 5000, 0, 1, track, out));
    EXPECT_EQ(timesOf(track), (std::vector<int64_t>{1000, 2000}));
    // Emptied so that the three records counted below can come from the second query alone.
    track.clear();
    EXPECT_TRUE(book->getTrack(0, 5000, 0, 1, track, out)) << "only the next call fails";
    EXPECT_EQ(track.size(), 3u);
}

TEST_F(LogbookStore, OutlivesItsProcessAndKeepsABrokenFileAside)
{
    const QString path = book->path();
    ASSERT_TRUE(book->seed({trackAt(1000)}));
    book = std::make_unique<sim::FakeLogBook>(path);
    std::vector<LogRecordTrack> track;
    ASSERT_TRUE(book->getTrack(0, 5000, 0, 1, track, out));
    EXPECT_EQ(track.size(), 1u) << "a second run reads the first run's records";
    // Lets go of the database before the cases below replace the file.
    book.reset();

    // Makes a valid SQLite database that has a table the logbook does not know, so checking that
    // the file opens as SQLite is not enough to recognise it.
    const auto foreign = [](const QString& file) {
        auto db = QSqlDatabase::addDatabase("QSQLITE", "foreign");
        db.setDatabaseName(file);
        db.open();
        QSqlQuery(db).exec("CREATE TABLE other (x)");
        db.close();
        // The handle must be given up before the connection is removed, because Qt complains about
        // a connection that is still in use. The query above was a temporary and is already gone.
        db = {};
        QSqlDatabase::removeDatabase("foreign");
    };
    const struct
    {
        const char* what;
        std::function<void(const QString&)> spoil;
    } cases[] = {
        {"not a database",
         [](const QString& file) {
             QFile f(file);
             f.open(QIODevice::WriteOnly);
             // 8192 bytes of the same letter are no SQLite header. The file is closed when the
             // QFile goes out of scope, before the logbook looks at it.
             f.write(QByteArray(8192, 'x'));
         }},
        {"another program's database", foreign},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the whole directory, including side files of the database and the file set aside
        // in the previous case, so the count of one below belongs to this case alone.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.filePath("logbook"));
        c.spoil(path);
        logger->clear();
        sim::FakeLogBook reopened(path);
        reopened.setLogger(logger);
        std::vector<LogRecordTrack> none;
        // The first query already works on a fresh logbook: it succeeds and finds nothing instead
        // of reporting the damage to the caller as a failure.
        EXPECT_TRUE(reopened.getTrack(0, 5000, 0, 1, none, out));
        EXPECT_TRUE(none.empty());
        EXPECT_TRUE(reopened.seed({trackAt(1000)}));
        EXPECT_TRUE(logger->contains("kept aside"));
        // Exactly one file set aside means that the spoiled one was moved and not deleted, and
        // that the calls after the first did not move the fresh logbook too.
        const QStringList aside = QDir(m_dir.filePath("logbook")).entryList({"logbook.sqlite.broken-*"});
        EXPECT_EQ(aside.size(), 1) << aside.join(" ").toStdString();
    }
}

// What stands where the logbook belongs but is no file (a named pipe, a link to a device, a
// directory, a looping link) is kept aside as a damaged file is, unopened, and a fresh logbook
// keeps the records from then on: never a logbook that answers closed for good.
TEST_F(LogbookStore, WhatIsNoFileIsKeptAsideUnopenedAndAFreshLogbookKeepsTheRecords)
{
    using testsupport::Hostile;
    const QString path = book->path();
    book.reset();
    testsupport::PipeWatch pipes;
    // The watch is placed before the first kind is planted. Its result is read after the loop and
    // so covers the whole time the pipe stood there.
    pipes.watch(path);
    for (const Hostile kind : {Hostile::Pipe, Hostile::EndlessDevice, Hostile::Directory, Hostile::LoopingLink}) {
        SCOPED_TRACE(testsupport::hostileName(kind));
        // Takes away the fresh logbook and whatever the previous kind left set aside.
        QDir(m_dir.filePath("logbook")).removeRecursively();
        ASSERT_TRUE(testsupport::plantHostile(path, kind));
        logger->clear();
        sim::FakeLogBook reopened(path);
        reopened.setLogger(logger);
        // Storing is the first thing asked of the logbook, so the replacement has to be ready in
        // time for a write and not just for a query.
        EXPECT_TRUE(reopened.seed({trackAt(1000)}));
        std::vector<LogRecordTrack> track;
        EXPECT_TRUE(reopened.getTrack(0, 5000, 0, 1, track, out));
        EXPECT_EQ(track.size(), 1u);
        EXPECT_TRUE(reopened.isOpen());
        EXPECT_TRUE(logger->contains("kept aside"));
        // The filters matter: without QDir::System the listing would leave out pipes and links
        // that resolve to nothing, and without the directories in AllEntries the set-aside
        // directory would be missed.
        const QStringList aside =
            QDir(m_dir.filePath("logbook"))
                .entryList({"logbook.sqlite.broken-*"}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        EXPECT_EQ(aside.size(), 1) << aside.join(" ").toStdString();
    }
    EXPECT_EQ(pipes.opened(), QStringList()) << "a pipe was opened";
}

// A full disk, measured for real by the file size limit: a logbook that cannot even be opened
// (its shared-memory file cannot be made) is unavailable and stays where it is; one that fills up
// while open refuses the write and keeps serving its records. Space freed, all is there.
TEST_F(LogbookStore, AFullDiskKeepsTheRecordsAndTheFile)
{
    std::vector<LogRecordTrack> track;
    for (int64_t t = 1; t <= 180; ++t)
        track.push_back(trackAt(t * 1000));
    ASSERT_TRUE(book->seed(track));
    std::vector<LogRecordOperationalMark> seeded(135);
    for (size_t i = 0; i < seeded.size(); ++i) {
        seeded[i].time = static_cast<int64_t>(i + 1) * 1000;
        seeded[i].number = static_cast<uint32_t>(i + 1);
    }
    ASSERT_TRUE(book->seed(seeded));
    const QString path = book->path();
    // Closed so that the next logbook has to open the file under the limit.
    book.reset();

    rlimit unlimited{};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    // Without this the signal for exceeding the file size would end the test process. Ignored, it
    // lets the write fail with an error that the logbook can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    // Lowers the soft limit and keeps the hard one. An unprivileged process may raise its soft
    // limit up to the hard limit again, which is how the space is "freed" later.
    const auto full = [&](rlim_t bytes) {
        const rlimit small{bytes, unlimited.rlim_max};
        return setrlimit(RLIMIT_FSIZE, &small) == 0;
    };
    // True needs both queries to succeed. If the first fails, the second is not run and the mark
    // count is zero.
    const auto count = [](sim::FakeLogBook& logbook, size_t& tracks, size_t& marks) {
        std::vector<LogRecordTrack> t;
        std::vector<LogRecordOperationalMark> m;
        uint64_t unused = 0;
        const bool read =
            logbook.getTrack(0, 1'000'000, 0, 1, t, unused) && logbook.getOperationalMarks(0, 1'000'000, m, unused);
        tracks = t.size();
        marks = m.size();
        return read;
    };
    size_t tracks = 0, marks = 0;

    // SQLite sizes its shared-memory file in blocks of 32 KiB, which does not fit under a limit of
    // 16 KiB, so opening fails although the database itself is intact.
    ASSERT_TRUE(full(16384));
    {
        sim::FakeLogBook atStart(path);
        atStart.setLogger(logger);
        EXPECT_FALSE(count(atStart, tracks, marks));
        EXPECT_FALSE(atStart.isOpen()) << "unavailable, not open";
        uint64_t id = 0;
        EXPECT_FALSE(atStart.addOperationalMark({}, id));
    }
    // Lifted before the log and the directory are checked, so that nothing else in the process
    // runs into the limit.
    setrlimit(RLIMIT_FSIZE, &unlimited);
    EXPECT_TRUE(logger->contains("unavailable"));
    // A lack of space must not be taken for damage: setting the file aside here would hide good
    // records behind an empty logbook.
    EXPECT_FALSE(logger->contains("kept aside"));
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList({"*.broken-*"}, QDir::Files | QDir::Hidden), QStringList());

    sim::FakeLogBook reopened(path);
    reopened.setLogger(logger);
    ASSERT_TRUE(count(reopened, tracks, marks));
    EXPECT_EQ(tracks, 180u);
    EXPECT_EQ(marks, 135u);
    EXPECT_TRUE(reopened.isOpen());

    // Full while open: the write fails and says so once however often it is tried, the records
    // stay in view.
    logger->clear();
    // With a limit of one byte no database write can go through, while the logbook is already open
    // and its reads need no room.
    ASSERT_TRUE(full(1));
    uint64_t id = 0;
    // The results are gathered first and checked after the limit is lifted, so a failed check
    // can't leave the process with the limit still in place.
    const bool added = reopened.addOperationalMark({}, id);
    const bool addedAgain = reopened.addOperationalMark({}, id);
    const bool read = count(reopened, tracks, marks);
    setrlimit(RLIMIT_FSIZE, &unlimited);
    EXPECT_FALSE(added);
    EXPECT_FALSE(addedAgain);
    // Two failed attempts leave one message. The repeat is kept quiet, and the first success
    // afterwards is logged as a recovery.
    EXPECT_EQ(logger->countContaining("addOperationalMark"), 1);
    EXPECT_TRUE(read);
    EXPECT_EQ(tracks, 180u);
    EXPECT_EQ(marks, 135u);
    EXPECT_TRUE(reopened.addOperationalMark({}, id)) << "room again";
    EXPECT_TRUE(logger->contains("addOperationalMark: works again"));
}

TEST_F(LogbookStore, ConcurrentQueryCompletesWhileAnotherIsHeld)
{
    std::vector<LogRecordTrack> day;
    for (int64_t t = 0; t < 2000; ++t)
        day.push_back(trackAt(t * 1000));
    ASSERT_TRUE(book->seed(day));
    // The gate is set before the thread starts, so the first getTrack is the one caught. The later
    // calls of the same operation pass, which is what lets the other threads finish.
    const auto gate = book->hold("getTrack");
    std::vector<LogRecordTrack> first;
    std::thread held([&] {
        uint64_t o = 0;
        book->getTrack(0, 2'000'000, 0, 1, first, o);
    });
    // Makes sure that the first query is really waiting before the others start; otherwise one of
    // them could be caught in its place.
    ASSERT_TRUE(gate->waitHeld());
    std::vector<std::thread> others;
    // Sized before the threads start, so the vector does not move and each thread fills its own
    // element without a lock. The index is captured by value for the same reason.
    std::vector<std::vector<LogRecordTrack>> results(4);
    for (size_t i = 0; i < results.size(); ++i) {
        others.emplace_back([&, i] {
            uint64_t o = 0;
            book->getTrack(0, 2'000'000, 60'000, 1, results[i], o);
        });
    }
    for (auto& t : others)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r.size(), 34u);
    // Reading the list here does not clash with the held thread, which is still waiting at the
    // gate. After the gate opens, the thread must be joined before the list is read again.
    EXPECT_TRUE(first.empty()) << "the held query has not run";
    gate->open();
    held.join();
    EXPECT_EQ(first.size(), 2000u);

    const auto journal = book->journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_NE(journal.back().thread, std::this_thread::get_id());
    // The records were seeded before the queries, yet the journal begins with getTrack: seeding is
    // not entered as a call. The arguments are those of the held query, whose interval is 0.
    EXPECT_EQ(journal.front().operation, "getTrack");
    EXPECT_EQ(journal.front().arguments, "0, 2000000, 0");
}

// The export writes under a temporary medium; the status tells the kind of failure.
class LogbookExport : public LogbookStore
{
protected:
    void SetUp() override
    {
        LogbookStore::SetUp();
        ASSERT_TRUE(m_medium.isValid());
        header.shipName = "Tern";
        header.mmsi = 257000000;
        // Has a comma and a quote, so the header row is right only if this field is quoted and its
        // quote doubled.
        header.callSign = "LA,1\"X";
    }

    // Runs one export and returns its status. It also checks that the two answers agree: the call
    // returns true exactly when the status is 0. The start value of -1 makes a status that was not
    // written differ from success.
    int exportTo(const QString& dir, std::list<ExportCriteria> criteria, std::list<ExportFormat> formats)
    {
        int status = -1;
        const bool ok = book->exportRecords(header, criteria, formats, dir.toStdString(), &status);
        EXPECT_EQ(ok, status == 0);
        return status;
    }

    QTemporaryDir m_medium;
    ExportHeader header;
};

TEST_F(LogbookExport, TextFilesFollowTheCsvRules)
{
    LogRecordAlarm alarm;
    alarm.time = 1000;
    alarm.description = "a,b";
    // A quote and a line break inside a field. The break must stay within the quotes, or a reader
    // would see two rows.
    alarm.secondText = "say \"hi\"\r\nthere";
    book->writeAlarm(alarm);
    ASSERT_TRUE(book->seed({trackAt(1000), trackAt(2000, std::nullopt)}));
    const QString dir = m_medium.filePath("zintra_export");
    // In each criterion the first number chooses the kind and the other two the window: 1 gives
    // the track file and 2 the alerts file. The header file comes in addition without being asked
    // for.
    ASSERT_EQ(exportTo(dir, {{1, 0, 5000}, {2, 0, 5000}}, {ExportFormat::TextFile}), 0);

    // Sorted by name, the files come as alerts, header and track, which fixes the indexes used
    // below.
    const QStringList files = QDir(dir).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 3) << files.join(" ").toStdString();
    EXPECT_TRUE(QRegularExpression("^alerts_\\d{8}T\\d{6}Z\\.csv$").match(files[0]).hasMatch())
        << files[0].toStdString();
    EXPECT_TRUE(files[1].startsWith("header_"));
    EXPECT_TRUE(files[2].startsWith("track_"));

    QFile alerts(dir + "/" + files[0]);
    ASSERT_TRUE(alerts.open(QIODevice::ReadOnly));
    const QByteArray csv = alerts.readAll();
    EXPECT_TRUE(
        csv.startsWith("id,time,utc_offset,lat,lon,alert_id,category,priority,state,second_text,description\r\n"))
        << csv.toStdString();
    EXPECT_TRUE(csv.endsWith(",\"say \"\"hi\"\"\r\nthere\",\"a,b\"\r\n")) << csv.toStdString();

    QFile head(dir + "/" + files[1]);
    ASSERT_TRUE(head.open(QIODevice::ReadOnly));
    // Numbers that were not set are written as 0, texts that were not set as empty fields.
    EXPECT_EQ(head.readAll(), "ship_name,reserved_text,reserved_number,imo,mmsi,call_sign,application_name,"
                              "serial_number,application_version\r\nTern,,0,0,257000000,\"LA,1\"\"X\",,,\r\n");

    QFile track(dir + "/" + files[2]);
    ASSERT_TRUE(track.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = track.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4);  // header, two rows, the end
    // This is the second record: id 2, time 2000, offset 0, then empty latitude and longitude. A
    // zero there would read as a real position.
    EXPECT_TRUE(lines[2].startsWith("2,2000,0,,,")) << "absent values are empty fields";

    // The same second again: the names are taken.
    ASSERT_EQ(exportTo(dir, {{1, 0, 5000}}, {ExportFormat::TextFile}), 0);
    // The first export must still be there. When the time stamp is the same, the new file has to
    // take another name instead of overwriting it.
    EXPECT_EQ(QDir(dir).entryList({"track_*.csv"}).size(), 2);
}

TEST_F(LogbookExport, DatabaseFileHoldsTheChosenKindsAndTheHeader)
{
    ASSERT_TRUE(book->seed({trackAt(1000), trackAt(2000), trackAt(9000)}));
    const QString dir = m_medium.filePath("zintra_export");
    // Two windows of one kind are one table.
    ASSERT_EQ(exportTo(dir, {{1, 0, 1500}, {1, 1500, 2500}, {4, 0, 5000}}, {ExportFormat::Database}), 0);
    const QStringList files = QDir(dir).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(" ").toStdString();
    EXPECT_TRUE(files[0].startsWith("logbook_") && files[0].endsWith(".sqlite"));
    {
        // The connection and its query live in an inner block so that both are gone before
        // removeDatabase is called below.
        auto db = QSqlDatabase::addDatabase("QSQLITE", "exported");
        db.setDatabaseName(dir + "/" + files[0]);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT time FROM track ORDER BY time"));
        std::vector<int64_t> times;
        while (q.next())
            times.push_back(q.value(0).toLongLong());
        EXPECT_EQ(times, (std::vector<int64_t>{1000, 2000}));
        ASSERT_TRUE(q.exec("SELECT ship_name, mmsi FROM header") && q.next());
        EXPECT_EQ(q.value(0).toString(), "Tern");
        EXPECT_EQ(q.value(1).toLongLong(), 257000000);
        // The table of a chosen kind exists even when it has no rows, so its absence can be taken
        // to mean that the kind was not exported.
        EXPECT_TRUE(q.exec("SELECT count(*) FROM settings_actual") && q.next());
        EXPECT_FALSE(q.exec("SELECT count(*) FROM alarms")) << "kinds not asked for have no table";
        db.close();
    }
    QSqlDatabase::removeDatabase("exported");
}

TEST_F(LogbookExport, FailuresAreToldApart)
{
    ASSERT_TRUE(book->seed({trackAt(1000)}));
    QFile blocker(m_medium.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The export makes its own folder, as the other tests show, but not the folder above it. A
    // missing parent is therefore a bad directory.
    EXPECT_EQ(exportTo(m_medium.filePath("missing/zintra_export"), {{1, 0, 5000}}, {ExportFormat::TextFile}),
              ExportBadDirectory);
    EXPECT_EQ(exportTo("relative/zintra_export", {{1, 0, 5000}}, {ExportFormat::TextFile}), ExportBadDirectory);
    EXPECT_EQ(exportTo(m_medium.filePath("file"), {{1, 0, 5000}}, {ExportFormat::TextFile}), ExportFileSystemError)
        << "a file where the directory belongs";
    // A link the medium holds in the folder's place leads nowhere.
    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(outside.path(), m_medium.filePath("linked")));
    // The link leads to an existing, writable directory, so the export has to notice the link
    // itself. Both formats are asked for because both must be held back.
    EXPECT_EQ(exportTo(m_medium.filePath("linked"), {{1, 0, 5000}}, {ExportFormat::TextFile, ExportFormat::Database}),
              ExportBadDirectory);
    EXPECT_TRUE(QDir(outside.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    // The fault returns the system's own text for a full disk, and this text is what has to lead
    // to ExportNoSpace instead of the general file system error.
    const QString disk = QString::fromLocal8Bit(std::strerror(ENOSPC));
    book->writer().setFault([disk](auto, const QString&) { return disk; });
    EXPECT_EQ(exportTo(m_medium.filePath("full"), {{1, 0, 5000}}, {ExportFormat::TextFile}), ExportNoSpace);
    // The fault stays on the writer until it is cleared, and would otherwise also meet the last
    // export.
    book->writer().setFault({});
    EXPECT_TRUE(QDir(m_medium.filePath("full")).entryList(QDir::Files).isEmpty()) << "nothing half-written stays";

    EXPECT_EQ(exportTo(m_medium.filePath("none"), {}, {}), 0) << "nothing asked, nothing written";
}

class LogbookRecorderTest : public LogbookStore
{
protected:
    void SetUp() override
    {
        LogbookStore::SetUp();
        korvel::sensors::SensorConfig gnss;
        gnss.id = "GPS1";
        gnss.name = "GNSS";
        gnss.priority = 2;
        gnss.active = true;
        sensors->setConfigs({gnss});
        // From here on "book" is null, because the recorder needs shared ownership. Tests in this
        // fixture must use "shared".
        shared = std::shared_ptr<sim::FakeLogBook>(std::move(book));
        recorder = std::make_shared<sim::LogbookRecorder>(shared, sensors);
        // The recorder reads the time from the fixture, so a test steps from one second to the
        // next by adding to "now".
        recorder->setClock([this] { return now; });
        // Synchronous delivery means that the recorder has handled an event when deliver returns,
        // so the tests can read the logbook straight away.
        dispatcher->setDelivery(sim::FakeEventDispatcher::Delivery::Synchronous);
        recorder->subscribe(dispatcher);
    }

    // Sends one record as a sensor data event. The record type must be named at the call because
    // it can't be deduced from a lambda. receivedMs counts up by one and is independent of "now",
    // so it plays no part in the spacing of the track.
    template<class Record> void send(const std::string& sentence, const std::function<void(Record&)>& fill)
    {
        auto record = std::make_shared<Record>();
        record->sentence = sentence;
        record->receivedMs = ++received;
        fill(*record);
        korvel::sensors::SensorDataEvent event;
        event.dataType = record->dataType();
        event.data = record;
        // Matches the id of the configured sensor, which is how the recorder can add the name and
        // priority to the stored sentence.
        event.source = "GPS1";
        dispatcher->deliver(14, {}, event);
    }

    std::shared_ptr<sim::FakeSensorManager> sensors = std::make_shared<sim::FakeSensorManager>();
    std::shared_ptr<sim::FakeEventDispatcher> dispatcher = std::make_shared<sim::FakeEventDispatcher>();
    std::shared_ptr<sim::FakeLogBook> shared;
    std::shared_ptr<sim::LogbookRecorder> recorder;
    int64_t now = 1'700'000'000'000;
    int64_t received = 0;
};

TEST_F(LogbookRecorderTest, KeepsSentencesAndOneTrackRecordASecond)
{
    using namespace korvel::sensors;
    // Speed, course and HDOP come before the first position. They make no track record by
    // themselves but are remembered for the next one.
    send<GnssCogSog>("$GPVTG,1", [](GnssCogSog& v) {
        v.valid = true;
        v.cog = 90;
        v.sog = 10;  // knots
    });
    send<GnssHdop>("$GPGGA,1", [](GnssHdop& v) { v.hdop = 1.5f; });
    const auto position = [](double lat) {
        return [lat](GnssLatLon& v) {
            v.latitude = lat;
            v.longitude = 5;
            v.modeIndicator = GnssModeIndicator::Differential;
        };
    };
    send<GnssLatLon>("$GPGLL,1", position(60.0));
    now += 400;
    send<GnssLatLon>("$GPGLL,2", position(60.1));  // same second: no track record
    // 400 and 700 make 1100 milliseconds since the first position, so a new second has begun and
    // the third position gets a record.
    now += 700;
    send<GnssLatLon>("$GPGLL,3", position(60.2));
    send<GnssLatLon>("$GPGLL,4", [](GnssLatLon& v) { v.modeIndicator = GnssModeIndicator::NotValid; });

    std::vector<LogRecordTrack> track;
    ASSERT_TRUE(shared->getTrack(0, INT64_MAX, 0, 1, track, out));
    // Four position sentences give two records. The second holds latitude 60.2, so the position
    // skipped within the first second is not made up for later.
    ASSERT_EQ(track.size(), 2u);
    EXPECT_EQ(track[0].time, 1'700'000'000'000);
    EXPECT_EQ(track[0].lat, 60.0);
    EXPECT_EQ(track[1].lat, 60.2);
    EXPECT_EQ(track[1].modeIndicator, 'D');
    // 10 knots are 10 * 1852 / 3600, about 5.144 metres per second. The small tolerance allows for
    // the rounding of the conversion.
    EXPECT_NEAR(*track[1].sog, 10 * 1852.0 / 3600.0, 1e-9) << "metres per second";
    EXPECT_EQ(track[1].cog, 90.0);
    EXPECT_EQ(track[1].hdop, 1.5);
    EXPECT_FALSE(track[1].hdg.has_value()) << "nothing seen, nothing made up";
    EXPECT_EQ(track[1].utcOffset, sim::LogbookRecorder::standardOffsetMinutes(now));

    std::vector<LogRecordRawSensorData> raw;
    ASSERT_TRUE(shared->getRawSensorData(0, INT64_MAX, 0, 1, raw, out));
    // The raw sentences are not thinned: two without a position and four with one make six,
    // including the skipped position and the one marked as not valid.
    ASSERT_EQ(raw.size(), 6u);
    EXPECT_EQ(raw[0].content, "$GPVTG,1");
    EXPECT_EQ(raw[0].sensorId, "GPS1");
    // The name, priority and active flag were not in the event. They come from the sensor's
    // configuration, found by the source id.
    EXPECT_EQ(raw[0].sensorName, "GNSS");
    EXPECT_EQ(raw[0].sensorPriority, 2u);
    EXPECT_TRUE(raw[0].sensorActive);
    EXPECT_EQ(raw[0].dataType, static_cast<int>(SensorDatatype::GnssCogSog));
}

}  // namespace

// Playing an NMEA log into host events: the log's pace scaled by the speed factor, garbage
// skipped with a warning, files and pipes.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FakeEventDispatcher.h"
#include "FakeLogger.h"
#include "common/TestSupport.h"
#include "nmea/NmeaFeeder.h"

// Plays short NMEA texts, and one recorded log, through sim::NmeaFeeder and checks the events,
// statistics and log lines that result. A test gives the feeder its sink or dispatcher first, and
// its logger, clock or gate where it needs them, then starts it from a path or a descriptor and
// waits for events or for the finished signal. Events land in a Received through the lambda it
// hands out, or in a fake dispatcher. Tests about pace replace the feeder's clock with a local
// variable, so that they decide when a held event becomes due.
ECS_STARTS_THREADS;

using namespace korvel::sensors;

namespace {

// Collects what a feeder sends. The sink captures this, so a Received has to stay in place and
// outlive the feeder that holds the sink; the tests declare it before the feeder, and C++ destroys
// it after.
struct Received
{
    std::vector<SensorDataEvent> events;
    sim::HostEventSink sink()
    {
        return [this](int id, const std::any& payload, const auto&) {
            // The feeder sends under event id 14, the id the dispatcher test filters by too. A
            // payload of another type makes the any_cast below throw std::bad_any_cast.
            EXPECT_EQ(id, 14);
            events.push_back(std::any_cast<SensorDataEvent>(payload));
        };
    }
    size_t count(SensorDatatype type) const
    {
        return std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.dataType == type; });
    }
};

// One second of log per block; RMC gives three events, HDT one, ZDA one.
const char* kPacedLog = "# three seconds\n"
                        "$GPRMC,094737,A,5251.0093,N,00518.8170,E,5.6,230.5,200818,1.4,E,A*1F\n"
                        "$HEHDT,230.0,T*2E\n"
                        "$GPRMC,094738,A,5251.0084,N,00518.8149,E,5.8,235.1,200818,1.4,E,A*13\n"
                        "$HEHDT,231.0,T*2F\n"
                        "garbage in the middle\n"
                        "$GPZDA,094739,20,08,2018,-01,00*65\n"
                        "$HEHDT,232.0,T*2C";  // no line end at the end of the file

// The bytes are flushed when the QFile goes out of scope, so the file is complete before a caller
// can start a feeder on the returned path. A second call for the same directory replaces the file.
QString writeLog(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath("log.nmea");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

// Plays the file through an open descriptor, as a redirected standard input is played, to its
// end; the feeder is the caller's, to ask for its statistics afterwards.
void playDescriptor(const QString& path, sim::NmeaFeeder& feeder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    // An ASSERT returns from the function it stands in, which is why this helper returns void. A
    // failure ends the helper, and the calling test still goes on to its own checks.
    ASSERT_GE(fd, 0);
    QSignalSpy finished(&feeder, &sim::NmeaFeeder::finished);
    ASSERT_TRUE(feeder.startDescriptor(fd, 1000.0));
    // The descriptor is read during this wait, so it has to stay open until the feeder has
    // finished; the helper closes it itself afterwards.
    ASSERT_TRUE(testsupport::waitFor([&] { return !finished.isEmpty(); }));
    ::close(fd);
}

}  // namespace

TEST(NmeaFeeder, FollowsTheLogTimeScaledBySpeed)
{
    QTemporaryDir dir;
    const QString path = writeLog(dir, kPacedLog);
    Received received;
    auto logger = std::make_shared<sim::FakeLogger>();
    // Milliseconds, moved by the test alone. At speed 10 the second block of the log is due at
    // 1100 and the third at 1200.
    qint64 clock = 1000;
    sim::NmeaFeeder feeder(received.sink());
    feeder.setLogger(logger);
    feeder.setClock([&] { return clock; });
    QSignalSpy finished(&feeder, &sim::NmeaFeeder::finished);
    ASSERT_TRUE(feeder.start(path, 10.0));  // one log second = 100 ms

    // The first block is due at once: three events from the RMC and one from the HDT, which has no
    // time of its own and goes with the RMC before it.
    ASSERT_TRUE(testsupport::waitFor([&] { return received.events.size() == 4; }));
    QTest::qWait(150);  // real time passes, the injected clock does not
    EXPECT_EQ(received.events.size(), 4u);

    // One millisecond short of the due time nothing more may go out; at 1100 the second block
    // follows and the count goes from 4 to 8.
    clock = 1099;
    QTest::qWait(150);
    EXPECT_EQ(received.events.size(), 4u);
    clock = 1100;
    ASSERT_TRUE(testsupport::waitFor([&] { return received.events.size() == 8; }));
    // The wait above ends as soon as 8 events are there; this one would show a third block sent
    // too early.
    QTest::qWait(50);
    EXPECT_EQ(received.events.size(), 8u);
    EXPECT_TRUE(finished.isEmpty());

    // The last block, a ZDA and an HDT, adds two events to make 10, and the play ends with it.
    clock = 1200;
    ASSERT_TRUE(testsupport::waitFor([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(received.events.size(), 10u);
    // The three headings come from the HDT lines, the three times from two RMC and the ZDA.
    EXPECT_EQ(received.count(SensorDatatype::CompassHeading), 3u);
    EXPECT_EQ(received.count(SensorDatatype::GnssDatetime), 3u);
    EXPECT_FALSE(feeder.isRunning());
    EXPECT_EQ(feeder.stats().malformed, 1u);
    EXPECT_EQ(feeder.stats().comments, 1u);
    EXPECT_EQ(feeder.stats().badChecksum, 0u);
    ASSERT_EQ(logger->count(), 2u);
    EXPECT_TRUE(logger->contains("NMEA line 6 skipped"));
    EXPECT_EQ(logger->lines().at(0).severity, korvel::logger::Warning);
    EXPECT_EQ(logger->lines().at(1).text, "NMEA log played: 8 lines, 10 events, 1 skipped, 0 with a bad checksum");
}

TEST(NmeaFeeder, EventTimeIsThePostingTime)
{
    QTemporaryDir dir;
    const QString path = writeLog(dir, kPacedLog);
    Received received;
    auto logger = std::make_shared<sim::FakeLogger>();
    sim::NmeaFeeder feeder(received.sink());
    feeder.setLogger(logger);
    const int64_t before = nowMs();
    // At speed 50 a log second lasts 20 ms, so the last block is due about 40 ms after the first.
    // The check below asks for 30 ms, which leaves some room. No clock is injected, so real time
    // drives the play.
    ASSERT_TRUE(feeder.start(path, 50.0));
    QSignalSpy finished(&feeder, &sim::NmeaFeeder::finished);
    ASSERT_TRUE(testsupport::waitFor([&] { return !finished.isEmpty(); }));
    ASSERT_EQ(received.events.size(), 10u);
    // Held events are stamped when they go out, not when their line was read.
    EXPECT_GE(received.events.back().time, before + 30);
    // Neighbouring stamps may be equal, as the events of one block go out together, but they must
    // not go back.
    for (size_t i = 1; i < received.events.size(); ++i)
        EXPECT_GE(received.events[i].time, received.events[i - 1].time);
}

TEST(NmeaFeeder, ReadsAPipeUntilItsEnd)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    Received received;
    auto logger = std::make_shared<sim::FakeLogger>();
    sim::NmeaFeeder feeder(received.sink());
    feeder.setLogger(logger);
    QSignalSpy finished(&feeder, &sim::NmeaFeeder::finished);
    ASSERT_TRUE(feeder.startDescriptor(fds[0], 1000.0));

    // The text stops inside the second sentence. The first has to go out at once, while the
    // characters $HEHD are kept until the rest arrives.
    const std::string first = "$HEHDT,230.0,T*2E\n$HEHD";
    ASSERT_EQ(::write(fds[1], first.data(), first.size()), ssize_t(first.size()));
    ASSERT_TRUE(testsupport::waitFor([&] { return received.events.size() == 1; }));
    QTest::qWait(50);
    EXPECT_TRUE(finished.isEmpty());  // the pipe is still open

    const std::string rest = "T,231.0,T*2F\r\n\x01\x02\xff\n$HEHDT,233.0,T*00\n$HEHDT,232.0,T*2C";
    ASSERT_EQ(::write(fds[1], rest.data(), rest.size()), ssize_t(rest.size()));
    ::close(fds[1]);
    // Closing the write end gives the reader its end of file, and with it the finished signal.
    ASSERT_TRUE(testsupport::waitFor([&] { return !finished.isEmpty(); }));
    ::close(fds[0]);
    // The headings are 230, 231, 233 and 232; the sentence with the wrong checksum gives its event
    // too, at index 2.
    ASSERT_EQ(received.events.size(), 4u);
    // A wrong checksum is passed on, marked, for the receiver's checksum rule.
    EXPECT_FALSE(received.events[2].data->crcValid);
    EXPECT_DOUBLE_EQ(dynamic_cast<const CompassHeading&>(*received.events[3].data).heading, 232.0);
    EXPECT_EQ(feeder.stats().malformed, 1u);
    EXPECT_EQ(feeder.stats().badChecksum, 1u);
    EXPECT_TRUE(logger->contains("NMEA line 3 skipped"));
    // The second warning of the interval is told with the summary at the end.
    EXPECT_TRUE(logger->contains("1 line skipped in the last 10 s: reasons bad checksum 1"));
}

TEST(NmeaFeeder, StandardInputRedirectedFromAFile)
{
    QTemporaryDir dir;
    const QString path = writeLog(dir, kPacedLog);
    Received received;
    sim::NmeaFeeder feeder(received.sink());
    feeder.setLogger(std::make_shared<sim::FakeLogger>());
    playDescriptor(path, feeder);
    EXPECT_EQ(received.events.size(), 10u);
}

TEST(NmeaFeeder, RefusesWhatItCannotPlay)
{
    auto dispatcher = std::make_shared<sim::FakeEventDispatcher>();
    auto logger = std::make_shared<sim::FakeLogger>();
    sim::NmeaFeeder feeder(dispatcher);
    feeder.setLogger(logger);
    EXPECT_FALSE(feeder.start("/nonexistent/log.nmea", 1.0));
    EXPECT_TRUE(logger->contains("cannot be opened"));

    QTemporaryDir dir;
    const QString path = writeLog(dir, kPacedLog);
    // NaN compares false with everything, so a test for speed <= 0 would let it through; infinity
    // would pass that test as well.
    for (double speed : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(feeder.start(path, speed)) << speed;
        EXPECT_FALSE(feeder.isRunning());
    }
    // Lets the event loop run, so that a timer left behind by a refused start would show in the
    // dispatcher.
    QTest::qWait(20);
    EXPECT_TRUE(dispatcher->posted().empty());
}

TEST(NmeaFeeder, StopEndsThePlay)
{
    QTemporaryDir dir;
    const QString path = writeLog(dir, kPacedLog);
    Received received;
    auto logger = std::make_shared<sim::FakeLogger>();
    qint64 clock = 0;
    sim::NmeaFeeder feeder(received.sink());
    feeder.setLogger(logger);
    feeder.setClock([&] { return clock; });
    ASSERT_TRUE(feeder.start(path, 10.0));
    ASSERT_TRUE(testsupport::waitFor([&] { return received.events.size() == 4; }));
    // The stop comes while two blocks are still held, due at clock 100 and 200.
    feeder.stop();
    EXPECT_FALSE(feeder.isRunning());
    clock = 10000;  // everything is due now, and the timer would have fired after 100 ms
    QTest::qWait(300);
    EXPECT_EQ(received.events.size(), 4u);
}

TEST(NmeaFeeder, RecordedLogThroughTheDispatcher)
{
    REQUIRE_SHARED_DATA("nmea/bundg_zeus_9.log");
    const QString path = testsupport::sharedDataDir() + "/nmea/bundg_zeus_9.log";

    // What the decoder alone makes of the log.
    sim::NmeaDecoder decoder;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The expected number comes from a separate decoder, so the test does not depend on what the
    // recorded log holds.
    size_t expected = 0;
    while (!file.atEnd())
        expected += decoder.decode(file.readLine().toStdString()).events.size();

    // Empties the collected Qt warnings, so that the check at the end sees those of this play
    // alone.
    testsupport::takeQtWarnings();
    auto dispatcher = std::make_shared<sim::FakeEventDispatcher>();
    sim::NmeaFeeder feeder(dispatcher);  // no logger: warnings would go to Qt
    QSignalSpy finished(&feeder, &sim::NmeaFeeder::finished);
    ASSERT_TRUE(feeder.start(path, 2000.0));
    ASSERT_TRUE(testsupport::waitFor([&] { return !finished.isEmpty(); }, 20000));

    const auto posted = dispatcher->posted(14);
    EXPECT_EQ(posted.size(), expected);
    EXPECT_EQ(feeder.stats().events, expected);
    EXPECT_EQ(feeder.stats().malformed, 0u);
    for (const auto& event : posted) {
        const auto* payload = std::any_cast<SensorDataEvent>(&event.payload);
        ASSERT_TRUE(payload);
        ASSERT_TRUE(payload->data);
        EXPECT_EQ(payload->data->dataType(), payload->dataType);
        // Events are posted on the thread that started the play, here the test's own.
        EXPECT_EQ(event.thread, std::this_thread::get_id());
    }
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

// A line longer than any sentence is skipped whole, whatever it ends in: its tail is not read
// as a sentence of its own, from a file or from a stream.
TEST(NmeaFeeder, OverlongLinesAreSkippedWhole)
{
    const std::string gga = "$GPGGA,094736,5251.0094,N,00518.8172,E,1,12,0.60,-4,M,46.8,M,,*4B";
    // The GGA is well-formed, so a reader that cut the long line into pieces and took the tail for
    // a line would produce a position.
    const std::string log = "# " + std::string(5000, 'x') + gga + "\n$HEHDT,230.0,T*2E\n" + std::string(2000, 'y') +
                            gga;  // the last one without a line end
    const auto check = [](const Received& received, const sim::NmeaFeeder& feeder) {
        EXPECT_EQ(received.count(SensorDatatype::GnssLatLon), 0u);
        EXPECT_EQ(received.count(SensorDatatype::CompassHeading), 1u);
        EXPECT_EQ(feeder.stats().lines, 3u);
        // The first line counts as malformed although it begins with the comment mark: its length
        // decides before its content.
        EXPECT_EQ(feeder.stats().malformed, 2u);
    };

    QTemporaryDir dir;
    const QString path = writeLog(dir, QByteArray::fromStdString(log));
    {
        Received received;
        sim::NmeaFeeder feeder(received.sink());
        feeder.setLogger(std::make_shared<sim::FakeLogger>());
        QSignalSpy finished(&feeder, &sim::NmeaFeeder::finished);
        ASSERT_TRUE(feeder.start(path, 1000.0));
        ASSERT_TRUE(testsupport::waitFor([&] { return !finished.isEmpty(); }));
        check(received, feeder);
    }
    {
        Received received;
        auto logger = std::make_shared<sim::FakeLogger>();
        sim::NmeaFeeder feeder(received.sink());
        feeder.setLogger(logger);
        playDescriptor(path, feeder);
        check(received, feeder);
        EXPECT_TRUE(logger->contains("NMEA line 1 skipped (line too long)"));
    }
}

// A FIFO has no end until its writer closes it, and may have no writer yet when the play starts.
TEST(NmeaFeeder, ReadsAFifoAsAStream)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("sensor");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    Received received;
    sim::NmeaFeeder feeder(received.sink());
    feeder.setLogger(std::make_shared<sim::FakeLogger>());
    QSignalSpy finished(&feeder, &sim::NmeaFeeder::finished);
    // No writer has the FIFO open yet. A plain blocking open for reading would wait for one, and
    // the writer starts further down, so start has to return without waiting.
    ASSERT_TRUE(feeder.start(fifo, 1000.0));
    QTest::qWait(100);
    EXPECT_TRUE(finished.isEmpty());

    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
        const std::string lines = "$HEHDT,230.0,T*2E\n$HEHDT,231.0,T*2F\n";
        [[maybe_unused]] const ssize_t n = ::write(fd, lines.data(), lines.size());
        ::usleep(100000);
        // The pause before this write leaves the FIFO empty but still open, which must not end the
        // play. The literal is 18 bytes with its line feed.
        [[maybe_unused]] const ssize_t m = ::write(fd, "$HEHDT,232.0,T*2C\n", 18);
        ::close(fd);
    });
    // The result is kept until the thread is joined: an ASSERT returning earlier would destroy a
    // joinable std::thread, which calls std::terminate.
    const bool ended = testsupport::waitFor([&] { return !finished.isEmpty(); }, 5000);
    writer.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(received.events.size(), 3u);
    EXPECT_EQ(feeder.played(), 3u);
}

// Garbage does not flood the log: the first skipped line of an interval is told, the rest are
// counted by reason and told once the interval is over (or the play ends).
TEST(NmeaFeeder, WarningsAreAggregatedPerInterval)
{
    // 10000 lines, half without a sentence start and half with a wrong checksum. None carries a
    // time, so nothing paces the play and speed 1.0 costs no waiting.
    QByteArray log;
    for (int i = 0; i < 5000; ++i)
        log += "garbage\n$HEHDT,230.0,T*00\n";
    QTemporaryDir dir;
    const QString path = writeLog(dir, log);
    Received received;
    auto logger = std::make_shared<sim::FakeLogger>();
    sim::NmeaFeeder feeder(received.sink());
    feeder.setLogger(logger);
    // Ten seconds pass after the first thousand events: that interval's summary goes out and
    // the next interval begins.
    feeder.setClock([&] { return received.events.size() < 1000 ? 0 : 10000; });
    QSignalSpy finished(&feeder, &sim::NmeaFeeder::finished);
    ASSERT_TRUE(feeder.start(path, 1.0));
    ASSERT_TRUE(testsupport::waitFor([&] { return !finished.isEmpty(); }));

    std::vector<std::string> warnings;
    for (const auto& line : logger->lines())
        if (line.severity == korvel::logger::Warning)
            warnings.push_back(line.text);
    ASSERT_EQ(warnings.size(), 4u) << ::testing::PrintToString(warnings);
    EXPECT_EQ(warnings[0], "NMEA line 1 skipped (no sentence start)");
    EXPECT_NE(warnings[1].find(" lines skipped in the last 10 s: reasons bad checksum "), std::string::npos)
        << warnings[1];
    EXPECT_NE(warnings[1].find(", no sentence start "), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[2].find("NMEA line "), std::string::npos) << warnings[2];
    // std::stoul reads the leading number and stops at the blank. The two lines told singly and
    // the counts of both summaries have to add up to the 10000 lines.
    const auto counted = [](const std::string& text) { return std::stoul(text); };
    EXPECT_EQ(counted(warnings[1]) + counted(warnings[3]) + 2, 10000u);
    EXPECT_EQ(feeder.stats().malformed, 5000u);
    EXPECT_EQ(feeder.stats().badChecksum, 5000u);
}

TEST(NmeaFeeder, SourceGateSeesEachSentenceOnceAndHoldsBackItsSource)
{
    QTemporaryDir dir;
    const QString path = writeLog(dir, kPacedLog);
    Received received;
    sim::NmeaFeeder feeder(received.sink());
    const sim::NmeaSources sources;
    std::vector<std::pair<std::string, std::string>> asked;
    // Refuses the heading source: the three HDT are asked about and then dropped, while the RMC
    // and the ZDA pass. The comment and the garbage do not reach the gate.
    feeder.setSourceGate([&](const std::string& source, const std::string& sentence) {
        asked.emplace_back(source, sentence);
        return source != sources.heading;
    });
    playDescriptor(path, feeder);
    EXPECT_EQ(received.count(SensorDatatype::CompassHeading), 0u);
    EXPECT_EQ(received.events.size(), 7u) << "two RMC of three events and a ZDA";
    ASSERT_EQ(asked.size(), 6u) << "one question per sentence, whatever its events";
    EXPECT_EQ(asked[0],
              std::make_pair(sources.gnss, std::string("$GPRMC,094737,A,5251.0093,N,00518.8170,E,5.6,230.5,200818,1.4,"
                                                       "E,A*1F")));
    EXPECT_EQ(asked[5], std::make_pair(sources.heading, std::string("$HEHDT,232.0,T*2C")));
}

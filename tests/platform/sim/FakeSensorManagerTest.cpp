// The sensor manager stand-in: scripted refusals, the write journal and its reports, manual
// values, and trace callbacks from a foreign thread.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "FakeEventDispatcher.h"
#include "FakeSensorManager.h"
#include "RunReport.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using namespace korvel::sensors;

namespace {

// Each sensor built here is a Position sensor, so an entry of another type in a test's list must
// have come from addSensor. The other fields keep the defaults of SensorConfig.
SensorConfig config(const std::string& id, const std::string& name)
{
    SensorConfig c;
    c.type = static_cast<int>(SensorType::Position);
    c.id = id;
    c.name = name;
    return c;
}

}  // namespace

// The refusals are set before the first call, and the cases then run against one manager, so each
// case sees what the earlier ones left behind. "remove unknown" depends on this: it passes the
// same id that "remove gps2" has just removed.
TEST(FakeSensorManager, ConfigurationsWithScriptedRefusals)
{
    sim::FakeSensorManager manager;
    manager.setConfigs({config("gps1", "GPS 1"), config("gps2", "GPS 2")});
    manager.refuse("changeSensor", "gps2");
    manager.refuse("removeSensor", "gps1");
    manager.refuse("addSensor", "Broken");

    struct Case
    {
        const char* what;
        // The call is stored and runs when the loop reaches it, not while the table is built. It
        // captures the manager by reference and so acts on its state at that moment.
        std::function<bool()> call;
        bool expected;
    };
    // Changes the name and keeps the id, so a successful change shows up as the name "renamed" on
    // the entry with that id.
    auto renamed = [](const std::string& id) {
        auto c = config(id, "renamed");
        return c;
    };
    const Case cases[] = {
        {"change gps1", [&] { return manager.changeSensor(renamed("gps1")); }, true},
        {"change refused", [&] { return manager.changeSensor(renamed("gps2")); }, false},
        {"change unknown", [&] { return manager.changeSensor(renamed("nope")); }, false},
        {"add", [&] { return manager.addSensor(SensorType::Echo, "Echo"); }, true},
        {"add refused", [&] { return manager.addSensor(SensorType::Echo, "Broken"); }, false},
        {"remove refused", [&] { return manager.removeSensor("gps1"); }, false},
        {"remove gps2", [&] { return manager.removeSensor("gps2"); }, true},
        {"remove unknown", [&] { return manager.removeSensor("gps2"); }, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.what;

    // Two sensors at the start, plus the accepted "Echo", minus gps2, leaves two. The refused and
    // unknown calls must not have changed the list.
    std::vector<SensorConfig> configs;
    manager.getSensorConfigs(configs);
    ASSERT_EQ(configs.size(), 2u);
    EXPECT_EQ(configs[0].name, "renamed");
    EXPECT_EQ(configs[1].name, "Echo");
    EXPECT_EQ(configs[1].type, static_cast<int>(SensorType::Echo));
    // The id of the added sensor is chosen by the manager, so it is read back from the list
    // instead of being assumed.
    EXPECT_EQ(manager.getSensorName(configs[1].id), "Echo");
    EXPECT_EQ(manager.getSensorName("gps2"), "");

    manager.refuse("changeSensor");  // every id
    // gps1 was changed without trouble in the table and had no changeSensor refusal of its own, so
    // this failure comes from the refusal given without an id.
    EXPECT_FALSE(manager.changeSensor(renamed("gps1")));
    manager.clearRefusals();
    EXPECT_TRUE(manager.changeSensor(renamed("gps1")));

    // Three changes from the table and two after it make five: refused calls and calls for an
    // unknown id are counted as well as successful ones.
    EXPECT_EQ(manager.callCount("changeSensor"), 5u);
    const auto calls = manager.calls();
    EXPECT_EQ(calls.front().operation, "changeSensor");
    EXPECT_EQ(calls.front().arguments, "gps1");
    // The calls were made directly from the test, so the journal must name the test's own thread.
    // Tests with worker threads can use the same field to tell callers apart.
    EXPECT_EQ(calls.front().thread, std::this_thread::get_id());
}

TEST(FakeSensorManager, ActiveSourcesAndParameterChoices)
{
    sim::FakeSensorManager manager;
    // With no source set the answer is an empty id, not a failure. Setting the heading source
    // below must leave the speed log answer just as empty.
    EXPECT_EQ(manager.getActiveSensorId(SensorType::Position, SensorDatatype::GnssLatLon), "");
    manager.setActiveSensorId(SensorType::Heading, SensorDatatype::CompassHeading, "gyro");
    EXPECT_EQ(manager.getActiveSensorId(SensorType::Heading, SensorDatatype::CompassHeading), "gyro");
    EXPECT_EQ(manager.getActiveSensorId(SensorType::SpeedLog, SensorDatatype::Stw), "");

    const auto groups = manager.getTransmissionGroupEndpoints();
    // Size and both ends belong together: 39 distinct whole-number keys running from 0 to 38 leave
    // no gap.
    EXPECT_EQ(groups.size(), 39u);
    EXPECT_EQ(groups.begin()->first, 0);
    EXPECT_EQ(groups.rbegin()->first, 38);
    const auto portTypes = manager.getAvailablePortTypes(SensorType::Position);
    for (int kind : {0, 1, 2, 3, 4, 5, 100})
        EXPECT_EQ(portTypes.count(kind), 1u) << kind;
    // This sets an upper bound on the length of the key and nothing more. With no interfaces to
    // list, the loop has nothing to check and the test still passes.
    for (const auto& [hardware, ip] : manager.getNetworkInterfaces())
        EXPECT_LE(hardware.size(), 17u);

    // A port that was not mentioned before reads as disconnected instead of failing.
    EXPECT_FALSE(manager.isPortConnected("c1"));
    manager.setPortConnected("c1", true);
    EXPECT_TRUE(manager.isPortConnected("c1"));
    manager.setSfi("EI0042");
    EXPECT_EQ(manager.getSfi(), "EI0042");
}

TEST(FakeSensorManager, ChecksumFailuresStandAsTroublesUntilAGoodSentence)
{
    sim::FakeSensorManager manager;
    auto dispatcher = std::make_shared<sim::FakeEventDispatcher>();
    manager.setDispatcher(dispatcher);
    manager.setConfigs({config("gps-1", "GPS1")});
    // Makes a fresh record for each event. hasCrc is fixed to true, so the "good" argument alone
    // decides whether the sentence counts as a checksum failure.
    const auto datum = [](const std::string& source, const std::string& formatter, bool good) {
        auto data = std::make_shared<GnssLatLon>();
        data->formatter = formatter;
        data->hasCrc = true;
        data->crcValid = good;
        return SensorDataEvent{SensorDatatype::GnssLatLon, data, source};
    };
    manager.watchData(datum("gps-1", "GGA", true));  // nothing standing: nothing to end
    manager.watchData(datum("gps-1", "GGA", false));
    manager.watchData(datum("gps-1", "GGA", false));  // already standing
    manager.watchData(datum("gps-1", "GLL", true));  // another formatter
    manager.watchData(datum("other", "GGA", false));  // not configured: its id names it
    const auto troubles = manager.sensorTroubles();
    ASSERT_EQ(troubles.size(), 2u);
    // The event carried the id "gps-1", while the trouble carries the configured name "GPS1".
    // Without a configuration the id itself stands in, as with "other" below.
    EXPECT_EQ(troubles[0].sensorName, "GPS1");
    EXPECT_EQ(troubles[0].kind, 1);
    EXPECT_EQ(troubles[0].dataType, SensorDatatype::GnssLatLon);
    EXPECT_EQ(troubles[0].sentence, "GGA");
    EXPECT_EQ(troubles[1].sensorName, "other");
    // The report section writes the data type as a number, so GnssLatLon appears as 0. Its entries
    // keep the order of the trouble list.
    EXPECT_EQ(sim::sensorTroublesSection(&manager).toArray().at(0).toObject(),
              (QJsonObject{{"sensor", "GPS1"}, {"kind", 1}, {"dataType", 0}, {"sentence", "GGA"}}));

    manager.watchData(datum("gps-1", "GGA", true));
    // Three bad sentences posted two events 23, one for each trouble that began. One event 24
    // follows for the trouble that ended, which also shows that the good sentence at the very
    // start posted none.
    ASSERT_EQ(dispatcher->posted(23).size(), 2u);
    const auto ended = dispatcher->posted(24);
    ASSERT_EQ(ended.size(), 1u);
    // The pointer form of any_cast gives null for another payload type instead of throwing, so a
    // wrong payload fails the next assertion. The pointer refers into the local list, which must
    // stay alive while it is read.
    const auto* trouble = std::any_cast<SensorTrouble>(&ended[0].payload);
    ASSERT_TRUE(trouble);
    EXPECT_EQ(trouble->sensorName, "GPS1");
    EXPECT_EQ(trouble->sentence, "GGA");
    // The good sentence from gps-1 ends its own trouble and leaves the one of "other" standing.
    EXPECT_EQ(manager.sensorTroubles().size(), 1u);
    EXPECT_TRUE(sim::sensorTroublesSection(nullptr).toArray().isEmpty());
}

TEST(FakeSensorManager, WritesAreNumberedAndReportedAsEvent18)
{
    sim::FakeSensorManager manager;
    auto dispatcher = std::make_shared<sim::FakeEventDispatcher>();
    manager.setDispatcher(dispatcher);

    // Numbers start at 1, which leaves 0 free to mean a refused write.
    EXPECT_EQ(manager.writeSentence("bam", "sentence 1"), 1u);
    EXPECT_EQ(
        manager.writeWithOptions("vdr", "/tmp/x.png",
                                 {{WriteOption::IsFile, true}, {WriteOption::MimeType, std::string("image/png")}}),
        2u);
    manager.setWritesRefused(true);
    EXPECT_EQ(manager.writeSentence("bam", "sentence 2"), 0u);
    manager.setWritesRefused(false);
    // This refusal covers one operation with one target, unlike setWritesRefused, which made the
    // plain write fail as well.
    manager.refuse("writeWithOptions", "vdr");
    EXPECT_EQ(manager.writeWithOptions("vdr", "/tmp/y.png", {}), 0u);
    EXPECT_EQ(manager.writeSentence("bam", "sentence 3"), 3u);  // refusals take no number

    const auto writes = manager.writes();
    // The journal has three accepted and two refused writes in the order of the calls, so a
    // refused one is found by its number 0 and not by its absence.
    ASSERT_EQ(writes.size(), 5u);
    EXPECT_TRUE(writes[1].withOptions);
    EXPECT_EQ(std::any_cast<bool>(writes[1].options.at(WriteOption::IsFile)), true);
    EXPECT_EQ(writes[2].messageNumber, 0u);

    // The outcome is sent by hand for number 2. The single event 18 found afterwards shows that
    // the writes themselves reported nothing, as reporting from inside the write was not switched
    // on.
    manager.postWriteStatus(2, false);
    const auto posted = dispatcher->posted(18);
    ASSERT_EQ(posted.size(), 1u);
    const auto* status = std::any_cast<SensorWriteStatus>(&posted[0].payload);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->messageNumber, 2u);
    EXPECT_FALSE(status->success);
}

TEST(FakeSensorManager, ReportFromInsideTheWriteMayCallBack)
{
    // The report arrives before the write returns, and its receiver calls the manager again:
    // a receiver holding its own lock across the write would deadlock here, not the stand-in.
    sim::FakeSensorManager manager;
    std::vector<uint64_t> reported;
    manager.setEventSink([&](int id, const std::any& payload, const auto&) {
        // A failed assertion here leaves just the lambda, not the test, so the checks after each
        // write are still reached.
        ASSERT_EQ(id, 18);
        reported.push_back(std::any_cast<SensorWriteStatus>(payload).messageNumber);
        // The write must already be in the journal when its report arrives: at the first report
        // there is one write, at the second there are two. Asking for the journal is itself a call
        // back into the manager.
        EXPECT_EQ(manager.writes().size(), reported.size());
        // The result does not matter here. What counts is that the call returns while the write is
        // still under way.
        manager.getSfi();
    });
    manager.setReportInsideWrite(true, true);
    std::vector<uint64_t> hooked;
    manager.setWriteHook([&](const sim::FakeSensorManager::Write& write) { hooked.push_back(write.messageNumber); });

    const uint64_t first = manager.writeSentence("a", "x");
    // This is checked as soon as the write has returned, with no waiting, so the report must have
    // come during the call and with the number that the call then gave back.
    EXPECT_EQ(reported, std::vector<uint64_t>{first});
    manager.writeSentence("a", "y");
    EXPECT_EQ(reported, (std::vector<uint64_t>{1, 2}));
    // The write hook sees the same numbers in the same order as the event sink, so a test may use
    // either to follow the writes.
    EXPECT_EQ(hooked, reported);

    manager.setWritesRefused(true);
    manager.writeSentence("a", "z");
    EXPECT_EQ(reported.size(), 2u);  // nothing queued, nothing reported
}

TEST(FakeSensorManager, ManualValuesAndDeadReckoning)
{
    sim::FakeSensorManager manager;
    EXPECT_FALSE(manager.getManualHeading().enabled);
    EXPECT_FALSE(manager.getManualStw().enabled);
    // INT_MIN stands for "no timer running", which keeps it apart from real readings such as -600
    // or 1.
    EXPECT_EQ(manager.getDriftTimer(), INT_MIN);
    EXPECT_FALSE(manager.isDeadReckoning());

    manager.setManualHeading({123.4, true});
    manager.setManualStw({7.5, true});
    manager.setManualPosition({54.1, 10.2, true});
    manager.setDrift({true, 1.5, 270.0, 2.0});
    manager.setPositionCorrection(0.001, -0.002);
    manager.setHeadingCorrection(1.5);
    manager.setSpeedCorrection(-0.3);
    manager.setDeadReckoning(true);
    // The drift set above with 2.0 hours would count from -7200, so reading -600 back below shows
    // that the value set here takes precedence.
    manager.setDriftTimer(-600);

    EXPECT_EQ(manager.getManualHeading().value, 123.4);
    EXPECT_EQ(manager.getManualStw().value, 7.5);
    EXPECT_EQ(manager.getManualPosition().longitude, 10.2);
    EXPECT_EQ(manager.getDrift().direction, 270.0);
    // Exact comparison of doubles is right here because the values are handed back as they were
    // stored, with no arithmetic in between.
    EXPECT_EQ(manager.getPositionCorrection(), std::make_pair(0.001, -0.002));
    EXPECT_EQ(manager.getHeadingCorrection(), 1.5);
    EXPECT_EQ(manager.getSpeedCorrection(), -0.3);
    EXPECT_TRUE(manager.isDeadReckoning());
    EXPECT_EQ(manager.getDriftTimer(), -600);
}

TEST(FakeSensorManager, DeadReckoningFollowsTheManualPositionAndTheDriftTimerCountsDown)
{
    sim::FakeSensorManager manager;
    int64_t now = 1000000;
    // The clock reads the local variable by reference, so the test moves time by adding seconds to
    // it and needs no sleeping.
    manager.setClock([&] { return now; });
    manager.setManualPosition({54.1, 10.2, true});
    EXPECT_TRUE(manager.isDeadReckoning());
    manager.setManualPosition({54.1, 10.2, false});
    EXPECT_FALSE(manager.isDeadReckoning());

    // Half an hour of drift: counted down from the setting, then run out.
    manager.setDrift({true, 1.5, 270.0, 0.5});
    // Half an hour is 0.5 * 3600 = 1800 seconds, shown as a negative number while time remains.
    EXPECT_EQ(manager.getDriftTimer(), -1800);
    now += 1500;
    EXPECT_EQ(manager.getDriftTimer(), -300);
    // 1801 seconds have now passed, and -1800 + 1801 = 1: a reading above zero means that the
    // drift time is over.
    now += 301;
    EXPECT_EQ(manager.getDriftTimer(), 1);
    // No timer without drift or without hours; a pinned value wins until unpinned.
    manager.setDrift({true, 1.5, 270.0, 0.0});
    EXPECT_EQ(manager.getDriftTimer(), INT_MIN);
    manager.setDrift({false, 1.5, 270.0, 2.0});
    EXPECT_EQ(manager.getDriftTimer(), INT_MIN);
    // Drift is switched off at this point, yet the pinned value is returned. Unpinning with
    // nullopt goes back to what the drift settings give, which is no timer.
    manager.setDriftTimer(-42);
    EXPECT_EQ(manager.getDriftTimer(), -42);
    manager.setDriftTimer(std::nullopt);
    EXPECT_EQ(manager.getDriftTimer(), INT_MIN);
}

namespace {
// The driver's thread calls in here while the test thread polls, so the counters are atomic.
// lastLine and thread are plain fields and are read after stopTrace has returned. onCall must be
// set before the trace starts.
class CountingTrace : public ISensorTraceCallback
{
public:
    void sortedTrace(const SortedTrace& trace) override
    {
        // Adds up table entries, not calls. onCall is run from this method alone, so it fires once
        // for each table shown.
        sorted += trace.size();
        if (onCall)
            onCall();
    }
    void formatedTrace(const std::string& line) override
    {
        // The count goes up before the two plain fields are written, so a waiter that sees the new
        // count can't yet rely on the line or the thread.
        formatted++;
        lastLine = line;
        thread = std::this_thread::get_id();
    }
    void rawTrace(const std::vector<char>& bytes) override { rawBytes += bytes.size(); }

    std::atomic<int> formatted{0};
    std::atomic<size_t> sorted{0};
    std::atomic<size_t> rawBytes{0};
    std::string lastLine;
    std::thread::id thread;
    std::function<void()> onCall;
};
}  // namespace

TEST(FakeSensorManager, TraceDriverCallsFromItsThreadUntilStopped)
{
    sim::FakeSensorManager manager;
    auto trace = std::make_shared<CountingTrace>();
    manager.setTraceLine("gps1", "$GPHDT,12.0,T*00");
    manager.startTrace("gps1", trace);
    manager.startTraceDriver(std::chrono::milliseconds(2));

    // Waits for a number of calls instead of a fixed time, so a slow machine takes longer but does
    // not fail early.
    ASSERT_TRUE(testsupport::waitFor([&] { return trace->formatted >= 5; }));
    EXPECT_GT(trace->sorted, 0u);
    EXPECT_GT(trace->rawBytes, 0u);

    manager.stopTrace("gps1", trace);
    EXPECT_NE(trace->thread, std::this_thread::get_id());
    // The driver is left running, so it is the removed callback that must keep the count still.
    // Thirty milliseconds is fifteen periods of the driver, long enough for further calls to show.
    const int afterStop = trace->formatted;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(trace->formatted, afterStop);
    // The line arrives exactly as it was set, checksum field included.
    EXPECT_EQ(trace->lastLine, "$GPHDT,12.0,T*00");
    EXPECT_EQ(manager.traceCallbackCount(), 0u);
}

TEST(FakeSensorManager, TraceCallbackMayStopItself)
{
    sim::FakeSensorManager manager;
    auto trace = std::make_shared<CountingTrace>();
    // The callback removes itself on the driver's thread, in the middle of being called. If the
    // driver held a lock that stopTrace needs, this would hang. The lambda refers to both locals,
    // so it must not run after they are gone.
    trace->onCall = [&] { manager.stopTrace("gps1", trace); };
    manager.startTrace("gps1", trace);
    manager.startTraceDriver(std::chrono::milliseconds(1));
    ASSERT_TRUE(testsupport::waitFor([&] { return manager.traceCallbackCount() == 0; }));
    // Stopping the driver first makes the count final. It must be exactly one: the round in which
    // the callback removed itself shows its line once, and no further round reaches it.
    manager.stopTraceDriver();
    EXPECT_EQ(trace->formatted, 1);
    trace->onCall = nullptr;  // break the cycle
}

namespace {
// What a traced sensor was shown, call by call.
class RecordingTrace : public ISensorTraceCallback
{
public:
    void sortedTrace(const SortedTrace& trace) override
    {
        // Each call brings the whole table, so the earlier copy is replaced. The two lists above
        // it grow instead, one entry per sentence.
        sorted.clear();
        for (const auto& [address, entry] : trace)
            sorted.push_back(address + " " + entry.second);
    }
    void formatedTrace(const std::string& line) override { formatted.push_back(line); }
    void rawTrace(const std::vector<char>& bytes) override { raw.emplace_back(bytes.begin(), bytes.end()); }

    std::vector<std::string> formatted;
    std::vector<std::string> raw;
    std::vector<std::string> sorted;
};
}  // namespace

TEST(FakeSensorManager, PlayedSentencesReachTheTraceOfTheirSensorWhileItIsOn)
{
    sim::FakeSensorManager manager;
    SensorConfig gnss;
    gnss.id = "gnss";
    gnss.active = true;
    // Copied from the GNSS sensor, so the id and the active flag must both be set again, or the
    // two sensors would be the same.
    SensorConfig log = gnss;
    log.id = "log";
    log.active = false;
    manager.setConfigs({gnss, log});
    auto trace = std::make_shared<RecordingTrace>();
    // No trace driver is started here. Playing a sentence calls the trace before playSentence
    // returns, which is why the recorder needs no lock and can be checked without waiting.
    manager.startTrace("gnss", trace);

    // The RMC sentence has a tag block in front. The block stays in the text that is shown but is
    // skipped for the address, so the entry is filed under GPRMC. Both GGA sentences share an
    // address, so the later one replaces the earlier.
    const std::string gga1 = "$GPGGA,1*00", rmc = "\\s:gps*00\\$GPRMC,2*00", gga2 = "$GPGGA,3*00";
    for (const std::string& sentence : {gga1, rmc, gga2})
        EXPECT_TRUE(manager.playSentence("gnss", sentence));
    EXPECT_EQ(trace->formatted, (std::vector<std::string>{gga1, rmc, gga2}));
    // The raw view has the line ending that the formatted view leaves out.
    EXPECT_EQ(trace->raw.back(), gga2 + "\r\n");
    EXPECT_EQ(trace->sorted, (std::vector<std::string>{"GPGGA " + gga2, "GPRMC " + rmc})) << "latest per address";

    // A switched-off sensor publishes nothing; a source no sensor names is not held back.
    EXPECT_FALSE(manager.playSentence("log", "$VDVHW,,,,,5.0,N,,*00"));
    // The sentence is accepted, but the trace was started for "gnss", so its list stays at three
    // lines.
    EXPECT_TRUE(manager.playSentence("elsewhere", "$IIMTW,10,C*00"));
    EXPECT_EQ(trace->formatted.size(), 3u);

    // Stopped, and traced anew: the table starts empty.
    manager.stopTrace("gnss", trace);
    // Playing succeeds whether or not anyone traces the sensor. This GGA must also be missing from
    // the table after the restart below.
    EXPECT_TRUE(manager.playSentence("gnss", gga1));
    EXPECT_EQ(trace->formatted.size(), 3u);
    manager.startTrace("gnss", trace);
    manager.playSentence("gnss", rmc);
    EXPECT_EQ(trace->sorted, (std::vector<std::string>{"GPRMC " + rmc}));
}

// The AIS unit's answer to a text message it sent, from the loop's own thread.
TEST(FakeSensorManager, TransponderLoopAnswersFromItsThread)
{
    sim::FakeSensorManager manager;
    // Guards acks: the event sink fills it on the loop's thread while the test thread waits and
    // reads.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<int, int>> acks;  // sequential id, type
    manager.setEventSink([&](int id, const std::any& payload, const korvel::event_dispatch::EventIdentity&) {
        // A payload of another type gives null here, and so does a data event that carries another
        // record. Both are passed over along with other event numbers.
        const auto* event = std::any_cast<SensorDataEvent>(&payload);
        const auto ack = event ? std::dynamic_pointer_cast<AisTextMessageAck>(event->data) : nullptr;
        if (id != 14 || !ack)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        acks.emplace_back(ack->sequentialId, int(ack->ackType));
        arrived.notify_all();
    });
    const auto waitFor = [&](size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is checked under the lock, so an answer that came before the wait is not
        // missed. False means that the time ran out first.
        return arrived.wait_for(lock, std::chrono::milliseconds(testsupport::scaled(10000)),
                                [&] { return acks.size() >= count; });
    };
    const std::string abm = "!ECABM,1,1,1,257999000,3,6,5@,0*00";
    // One message in two parts, sent in a single write. It must bring one answer, carrying the
    // sequential id 2 that both parts share.
    const std::string bbm = "!ECBBM,2,1,2,3,14,5@,0*00\r\n!ECBBM,2,2,2,3,14,5@,0*00";
    manager.writeSentence("ais-1", bbm);  // the loop is off: no answer
    manager.setTransponderLoop(true, std::chrono::milliseconds(20));
    manager.writeSentence("ais-1", abm);
    manager.writeSentence("ais-1", bbm);
    manager.writeSentence("ais-1", "$ECVSD,,,,,,,,,,,*00");  // no text message
    ASSERT_TRUE(waitFor(2));
    // The loop can be set anew while it is running. Now the answer comes without delay and has
    // type 4, where the same ABM message got type 0 before.
    manager.setTransponderLoop(true, std::chrono::milliseconds(0), 4u);
    manager.writeSentence("ais-1", abm);
    ASSERT_TRUE(waitFor(3));
    std::lock_guard<std::mutex> lock(mutex);
    // The exact list also shows what was not answered: the write made while the loop was off and
    // the VSD sentence would have added entries before the last one.
    EXPECT_EQ(acks, (std::vector<std::pair<int, int>>{{1, 0}, {2, 3}, {1, 4}}));
}

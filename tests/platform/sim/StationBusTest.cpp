// The station bus between two sensor managers: what a file and a sentence become at the
// receiver and the sender, and the controls that lose, hold, damage or refuse a message.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <thread>

#include "FakeLogger.h"
#include "FakeSensorManager.h"
#include "StationBus.h"
#include "korvel/sensors/SensorData.h"
#include "ulvaric/nmea/NmeaRRT.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using namespace korvel::sensors;
using sim::StationBus;

// One event as the manager's sink received it, with the thread it was posted on, so a test can
// tell its own thread from the bus's.
struct Posted
{
    int id;
    std::any payload;
    std::thread::id thread;
};

// A sensor manager joined to a bus, with one active Routes sensor "r" to write through, that
// records every event it posts. The sink captures this, so a station must stay where it was built
// and not be copied or moved.
struct BusStation
{
    std::shared_ptr<sim::FakeSensorManager> manager = std::make_shared<sim::FakeSensorManager>();
    std::vector<Posted> events;

    BusStation(const std::string& sfi, const std::shared_ptr<StationBus>& bus, const QString& inbox)
    {
        manager->setSfi(sfi);
        korvel::sensors::SensorConfig routes;
        routes.id = "r";
        routes.type = static_cast<int>(SensorType::Routes);
        routes.active = true;
        manager->setConfigs({routes});
        // Set before joining the bus, so no delivery can come ahead of the sink. The vector has no
        // lock: with a threaded bus, read it only once deliveries have stopped.
        manager->setEventSink([this](int id, const std::any& payload, const auto&) {
            events.push_back({id, payload, std::this_thread::get_id()});
        });
        manager->joinBus(bus, inbox);
    }
    // The destructor body runs before the members are destroyed, so the manager leaves the bus
    // while events, which the sink writes to, still exists.
    ~BusStation() { manager->leaveBus(); }

    // T must be the exact payload type of the id, or any_cast throws: SensorDataEvent for 14,
    // SensorBinaryDataEvent for 16 and SensorWriteStatus for 18 in these tests.
    template<class T> std::vector<T> payloads(int id) const
    {
        std::vector<T> out;
        for (const Posted& e : events)
            if (e.id == id)
                out.push_back(std::any_cast<T>(e.payload));
        return out;
    }
    // Returns the message number, which the sender's later write status repeats, so a write can be
    // matched to its outcome.
    uint64_t sendFile(const QString& path, const std::string& to)
    {
        return manager->writeWithOptions("r", path.toStdString(),
                                         {{WriteOption::IsFile, true},
                                          {WriteOption::Destinations, std::vector<std::string>{to}},
                                          {WriteOption::MimeType, std::string("application/zip")}});
    }
    uint64_t sendSentence(const std::string& text, const std::string& to, const std::string& block = {})
    {
        // The values travel as std::any, so lists and strings are built as std::vector and
        // std::string explicitly; a bare literal would be stored as const char*.
        std::map<WriteOption, std::any> options{{WriteOption::IsFile, false},
                                                {WriteOption::Destinations, std::vector<std::string>{to}}};
        if (!block.empty())
            options[WriteOption::BlockId] = block;
        return manager->writeWithOptions("r", text, options);
    }
};

// A complete RRT sentence for route Alpha, version 2. The receiver test expects these same fields
// back, so change both together.
std::string answerText()
{
    ulvaric::nmea::data::NmeaRRT rrt;
    rrt.setAddress("$EI");
    rrt.setRouteName("Alpha");
    rrt.setRouteVersion("2");
    rrt.setRouteStatus('M');
    rrt.setReport('A');
    rrt.setIntendedAppStatus(ulvaric::nmea::data::NmeaRRT::Accepted);
    return rrt.serialize();
}

// Two stations on one manually driven bus. Member order matters: dir and bus are built before the
// stations that use them, and are destroyed after the stations have left.
class StationBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Ten known bytes, so that a full copy and a cut one are easy to tell apart. The file is
        // closed when SetUp returns, before any test sends it.
        QFile file(dir.filePath("route.rtz"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0123456789");
        bus->setLogger(logger);
    }

    QTemporaryDir dir;
    std::shared_ptr<sim::FakeLogger> logger = std::make_shared<sim::FakeLogger>();
    // With manual delivery nothing moves until a test calls deliverAll(), which returns the number
    // of messages it handled.
    std::shared_ptr<StationBus> bus = std::make_shared<StationBus>(StationBus::Delivery::Manual);
    BusStation a{"EI0001", bus, dir.filePath("a")};
    BusStation b{"EI0002", bus, dir.filePath("b")};
};

TEST_F(StationBusTest, AFileLandsUnderTheBusNameWithItsPropertiesAndTheSenderHearsOfIt)
{
    // The same file is sent twice to show that the name in the inbox comes from the bus's block
    // number, not from the source: the copies land as blk-1 and blk-2.
    const uint64_t first = a.sendFile(dir.filePath("route.rtz"), "EI0002");
    const uint64_t second = a.sendFile(dir.filePath("route.rtz"), "EI0002");
    EXPECT_EQ(bus->deliverAll(), 2u);
    const auto files = b.payloads<SensorBinaryDataEvent>(16);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, dir.filePath("b/blk-1").toStdString());
    EXPECT_EQ(files[1].path, dir.filePath("b/blk-2").toStdString());
    EXPECT_EQ(getMEIProperty<std::string>(files[0].properties, MEIProperty::SenderSfi, {}), "EI0001");
    EXPECT_EQ(getMEIProperty<std::string>(files[0].properties, MEIProperty::MimeType, {}), "application/zip");
    EXPECT_EQ(getMEIProperty<uint32_t>(files[1].properties, MEIProperty::BlockNumber, 0), 2u);
    QFile copy(dir.filePath("b/blk-1"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "0123456789");
    const auto outcomes = a.payloads<SensorWriteStatus>(18);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].messageNumber, first);
    EXPECT_EQ(outcomes[1].messageNumber, second);
    EXPECT_TRUE(outcomes[1].success);
    EXPECT_EQ(getMEIProperty<uint32_t>(outcomes[1].properties, MEIProperty::BlockNumber, 0), 2u);
    EXPECT_EQ(bus->counts().files, 2u);
}

// A link left in the inbox at the next block's name, leading anywhere, is passed over: the file
// lands beside it and nothing is made where the link leads.
TEST_F(StationBusTest, AFileNeverLandsThroughALinkInTheInbox)
{
    // Nothing exists at this path, so the link dangles. QFile::exists() follows links and would
    // report the name blk-1 as free, so such a check alone isn't enough to choose a name.
    const QString elsewhere = dir.filePath("elsewhere");
    ASSERT_TRUE(QFile::link(elsewhere, dir.filePath("b/blk-1")));
    a.sendFile(dir.filePath("route.rtz"), "EI0002");
    EXPECT_EQ(bus->deliverAll(), 1u);
    EXPECT_FALSE(QFileInfo::exists(elsewhere)) << "written through the link";
    const auto files = b.payloads<SensorBinaryDataEvent>(16);
    ASSERT_EQ(files.size(), 1u);
    // The block number stays 1 and only a suffix is added; blk-2 is the name of the next block.
    EXPECT_EQ(files[0].path, dir.filePath("b/blk-1-2").toStdString());
    QFile copy(dir.filePath("b/blk-1-2"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "0123456789");
}

TEST_F(StationBusTest, ASentenceBecomesAnRrtDatumAtTheReceiver)
{
    a.sendSentence(answerText(), "EI0002", "N1a");
    bus->deliverAll();
    const auto data = b.payloads<SensorDataEvent>(14);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].dataType, SensorDatatype::Rrt);
    // The cast also proves the concrete type: a datum of another class would give null and stop
    // the test before the fields are read.
    const auto rrt = std::dynamic_pointer_cast<RouteSentenceRRT>(data[0].data);
    ASSERT_TRUE(rrt);
    EXPECT_EQ(rrt->routeName, "Alpha");
    EXPECT_EQ(rrt->routeVersion, "2");
    EXPECT_EQ(rrt->routeStatus, 'M');
    EXPECT_EQ(rrt->report, 'A');
    EXPECT_EQ(rrt->intendedApplicationStatus, 'A');
    EXPECT_EQ(getMEIProperty<std::string>(rrt->properties, MEIProperty::SenderSfi, {}), "EI0001");
    EXPECT_EQ(getMEIProperty<std::string>(rrt->properties, MEIProperty::BlockId, {}), "N1a");
    EXPECT_EQ(a.payloads<SensorWriteStatus>(18).size(), 1u);
    // Writes without receivers, or through another sensor, keep to the manager's own journal.
    a.manager->writeSentence("r", answerText());
    a.manager->writeWithOptions("vdr", "/tmp/x", {{WriteOption::Destinations, std::vector<std::string>{"EI0002"}}});
    EXPECT_EQ(bus->deliverAll(), 0u);
    // The first, delivered sentence is in this journal too: one write over the bus and two that
    // stayed off it make three.
    EXPECT_EQ(a.manager->writes().size(), 3u);
}

// Each control acts on the next message only, so it has to be called before the send. What the
// sender is told can differ from what the receiver got: a dropped or damaged sentence still
// reports success, while an unknown receiver or a failed delivery reports false.
TEST_F(StationBusTest, ControlsLoseDamageOrRefuseTheNextMessage)
{
    struct Case
    {
        const char* what;
        std::function<void()> control;
        bool file;
        size_t received;  // events at B
        bool success;  // of the sender's last event 18
        const char* fate;
    };
    const Case cases[] = {
        {"dropped", [&] { bus->dropNext(); }, false, 0, true, "dropped"},
        {"duplicated", [&] { bus->duplicateNext(); }, false, 2, true, "delivered"},
        {"flipped", [&] { bus->flipNextSentence(); }, false, 0, true, "unparsed"},
        {"unknown receiver", [] {}, true, 0, false, "unknown receiver"},
        {"failed delivery", [&] { bus->failNextDelivery(); }, true, 0, false, "failed"},
        {"truncated", [&] { bus->truncateNextFile(4); }, true, 1, true, "delivered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case, so received counts this case's events alone. After the loop, b still
        // holds the events of the last case, which the check of the cut file needs; keep
        // "truncated" last.
        a.events.clear();
        b.events.clear();
        c.control();
        const std::string to = std::string(c.what) == "unknown receiver" ? "EI0009" : "EI0002";
        if (c.file)
            a.sendFile(dir.filePath("route.rtz"), to);
        else
            a.sendSentence(answerText(), to);
        bus->deliverAll();
        EXPECT_EQ(b.events.size(), c.received);
        const auto outcomes = a.payloads<SensorWriteStatus>(18);
        ASSERT_FALSE(outcomes.empty());
        EXPECT_EQ(outcomes.back().success, c.success);
        EXPECT_EQ(bus->journal().back().fate, c.fate);
    }
    EXPECT_TRUE(logger->contains("unreadable sentence"));
    // Truncating to 4 leaves the first four of the ten bytes. The receiver gets an ordinary file
    // event, so only the content shows the loss.
    QFile cut(QString::fromStdString(b.payloads<SensorBinaryDataEvent>(16).at(0).path));
    ASSERT_TRUE(cut.open(QIODevice::ReadOnly));
    EXPECT_EQ(cut.readAll(), "0123");

    // A refused write gets no number and never travels.
    bus->refuseNextWrite();
    // 0 stands for no message. The refusal is used up by this one call, so the second write goes
    // through and is the single message delivered.
    EXPECT_EQ(a.sendSentence(answerText(), "EI0002"), 0u);
    EXPECT_NE(a.sendSentence(answerText(), "EI0002"), 0u);
    EXPECT_EQ(bus->deliverAll(), 1u);
}

TEST_F(StationBusTest, HeldAndDelayedMessagesWaitAndTheThreadDelivers)
{
    // deliverAll() passes over a held message and returns 0 instead of blocking; after release()
    // the same message goes out.
    bus->holdNext();
    a.sendSentence(answerText(), "EI0002");
    EXPECT_EQ(bus->deliverAll(), 0u);
    bus->release();
    EXPECT_EQ(bus->deliverAll(), 1u);
    // An hour is far longer than the test runs, so the message can't fall due by chance. It is
    // still waiting when the fixture is torn down.
    bus->delayNext(std::chrono::hours(1));
    a.sendSentence(answerText(), "EI0002");
    EXPECT_EQ(bus->deliverAll(), 0u);

    // On its own thread.
    auto threaded = std::make_shared<StationBus>();
    BusStation c{"EI0003", threaded, dir.filePath("c")};
    BusStation d{"EI0004", threaded, dir.filePath("d")};
    c.sendSentence(answerText(), "EI0004");
    ASSERT_TRUE(threaded->waitIdle());
    // Both stations leave before events is read, so the bus thread no longer appends to the
    // unlocked vector. The destructors call leaveBus() again, so a second call has to be harmless.
    c.manager->leaveBus();
    d.manager->leaveBus();
    ASSERT_EQ(d.events.size(), 1u);
    EXPECT_NE(d.events[0].thread, std::this_thread::get_id());
}

}  // namespace

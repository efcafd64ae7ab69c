/*
 * Hands numbered events straight to the event processor, with no dispatcher in between, and checks
 * what becomes of each: passed to its component, ignored, or dropped with a log line. Two tables
 * hold the expectations, one for the ids accepted and one for the lines that bad payloads give,
 * and rightPayload() supplies good ones. Outcomes are read from component signals and from the
 * log, so the log is cleared after the core's start-up and between steps. Whether the core was
 * initialised first matters, as most components exist only afterwards.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <set>
#include <stdexcept>

#include <QFile>
#include <QTemporaryDir>

#include "common/CoreFixture.h"
#include "FakeAlertsManager.h"
#include "FakeServices.h"
#include "core/App.h"
#include "plugin/EventProcessor.h"
#include "gui/GuiBase.h"
#include "korvel/bam/IAlertsManager.h"
#include "korvel/bridge/IBridgeModule.h"
#include "korvel/event_dispatch/Events.h"
#include "korvel/payloads/EventPayloads.h"
#include "korvel/sensors/SensorData.h"
#include "korvel/sensors/SensorEvents.h"
#include "routes/Routes.h"
#include "routes/VoyageProcessor.h"
#include "sensors/DataServer.h"
#include "sensors/Sensors.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using coretest::count;
using korvel::ecs::App;
using korvel::event_dispatch::EventIdentity;

namespace {

// A list separate from the processor's own, so an id added or removed there has to be changed here
// too. The gaps count as well: 15, 21 and 40, for example, must be refused.
const std::set<int> kAccepted{6,  7,  8,  9,  10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 22, 23, 24, 36, 37, 38,
                              39, 41, 42, 43, 46, 47, 52, 53, 55, 56, 57, 59, 60, 61, 65, 66, 70, 73, 75};

EventIdentity from(const std::string& sender)
{
    // Everything but the sender stays empty, so tests that compare senders differ in that one
    // field.
    EventIdentity identity = EventIdentity::empty();
    identity.sender = sender;
    return identity;
}

class EventProcessorTest : public coretest::CoreTest
{
protected:
    // The start-up's own lines are not the subject here.
    App* initializedCore()
    {
        // Hides the base version of the same name; the qualified call is needed, or the method
        // would call itself.
        App* app = CoreTest::initializedCore();
        m_log.logger->clear();
        return app;
    }

    void send(int id, const std::any& payload, const std::string& sender = {})
    {
        // True is expected for each event sent this way, also for wrong payloads, unknown ids and
        // a core not yet initialised. A failure therefore shows in the log and not in the result.
        EXPECT_TRUE(m_processor.ProcessEvent(id, from(sender), payload));
    }

    korvel::ecs::EventProcessorEcdis m_processor;
};

TEST_F(EventProcessorTest, AcceptsExactlyTheListedIds)
{
    for (int id = -200; id <= 200; ++id)
        EXPECT_EQ(m_processor.isEventAcceptable(id), kAccepted.count(id) == 1) << id;
    // The extremes lie far outside the loop's range and would upset a check that did arithmetic
    // with the id or used it as an index.
    EXPECT_FALSE(m_processor.isEventAcceptable(INT_MIN));
    EXPECT_FALSE(m_processor.isEventAcceptable(INT_MAX));
}

// Every id that reads a payload, with the line a wrong or empty payload gives ("" = none).
struct Unpacking
{
    int id;
    const char* message;
    int severity;
};
// Three outcomes: 6 to 10 and 36 are dropped without a word, 11 logs at severity 1, and the rest
// log at severity 4. Where the message is empty, the severity is not looked at.
const Unpacking kUnpacking[] = {
    {6, "", 0},
    {7, "", 0},
    {8, "", 0},
    {9, "", 0},
    {10, "", 0},
    {11, "Error: alert_changed cast error", 1},
    {12, "cast error", 4},
    {13, "cast failed", 4},
    {14, "cast failed", 4},
    {16, "failed to cast event to BinaryFileData", 4},
    {17, "cast error", 4},
    {18, "failed to cast event to SensorWriteStatus", 4},
    {19, "cast failed", 4},
    {20, "cast error", 4},
    {22, "cast error", 4},
    {23, "failed to cast event to sensors_status_added", 4},
    {24, "failed to cast event to sensors_status_removed", 4},
    {36, "", 0},
    {38, "cast error", 4},
    {39, "cast error", 4},
    {46, "cast error", 4},
    {47, "cast error", 4},
    {53, "cast error", 4},
    {55, "cast error", 4},
    {56, "cast error", 4},
    {57, "cast error", 4},
    {59, "cast error", 4},
    {60, "cast error", 4},
    {61, "Failed to cast event", 4},
    {65, "cast error", 4},
    {66, "cast error", 4},
    // Read only once the radar recordings model exists.
    {73, "cast error", 4},
};

TEST_F(EventProcessorTest, WrongOrEmptyPayloadIsDroppedWithItsMessage)
{
    initializedCore();
    // A type no event carries, and nothing at all.
    const std::any wrongPayloads[] = {std::any(2.5f), std::any()};
    for (const auto& row : kUnpacking) {
        for (const auto& payload : wrongPayloads) {
            m_log.logger->clear();
            // A foreign sender, because an event that looks like the module's own echo can be
            // skipped before its payload is read, and the expected line would not come.
            send(row.id, payload, "other");
            const auto lines = m_log.logger->lines();
            if (std::string(row.message).empty()) {
                // The streamed part is evaluated only when the check fails, so front() is not
                // called on an empty list.
                EXPECT_TRUE(lines.empty()) << row.id << ": " << lines.front().text;
                continue;
            }
            ASSERT_EQ(lines.size(), 1u) << row.id;
            EXPECT_EQ(static_cast<int>(lines[0].severity), row.severity) << row.id;
            const std::string& text = lines[0].text;
            // Compares only the end of the line, as the text may begin with something else: for id
            // 12 the last 10 characters must be "cast error".
            EXPECT_EQ(text.substr(text.size() - std::strlen(row.message)), row.message) << row.id;
        }
    }
}

// The right payload of each event that reaches a component.
std::any rightPayload(int id)
{
    using namespace korvel::sensors;
    switch (id) {
    case 12:
    case 19: return std::string("$EIALR,,,,*00");
    case 13: return SwitchSensor{SensorType::Position, SensorDatatype::GnssLatLon, "GPS1", "GPS2"};
    case 14: {
        SensorDataEvent event;
        event.dataType = SensorDatatype::GnssLatLon;
        event.data = std::make_shared<GnssLatLon>();
        return event;
    }
    // The 7 has to match the number under which the component test registers its pending transfer.
    case 18: return SensorWriteStatus{7, true, {}};
    case 20: return SensorConfig{};
    case 36: return static_cast<StartVoyageResult>(0);
    case 46: return InterfaceInfo{"1", "id", "IRadar", "v1.0.0", "radar", {}};
    case 60: return std::string("PWR_PRESSED");
    case 61: return BridgeEvent{};
    case 66: return SensorStatusEvent{SensorDatatype::GnssLatLon, true};
    // Empty for the ids used here that carry nothing to unpack: 37, 41, 42, 70 and 75.
    default: return {};
    }
}

TEST_F(EventProcessorTest, BeforeInitializeEventsAreDroppedQuietlyExceptSensorsAndGui)
{
    // Creates the app without initialising it, so there are no sensors and no gui to pass events
    // to.
    App::GetInstance();
    m_log.logger->clear();
    for (int id : {12, 14, 18, 20, 36, 37, 41, 42, 46, 60, 61, 66, 70, 75}) {
        send(id, rightPayload(id), "other");
        EXPECT_EQ(m_log.logger->count(), 0u) << id;
    }
    // The two exceptions, 13 and 19, each name the component they missed.
    send(13, rightPayload(13));
    EXPECT_EQ(count(*m_log.logger, "sensors is nullptr", 4), 1u);
    send(19, rightPayload(19));
    EXPECT_EQ(count(*m_log.logger, "gui is nullptr", 4), 1u);
}

TEST_F(EventProcessorTest, PortStatusReachesTheSensorsListModelQuietly)
{
    initializedCore();
    send(19, rightPayload(19));
    EXPECT_EQ(m_log.logger->count(), 0u);
}

TEST_F(EventProcessorTest, ComponentsReceiveTheirEventsOnce)
{
    App* app = initializedCore();
    auto* sensors = app->GetSensors();
    // Counts by event id, so a signal raised twice shows as 2, and comparing the whole map also
    // finds one that never came.
    std::map<std::string, int> seen;
    QObject::connect(sensors, &korvel::ecs::sensorsProc::Sensors::sensorSwitched, [&] { ++seen["13"]; });
    QObject::connect(sensors, &korvel::ecs::sensorsProc::Sensors::sensorDataReceived, [&] { ++seen["14"]; });
    QObject::connect(sensors, &korvel::ecs::sensorsProc::Sensors::sensorConfigChanged, [&] { ++seen["20"]; });
    QObject::connect(sensors, &korvel::ecs::sensorsProc::Sensors::dataFromMasterAvaliableChanged,
                     [&] { ++seen["66"]; });
    QObject::connect(app, &App::pluginReady, [&](const InterfaceInfo& info) {
        EXPECT_EQ(info.name, "IRadar");
        ++seen["46"];
    });
    QObject::connect(app->GetGui(), &korvel::ecs::gui::GuiBase::openWidget, [&](const QString& widget) {
        EXPECT_EQ(widget, "OffDialog");
        ++seen["60"];
    });
    auto routesService = std::make_shared<sim::FakeRoutes>();
    app->setRoutesDatabaseManager(routesService->getRoutesDatabaseManager());
    QTemporaryDir dir;
    const QString vdrFile = dir.filePath("vdr.bin");
    // Only creates the file, so that its removal can be seen later; the temporary QFile closes it
    // at the end of the statement.
    QFile(vdrFile).open(QIODevice::WriteOnly);
    app->GetDataServer()->addPendingVdrTransfer(7, vdrFile);

    for (int id : {13, 14, 20, 66, 42, 46, 60, 18})
        send(id, rightPayload(id));
    // Events 42 and 18 were sent too but raise no signal counted here. 42 shows as the call on the
    // routes database, 18 as the pending transfer gone and its file deleted.
    const std::map<std::string, int> expected{{"13", 1}, {"14", 1}, {"20", 1}, {"46", 1}, {"60", 1}, {"66", 1}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(routesService->manager()->database()->calls(), std::vector<std::string>{"resetAllRouteStatuses"});
    EXPECT_TRUE(app->GetDataServer()->pendingVdrTransfers().empty());
    EXPECT_FALSE(QFile::exists(vdrFile));

    send(36, rightPayload(36));
    EXPECT_TRUE(app->GetVoyageProcessor()->isVoyageActivated());
    send(37, std::any());
    EXPECT_FALSE(app->GetVoyageProcessor()->isVoyageActivated());
}

TEST_F(EventProcessorTest, ExceptionFromSensorDataCountsAsCastFailure)
{
    App* app = initializedCore();
    // The lambda runs directly inside the emit, so its exception travels back through the signal
    // into the processor. It is logged there like a bad payload, and send() still gets true.
    QObject::connect(app->GetSensors(), &korvel::ecs::sensorsProc::Sensors::sensorDataReceived,
                     [] { throw std::runtime_error("bad record"); });
    send(14, rightPayload(14));
    EXPECT_EQ(count(*m_log.logger, "cast failed", 4), 1u);
}

TEST_F(EventProcessorTest, OwnEchoesAreNotEvenUnpacked)
{
    initializedCore();
    // A payload of the wrong type would otherwise log.
    send(61, std::any(1), korvel::ecs::kBridgeSenderName);
    EXPECT_EQ(m_log.logger->count(), 0u);
    // The same from anyone else is checked.
    send(61, std::any(1), "bridge");
    EXPECT_EQ(count(*m_log.logger, "Failed to cast event", 4), 1u);
    // Every console sends man overboard under the same identity: each one is looked at.
    send(65, std::any(1), "");
    // Neither an empty sender nor a named one makes this event an echo, so both wrong payloads are
    // unpacked and logged, two lines in all.
    send(65, std::any(1), "sar_model");
    EXPECT_EQ(count(*m_log.logger, "cast error", 4), 2u);
}

TEST_F(EventProcessorTest, IdsWithoutHandlers)
{
    initializedCore();
    // The module's own exit request echoed back is no error.
    send(43, std::any(0));
    // Only severity 2 and above is ruled out; a quieter line may be there, and is cleared before
    // the next part counts every line.
    EXPECT_EQ(coretest::countAtLeast(*m_log.logger, 2), 0u);
    m_log.logger->clear();

    send(52, std::any(std::string("x")));
    send(53, std::any(5));
    // -100, -50 and 69 are not among the accepted ids, yet ProcessEvent() takes them quietly,
    // unlike 1000 and -1 further down. The two sets are not the same.
    send(-100, std::any());
    send(-50, std::any());
    send(69, std::any());
    send(73, std::any(std::filesystem::path("/tmp/record")));
    send(75, std::any());
    EXPECT_EQ(m_log.logger->count(), 0u);

    // The message is shown; the headers refresh finds no NAVTEX service in this fixture.
    send(70, std::any());
    EXPECT_EQ(count(*m_log.logger, "navtex is nullptr", 4), 1u);
    m_log.logger->clear();

    send(1000, std::any());
    send(-1, std::any());
    EXPECT_EQ(count(*m_log.logger, "Unknown eventId: 1000", 4), 1u);
    EXPECT_EQ(count(*m_log.logger, "Unknown eventId: -1", 4), 1u);
}

TEST_F(EventProcessorTest, AlertChangeWithTheRightPayloadIsQuiet)
{
    auto alerts = std::make_shared<sim::FakeAlertsManager>();
    initializedCore()->setAlertManager(alerts);
    // The second field is null, so the processor must cope with a change that brings a reason and
    // nothing else.
    for (unsigned reason : {0u, 1u, 3u})
        send(11, korvel::bam::AlertEventInfo{reason, nullptr});
    EXPECT_EQ(m_log.logger->count(), 0u);
}

}  // namespace

/*
 * Checks the handler that negotiates which console is master, in both directions. Its operations
 * are called directly and the messages they post to the fake dispatcher are inspected; bridge
 * events are fed in, and their effect is read from the role, the waiting flag, the status lines
 * and the node list. The handler reports itself as master when constructed and becomes a slave in
 * initialize(), and until then it ignores events and transfer operations. Tests on the BridgeTest
 * fixture therefore call start() first, while the plain ones build a HostEnv and decide which
 * parts of it exist.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>

#include "common/ComponentFixture.h"
#include "common/ModuleIntake.h"
#include "sensors/BridgeFixture.h"
#include "sensors/MasterSlaveHandler.h"
#include "sensors/Sensors.h"
#include "settings/SensorSettings.h"
#include "settings/Settings.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using components_test::HostEnv;
using korvel::ecs::MasterSlaveHandler;
using korvel::ecs::gui::DeviceNodesSettings;
using namespace bridge_test;

namespace {

// A transfer request from another station, with name and SFI but an empty id, since the dialog is
// given only those two texts.
BridgeEvent request(bool result = false)
{
    return bridgeEvent(BridgeEventType::MasterRequest, result, node("", "EI0002", L"Bridge wing"));
}

// Collects the handler's messages in the order they were posted, and checks on the way that each
// has the handler's sender name and a time stamp. A payload of another type makes any_cast throw,
// which fails the test.
std::vector<BridgeEvent> postedBridgeEvents(const sim::FakeEventDispatcher& dispatcher)
{
    std::vector<BridgeEvent> events;
    for (const auto& posted : dispatcher.posted(61)) {
        EXPECT_EQ(posted.identity.sender, "master_slave_handler");
        EXPECT_GT(posted.identity.timestampUs, 0);
        events.push_back(std::any_cast<BridgeEvent>(posted.payload));
    }
    return events;
}

}  // namespace

TEST(MasterSlaveHandlerTest, BeforeStartActsAsMasterAndOnlyDescribesItself)
{
    HostEnv env;
    env.initializeCore();
    MasterSlaveHandler handler;
    // The role before the start is master; initialize() changes it to slave.
    EXPECT_TRUE(handler.isMaster());
    QSignalSpy request(&handler, &MasterSlaveHandler::masterRequestReceived);
    handler.handleBridgeEvent(bridgeEvent(BridgeEventType::MasterLost));
    // The signal spy above hides the helper of the same name, so the call needs the "::".
    handler.handleBridgeEvent(::request());
    EXPECT_FALSE(handler.isWaitingForMaster());
    EXPECT_EQ(request.count(), 0);

    handler.requestForMaster();
    handler.takeMaster();
    handler.giveMaster("b");
    handler.replyMasterRequest(true);
    // The refused list is reported by the return value, unlike the operations above, which simply
    // post nothing.
    EXPECT_FALSE(handler.setNodes({node("b", "EI0002")}));
    EXPECT_TRUE(env.dispatcher->posted(61).empty());

    // The description is the exception: it needs the core's objects but not a started handler.
    handler.sendNodeInfoToBridgeModule();
    EXPECT_EQ(env.dispatcher->posted(61).size(), 1u);
}

TEST(MasterSlaveHandlerTest, InitializeAnnouncesNodeAndRole)
{
    HostEnv env;
    env.initializeCore();
    env.sensorManager->setSfi("EI0001");
    auto* sensorSettings = env.app->GetSettings()->sensorSettings();
    using korvel::ecs::settings::SensorSettings;
    sensorSettings->setSetting(SensorSettings::DEVICE_NAME, "Console 1");
    sensorSettings->setSetting(SensorSettings::LOCATION, "Bridge centre");
    MasterSlaveHandler handler;
    QSignalSpy role(&handler, &MasterSlaveHandler::isMasterChanged);
    handler.initialize();

    const auto events = postedBridgeEvents(*env.dispatcher);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, static_cast<int32_t>(BridgeEventType::NodeInfoUpdate));
    EXPECT_EQ(events[0].node.sfi, "EI0001");
    EXPECT_EQ(events[0].node.name, L"Console 1");
    EXPECT_EQ(events[0].node.location, L"Bridge centre");
    EXPECT_TRUE(events[0].node.id.empty());
    EXPECT_GT(events[0].node.time, 0);
    // The announcement describes the node as master, although the handler is a slave once
    // initialize() returns.
    EXPECT_TRUE(events[0].node.master);
    EXPECT_TRUE(events[0].result);
    EXPECT_TRUE(events[0].nodes.empty());
    // The signal fires once, with false, for the change from the initial master role to slave.
    ASSERT_EQ(role.count(), 1);
    EXPECT_FALSE(role.at(0).at(0).toBool());
    EXPECT_FALSE(handler.isMaster());
}

TEST(MasterSlaveHandlerTest, NodeInfoNeedsSensorManagerSettingsAndDispatcher)
{
    // Each entry takes away one thing the description is built from or sent through. The last
    // removes nothing, because the loop leaves out initializeCore() for it.
    const std::function<void(HostEnv&)> missing[] = {
        [](HostEnv& env) { env.app->setSensorManager({}); }, [](HostEnv& env) { env.app->setEventDispatcher({}); },
        [](HostEnv&) {},  // the core without its settings
    };
    for (size_t i = 0; i < std::size(missing); ++i) {
        HostEnv env;
        if (i < 2)
            env.initializeCore();
        // The pointer is kept because the second case takes the dispatcher away from the
        // application, and the test must still see that nothing reached it.
        const auto dispatcher = env.dispatcher;
        missing[i](env);
        MasterSlaveHandler handler;
        handler.initialize();
        EXPECT_TRUE(dispatcher->posted(61).empty()) << "case " << i;
        // A missing part is passed over silently; initialize() logs nothing about it.
        EXPECT_EQ(env.logger->count(), 0u) << "case " << i;
    }
}

TEST(MasterSlaveHandlerTest, NameOrLocationChangeResendsNodeInfo)
{
    HostEnv env;
    env.initializeCore();
    auto* s = env.app->GetSettings();
    ASSERT_TRUE(s && s->sensorSettings());
    using korvel::ecs::settings::SensorSettings;
    MasterSlaveHandler handler;
    handler.initialize();
    // Drops the announcement made by initialize(), so that only messages caused by the settings
    // are counted.
    env.dispatcher->clear();

    s->sensorSettings()->setSetting(SensorSettings::DEVICE_NAME, "Wing");
    s->sensorSettings()->setSetting(SensorSettings::LOCATION, "Bridge port");
    s->sensorSettings()->setSetting(SensorSettings::VDR_SFI, "other");
    const auto events = postedBridgeEvents(*env.dispatcher);
    // Three settings change but two messages follow, as VDR_SFI is not part of the description.
    // Each message is a full description, so the second holds the new name as well as the new
    // location.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].node.name, L"Wing");
    EXPECT_EQ(events[1].node.location, L"Bridge port");
}

// What each operation publishes once started.
TEST_F(BridgeTest, OperationsPublishTheirMessages)
{
    start();
    struct Case
    {
        const char* name;
        std::function<void(MasterSlaveHandler&)> call;
        BridgeEventType type;
        bool result;
        // The id expected in the message's node, empty where the operation is not addressed to a
        // particular station.
        std::string nodeId;
    };
    // The result flag is true for all operations except a refusal, where it carries the answer
    // itself.
    const Case cases[] = {
        {"request", [](MasterSlaveHandler& h) { h.requestForMaster(); }, BridgeEventType::MasterRequest, true, ""},
        {"take", [](MasterSlaveHandler& h) { h.takeMaster(); }, BridgeEventType::TakeMaster, true, ""},
        {"give", [](MasterSlaveHandler& h) { h.giveMaster("node-b"); }, BridgeEventType::GiveMaster, true, "node-b"},
        {"accept", [](MasterSlaveHandler& h) { h.replyMasterRequest(true); }, BridgeEventType::MasterReply, true, ""},
        {"refuse", [](MasterSlaveHandler& h) { h.replyMasterRequest(false); }, BridgeEventType::MasterReply, false, ""},
    };
    for (const Case& c : cases) {
        env.dispatcher->clear();
        c.call(*handler());
        const auto events = postedBridgeEvents(*env.dispatcher);
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].type, static_cast<int32_t>(c.type)) << c.name;
        EXPECT_EQ(events[0].result, c.result) << c.name;
        EXPECT_EQ(events[0].node.id, c.nodeId) << c.name;
        EXPECT_TRUE(events[0].nodes.empty()) << c.name;
        // Only a transfer fills in the node: it has the recipient's id, the master flag and a
        // time. For the other operations the node keeps an empty id, no master flag and no time.
        const bool give = c.type == BridgeEventType::GiveMaster;
        EXPECT_EQ(events[0].node.master, give) << c.name;
        EXPECT_EQ(events[0].node.time > 0, give) << c.name;
    }
}

TEST_F(BridgeTest, RequestIsLoggedEvenWithoutDispatcher)
{
    start();
    env.app->setEventDispatcher({});
    handler()->requestForMaster();
    EXPECT_TRUE(env.logged("Sent request for master", 1));
    // The test's own pointer still reaches the dispatcher after the application has lost it, and
    // shows that nothing was posted.
    EXPECT_TRUE(env.dispatcher->posted(61).empty());
}

// Two kinds of event, WaitForMaster and MasterLost, lead to the same waiting state. Whatever their
// order or number, the operator sees one status line until a role result arrives.
TEST_F(BridgeTest, LostMasterShowsOneStatusLineAndForgetsTheMaster)
{
    start({{"b", node("b", "EI0002", L"Wing", {}, true)}});
    ASSERT_EQ(masters(), (std::vector<bool>{true, false}));
    auto* sensors = env.app->GetSensors();
    sensors->initialize();
    handler()->initialize();  // the intake follows the slave role
    // A datum flagged as coming from the master makes master data available, so that there is
    // something to lose later.
    korvel::sensors::SensorDataEvent datum;
    datum.dataType = korvel::sensors::SensorDatatype::GnssLatLon;
    datum.fromMaster = true;
    sensors->setData(datum);
    // The spies are created after setData(), so they count only the changes caused by the events
    // below.
    QSignalSpy noMasterData(sensors, &korvel::ecs::sensorsProc::Sensors::dataFromMasterAvaliableChanged);
    QSignalSpy waiting(handler(), &MasterSlaveHandler::isWaitingForMasterChanged);

    receive(bridgeEvent(BridgeEventType::WaitForMaster, false, node("10.0.0.7", "")));
    receive(bridgeEvent(BridgeEventType::WaitForMaster));
    receive(bridgeEvent(BridgeEventType::MasterLost));
    EXPECT_TRUE(handler()->isWaitingForMaster());
    // Only the first of the three events changes the flag; the other two find it set and send no
    // signal.
    EXPECT_EQ(waiting.count(), 1);
    EXPECT_EQ(messages()->permanentMessagesList(), QStringList{"There is no master in the network."});
    EXPECT_TRUE(messages()->hasPermanentMessage(MasterSlaveHandler::kLostMasterKey));
    EXPECT_EQ(noMasterData.count(), 1);
    EXPECT_EQ(masters(), (std::vector<bool>{false, false}));
    // For this event the node's id holds an address, and the log line prints it as such.
    EXPECT_TRUE(env.logged("wait_for_master event  address: 10.0.0.7", 1));
    EXPECT_FALSE(handler()->isMaster()) << "the role itself is not touched";
}

TEST_F(BridgeTest, RoleResultClearsTheStatusLineAndMarksTheMaster)
{
    start({{"b", node("b", "EI0002")}, {"c", node("c", "EI0003")}});
    receive(bridgeEvent(BridgeEventType::MasterLost));

    // A false result means this console did not get the role, and the node names the station that
    // did. The waiting state ends either way, but no message is shown for a false result.
    receive(bridgeEvent(BridgeEventType::RoleAssigned, false, node("c", "EI0003")));
    EXPECT_FALSE(handler()->isWaitingForMaster());
    EXPECT_TRUE(messages()->permanentMessagesList().isEmpty());
    EXPECT_FALSE(handler()->isMaster());
    EXPECT_TRUE(shownMessages().isEmpty());
    EXPECT_EQ(masters(), (std::vector<bool>{false, true, false}));

    receive(bridgeEvent(BridgeEventType::RoleAssigned, true, node("a", "EI0001")));
    EXPECT_TRUE(handler()->isMaster());
    EXPECT_EQ(shownMessages(), QStringList{"«Master» role assigned to this workstation"});
    // Station c loses its mark in the same step, so at no time after the event do two rows show a
    // master.
    EXPECT_EQ(masters(), (std::vector<bool>{false, false, true})) << "the own row follows the role";
}

// The handler keeps at most one request pending. The signal count goes from 0 on a slave to 1 for
// the first request on the master, stays there while that one is open, and rises to 2 after an
// answer. The time-out adds a third signal, and the next request a fourth.
TEST_F(BridgeTest, RequestsOnTheMasterOpenTheDialogOnce)
{
    start();
    QSignalSpy asked(handler(), &MasterSlaveHandler::masterRequestReceived);
    receive(request());
    EXPECT_EQ(asked.count(), 0) << "only the master answers requests";

    receive(bridgeEvent(BridgeEventType::RoleAssigned, true));
    receive(request());
    receive(request());  // still pending: dropped
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).toString(), "Bridge wing");
    EXPECT_EQ(asked.at(0).at(1).toString(), "EI0002");

    // A role change does not clear the pending request; the answer does.
    receive(bridgeEvent(BridgeEventType::RoleAssigned, true));
    receive(request());
    EXPECT_EQ(asked.count(), 1);
    handler()->replyMasterRequest(false);
    receive(request());
    EXPECT_EQ(asked.count(), 2);

    // The time-out withdraws the dialog with empty texts and clears the request.
    receive(bridgeEvent(BridgeEventType::RequestTimeout));
    ASSERT_EQ(asked.count(), 3);
    EXPECT_TRUE(asked.at(2).at(0).toString().isEmpty());
    EXPECT_TRUE(asked.at(2).at(1).toString().isEmpty());
    receive(request());
    EXPECT_EQ(asked.count(), 4);
}

// On the asking side a refusal and a time-out are each shown to the operator. An acceptance shows
// nothing by itself, because the message about the new role comes with RoleAssigned.
TEST_F(BridgeTest, RepliesAndTimeOutsOnASlaveAreTold)
{
    start();
    receive(bridgeEvent(BridgeEventType::MasterReply, true));
    EXPECT_TRUE(shownMessages().isEmpty());
    receive(bridgeEvent(BridgeEventType::MasterReply, false));
    receive(bridgeEvent(BridgeEventType::RequestTimeout));
    EXPECT_EQ(shownMessages(), (QStringList{"Transfer of the Master rights denied",
                                            "No response from master regarding rights transfer."}));
}

TEST_F(BridgeTest, HeartbeatsAndOfflineReportsReplaceTheList)
{
    start();
    const auto b = node("b", "EI0002", L"Wing", {"10.0.0.2", "10.0.1.2"}, true, 3);
    const auto c = node("c", "EI0003", L"Aft");
    receive(bridgeEvent(BridgeEventType::Heartbeat, false, b, {b, c}));
    // The list in the event has only b and c; the model adds the own row, with its empty id, at
    // the end.
    EXPECT_EQ(ids(), (std::vector<std::string>{"b", "c", ""}));
    EXPECT_TRUE(env.logged("node:EI0002 sent heartbeat", 1));
    EXPECT_TRUE(env.logged("node online:EI0003", 1));
    EXPECT_TRUE(env.logged("10.0.1.2", 0));
    korvel::deviceNodes::Node master;
    ASSERT_TRUE(list()->getMasterNode(master));
    // The sync flags given to b must come through the event and the model unchanged.
    EXPECT_EQ(master.syncFlags, 3);

    // The event names the lost station for the log and carries the stations that remain, which
    // become the new list.
    receive(bridgeEvent(BridgeEventType::NodeOffline, false, c, {b}));
    EXPECT_EQ(ids(), (std::vector<std::string>{"b", ""}));
    EXPECT_TRUE(env.logged("node:EI0003 offline", 1));
}

TEST_F(BridgeTest, NodeDescriptionUpdatesItsRowOnly)
{
    start({{"b", node("b", "EI0002", L"Wing")}});
    receive(bridgeEvent(BridgeEventType::NodeInfoUpdate, false, node("b", "EI0012", L"Port wing")));
    EXPECT_EQ(cell(0, DeviceNodesSettings::NameRole).toString(), "Port wing");
    EXPECT_EQ(cell(0, DeviceNodesSettings::SfiRole).toString(), "EI0012");
    // An unknown id adds no row here; new stations enter only with a complete list, as in a
    // heartbeat.
    receive(bridgeEvent(BridgeEventType::NodeInfoUpdate, false, node("z", "EI0099")));
    EXPECT_EQ(ids(), (std::vector<std::string>{"b", ""}));
}

TEST_F(BridgeTest, TypesItDoesNotHandleChangeNothing)
{
    start({{"b", node("b", "EI0002", L"Wing", {}, true)}});
    // The console is made master first, so that a lost role would be noticed. This also shows a
    // message, which is why the loop compares with a count taken afterwards.
    receive(bridgeEvent(BridgeEventType::RoleAssigned, true, node("b", "EI0002")));
    const auto before = ids();
    const int shown = shownMessages().size();
    QSignalSpy asked(handler(), &MasterSlaveHandler::masterRequestReceived);
    for (int type : {8, 10, 11, -1, 12, 1000}) {
        // The cast brings values to the handler whether or not the enumeration names them. The
        // empty node list is deliberate: a type wrongly treated like a heartbeat would remove b
        // and change the ids.
        receive(bridgeEvent(static_cast<BridgeEventType>(type), false, node("b", "EI0002"), {}));
        EXPECT_TRUE(handler()->isMaster()) << type;
        EXPECT_FALSE(handler()->isWaitingForMaster()) << type;
        EXPECT_EQ(ids(), before) << type;
        EXPECT_EQ(shownMessages().size(), shown) << type;
        EXPECT_TRUE(messages()->permanentMessagesList().isEmpty()) << type;
    }
    EXPECT_EQ(asked.count(), 0);
}

// initialize() still sets the slave role without a GUI root, but later events have no effect: even
// a positive role result leaves the handler a slave.
TEST(MasterSlaveHandlerTest, WithoutGuiRootReceivedMessagesAreIgnored)
{
    HostEnv env;
    MasterSlaveHandler handler;
    handler.initialize();
    handler.handleBridgeEvent(bridgeEvent(BridgeEventType::MasterLost));
    handler.handleBridgeEvent(bridgeEvent(BridgeEventType::RoleAssigned, true));
    EXPECT_FALSE(handler.isWaitingForMaster());
    EXPECT_FALSE(handler.isMaster());
}

TEST_F(BridgeTest, OnlineNodesComeFromTheBridgeModule)
{
    start();
    // Start-up lines are dropped so that the count below covers only the calls in this test.
    env.logger->clear();
    std::map<std::string, NodeInfo> online;
    EXPECT_TRUE(handler()->getOnlineNodes(online));
    // A bridge that has no answer gives false without a log line, while a missing bridge gives
    // false and is logged.
    bridge->setOnlineNodes(std::nullopt);
    EXPECT_FALSE(handler()->getOnlineNodes(online));
    EXPECT_EQ(env.logger->count(), 0u);
    env.app->setBridgeModule({});
    EXPECT_FALSE(handler()->getOnlineNodes(online));
    EXPECT_TRUE(env.logged("bridge is nullptr", 4));
}

// The bus gives the module its own messages back; they are never handled as the bridge's.
TEST_F(BridgeTest, OwnEchoesFromTheBusAreNotHandled)
{
    start();
    auto intake = std::make_shared<testsupport::ModuleIntake>();
    env.dispatcher->subscribe(intake, 0);
    // With synchronous delivery an echo comes back inside the posting call itself, so the checks
    // below need no waiting.
    env.dispatcher->setDelivery(sim::FakeEventDispatcher::Delivery::Synchronous);
    env.dispatcher->setLoopBack(true);
    auto identity = korvel::event_dispatch::EventIdentity::empty();
    // The bridge's sender name sets this event apart from the handler's own, which are sent as
    // "master_slave_handler".
    identity.sender = "bridge_module";
    env.dispatcher->deliver(61, identity, std::any(bridgeEvent(BridgeEventType::RoleAssigned, true)));
    // This proves that events from the bus do reach the handler; otherwise ignored echoes would
    // prove nothing. The master role is also needed because a slave drops requests anyway.
    ASSERT_TRUE(handler()->isMaster());
    QSignalSpy asked(handler(), &MasterSlaveHandler::masterRequestReceived);
    const auto ownRow = list()->rowCount() - 1;
    const QString ownSfi = cell(ownRow, DeviceNodesSettings::SfiRole).toString();
    env.logger->clear();

    handler()->requestForMaster();  // a request the master would answer
    handler()->sendNodeInfoToBridgeModule();  // a description with the own row's empty id
    EXPECT_EQ(env.dispatcher->posted(61).size(), 2u);
    EXPECT_EQ(asked.count(), 0);
    EXPECT_EQ(cell(ownRow, DeviceNodesSettings::SfiRole).toString(), ownSfi);
    // A handled echo would have written lines of its own, so a single line confirms that both
    // messages were dropped on return.
    EXPECT_EQ(env.logger->count(), 1u) << "only the request's own line";
}

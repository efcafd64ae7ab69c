#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/ComponentFixture.h"
#include "sensors/MasterSlaveHandler.h"
#include "settings/SensorSettings.h"
#include "settings/Settings.h"

using components_test::HostEnv;
using korvel::ecs::MasterSlaveHandler;

namespace {

BridgeEvent bridge(BridgeEventType type, bool result = false)
{
    BridgeEvent event;
    event.type = static_cast<int32_t>(type);
    event.result = result;
    event.node.sfi = "EI0002";
    event.node.name = L"Bridge wing";
    return event;
}

std::vector<BridgeEvent> postedBridgeEvents(const sim::FakeEventDispatcher& dispatcher)
{
    std::vector<BridgeEvent> events;
    for (const auto& posted : dispatcher.posted(61)) {
        EXPECT_EQ(posted.identity.sender, "master_slave_handler");
        events.push_back(std::any_cast<BridgeEvent>(posted.payload));
    }
    return events;
}

}  // namespace

TEST(MasterSlaveHandlerTest, ActsAsMasterUntilStarted)
{
    HostEnv env;
    MasterSlaveHandler handler;
    EXPECT_TRUE(handler.isMaster());
    QSignalSpy request(&handler, &MasterSlaveHandler::masterRequestReceived);
    handler.handleBridgeEvent(bridge(BridgeEventType::MasterRequest));
    handler.replyMasterRequest(true);
    EXPECT_EQ(request.count(), 0);
    EXPECT_TRUE(env.dispatcher->posted(61).empty());
}

TEST(MasterSlaveHandlerTest, InitializeAnnouncesNodeAndRole)
{
    HostEnv env;
    env.sensorManager->setSfi("EI0001");
    MasterSlaveHandler handler;
    QSignalSpy role(&handler, &MasterSlaveHandler::isMasterChanged);
    handler.initialize();

    const auto events = postedBridgeEvents(*env.dispatcher);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, static_cast<int32_t>(BridgeEventType::NodeInfoUpdate));
    EXPECT_EQ(events[0].node.sfi, "EI0001");
    EXPECT_TRUE(events[0].node.master);
    EXPECT_TRUE(events[0].result);
    ASSERT_EQ(role.count(), 1);
    EXPECT_FALSE(role.at(0).at(0).toBool());
    EXPECT_FALSE(handler.isMaster());
}

TEST(MasterSlaveHandlerTest, WithoutSensorManagerNoNodeInfoIsSent)
{
    HostEnv env;
    env.app->setSensorManager({});
    MasterSlaveHandler handler;
    handler.initialize();
    EXPECT_TRUE(env.dispatcher->posted(61).empty());
}

// Role decisions and the rights transfer, once started and with the GUI root in place.
TEST(MasterSlaveHandlerTest, FollowsRoleAndAnswersRequests)
{
    HostEnv env;
    env.initializeCore();
    ASSERT_TRUE(env.app->GetGui());
    MasterSlaveHandler handler;
    handler.initialize();
    env.dispatcher->clear();
    QSignalSpy request(&handler, &MasterSlaveHandler::masterRequestReceived);

    handler.handleBridgeEvent(bridge(BridgeEventType::MasterRequest));
    EXPECT_EQ(request.count(), 0) << "only the master answers requests";

    handler.handleBridgeEvent(bridge(BridgeEventType::MasterLost));
    EXPECT_TRUE(handler.isWaitingForMaster());
    handler.handleBridgeEvent(bridge(BridgeEventType::RoleAssigned, true));
    EXPECT_TRUE(handler.isMaster());
    EXPECT_FALSE(handler.isWaitingForMaster());

    handler.handleBridgeEvent(bridge(BridgeEventType::MasterRequest));
    handler.handleBridgeEvent(bridge(BridgeEventType::MasterRequest));  // still pending: dropped
    ASSERT_EQ(request.count(), 1);
    EXPECT_EQ(request.at(0).at(0).toString(), "Bridge wing");
    EXPECT_EQ(request.at(0).at(1).toString(), "EI0002");

    handler.replyMasterRequest(false);
    auto events = postedBridgeEvents(*env.dispatcher);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, static_cast<int32_t>(BridgeEventType::MasterReply));
    EXPECT_FALSE(events[0].result);

    // A new request after the answer; its time-out withdraws the dialog with empty texts.
    handler.handleBridgeEvent(bridge(BridgeEventType::MasterRequest));
    handler.handleBridgeEvent(bridge(BridgeEventType::RequestTimeout));
    ASSERT_EQ(request.count(), 3);
    EXPECT_TRUE(request.at(2).at(0).toString().isEmpty());

    handler.handleBridgeEvent(bridge(BridgeEventType::RoleAssigned, false));
    EXPECT_FALSE(handler.isMaster());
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
    env.dispatcher->clear();

    s->sensorSettings()->setSetting(SensorSettings::DEVICE_NAME, "Wing");
    s->sensorSettings()->setSetting(SensorSettings::LOCATION, "Bridge port");
    const auto events = postedBridgeEvents(*env.dispatcher);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].node.name, L"Wing");
    EXPECT_EQ(events[1].node.location, L"Bridge port");
}

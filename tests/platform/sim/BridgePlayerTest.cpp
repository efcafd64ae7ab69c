/*
 * Checks how a simulated bridge passes the master role between the console and its peers. The
 * fixture puts a bridge player, a fake module and a recording handler on one dispatcher that
 * delivers synchronously and loops posts back, so what a test publishes has reached the player,
 * and its direct answers the handler, by the time the post returns. Answers the player delays, and
 * heartbeats on its timer, have to be waited for. Tests then compare the recorded events with what
 * the player and the module say about nodes and master.
 */
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTest>

#include <vector>

#include "BridgePlayer.h"
#include "common/TestSupport.h"
#include "FakeEventDispatcher.h"
#include "FakeServices.h"

ECS_STARTS_THREADS;

using namespace std::chrono_literals;

namespace {

// The module's side of the bus: what the bridge tells it.
struct Console : korvel::event_dispatch::IEventHandler
{
    std::vector<BridgeEvent> received;
    // Loop back brings the test's own posts here too, under the same id 61, so only the sender
    // tells the player's events apart. Without this check each publish would add its own event to
    // the record. A payload of another type from the player makes the cast throw.
    void onEvent(int, const korvel::event_dispatch::EventIdentity& identity, const std::any& payload) override
    {
        if (identity.sender == sim::BridgePlayer::kSenderName)
            received.push_back(std::any_cast<BridgeEvent>(payload));
    }
    std::shared_ptr<korvel::event_dispatch::ISynchronizationContext> getSynchronizationContext() const override
    {
        return {};
    }
    bool isEventAcceptable(int id) const override { return id == 61; }

    // Cuts the record down to its type numbers in order of arrival, so one comparison covers
    // count, kind and order.
    std::vector<int> types() const
    {
        std::vector<int> out;
        for (const auto& event : received)
            out.push_back(event.type);
        return out;
    }
};

class BridgePlayerTest : public ::testing::Test
{
protected:
    // The console subscribes before the player starts, so nothing sent from the start on is
    // missed. The hour between heartbeats keeps the timer out of the record: the heartbeats seen
    // are then those that come with a change of role. The short grant delay still leaves a moment
    // in which a request is unanswered.
    void make(const QStringList& peers)
    {
        dispatcher->setDelivery(sim::FakeEventDispatcher::Delivery::Synchronous);
        dispatcher->setLoopBack(true);
        dispatcher->subscribe(console, 0);
        player = std::make_shared<sim::BridgePlayer>(dispatcher, module, peers);
        player->setHeartbeatInterval(3600s);
        player->setGrantDelay(10ms);
        player->start();
    }
    // What the module publishes.
    void publish(BridgeEventType type, const std::string& nodeId = {})
    {
        BridgeEvent event;
        event.type = static_cast<int32_t>(type);
        event.result = true;
        event.node.id = nodeId;
        // Only a description carries the station's own data; the other types get by with the node
        // id, which may be empty.
        if (type == BridgeEventType::NodeInfoUpdate) {
            event.node.sfi = "EI0001";
            event.node.name = L"Console";
        }
        auto identity = korvel::event_dispatch::EventIdentity::empty();
        // Must differ from the player's sender name, or the console would record these posts as
        // answers.
        identity.sender = "master_slave_handler";
        dispatcher->postEvent(61, std::any(event), identity);
    }
    // Asks the module and not the player, so the tests see the node list as the module hands it
    // out. A refusal is noted as a failure, and the map is still returned.
    std::map<std::string, NodeInfo> online() const
    {
        std::map<std::string, NodeInfo> nodes;
        EXPECT_TRUE(module->onlineNodes(nodes));
        return nodes;
    }

    std::shared_ptr<sim::FakeEventDispatcher> dispatcher = std::make_shared<sim::FakeEventDispatcher>();
    std::shared_ptr<sim::FakeBridgeModule> module = std::make_shared<sim::FakeBridgeModule>();
    std::shared_ptr<Console> console = std::make_shared<Console>();
    // Null until a test makes it, since the peers differ per test. Declared last, so this
    // reference is dropped before those to the dispatcher and the module.
    std::shared_ptr<sim::BridgePlayer> player;
};

// The event keeps its type as a plain integer, so the enum values are converted once for comparing
// with types().
constexpr int kRole = static_cast<int>(BridgeEventType::RoleAssigned);
constexpr int kHeartbeat = static_cast<int>(BridgeEventType::Heartbeat);
constexpr int kReply = static_cast<int>(BridgeEventType::MasterReply);

}  // namespace

TEST_F(BridgePlayerTest, ALoneConsoleGetsTheRoleOnceOnline)
{
    make({});
    EXPECT_TRUE(online().empty());
    EXPECT_EQ(player->master(), "");
    publish(BridgeEventType::NodeInfoUpdate);
    ASSERT_EQ(console->types(), (std::vector<int>{kRole, kHeartbeat}));
    EXPECT_TRUE(console->received[0].result);
    // The description was published with an empty id; the player is the one that names this node
    // "console".
    EXPECT_EQ(console->received[0].node.id, "console");
    ASSERT_EQ(console->received[1].nodes.size(), 1u);
    EXPECT_EQ(console->received[1].nodes[0].sfi, "EI0001");
    EXPECT_TRUE(console->received[1].nodes[0].master);
    EXPECT_EQ(player->master(), "console");
    EXPECT_EQ(online().size(), 1u);

    // A second description changes the node, not the role.
    publish(BridgeEventType::NodeInfoUpdate);
    // Still the role and the heartbeat of the first description; granting again would make it
    // four.
    EXPECT_EQ(console->received.size(), 2u);
    const QJsonObject report = sim::bridgeSection(player.get()).toObject();
    EXPECT_EQ(report.value("master").toString(), "console");
    EXPECT_EQ(report.value("nodes").toInt(), 1);
}

TEST_F(BridgePlayerTest, APeerHoldsTheRoleAndGrantsARequestLater)
{
    make({"Wing", "Aft"});
    // Peers are numbered from 1 in the order given, and the first starts as master. Their station
    // codes begin after the console's EI0001, so peer-2 has EI0003.
    const auto before = online();
    ASSERT_EQ(before.size(), 2u);
    EXPECT_TRUE(before.at("peer-1").master);
    EXPECT_EQ(before.at("peer-1").name, L"Wing");
    EXPECT_EQ(before.at("peer-2").sfi, "EI0003");
    // Placed as a console on the module's default settings places itself: the list reads alike.
    EXPECT_EQ(before.at("peer-2").location, L"BRIDGE");

    publish(BridgeEventType::NodeInfoUpdate);
    ASSERT_EQ(console->types(), (std::vector<int>{kRole, kHeartbeat}));
    // The same event type, but a false result and the holder's id: the console learns that another
    // station is master.
    EXPECT_FALSE(console->received[0].result);
    EXPECT_EQ(console->received[0].node.id, "peer-1");
    EXPECT_EQ(console->received[1].nodes.size(), 3u);

    publish(BridgeEventType::TakeMaster);  // there is a master: nothing
    publish(BridgeEventType::MasterRequest);
    EXPECT_EQ(console->received.size(), 2u) << "the peer takes its time";
    // Two events are there already; the reply, the role and the heartbeat make five.
    ASSERT_TRUE(testsupport::waitFor([&] { return console->received.size() >= 5u; }));
    ASSERT_EQ(console->types(), (std::vector<int>{kRole, kHeartbeat, kReply, kRole, kHeartbeat}));
    EXPECT_TRUE(console->received[2].result);
    EXPECT_TRUE(console->received[3].result);
    EXPECT_EQ(player->master(), "console");
    EXPECT_FALSE(online().at("peer-1").master);

    // The master hands the role on; an unknown station gets nothing.
    publish(BridgeEventType::GiveMaster, "nobody");
    EXPECT_EQ(player->master(), "console");
    publish(BridgeEventType::GiveMaster, "peer-2");
    EXPECT_EQ(player->master(), "peer-2");
    EXPECT_FALSE(console->received.back().nodes.empty());
    EXPECT_EQ(sim::bridgeSection(player.get()).toObject().value("nodes").toInt(), 3);
}

// A workstation beside the console that does not hold the role: the console takes it.
TEST_F(BridgePlayerTest, AWorkstationWithoutTheRoleLeavesItToTheConsole)
{
    dispatcher->setDelivery(sim::FakeEventDispatcher::Delivery::Synchronous);
    dispatcher->setLoopBack(true);
    dispatcher->subscribe(console, 0);
    // Repeats the steps of make, but without a peer list, so that the station can be added before
    // the start and nobody holds the role.
    player = std::make_shared<sim::BridgePlayer>(dispatcher, module);
    player->setHeartbeatInterval(3600s);
    player->addWorkstation("EI0002", "Peer");
    player->start();
    ASSERT_EQ(online().size(), 1u);
    EXPECT_EQ(online().begin()->second.sfi, "EI0002");
    EXPECT_EQ(online().begin()->second.location, L"BRIDGE");
    EXPECT_FALSE(online().begin()->second.master);
    publish(BridgeEventType::NodeInfoUpdate);
    ASSERT_EQ(console->types(), (std::vector<int>{kRole, kHeartbeat}));
    EXPECT_TRUE(console->received[0].result);
    EXPECT_EQ(player->master(), "console");
    EXPECT_EQ(console->received[1].nodes.size(), 2u);
}

TEST_F(BridgePlayerTest, HeartbeatsListTheConsoleOnceItIsOnline)
{
    make({});
    // Replaces the hour set in make, on a player that is already running.
    player->setHeartbeatInterval(20ms);
    // Four intervals in which nothing may come.
    QTest::qWait(80);
    EXPECT_TRUE(console->received.empty()) << "no heartbeat before the console is online";
    publish(BridgeEventType::NodeInfoUpdate);
    // The description accounts for two events. Nothing more is published, so the third and fourth
    // can only come from the timer.
    ASSERT_TRUE(testsupport::waitFor([&] { return console->received.size() >= 4u; }));
    EXPECT_EQ(console->received.back().type, kHeartbeat);
}

TEST(BridgeSection, WithoutPlayerTheBridgeIsEmpty)
{
    const QJsonObject report = sim::bridgeSection(nullptr).toObject();
    EXPECT_EQ(report.value("master").toString(), "");
    EXPECT_EQ(report.value("nodes").toInt(), 0);
}

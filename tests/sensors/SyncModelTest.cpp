/*
 * Checks which kinds of synchronisation are offered for the flags in the master's node
 * information, and what a request publishes. Two tests feed bridge events through the fixture and
 * read what was posted under id 68, while the third uses a bare SyncModel with no workstation list
 * behind it. A refused request posts nothing; an accepted one posts a single event that carries
 * the kind.
 */
#include <gtest/gtest.h>

#include "korvel/sync/ISynchronizationPlugin.h"
#include "sensors/BridgeFixture.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using korvel::ecs::gui::SyncModel;
using namespace bridge_test;

// Which kinds the master's sync flags offer, and what synchronising publishes.
TEST_F(BridgeTest, MasterOffersKindsByItsSyncFlags)
{
    start();
    struct Case
    {
        int64_t flags;
        // Indexed by kind + 1, so offered[3] is kind 2. Flags 1 offer kinds 0 and 2, flags 2 offer
        // 1 and 2, and kind 3 needs both bits.
        bool offered[6];  // kinds -1 .. 4
    };
    const Case cases[] = {
        {0, {false, false, false, false, false, false}},
        {1, {false, true, false, true, false, false}},
        {2, {false, false, true, true, false, false}},
        {3, {false, true, true, true, true, false}},
    };
    for (const Case& c : cases) {
        receive(
            bridgeEvent(BridgeEventType::Heartbeat, false, {}, {node("m", "EI0009", L"Master", {}, true, c.flags)}));
        for (int kind = -1; kind <= 4; ++kind) {
            // Drops the event of the previous kind, so the count below is this call's alone.
            env.dispatcher->clear();
            EXPECT_EQ(sync()->masterSyncAvailable(kind), c.offered[kind + 1]) << c.flags << " kind " << kind;
            EXPECT_EQ(sync()->synchronize(kind), c.offered[kind + 1]) << c.flags << " kind " << kind;
            const auto posted = env.dispatcher->posted(68);
            ASSERT_EQ(posted.size(), c.offered[kind + 1] ? 1u : 0u) << c.flags << " kind " << kind;
            if (!posted.empty()) {
                EXPECT_EQ(std::any_cast<int>(posted[0].payload), kind);
                EXPECT_TRUE(posted[0].identity.sender.empty());
                EXPECT_GT(posted[0].identity.timestampUs, 0);
            }
        }
    }
    EXPECT_TRUE(sync()->masterSyncAvailable(korvel::sync::SyncType::All));
}

TEST_F(BridgeTest, WithoutMasterNothingIsSynchronised)
{
    start({{"b", node("b", "EI0002", L"Wing", {}, false, 3)}});
    EXPECT_FALSE(sync()->synchronize(0));
    EXPECT_TRUE(env.dispatcher->posted(68).empty());
    EXPECT_TRUE(env.logged("cannot get the master node's information", 4));

    receive(bridgeEvent(BridgeEventType::RoleAssigned, false, node("b", "EI0002")));
    // Availability is read from the master's flags, so it stays true without a dispatcher, but
    // synchronize must then report false.
    env.app->setEventDispatcher({});
    EXPECT_TRUE(sync()->masterSyncAvailable(0));
    EXPECT_FALSE(sync()->synchronize(0)) << "no dispatcher: nothing asked";
}

TEST(SyncModelTest, WithoutWorkstationListNothingIsOffered)
{
    testsupport::HostEnv env;
    SyncModel model;
    EXPECT_FALSE(model.masterSyncAvailable(3));
    EXPECT_TRUE(env.logged("null ptr error", 4));
    EXPECT_FALSE(model.synchronize(3));
    EXPECT_TRUE(env.dispatcher->posted(68).empty());
}

// Own-ship objects as own ship, the anchor watch and the chart window use them.
#include <gtest/gtest.h>

#include "FakeSDKScene.h"
#include "FakeSdkManager.h"

#include <functional>
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using sim::FakeSdkManager;

namespace {

// Own ship fixed once a minute from time 0 on the ship's clock `now`: fix i at `position(i)`.
void fixEveryMinute(FakeSdkManager& sdk, qint64& now, int fixes, const std::function<QGeoCoordinate(int)>& position)
{
    auto own = sdk.ownShipManager()->ownShip(0).lock();
    ASSERT_TRUE(own);
    sdk.fakeOwnShipManager().fakeOwnShip(0)->setClock([&now] { return now; });
    for (int i = 0; i < fixes; ++i) {
        now = qint64(i) * 60000;
        own->setPosition(position(i));
    }
}

}  // namespace

TEST(OwnShipManager, TwoObjectsKeepAttributesPositionAndTrack)
{
    FakeSdkManager sdk;
    IOwnShipManager* manager = sdk.ownShipManager();
    ASSERT_TRUE(manager);
    auto own = manager->ownShip(0).lock();
    auto second = manager->ownShip(1).lock();
    ASSERT_TRUE(own && second);
    EXPECT_NE(own, second);
    EXPECT_TRUE(manager->ownShip(2).expired());
    EXPECT_TRUE(manager->ownShip(-1).expired());

    const struct
    {
        int code;
        QVariant value;
    } attributes[] = {{VAC_CourseOverGround, 78.9}, {VAC_Heading, 77.4},  {VAC_SpeedOverGround, 12.1},
                      {VAC_RateOfTurn, 0.2},        {VAC_CcrpBow, 120.0}, {VAC_SafetyDepth, 9.5}};
    for (const auto& a : attributes)
        EXPECT_TRUE(own->setAttribute(a.code, a.value));
    for (const auto& a : attributes) {
        QVariant value;
        ASSERT_TRUE(own->getAttribute(a.code, value));
        EXPECT_EQ(value, a.value);
    }
    QVariant untouched = 5;
    EXPECT_FALSE(second->getAttribute(VAC_Heading, untouched));
    EXPECT_EQ(untouched, QVariant(5));

    sdk.fakeOwnShipManager().fakeOwnShip(0)->refuseAttribute(VAC_SafetyHeight, true);
    EXPECT_FALSE(own->setAttribute(VAC_SafetyHeight, 30.0));
    EXPECT_FALSE(own->getAttribute(VAC_SafetyHeight, untouched));

    QGeoCoordinate position(1, 1);
    own->position(position);
    EXPECT_FALSE(position.isValid());
    own->setPosition(QGeoCoordinate(54.49, 2.94));
    own->setPosition(QGeoCoordinate(54.491, 2.941));
    own->position(position);
    EXPECT_EQ(position, QGeoCoordinate(54.491, 2.941));
    EXPECT_EQ(sdk.fakeOwnShipManager().fakeOwnShip(0)->track().size(), 2u);
    own->resetTrack();
    EXPECT_TRUE(sdk.fakeOwnShipManager().fakeOwnShip(0)->track().empty());
    EXPECT_EQ(sdk.journal().entries("ISdkOwnShip::setPosition").size(), 2u);
    EXPECT_EQ(sdk.journal().entries("ISdkOwnShip::resetTrack").size(), 1u);
}

TEST(OwnShipManager, DestroyedObjectsExpireForTheirHolders)
{
    FakeSdkManager sdk;
    std::weak_ptr<ISdkOwnShip> weak = sdk.ownShipManager()->ownShip(1);
    sdk.fakeOwnShipManager().destroyOwnShip(1);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(sdk.ownShipManager()->ownShip(1).expired());
    EXPECT_FALSE(sdk.ownShipManager()->ownShip(0).expired());
    sdk.setOwnShipManagerPresent(false);
    EXPECT_EQ(sdk.ownShipManager(), nullptr);
}

TEST(OwnShipManager, AnchorAlarmFromTheMainScenesWatchOrAsSet)
{
    FakeSdkManager sdk;
    auto main = std::make_shared<sim::FakeSDKScene>();
    main->setName("main");
    sdk.ownShipManager()->setScenes({main.get(), nullptr});
    auto own = sdk.ownShipManager()->ownShip(0).lock();
    own->setPosition(QGeoCoordinate(54.5, 3.0));
    EXPECT_FALSE(own->isAnchorWatchAlarm());

    main->setPortrayalParameter(PP_AnchorWatchRadius, 100.0);
    main->setPortrayalParameter(PP_AnchorWatchLongitude, 3.0);
    main->setPortrayalParameter(PP_AnchorWatchLatitude, 54.5);
    main->setPortrayalParameter(PP_AnchorWatchOn, true);
    EXPECT_FALSE(own->isAnchorWatchAlarm());
    own->setPosition(QGeoCoordinate(54.5011, 3.0));  // about 122 m north
    EXPECT_TRUE(own->isAnchorWatchAlarm());
    main->setPortrayalParameter(PP_AnchorWatchOn, false);
    EXPECT_FALSE(own->isAnchorWatchAlarm());

    sdk.fakeOwnShipManager().fakeOwnShip(0)->setAnchorWatchAlarm(true);
    EXPECT_TRUE(own->isAnchorWatchAlarm());
}

TEST(OwnShipManager, ScenesDrawOwnShipAndRepaintOnItsChanges)
{
    FakeSdkManager sdk;
    auto main = std::make_shared<sim::FakeSDKScene>();
    int changes = 0;
    main->setChangeListener([&](int) { ++changes; });
    sdk.ownShipManager()->setScenes({main.get()});
    auto own = sdk.ownShipManager()->ownShip(0).lock();
    changes = 0;
    own->setPosition(QGeoCoordinate(54.5, 3.0));
    own->setAttribute(VAC_Heading, 45.0);
    EXPECT_EQ(changes, 2);
    const sim::SceneSnapshot snapshot = main->snapshot();
    EXPECT_EQ(snapshot.ownShipPosition, QGeoCoordinate(54.5, 3.0));
    EXPECT_EQ(snapshot.ownShip.heading, 45.0);
    // A scene that is gone is skipped.
    main.reset();
    own->setAttribute(VAC_Heading, 46.0);
}

TEST(OwnShipManager, ManOverboardMark)
{
    FakeSdkManager sdk;
    IOwnShipManager* manager = sdk.ownShipManager();
    EXPECT_FALSE(manager->removeMobMark(1));
    EXPECT_FALSE(manager->addMobMark(QGeoCoordinate()));
    EXPECT_TRUE(manager->addMobMark(QGeoCoordinate(54.5, 3.0)));
    EXPECT_EQ(sdk.fakeOwnShipManager().mobMark(), QGeoCoordinate(54.5, 3.0));
    EXPECT_TRUE(manager->removeMobMark(1));
    EXPECT_FALSE(sdk.fakeOwnShipManager().mobMark());

    // Refusals change nothing.
    sdk.fakeOwnShipManager().setMobFailing("addMobMark", true);
    EXPECT_FALSE(manager->addMobMark(QGeoCoordinate(54.5, 3.0)));
    EXPECT_FALSE(sdk.fakeOwnShipManager().mobMark());
    sdk.fakeOwnShipManager().setMobFailing("addMobMark", false);
    ASSERT_TRUE(manager->addMobMark(QGeoCoordinate(54.5, 3.0)));
    sdk.fakeOwnShipManager().setMobFailing("removeMobMark", true);
    EXPECT_FALSE(manager->removeMobMark(1));
    EXPECT_EQ(sdk.fakeOwnShipManager().mobMark(), QGeoCoordinate(54.5, 3.0));
    EXPECT_EQ(sdk.fakeOwnShipManager().fakeOwnShip(0)->snapshot().mobMark, QGeoCoordinate(54.5, 3.0));
}

// A console runs for weeks: the engine's records keep what is asked of them and no more. The call
// journal keeps its newest calls; own ship's track the longest past track drawn.
TEST(OwnShipManager, AWeekOfFixesKeepsTheJournalAndTrackBounded)
{
    FakeSdkManager sdk;
    const auto ship = sdk.fakeOwnShipManager().fakeOwnShip(0);
    qint64 now = 0;
    // A fix a minute for a week.
    const int fixes = 7 * 24 * 60;
    ASSERT_NO_FATAL_FAILURE(
        fixEveryMinute(sdk, now, fixes, [](int i) { return QGeoCoordinate(54.0 + i * 1e-6, 3.0); }));
    const auto track = ship->track();
    ASSERT_FALSE(track.empty());
    EXPECT_EQ(track.back().first, now);
    EXPECT_LE(now - track.front().first, sim::FakeSdkOwnShip::kTrackKeptMs + 3600 * 1000);
    // The longest past track is all there, one stretch of a point a minute: letting go of the
    // oldest hour moves no jump into it.
    const auto past = ship->pastTrack(sim::FakeSdkOwnShip::kTrackKeptMs / 1000.0, 60000);
    ASSERT_EQ(past.size(), 1u);
    EXPECT_EQ(past.front().size(), std::size_t(sim::FakeSdkOwnShip::kTrackKeptMs / 60000 + 1));

    const auto positions = sdk.journal().entries("ISdkOwnShip::setPosition");
    EXPECT_LE(sdk.journal().size(), sim::CallJournal::kCapacity);
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back().args.at(1).value<QGeoCoordinate>(), QGeoCoordinate(54.0 + (fixes - 1) * 1e-6, 3.0));
    EXPECT_GE(sdk.journal().dropped() + sdk.journal().size(), std::size_t(fixes));
}

// A jump in the kept track still breaks it where it was after the oldest fixes are let go.
TEST(OwnShipManager, AJumpStaysWhereItWasWhenTheOldestFixesGo)
{
    FakeSdkManager sdk;
    const auto ship = sdk.fakeOwnShipManager().fakeOwnShip(0);
    qint64 now = 0;
    // A fix a minute for 15 h; a degree east at 14 h, farther than any ship sails in a minute.
    const int fixes = 15 * 60;
    const int jumpAt = 14 * 60;
    ASSERT_NO_FATAL_FAILURE(
        fixEveryMinute(sdk, now, fixes, [&](int i) { return QGeoCoordinate(54.0, i < jumpAt ? 3.0 : 4.0); }));
    const auto past = ship->pastTrack(sim::FakeSdkOwnShip::kTrackKeptMs / 1000.0, 60000);
    ASSERT_EQ(past.size(), 2u);
    EXPECT_EQ(past[0].back().second.longitude(), 3.0);
    EXPECT_EQ(past[1].front().second.longitude(), 4.0);
    EXPECT_EQ(past[1].front().first, qint64(jumpAt) * 60000);
}

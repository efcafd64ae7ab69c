// Person overboard: the mark, its alarm, its stored state and the bridge event.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <cmath>

#include "common/ViewModelFixture.h"
#include "korvel/bam/IAlertsManager.h"
#include "korvel/payloads/EventPayloads.h"
#include "safety/SARModel.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "common/TestSupport.h"

// Runs SARModel against a fake engine, alert manager and event dispatcher, and compares four
// traces of each action: the engine's mark, the alert calls, the stored settings and the events
// for the bridge. A mark at own ship's position is sent to the bridge, while one given by
// coordinates or restored from the settings is not; switching off is sent in either case. The
// engine is asked first, and its refusal must leave the other traces as they were. The last tests
// take services away and check which parts still work.
ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using korvel::ecs::settings::EcsSettings;
using namespace viewmodels_test;

struct MobFixture : EcsSettingsTest
{
    // Not initialized by the fixture, so a test that wants the stored mark back calls initialize()
    // itself.
    SARModel model;
    sim::FakeOwnShipManager& engine = env.sdk->fakeOwnShipManager();

    void SetUp() override
    {
        // The base's set-up runs first, and the position is given only after own ship has been
        // initialized.
        EcsSettingsTest::SetUp();
        env.app->GetOwnShip()->initialize();
        ownShipAt(QGeoCoordinate(59.91, 10.75));
    }
    void ownShipAt(const QGeoCoordinate& position) { engine.fakeOwnShip(0)->setPosition(position); }
    // Returns every mark event posted since the start, not just the new ones, so tests compare
    // totals. Each call also checks the identity of each event.
    std::vector<MobEvent> events() const
    {
        std::vector<MobEvent> out;
        for (const auto& posted : env.dispatcher->posted(SARModel::kMobEventId)) {
            // The pointer form of any_cast gives null for another type instead of throwing, so a
            // wrong payload is reported and then left out.
            const auto* event = std::any_cast<MobEvent>(&posted.payload);
            EXPECT_NE(event, nullptr);
            if (event)
                out.push_back(*event);
            EXPECT_EQ(posted.identity.sender, "");
            EXPECT_EQ(posted.identity.number, 0);
            // The time must be in microseconds: the same moment in milliseconds would be a
            // thousand times smaller and fall below this bound.
            EXPECT_GT(posted.identity.timestampUs, 1'600'000'000'000'000LL);
        }
        return out;
    }
    // Counts calls and not standing alerts, so raising the same alert twice would show.
    size_t raises() const { return env.alerts->count("raise", SARModel::kMobAlertId); }
    size_t rectifies() const { return env.alerts->count("rectify", SARModel::kMobAlertId); }
    QVariant stored(EcsSettings::E_EcsSettings key) const { return ecs->getSetting(key); }
    // Plants the state that an earlier run would have left behind.
    void store(bool active, double latitude, double longitude)
    {
        ecs->setSetting(EcsSettings::MOB_ACTIVE, active, true);
        ecs->setSetting(EcsSettings::MOB_LAT, latitude, true);
        ecs->setSetting(EcsSettings::MOB_LON, longitude, true);
    }
    // The stored state as written to "ecs.json".
    QJsonObject savedFile() const
    {
        // The file is read anew at each call. If it can't be opened the object is empty, and its
        // values read as false and 0.
        QFile file(ecs->store().filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
};

TEST_F(MobFixture, PressingPobMarksOwnShipStoresRaisesAndTellsTheBridge)
{
    QSignalSpy changed(&model, &SARModel::isMOBActiveChanged);
    EXPECT_TRUE(model.isOwnShipPositionValid());
    ASSERT_TRUE(model.activateMOB());

    EXPECT_TRUE(model.isMOBActive());
    // One signal only, and it carries the new state.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed[0][0].toBool());
    EXPECT_EQ(engine.mobMark(), QGeoCoordinate(59.91, 10.75));
    const auto sent = events();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_DOUBLE_EQ(sent[0].latitude, 59.91);
    EXPECT_DOUBLE_EQ(sent[0].longitude, 10.75);
    EXPECT_TRUE(sent[0].active);
    EXPECT_TRUE(stored(EcsSettings::MOB_ACTIVE).toBool());
    EXPECT_DOUBLE_EQ(stored(EcsSettings::MOB_LAT).toDouble(), 59.91);
    EXPECT_DOUBLE_EQ(stored(EcsSettings::MOB_LON).toDouble(), 10.75);

    // Held in a local variable, because `raise` points into it.
    const auto journal = env.alerts->journal();
    const auto raise = std::find_if(journal.begin(), journal.end(), [](const auto& c) { return c.op == "raise"; });
    ASSERT_NE(raise, journal.end());
    EXPECT_EQ(raise->title, "POB");
    EXPECT_EQ(raise->alertId, 3097u);
    EXPECT_EQ(raise->priority, 2);
    EXPECT_EQ(raise->category, 1);
    EXPECT_EQ(raise->shortText, L"POB");
    // The description and the translated text are spelled differently, "over board" and
    // "overboard", and each is checked as it stands.
    EXPECT_EQ(raise->description, L"Person over board");
    EXPECT_EQ(raise->translated, L"Person overboard");

    // A second press neither moves the mark nor tells anyone.
    ownShipAt(QGeoCoordinate(60.0, 11.0));
    // Own ship has moved, so a mark placed again would now be at 60.0, 11.0. Both forms return
    // false while a mark is on.
    EXPECT_FALSE(model.activateMOB());
    EXPECT_FALSE(model.activateMOB(55.1, 37.2));
    EXPECT_EQ(engine.mobMark(), QGeoCoordinate(59.91, 10.75));
    EXPECT_EQ(events().size(), 1u);
    EXPECT_EQ(raises(), 1u);
}

TEST_F(MobFixture, MarkFromAnotherConsoleIsStoredAndAlarmedButNotSentOn)
{
    ASSERT_TRUE(model.activateMOB(55.1, 37.2));
    EXPECT_TRUE(model.isMOBActive());
    EXPECT_EQ(engine.mobMark(), QGeoCoordinate(55.1, 37.2));
    EXPECT_DOUBLE_EQ(stored(EcsSettings::MOB_LAT).toDouble(), 55.1);
    EXPECT_DOUBLE_EQ(savedFile().value("MOB_LON").toDouble(), 37.2);
    EXPECT_TRUE(savedFile().value("MOB_ACTIVE").toBool());
    EXPECT_EQ(raises(), 1u);
    // The mark came from the bridge, so sending it on would only echo it.
    EXPECT_TRUE(events().empty());
}

TEST_F(MobFixture, SwitchingOffRemovesRectifiesTellsAndKeepsTheLastPosition)
{
    EXPECT_FALSE(model.deactivateMOB());  // nothing on: nothing happens
    EXPECT_EQ(env.sdk->journal().entries("IOwnShipManager::removeMobMark").size(), 0u);
    ASSERT_TRUE(model.activateMOB(55.1, 37.2));

    // Created after the mark was placed, so it counts the switching off alone.
    QSignalSpy changed(&model, &SARModel::isMOBActiveChanged);
    ASSERT_TRUE(model.deactivateMOB());
    EXPECT_FALSE(model.isMOBActive());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(engine.mobMark());
    const auto removals = env.sdk->journal().entries("IOwnShipManager::removeMobMark");
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].args, QVariantList{1});
    const auto sent = events();
    // The only event in total, since placing a mark by coordinates sent none. It carries 0, 0 and
    // not the last position, which stays in the settings.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].active);
    EXPECT_EQ(sent[0].latitude, 0.0);
    EXPECT_EQ(sent[0].longitude, 0.0);
    EXPECT_FALSE(savedFile().value("MOB_ACTIVE").toBool());
    EXPECT_DOUBLE_EQ(savedFile().value("MOB_LAT").toDouble(), 55.1);
    EXPECT_DOUBLE_EQ(stored(EcsSettings::MOB_LON).toDouble(), 37.2);
    EXPECT_EQ(rectifies(), 1u);

    // A bridge message switching off a mark that is already off ends there.
    EXPECT_FALSE(model.deactivateMOB());
    EXPECT_EQ(events().size(), 1u);
    EXPECT_EQ(rectifies(), 1u);
}

TEST_F(MobFixture, EngineRefusalsChangeNothing)
{
    // From here the engine refuses new marks. Both forms of activateMOB must then return false
    // before anything is stored, raised or sent.
    engine.setMobFailing("addMobMark", true);
    EXPECT_FALSE(model.activateMOB());
    EXPECT_FALSE(model.activateMOB(55.1, 37.2));
    EXPECT_FALSE(model.isMOBActive());
    EXPECT_FALSE(stored(EcsSettings::MOB_ACTIVE).toBool());
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(raises(), 0u);

    engine.setMobFailing("addMobMark", false);
    ASSERT_TRUE(model.activateMOB());
    engine.setMobFailing("removeMobMark", true);
    EXPECT_FALSE(model.deactivateMOB());
    EXPECT_TRUE(model.isMOBActive());
    EXPECT_TRUE(stored(EcsSettings::MOB_ACTIVE).toBool());
    // The one event is from the successful activation above; the failed removal adds none and
    // leaves the alarm standing.
    EXPECT_EQ(events().size(), 1u);
    EXPECT_EQ(rectifies(), 0u);
    EXPECT_EQ(env.alerts->alerts().size(), 1u);
}

TEST_F(MobFixture, PositionsThatAreNoPositionsNeverReachTheEngine)
{
    // Each coordinate is tried as NaN and beyond its limit on both sides, ±90 for latitude and
    // ±180 for longitude, and infinity is tried as well.
    const struct
    {
        double latitude, longitude;
    } cases[] = {{qQNaN(), 10.0}, {59.0, qQNaN()}, {90.5, 10.0}, {-91.0, 10.0},
                 {59.0, 180.5},   {59.0, -200.0},  {qInf(), 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.latitude << " " << c.longitude);
        // Cleared for each case, so the message found below belongs to this position and not to an
        // earlier one.
        env.logger->clear();
        EXPECT_FALSE(model.activateMOB(c.latitude, c.longitude));
        EXPECT_TRUE(env.logged("mob position is not a position"));
    }
    // The engine was not even asked: the model turns these positions down itself.
    EXPECT_EQ(env.sdk->journal().entries("IOwnShipManager::addMobMark").size(), 0u);
    EXPECT_FALSE(model.isMOBActive());

    // Own ship without a position: the button's check says so, and nothing is placed.
    ownShipAt(QGeoCoordinate());
    EXPECT_FALSE(model.isOwnShipPositionValid());
    EXPECT_FALSE(model.activateMOB());
    EXPECT_EQ(env.sdk->journal().entries("IOwnShipManager::addMobMark").size(), 0u);
}

TEST_F(MobFixture, RestartBringsTheStoredMarkBackWithoutTellingTheBridge)
{
    // The state has to be stored before initialize(), which is where the model reads it.
    store(true, 58.5, 5.5);
    model.initialize();
    EXPECT_TRUE(model.isMOBActive());
    EXPECT_EQ(engine.mobMark(), QGeoCoordinate(58.5, 5.5));
    EXPECT_EQ(raises(), 1u);
    EXPECT_TRUE(events().empty());

    // Nothing stored, or a stored position that is none: nothing comes back.
    for (const auto& [active, latitude] : std::vector<std::pair<bool, double>>{{false, 58.5}, {true, qQNaN()}}) {
        // Takes the first part's mark away in the engine directly, so that a mark found below
        // could only come from the restarted model.
        engine.removeMobMark(1);
        env.logger->clear();
        store(active, latitude, 5.5);
        SARModel restarted;
        restarted.initialize();
        EXPECT_FALSE(restarted.isMOBActive());
        EXPECT_FALSE(engine.mobMark());
        // `active` is also the expected answer: the NaN position is reported because its mark was
        // stored as on, while a mark stored as off is passed over silently.
        EXPECT_EQ(env.logged("stored mob position is not a position"), active);
    }
    // Still the one alarm of the first restart.
    EXPECT_EQ(raises(), 1u);
}

TEST_F(MobFixture, MissingServicesSkipOnlyTheirPart)
{
    // Without alert manager and dispatcher the mark is still placed, stored and removed; only the
    // alarm and the event drop out.
    env.app->setAlertManager({});
    env.app->setEventDispatcher({});
    ASSERT_TRUE(model.activateMOB());
    EXPECT_TRUE(stored(EcsSettings::MOB_ACTIVE).toBool());
    ASSERT_TRUE(model.deactivateMOB());
    EXPECT_FALSE(stored(EcsSettings::MOB_ACTIVE).toBool());
    EXPECT_TRUE(env.dispatcher->posted().empty());

    env.sdk->setOwnShipManagerPresent(false);
    EXPECT_FALSE(model.activateMOB());
    EXPECT_TRUE(env.logged("ownship manager is nullptr"));
    env.sdk->setOwnShipManagerPresent(true);
    ASSERT_TRUE(model.activateMOB());
    // The mark can't be taken out of the engine now, so the model goes on reporting it as active.
    env.sdk->setOwnShipManagerPresent(false);
    EXPECT_FALSE(model.deactivateMOB());
    EXPECT_TRUE(env.logged("Ownship is nullptr"));
    EXPECT_TRUE(model.isMOBActive());
}

TEST(MobWithoutSettingsTest, SwitchingOffStillRectifiesTheAlarm)
{
    HostEnv env;  // engine and alert manager, but no settings (core not initialised)
    SARModel model;
    model.initialize();
    EXPECT_TRUE(env.logged("Failed to initialize"));
    EXPECT_FALSE(model.isOwnShipPositionValid());
    EXPECT_TRUE(env.logged("ownship is nullptr"));

    // Placing the mark succeeds although its state can't be stored; the log alone tells of it.
    ASSERT_TRUE(model.activateMOB(55.1, 37.2));
    EXPECT_TRUE(env.logged("settings is nullptr"));
    EXPECT_EQ(env.alerts->count("raise", SARModel::kMobAlertId), 1u);
    // False does not mean here that nothing happened: the mark is off and the alarm rectified.
    EXPECT_FALSE(model.deactivateMOB());  // the stored state could not follow
    EXPECT_FALSE(model.isMOBActive());
    EXPECT_EQ(env.alerts->count("rectify", SARModel::kMobAlertId), 1u);
}

TEST(MobAlarmTest, AFailedRaiseIsLogged)
{
    HostEnv env;
    env.initializeCore();
    env.alerts->setFailRaise(true);
    SARModel model;
    // The mark stands even though its alarm could not be raised, and the failure goes to the log.
    ASSERT_TRUE(model.activateMOB(1, 2));
    EXPECT_TRUE(env.logged("failed to raise mob alarm"));
}

}  // namespace

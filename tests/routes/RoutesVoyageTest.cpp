/*
 * Drives Routes and VoyageProcessor through a HostEnv and checks the signals, log lines and stored
 * settings that follow. The Routes tests put a scripted database behind the application, so a
 * reset can succeed, be refused or find nothing to talk to. The VoyageProcessor tests feed start
 * results straight into onVoyageActivated() and read the state back. Every test builds its HostEnv
 * before the object under test, and a database manager is kept alive by the test's own pointer.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/ComponentFixture.h"
#include "routes/Routes.h"
#include "routes/VoyageProcessor.h"
#include "safety/UKCManager.h"
#include "settings/ChartSettings.h"
#include "settings/CommonData.h"
#include "settings/Settings.h"

using components_test::HostEnv;
using korvel::ecs::Routes;
using korvel::ecs::voyage::VoyageProcessor;

namespace {

// A routes database that answers the reset as scripted.
class ScriptedRoutesDb : public sim::FakeRoutesDatabase
{
public:
    bool result = true;
    // Counts attempts, refused ones included, so a test can tell "not asked" from "asked and
    // refused".
    int resets = 0;
    bool resetAllRouteStatuses() override
    {
        ++resets;
        return result;
    }
};

class ScriptedRoutesDbManager : public sim::FakeRoutesDatabaseManager
{
public:
    // The only strong reference once the manager is built: routesDatabase() hands out a weak one,
    // so resetting this member makes the database expire for its users.
    std::shared_ptr<ScriptedRoutesDb> db = std::make_shared<ScriptedRoutesDb>();
    std::weak_ptr<IRoutesDatabase> routesDatabase() override { return db; }
};

}  // namespace

TEST(RoutesTest, ResetAsksTheDatabaseAndSignalsOnlyOnSuccess)
{
    HostEnv env;
    auto manager = std::make_shared<ScriptedRoutesDbManager>();
    env.app->setRoutesDatabaseManager(manager);
    Routes routes;
    QSignalSpy reset(&routes, &Routes::allRoutesCheckStatusReseted);

    routes.resetAllRoutesCheckStatus();
    EXPECT_EQ(manager->db->resets, 1);
    EXPECT_EQ(reset.count(), 1);

    // The refused reset still reaches the database, so resets goes from 1 to 2 while the signal
    // count stays at 1.
    manager->db->result = false;
    routes.resetAllRoutesCheckStatus();
    EXPECT_EQ(manager->db->resets, 2);
    EXPECT_EQ(reset.count(), 1);
}

TEST(RoutesTest, ResetWithoutDatabaseIsLogged)
{
    HostEnv env;
    Routes routes;
    QSignalSpy reset(&routes, &Routes::allRoutesCheckStatusReseted);

    auto manager = std::make_shared<ScriptedRoutesDbManager>();
    env.app->setRoutesDatabaseManager(manager);
    // The database goes first: with the manager gone, the lookup would stop before it reached the
    // database check.
    manager->db.reset();  // the database is gone
    routes.resetAllRoutesCheckStatus();
    EXPECT_TRUE(env.logged("routesDb is nullptr", 4));

    manager.reset();  // and then the manager too
    routes.resetAllRoutesCheckStatus();
    EXPECT_TRUE(env.logged("routesDbManager is nullptr", 4));
    EXPECT_EQ(reset.count(), 0);
}

TEST(RoutesTest, InitializeWithoutUkcManagerIsLogged)
{
    HostEnv env;
    Routes routes;
    // No initializeCore() has run here, so initialize() finds no UKC manager; it has to log that
    // and return.
    routes.initialize();
    EXPECT_TRUE(env.logged("ukc manager is nullptr", 4));
}

// A new safety depth invalidates every route check.
TEST(RoutesTest, SafetyDepthChangeResetsRouteChecks)
{
    HostEnv env;
    auto manager = std::make_shared<ScriptedRoutesDbManager>();
    env.app->setRoutesDatabaseManager(manager);
    env.initializeCore();
    auto* ukc = env.app->ukcManager();
    ASSERT_TRUE(ukc);
    Routes routes;
    routes.initialize();
    EXPECT_FALSE(env.logger->contains("ukc manager is nullptr"));
    // Adding to the current depth makes it a real change whatever the default is. The single reset
    // expected also shows that initialize() by itself resets nothing.
    ukc->setSafetyDepth(ukc->safetyDepth() + 2.5);
    EXPECT_EQ(manager->db->resets, 1);
}

TEST(VoyageProcessorTest, ActivationOutcomes)
{
    HostEnv env(false);
    struct Case
    {
        int result;
        bool activeAfter;
        int emitted;  // isVoyageActivatedChanged
    };
    // 0 starts; a failure code reports "inactive" even when already inactive; others are ignored.
    const Case cases[] = {{0, true, 1}, {3, false, 1}, {14, false, 1}, {15, false, 0}, {-1, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // A new processor for each case, so each result meets an inactive voyage and none inherits
        // the state left by the case before.
        VoyageProcessor voyage;
        QSignalSpy changed(&voyage, &VoyageProcessor::isVoyageActivatedChanged);
        voyage.onVoyageActivated(static_cast<StartVoyageResult>(c.result));
        EXPECT_EQ(voyage.isVoyageActivated(), c.activeAfter);
        // Stops here on a wrong count, because at(0) below needs a recorded signal.
        ASSERT_EQ(changed.count(), c.emitted);
        if (c.emitted) {
            EXPECT_EQ(changed.at(0).at(0).toBool(), c.activeAfter);
        }
    }
}

TEST(VoyageProcessorTest, FailedStartOfActiveVoyageDeactivates)
{
    HostEnv env(false);
    VoyageProcessor voyage;
    voyage.onVoyageActivated(static_cast<StartVoyageResult>(0));
    // 7 is a failure code: it must end the voyage that 0 started and drop the voyage object along
    // with the flag.
    voyage.onVoyageActivated(static_cast<StartVoyageResult>(7));
    EXPECT_FALSE(voyage.isVoyageActivated());
    EXPECT_FALSE(voyage.getVoyage());
}

TEST(VoyageProcessorTest, DeactivationClearsTheStoredRoute)
{
    HostEnv env;
    env.initializeCore();
    auto* s = env.app->GetSettings();
    ASSERT_TRUE(s && s->commonData());
    s->commonData()->setCommonData(korvel::ecs::settings::CommonData::ACTIVATED_ROUTE_ID, "route-7");
    VoyageProcessor voyage;
    voyage.onVoyageActivated(static_cast<StartVoyageResult>(0));
    // Attached after the activation, so the one signal counted below belongs to the deactivation.
    QSignalSpy changed(&voyage, &VoyageProcessor::isVoyageActivatedChanged);
    voyage.onVoyageDeactivated();
    EXPECT_FALSE(voyage.isVoyageActivated());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(changed.at(0).at(0).toBool());
    EXPECT_EQ(s->commonData()
                  ->getCommonData(korvel::ecs::settings::CommonData::ACTIVATED_ROUTE_ID)
                  .toString(),
              "");
}

TEST(VoyageProcessorTest, InitializeWithoutSettingsIsLogged)
{
    HostEnv env(false);
    VoyageProcessor voyage;
    voyage.initialize();
    EXPECT_TRUE(env.logged("settings is nullptr", 4));
}

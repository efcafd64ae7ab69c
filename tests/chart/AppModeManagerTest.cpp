/*
 * Checks how the application mode is switched, stored, restored at start-up and published to QML.
 * The first two tests drive the mode manager of a whole application core through the chart
 * fixture, while the last builds a manager alone on a bare QML engine. Radar has a mode manager
 * object and ECS has none, so ECS is seen through the radar manager being off.
 */
#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>

#include "ChartFixture.h"
#include "chart/AppModeManager.h"
#include "chart/RadarModeManager.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using charttest::ChartEnv;
using korvel::ecs::AppModeManager;
using korvel::ecs::settings::EcsSettings;

TEST(AppModeTest, SwitchingStoresAndAnnouncesTheMode)
{
    ChartEnv env;
    AppModeManager* modes = env.app->GetAppModeManager();
    ASSERT_TRUE(modes);
    EcsSettings* ecs = env.app->GetSettings()->ecsSettings();
    QSignalSpy changed(modes, &AppModeManager::appModeChanged);
    EXPECT_EQ(modes->getManager(AppModeManager::ECS), nullptr);
    auto* radar = dynamic_cast<korvel::ecs::RadarModeManager*>(modes->getManager(AppModeManager::Radar));
    ASSERT_TRUE(radar);

    const struct
    {
        AppModeManager::AppModeEnum to;
        bool result;
        AppModeManager::AppModeEnum mode;
        bool radarOn;
    } steps[] = {
        {AppModeManager::ECS, true, AppModeManager::ECS, false},
        {AppModeManager::Radar, true, AppModeManager::Radar, true},
        {AppModeManager::Radar, true, AppModeManager::Radar, true},
        // A mode without a manager changes nothing: radar stays on.
        {static_cast<AppModeManager::AppModeEnum>(2), false, AppModeManager::Radar, true},
        {AppModeManager::Radar, true, AppModeManager::Radar, true},
        {AppModeManager::ECS, true, AppModeManager::ECS, false},
    };
    // Counts the successful steps, which must equal the signals. Activating the mode that is
    // already on also counts: the second and third steps both choose radar and bring the count to
    // 2 and then 3. The refused step leaves it at 3, and the last two end it at 5.
    int emitted = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(int(s.to));
        EXPECT_EQ(modes->activateMode(s.to), s.result);
        EXPECT_EQ(modes->mode(), s.mode);
        EXPECT_EQ(radar->isRadarModeOn(), s.radarOn);
        if (s.result) {
            ++emitted;
            EXPECT_EQ(ecs->getSetting(EcsSettings::APPLICATION_MODE).toInt(), int(s.to));
        }
        EXPECT_EQ(changed.count(), emitted);
    }
}

TEST(AppModeTest, StoredRadarModeIsEnteredAtWindowStartUp)
{
    ChartEnv env;
    // Stored before the window's start-up, because the start-up is what reads the mode and enters
    // it.
    env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::APPLICATION_MODE, 1, false);
    ASSERT_TRUE(env.load());
    env.startUp();
    EXPECT_EQ(env.app->GetAppModeManager()->mode(), AppModeManager::Radar);
}

TEST(AppModeManagerTest, InitializePublishesItselfAndTheRadarMode)
{
    QQmlEngine engine;
    korvel::ecs::AppModeManager manager;
    ASSERT_TRUE(manager.initialize(engine.rootContext()));
    EXPECT_EQ(engine.rootContext()->contextProperty("AppModeManager").value<QObject*>(), &manager);
    ASSERT_EQ(manager.modeManagers().size(), 1);
    auto* radar = qobject_cast<korvel::ecs::RadarModeManager*>(manager.modeManagers().first());
    ASSERT_TRUE(radar);
    // The radar manager is a child of the mode manager, so it is deleted with it.
    EXPECT_EQ(radar->parent(), &manager);
    EXPECT_EQ(engine.rootContext()->contextProperty("RadarModeMng").value<QObject*>(), radar);
}

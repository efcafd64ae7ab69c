#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/ComponentFixture.h"
#include "routes/VoyageProcessor.h"
#include "settings/ChartSettings.h"
#include "settings/CommonData.h"
#include "settings/Settings.h"

using components_test::HostEnv;
using korvel::ecs::voyage::VoyageProcessor;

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
        VoyageProcessor voyage;
        QSignalSpy changed(&voyage, &VoyageProcessor::isVoyageActivatedChanged);
        voyage.onVoyageActivated(static_cast<StartVoyageResult>(c.result));
        EXPECT_EQ(voyage.isVoyageActivated(), c.activeAfter);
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
    QSignalSpy changed(&voyage, &VoyageProcessor::isVoyageActivatedChanged);
    voyage.onVoyageDeactivated();
    EXPECT_FALSE(voyage.isVoyageActivated());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(changed.at(0).at(0).toBool());
    EXPECT_EQ(s->commonData()->getCommonData(korvel::ecs::settings::CommonData::ACTIVATED_ROUTE_ID).toString(), "");
}

TEST(VoyageProcessorTest, InitializeWithoutSettingsIsLogged)
{
    HostEnv env(false);
    VoyageProcessor voyage;
    voyage.initialize();
    EXPECT_TRUE(env.logged("settings is nullptr", 4));
}

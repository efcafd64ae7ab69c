// The anchor watch worked by touch in the main window on a real (virtual) display, over a
// started core: the command column's button of the default layout opens the dialog, the watch
// starts there, and the same button stops a running watch and its alarm. With
// ECS_SCREENSHOT_DIR set, each step leaves a screenshot there.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "FakeOwnShip.h"
#include "SceneFBO.h"
#include "common/HostFixture.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"

ECS_STARTS_THREADS;

using korvel::ecs::gui::GuiBase;
using korvel::ecs::settings::EcsSettings;
using korvel::ecs::settings::VesselSettings;
using testsupport::centreOf;

namespace {

class AnchorWatchWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine's QML types must be registered before the core loads QML that uses them.
        sim::registerEngineQmlTypes();
        testsupport::takeQtWarnings();
        m_env.initializeCore();
        m_gui = m_env.app->GetGui();
        ASSERT_TRUE(m_gui);
        QSignalSpy ready(m_gui, &GuiBase::scenesReady);
        // The count is looked at first, because wait() returns true only for a signal that arrives
        // after it is called.
        ASSERT_TRUE(ready.count() > 0 || ready.wait(testsupport::scaled(20000)));
        m_window = m_gui->getQuickWindow(0);
        ASSERT_TRUE(m_window && testsupport::waitExposed(m_window));
        m_main = qobject_cast<sim::SceneFBO*>(m_gui->getScene(QStringLiteral("main"), 0));
        ASSERT_TRUE(m_main);
        m_env.sdk->fakeOwnShipManager().setScenes({m_main->sdkScene()});
        m_vessel = m_env.app->GetSettings()->vesselSettings();
        m_env.app->GetOwnShip()->setHdg(45.0, 0.0);
        m_env.app->GetOwnShip()->SetPosition(54.489, 2.939, 0, 0, 0, 0);
    }
    void TearDown() override { EXPECT_EQ(testsupport::takeQtWarnings().join("\n").toStdString(), ""); }

    QQuickItem* item(const char* name) const
    {
        // Null when no item has this name, so callers check the result.
        return testsupport::quickItems(m_window->contentItem(), QLatin1String(name)).value(0);
    }
    void tap(QQuickItem* target) const
    {
        // A failed ASSERT leaves only tap(), not the calling test.
        ASSERT_TRUE(target && target->isVisible());
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centreOf(target));
    }
    bool watchOn() const { return m_vessel->getSetting(VesselSettings::ANCHOR_WATCH_ENABLED).toBool(); }
    // An empty QVariant means 1041 was never written, which is kept apart from the false written
    // on a stop.
    QVariant circleShown() const { return m_main->fakeScene()->portrayalParameter(1041).value_or(QVariant()); }

    testsupport::HostEnv m_env;
    // Borrowed from the core inside m_env and valid only while it lives.
    GuiBase* m_gui = nullptr;
    QQuickWindow* m_window = nullptr;
    sim::SceneFBO* m_main = nullptr;
    VesselSettings* m_vessel = nullptr;
};

}  // namespace

TEST_F(AnchorWatchWindowTest, TheCommandColumnStartsAndStopsTheWatch)
{
    ASSERT_EQ(m_env.app->GetSettings()->ecsSettings()->getSetting(EcsSettings::INDICATION_LOCATION).toInt(), 0);
    QQuickItem* button = item("anchorWatchCommandButton");
    QQuickItem* dialog = item("anchorWatchDialog");
    ASSERT_TRUE(button && dialog);

    tap(button);
    ASSERT_TRUE(testsupport::waitFor([&] { return dialog->property("opened").toBool(); }, 5000));
    EXPECT_TRUE(button->property("buttonHighlighted").toBool()) << "pressed while its dialog is open";
    EXPECT_TRUE(testsupport::screenshotIfAsked(m_window, "anchor-watch-dialog"));
    tap(item("anchorWatchStart"));
    ASSERT_TRUE(testsupport::waitFor([&] { return !dialog->property("opened").toBool(); }, 5000));
    EXPECT_TRUE(watchOn());
    EXPECT_EQ(circleShown(), QVariant(true));
    // The dialog is closed by now, so the highlight comes from the running watch.
    ASSERT_TRUE(testsupport::waitFor([&] { return button->property("buttonHighlighted").toBool(); }, 5000));

    // The ship drags her anchor: the alarm is raised, and the same button ends the watch with it.
    m_env.sdk->fakeOwnShipManager().fakeOwnShip(0)->setAnchorWatchAlarm(true);
    // The alarm is read when a position arrives, so it takes this call to raise the alert.
    m_env.app->GetOwnShip()->SetPosition(54.490, 2.941, 0, 0, 0, 0);
    const auto alert = m_env.alerts->alert("Anchor watch", 3032);
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isActive());
    EXPECT_TRUE(testsupport::screenshotIfAsked(m_window, "anchor-watch-on"));
    tap(button);
    EXPECT_FALSE(watchOn());
    EXPECT_EQ(circleShown(), QVariant(false));
    EXPECT_FALSE(dialog->property("opened").toBool()) << "a running watch is stopped, not asked for again";
    // Ended alerts are gone from the list, unlike rectified ones, which stay and are merely
    // inactive.
    EXPECT_EQ(m_env.alerts->alert("Anchor watch", 3032), nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return !button->property("buttonHighlighted").toBool(); }, 5000));

    // The side column has its own button; the command column goes with it.
    m_env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::INDICATION_LOCATION, 1, false);
    EXPECT_FALSE(button->isVisible());
    QQuickItem* side = item("anchorWatchButton");
    ASSERT_TRUE(side);
    EXPECT_TRUE(side->isVisible());
    // Goes back while the window is still up, so warnings from this change reach TearDown too.
    m_env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::INDICATION_LOCATION, 0, false);
}

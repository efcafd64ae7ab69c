// The radar display mode in the real main window: the azimuth circle and the range rings lie on
// own ship wherever the motion mode puts it and turn with the chart; the range box takes the
// scale selector's place and answers clicks. With ECS_SCREENSHOT_DIR set, each step leaves a
// picture there.
#include <gtest/gtest.h>

#include <cmath>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "ChartFixture.h"
#include "chart/AppModeManager.h"
#include "chart/RadarModeManager.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

ECS_STARTS_THREADS;

using charttest::ChartEnv;
using korvel::ecs::AppModeManager;
using korvel::ecs::RadarModeManager;
using korvel::ecs::gui::StateType;
using korvel::ecs::gui::TolvekWindow;
using korvel::ecs::settings::EcsSettings;
using testsupport::centreOf;

namespace {

const QGeoCoordinate kRadarDisplayShip(54.49, 2.95);
constexpr double kRadarDisplayHeading = 76.6;

// The started main window over the engine stand-in, own ship steaming 076.6°, rings on at 1.5 NM.
struct RadarDisplay
{
    ChartEnv env;
    TolvekWindow* window = nullptr;
    sim::SceneFBO* main = nullptr;
    EcsSettings* ecs = nullptr;
    QGeoCoordinate ship = kRadarDisplayShip;

    RadarDisplay()
    {
        testsupport::takeQtWarnings();
        window = qobject_cast<TolvekWindow*>(env.app->GetGui()->getQuickWindow(0));
        if (!window || !testsupport::waitExposed(window) ||
            !testsupport::waitFor([&] { return window->getCurrentStateType() == StateType::Viewing; }, 20000))
            return;
        main = qobject_cast<sim::SceneFBO*>(env.app->GetGui()->getScene(QStringLiteral("main"), 0));
        ecs = env.app->GetSettings()->ecsSettings();
        ecs->setSetting(EcsSettings::OWNSHIP_TRACKING_ENABLED, true, false);
        ecs->setSetting(EcsSettings::RADAR_MODE_SHOW_RANGES, true, false);
        ecs->setSetting(EcsSettings::RADAR_MODE_RANGE, 1.5, false);
        ownShip()->setHdg(kRadarDisplayHeading, 0.0);
        ownShip()->setCog(kRadarDisplayHeading);
        ownShip()->SetPosition(ship.latitude(), ship.longitude(), 0, 0, 0, 0);
    }
    bool ready() const { return main != nullptr; }

    korvel::ecs::vessel::OwnShip* ownShip() const { return env.app->GetOwnShip(); }
    RadarModeManager* radar() const
    {
        return dynamic_cast<RadarModeManager*>(env.app->GetAppModeManager()->getManager(AppModeManager::Radar));
    }
    QQuickItem* item(const char* name) const
    {
        return testsupport::quickItems(window->contentItem(), QLatin1String(name)).value(0);
    }
    void steam(double metres)
    {
        ship = ship.atDistanceAndAzimuth(metres, kRadarDisplayHeading);
        ownShip()->SetPosition(ship.latitude(), ship.longitude(), 0, 0, 0, 0);
    }
    // Own ship on the screen, as the engine draws it.
    QPointF ownShipOnScreen() const
    {
        QPointF onItem;
        EXPECT_TRUE(
            main->fakeScene()->convertPoint(ISDKScene::GeoToItem, QPointF(ship.longitude(), ship.latitude()), onItem));
        return main->mapToScene(onItem);
    }
    double pixelsPerNm() const
    {
        double pixels = 0;
        main->fakeScene()->getOneNmInPixels(pixels);
        return pixels;
    }
};

double radarDisplayDistance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

}  // namespace

TEST(RadarDisplayWindow, RingsLieOnOwnShipAndTurnWithTheChartInEveryMotionMode)
{
    RadarDisplay r;
    ASSERT_TRUE(r.ready());
    ASSERT_TRUE(r.env.app->GetAppModeManager()->activateMode(AppModeManager::Radar));
    QQuickItem* circle = r.item("azimuthCircle");
    ASSERT_TRUE(circle);
    ASSERT_TRUE(circle->isVisible());

    const struct
    {
        const char* name;
        int motion;
        int orientation;
        double rotation;  // of the chart: north this many degrees clockwise of up
    } cases[] = {
        {"true-motion-north-up", 0, 0, 0.0},
        {"true-motion-course-up", 0, 2, -kRadarDisplayHeading},
        {"relative-motion-north-up", 1, 0, 0.0},
        {"relative-motion-course-up", 1, 2, -kRadarDisplayHeading},
        {"true-motion-course-up-again", 0, 2, -kRadarDisplayHeading},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        r.ecs->setSetting(EcsSettings::MOTION_MODE, c.motion, false);
        r.ecs->setSetting(EcsSettings::CHART_ORIENTATION, c.orientation, false);
        for (int minute = 0; minute < 3; ++minute)
            r.steam(185.2);
        ASSERT_NEAR(r.main->fakeScene()->getRotation(), c.rotation, 1e-9);

        const QPointF ship = r.ownShipOnScreen();
        const auto centre = [&] { return circle->mapToScene(circle->property("centre").toPointF()); };
        // "000" where north is on the chart: its bearing on the screen, clockwise from up.
        const auto northDrawnAt = [&] {
            const QPointF north = circle->mapToScene(circle->property("northMark").toPointF()) - centre();
            return std::atan2(north.x(), -north.y()) * 180.0 / M_PI;
        };
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                return radarDisplayDistance(centre(), ship) < 0.5 &&
                       std::abs(std::remainder(northDrawnAt() - c.rotation, 360.0)) < 0.01;
            },
            5000))
            << "centre " << centre().x() << "," << centre().y() << " own ship " << ship.x() << "," << ship.y()
            << " north drawn at " << northDrawnAt();
        const double offCentre = radarDisplayDistance(ship, centreOf(r.main));
        if (c.motion == 0)
            EXPECT_GT(offCentre, 20.0) << "true motion: own ship has left the middle";
        else
            EXPECT_LT(offCentre, 1.0) << "relative motion: own ship kept in the middle";

        // True distances: the circle is the range, the rings its quarters.
        EXPECT_NEAR(circle->property("radius").toDouble(), 1.5 * r.pixelsPerNm(), 0.01);
        EXPECT_TRUE(circle->property("ringsVisible").toBool());
        EXPECT_TRUE(testsupport::screenshotIfAsked(r.window, c.name));
    }

    EXPECT_TRUE(r.env.app->GetAppModeManager()->activateMode(AppModeManager::ECS));
    EXPECT_FALSE(circle->isVisible());
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

// In the indication row the range box stands where the scale selector stood, clear of the
// messages, and its buttons step the range; on the side layout it floats on the chart.
TEST(RadarDisplayWindow, TheRangeBoxTakesTheScaleSelectorsPlace)
{
    RadarDisplay r;
    ASSERT_TRUE(r.ready());
    r.env.app->GetGui()->addPermanentMessage(QStringLiteral("radarDisplayTest"),
                                             QStringLiteral("A long permanent message across the chart's top"));
    r.ecs->setSetting(EcsSettings::INDICATION_LOCATION, 0, false);
    ASSERT_TRUE(r.env.app->GetAppModeManager()->activateMode(AppModeManager::Radar));
    QQuickItem* box = r.item("comboboxScaleRadarMode");
    QQuickItem* selector = r.item("scaleSelector");
    QQuickItem* row = r.item("topIndication");
    QQuickItem* slot = r.item("scaleSlot");
    ASSERT_TRUE(box && selector && row && slot);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(selector->isVisible());
    EXPECT_TRUE(slot->isAncestorOf(box));
    EXPECT_GE(slot->width(), box->width());
    const QRectF boxRect = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
    EXPECT_TRUE(row->mapRectToScene(QRectF(0, 0, row->width(), row->height())).contains(boxRect));
    for (QQuickItem* messages : testsupport::quickItems(r.window->contentItem(), "permanentMessageWidget")) {
        const QRectF shown = messages->mapRectToScene(QRectF(0, 0, messages->width(), messages->height()));
        EXPECT_FALSE(messages->isVisible() && shown.intersects(boxRect)) << "the messages cover the range box";
    }
    EXPECT_TRUE(testsupport::screenshotIfAsked(r.window, "range-box-in-the-row"));

    // A click on "+" takes the next smaller range, on "-" the next larger one.
    QQuickItem* smaller = r.item("rangeSmaller");
    QQuickItem* larger = r.item("rangeLarger");
    ASSERT_TRUE(smaller && larger);
    QTest::mouseClick(r.window, Qt::LeftButton, Qt::NoModifier, centreOf(smaller));
    ASSERT_TRUE(testsupport::waitFor([&] { return r.radar()->range() == 0.75; }, 5000)) << r.radar()->range();
    QTest::mouseClick(r.window, Qt::LeftButton, Qt::NoModifier, centreOf(larger));
    QTest::mouseClick(r.window, Qt::LeftButton, Qt::NoModifier, centreOf(larger));
    ASSERT_TRUE(testsupport::waitFor([&] { return r.radar()->range() == 3.0; }, 5000)) << r.radar()->range();

    // Side layout: on the chart, beside no row.
    r.ecs->setSetting(EcsSettings::INDICATION_LOCATION, 1, false);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(r.main->parentItem()->isAncestorOf(box));
    r.ecs->setSetting(EcsSettings::INDICATION_LOCATION, 0, false);
    slot = r.item("scaleSlot");
    ASSERT_TRUE(slot);
    EXPECT_TRUE(slot->isAncestorOf(box));

    // Back in ECS the selector has its place again.
    ASSERT_TRUE(r.env.app->GetAppModeManager()->activateMode(AppModeManager::ECS));
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(selector->isVisible());
    EXPECT_TRUE(slot->isAncestorOf(selector));
    r.env.app->GetGui()->removePermanentMessage(QStringLiteral("radarDisplayTest"));
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

// The alerts page's hazards list in the real main window on a (virtual) display, while the
// log that heads for the north shore is played against the demonstration charts: opened as the
// contour alarm is raised, it lists at once what the check found (the crossed depth areas), the
// same rows "Refresh" gives, and it follows every check until the alerts are over.
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "GroundingDemoFixture.h"
#include "common/QuickItems.h"
#include "core/GuiRoot.h"
#include "core/Lookup.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using namespace groundingtest;

class HazardsPage : public GroundingDemo
{
protected:
    void SetUp() override
    {
        GroundingDemo::SetUp();
        if (HasFatalFailure())
            return;
        window = env.app->GetGui()->getQuickWindow(0);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(testsupport::waitExposed(window));
        // The window's start ran a check without a course; the log's start on its course first.
        steer(20.0, 12.0);
        ASSERT_TRUE(
            testsupport::waitFor([&] { return moveTo(QGeoCoordinate(54.49, 2.94)) && status().isEmpty(); }, 10000))
            << status().toStdString();
    }

    QQuickItem* item(const char* name) const
    {
        const auto found = testsupport::quickItems(window->contentItem(), name);
        return found.size() == 1 ? found.first() : nullptr;
    }
    void click(QQuickItem* target) const
    {
        ASSERT_NE(target, nullptr);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // The rows the page lists now.
    int listed() const
    {
        QQuickItem* list = item("hazards");
        return list && list->isVisible() ? list->property("count").toInt() : -1;
    }
    bool standing(const char* title, int id) const
    {
        const auto alert = env.alerts->alert(title, id);
        return alert && alert->state() != korvel::bam::RectifiedUnacknowledged;
    }

    QQuickWindow* window = nullptr;
};

TEST_F(HazardsPage, OpenedDuringTheContourAlarmItListsTheCheckAndFollowsIt)
{
    // What the check the chart shows found; a check may end while the window is served.
    const auto found = [&] { return int(check->hazardObjects().size()); };
    int openedAt = -1, checked = 0;
    play("grounding.nmea", [&](int second, double) {
        if (openedAt < 0 && standing("Crossing safety contour", 3031)) {
            openedAt = second;
            korvel::ecs::lookup::guiRoot()->showWidget("alertsWidget");
            ASSERT_TRUE(testsupport::waitFor(
                [&] { return item("hazardsButton") && item("hazardsButton")->isVisible(); }, 10000));
            click(item("hazardsButton"));
            ASSERT_TRUE(testsupport::waitFor([&] { return listed() == found(); }, 10000))
                << listed() << " listed, " << found() << " found";
            EXPECT_GT(listed(), 0) << "the crossed depth areas behind the alarm";
            click(item("refreshHazards"));
            EXPECT_TRUE(testsupport::waitFor([&] { return listed() == found(); }, 10000))
                << "Refresh gives the same rows: " << listed() << " listed, " << found() << " found";
            return;
        }
        if (openedAt < 0)
            return;
        ++checked;
        EXPECT_TRUE(testsupport::waitFor([&] { return listed() == found(); }, 10000))
            << "second " << second << ": " << listed() << " listed, " << found() << " found";
    });
    ASSERT_GE(openedAt, 0) << "the log raised the contour alarm";
    EXPECT_GT(checked, 10);
    EXPECT_FALSE(standing("Crossing safety contour", 3031));
    EXPECT_FALSE(standing("Navigational hazard", 3035));
    EXPECT_EQ(listed(), 0) << "nothing once the alerts are over";
}

}  // namespace

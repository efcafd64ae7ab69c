// The target and echo pages beside the chart as the officer meets them, read from what the
// window shows: on the touch screen of 1280×800 with a voyage under way (the side pages' room at
// its least), the DSC page of a ship in distress with the figures steered by and End distress in
// view without a swipe, a tap on the SOS banner leaving the page where the finger put it, the echo
// plot whole or a note that says how to get its room; at the desk and on the touch screen, an AIS
// page's buttons in view whatever its rows, each page's word for a target of another kind, and the
// detail page's figures in the console's forms.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QQuickItem>
#include <QRegularExpression>
#include <QQuickWindow>
#include <QTest>

#include <cmath>
#include <string>
#include <vector>

#include "FakeTargets.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/Lookup.h"
#include "gui/ConsoleWindowFixture.h"
#include "routes/VoyageProcessor.h"
#include "sdk/ITarget.h"
#include "settings/EchoSettings.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "targets/Targets.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::settings::EcsSettings;

// The whole item shows in the window: no clip of an item it lies in cuts it.
bool wholeInView(QQuickItem* item)
{
    const QRect whole = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    return item->isVisible() && !whole.isEmpty() && testsupport::shownRect(item) == whole;
}

std::string sceneRectText(QQuickItem* item)
{
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRect shown = testsupport::shownRect(item);
    return std::to_string(int(r.top())) + "+" + std::to_string(int(r.height())) + ", shown " +
           std::to_string(shown.top()) + "+" + std::to_string(shown.height());
}

class SidePages : public DscConsoleTest
{
protected:
    SidePages() : DscConsoleTest(true) {}

    // The shown text below `root` that starts with `start`, or null.
    static QQuickItem* sidePageText(QQuickItem* root, const QString& start)
    {
        std::vector<QQuickItem*> texts;
        shownTexts(root, texts);
        for (QQuickItem* text : texts)
            if (text->property("text").toString().startsWith(start))
                return text;
        return nullptr;
    }

    QQuickItem* dscPage() const { return item("DSC target"); }
    QString dscTitle() const { return item("uswTitle")->property("text").toString(); }
    // The ship in distress selected by a finger on the banner, its page beside the chart with
    // the figures taken from own ship.
    void selectTheShipInDistress()
    {
        ASSERT_NO_FATAL_FAILURE(hear({"PECSU,257400001,54.00808,3.01744,90.0,0.8"}));
        ASSERT_NO_FATAL_FAILURE(raiseDistress());
        ASSERT_NO_FATAL_FAILURE(press(item("sosBanner"), true));
        ASSERT_TRUE(testsupport::waitFor([&] { return dscTitle() == "DSC 257400001"; }, 5000))
            << dscTitle().toStdString();
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                QQuickItem* brg = sidePageText(dscPage(), "BRG");
                return brg && brg->property("text").toString().contains("\u00b0");
            },
            5000))
            << "the bearing from own ship";
        ASSERT_TRUE(testsupport::waitFrames(window));
    }
    // Selected as a click on its mark selects it.
    void selectTarget(int type, unsigned long id) const
    {
        std::shared_ptr<ITarget> target = env.sdk->fakeTargets().target(type, id);
        ASSERT_TRUE(target);
        auto* targets = korvel::ecs::lookup::targets();
        if (!target->isEqual(targets->getSelectedTarget()))
            targets->selectTarget(target);
    }
};

// On the touch screen of 1280×800 with a voyage under way: the route's strips take their room
// from the side pages.
class SidePagesUnderWay : public SidePages
{
protected:
    void SetUp() override
    {
        SidePages::SetUp();
        if (HasFatalFailure())
            return;
        underWayEast(QGeoCoordinate(54.0, 3.02));
        ASSERT_TRUE(showAt({1280, 800}, true));
        auto* voyage = env.app->GetVoyageProcessor();
        ASSERT_TRUE(voyage->activateVoyage(
            checkedRoute(L"sound", L"Skarvel_Sound_East", {{54.0, 3.0}, {54.0, 3.1}, {54.1, 3.1}}, 0.2), 0));
        ASSERT_TRUE(testsupport::waitFor([&] { return voyage->isVoyageActivated(); }, 20000));
        ASSERT_TRUE(testsupport::waitFor([&] { return item("routeChannelStrip")->isVisible(); }, 5000));
        ASSERT_TRUE(testsupport::waitFrames(window));
    }
};

// The figures the officer steers by in an approach, and the End of the distress, in view as the
// page opens: no swipe between the officer and them.
TEST_F(SidePagesUnderWay, TheDscFiguresAndEndDistressNeedNoSwipe)
{
    ASSERT_NO_FATAL_FAILURE(selectTheShipInDistress());
    testsupport::screenshotIfAsked(window, "dsc-page-touch-1280x800-under-way");
    QQuickItem* page = dscPage();
    for (const char* figure : {"BRG", "DIST", "Position age"}) {
        SCOPED_TRACE(figure);
        QQuickItem* text = sidePageText(page, figure);
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(wholeInView(text)) << text->property("text").toString().toStdString() << " at "
                                       << sceneRectText(text) << "; the side pages at "
                                       << sceneRectText(item("sidePages"));
    }
    QQuickItem* end = item("endDistressButton");
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(wholeInView(end)) << "End distress at " << sceneRectText(end) << "; the side pages at "
                                  << sceneRectText(item("sidePages")) << ", the alert at "
                                  << sceneRectText(item("alertRow")) << ", the read-out at "
                                  << sceneRectText(item("cursorReadout")) << ": "
                                  << item("cursorText")->property("text").toString().toStdString();
}

// The officer swipes the DSC page down to the ship's course and speed; a tap on the banner, as
// during an approach, leaves the page there.
TEST_F(SidePagesUnderWay, ABannerTapLeavesTheDscPageWhereTheFingerPutIt)
{
    ASSERT_NO_FATAL_FAILURE(selectTheShipInDistress());
    QQuickItem* last = sidePageText(dscPage(), "Source");
    ASSERT_NE(last, nullptr);
    // Where the row lies in the side pages' room, whatever scrolls it: the panel above may grow as
    // the chart moves.
    QQuickItem* room = item("sidePages");
    const auto at = [&] { return last->mapToItem(room, QPointF()).y(); };
    const double before = at();
    const QRect shown = testsupport::shownRect(room);
    const QPoint from(shown.center().x(), shown.bottom() - 8);
    swipe(from, QPoint(from.x(), shown.top() + 8));
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            testsupport::waitFrames(window, 1);
            return at() < before - 20;
        },
        testsupport::longestWaitMs()))
        << "the swipe scrolled the page: " << before << " to " << at();
    // Until the page has come to rest.
    double previous = at();
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            testsupport::waitFrames(window, 2);
            const bool rest = at() == previous;
            previous = at();
            return rest;
        },
        testsupport::longestWaitMs()));
    const double swiped = at();

    ASSERT_NO_FATAL_FAILURE(press(item("sosBanner"), true));
    // Over a refresh of the page's figures (every second) and the chart's move to the ship.
    QTest::qWait(1500);
    ASSERT_TRUE(testsupport::waitFrames(window));
    EXPECT_EQ(dscTitle(), "DSC 257400001");
    EXPECT_NEAR(at(), swiped, 1.0) << "the page went from where the finger put it (" << before << " at its top)";
}

// The echo page under way: its plot is whole in view, or the page says in view how the officer
// gets the plot its room.
TEST_F(SidePagesUnderWay, TheEchoPlotHasItsRoomOrSaysHowToGetIt)
{
    env.app->GetSettings()->echoSettings()->setSetting(korvel::ecs::settings::EchoSettings::CURRENT_SCALE, 20);
    ASSERT_NO_FATAL_FAILURE(showSidePage("Echo"));
    QQuickItem* plot = item("diagramFlick");
    ASSERT_NE(plot, nullptr);
    ASSERT_TRUE(testsupport::waitFrames(window));
    testsupport::screenshotIfAsked(window, "echo-page-touch-1280x800-under-way");
    if (wholeInView(plot))
        return;
    QQuickItem* note = item("echoRoomNote");
    ASSERT_NE(note, nullptr) << "the plot at " << sceneRectText(plot) << " and nothing says how to see it whole";
    ASSERT_TRUE(wholeInView(note)) << sceneRectText(note);

    // The note's button gives the plot its room; the way back to the navigation data in view then.
    ASSERT_NO_FATAL_FAILURE(press(item("echoRoomButton"), true));
    ASSERT_TRUE(testsupport::waitFrames(window, 4));
    testsupport::screenshotIfAsked(window, "echo-page-touch-1280x800-under-way-room");
    EXPECT_TRUE(wholeInView(plot)) << "the plot at " << sceneRectText(plot);
    EXPECT_FALSE(note->isVisible());
    QQuickItem* back = item("lowerSidePages");
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(wholeInView(back)) << sceneRectText(back);
    EXPECT_FALSE(item("navigationData")->isVisible());
    ASSERT_NO_FATAL_FAILURE(press(back, true));
    ASSERT_TRUE(testsupport::waitFrames(window));
    EXPECT_TRUE(item("navigationData")->isVisible());
    EXPECT_TRUE(item("routeChannelStrip")->isVisible());
    EXPECT_TRUE(wholeInView(note)) << "cramped again: " << sceneRectText(note);
}

// A page for one kind of target names its kind while a target of another kind is selected.
TEST_F(SidePages, EachTargetPageNamesItsKindWhileAnotherIsSelected)
{
    ASSERT_TRUE(showAt(kConsoleLayouts[0]));
    ASSERT_NO_FATAL_FAILURE(raiseDistress());
    ASSERT_NO_FATAL_FAILURE(press(item("sosBanner"), false));
    ASSERT_TRUE(testsupport::waitFor([&] { return dscTitle() == "DSC 257400001"; }, 5000));
    const struct
    {
        const char* page;
        const char* said;
    } cases[] = {{"AIS", "No AIS target selected"}, {"ARPA", "No ARPA target selected"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_NO_FATAL_FAILURE(showSidePage(c.page));
        QQuickItem* said = sidePageText(item(c.page), "No ");
        ASSERT_NE(said, nullptr);
        EXPECT_EQ(said->property("text").toString().toStdString(), c.said);
        EXPECT_TRUE(wholeInView(said));
    }
}

// A target page's buttons, the AIS-SART's (its rows the most a vessel's page has) and a radar
// target's: Targets and More in view as the page opens, at the desk and on the touch screen.
TEST_F(SidePages, TheTargetPagesButtonsAreInViewWhateverTheirRows)
{
    aisReport(970570001, {}, QGeoCoordinate(54.03, 2.98), ATK_Sart, 14);
    sim::InjectedTarget radar;
    radar.type = ITarget::Arpa;
    radar.id = 7;
    radar.position = QGeoCoordinate(54.02, 3.05);
    radar.cog = 200.0;
    radar.sog = 6.0;
    env.sdk->fakeTargets().inject(radar);
    env.sdk->fakeTargets().tick(env.sdk->fakeTargets().now());
    const struct
    {
        int type;
        unsigned long id;
        const char* page;
        const char* shows;  // a text of its page once it shows the target
    } cases[] = {{ITarget::Ais, 970570001, "AIS", "AIS-SART"}, {ITarget::Arpa, 7, "ARPA", "Tracking"}};
    for (const ConsoleLayout& layout : kConsoleLayouts) {
        ASSERT_TRUE(showAt(layout));
        for (const auto& c : cases) {
            SCOPED_TRACE(layout.name() + ", " + c.page);
            ASSERT_NO_FATAL_FAILURE(selectTarget(c.type, c.id));
            ASSERT_NO_FATAL_FAILURE(showSidePage(c.page));
            QQuickItem* page = item(c.page);
            ASSERT_TRUE(testsupport::waitFor([&] { return sidePageText(page, c.shows) != nullptr; }, 5000))
                << "the target's page";
            ASSERT_TRUE(testsupport::waitFrames(window));
            testsupport::screenshotIfAsked(window,
                                           ("target-page-" + std::string(c.page) + "-" + layout.name()).c_str());
            for (const char* name : {"tableButton", "moreButton"}) {
                SCOPED_TRACE(name);
                QQuickItem* button = nullptr;
                for (QQuickItem* found : testsupport::quickItems(page, name))
                    if (found->isVisible())
                        button = found;
                ASSERT_NE(button, nullptr);
                EXPECT_TRUE(wholeInView(button)) << sceneRectText(button);
            }
        }
    }
}

// The detail page the AIS page's More opens: the time of the last report as the console writes a
// time, the bearings as it writes a bearing.
TEST_F(SidePages, TheDetailPageWritesTimesAndBearingsInTheConsolesForms)
{
    ASSERT_TRUE(showAt(kConsoleLayouts[0]));
    // With a heading, for the relative bearing.
    underWayEast(QGeoCoordinate(54.0, 3.02));
    aisReport(244000001, "NORDKAP", QGeoCoordinate(54.1, 3.2));
    env.sdk->fakeTargets().tick(env.sdk->fakeTargets().now());
    ASSERT_NO_FATAL_FAILURE(selectTarget(ITarget::Ais, 244000001));
    ASSERT_NO_FATAL_FAILURE(showSidePage("AIS"));
    QQuickItem* more = nullptr;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            for (QQuickItem* found : testsupport::quickItems(item("AIS"), "moreButton"))
                if (found->isVisible())
                    more = found;
            return more != nullptr;
        },
        5000));
    click(more);
    QQuickItem* list = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] { return (list = item("detailList")) && list->isVisible(); }, 5000));
    std::shared_ptr<ITarget> target = korvel::ecs::lookup::targets()->getSelectedTarget();
    ASSERT_NE(target, nullptr);
    QVariant reported;
    ASSERT_TRUE(target->getAttributeValue(TA_LastReport, reported));
    const QString time = QDateTime::fromSecsSinceEpoch(reported.toLongLong()).toString("hh:mm:ss");
    // Each row: its caption, then its value.
    const auto valueOf = [&](const QString& caption) -> QString {
        QQuickItem* name = testsupport::itemWithText(list, caption);
        if (!name)
            return "<no row>";
        for (QQuickItem* cell : testsupport::quickItems(name->parentItem(), "detailValue"))
            return cell->property("text").toString();
        return "<no value>";
    };
    ASSERT_TRUE(testsupport::waitFor([&] { return valueOf("Last report") != "<no row>"; }, 5000));
    testsupport::screenshotIfAsked(window, "ais-detail-page");
    EXPECT_EQ(valueOf("Last report").toStdString(), time.toStdString());
    for (const char* bearing : {"True bearing", "Relative bearing"}) {
        SCOPED_TRACE(bearing);
        const QString shown = valueOf(bearing);
        EXPECT_TRUE(QRegularExpression("^\\d{3}\\.\\d\u00b0$").match(shown).hasMatch()) << shown.toStdString();
    }
}

}  // namespace

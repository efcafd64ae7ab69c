// The targets' marks on the chart worked as the officer works them: a click (a finger's tap on a
// touch screen) on the mark of every kind of target selects it and shows its page beside the
// chart, two ships in distress among them; the distress ended from its page, which names the ship
// it asks about and keeps its button in sight on a touch screen; the ship ended keeps its mark
// while it stays selected. A kind of target the officer has hidden is neither drawn nor picked.
// The marks of a distress and the anchor-watch icon stand out in every palette.
#include <gtest/gtest.h>

#include <QGeoCoordinate>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTouchDevice>

#include <functional>
#include <string>
#include <vector>

#include "FakeLayers.h"
#include "FakeSDKScene.h"
#include "FakeTargets.h"
#include "ScenePainter.h"
#include "SceneFBO.h"
#include "gui/ConsoleWindowFixture.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/Lookup.h"
#include "korvel/event_dispatch/Events.h"
#include "nmea/NmeaDecoder.h"
#include "sdk/ISDKScene.h"
#include "settings/ChartSettings.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "settings/TargetsSettings.h"
#include "targets/Targets.h"
#include "targets/UswRadioStationHandler.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::settings::ChartSettings;
using korvel::ecs::settings::EcsSettings;
using korvel::ecs::settings::TargetsSettings;
using korvel::event_dispatch::EventIdentity;

const QGeoCoordinate kMarkChartCentre(54.008, 3.012);
constexpr double kMarkChartScale = 40000;

// Every text shown below `root`.
void markTexts(QQuickItem* root, QStringList& texts)
{
    for (QQuickItem* child : root->childItems()) {
        if (!child->isVisible() || child->opacity() <= 0.0)
            continue;
        if (child->inherits("QQuickText"))
            texts << child->property("text").toString();
        markTexts(child, texts);
    }
}

class TargetMarks : public DscConsoleTest
{
protected:
    // A radar tracks targets besides.
    TargetMarks() : DscConsoleTest(true) {}
    // Two ships in distress; the banner stands.
    void twoCalls() const
    {
        ASSERT_NO_FATAL_FAILURE(raiseDistress());
        ASSERT_NO_FATAL_FAILURE(hear({kSecondDistressCall}));
    }
    // The chart about the ships, at a scale where each mark stands apart.
    void chartOnTheShips() const
    {
        ISDKScene* scene = korvel::ecs::lookup::sdkScene("main");
        scene->setCenter(kMarkChartCentre);
        scene->setScale(kMarkChartScale);
        testsupport::waitFrames(window);
    }
    // Where a position is drawn in the window.
    QPoint drawnAt(const QGeoCoordinate& position) const
    {
        QPointF at;
        korvel::ecs::lookup::sdkScene("main")->convertPoint(ISDKScene::GeoToItem,
                                                            QPointF(position.longitude(), position.latitude()), at);
        return item("main")->mapToScene(at).toPoint();
    }
    sim::FakeRuvantaTargetsLayer* dscLayer() const
    {
        return dynamic_cast<sim::FakeRuvantaTargetsLayer*>(
            korvel::ecs::lookup::sdkScene("main")->getLayer(UswRadioStationHandler::kLayer));
    }
    bool dscMarked(uint64_t mmsi) const
    {
        sim::FakeRuvantaTargetsLayer* layer = dscLayer();
        std::lock_guard<std::mutex> lock(layer->mutex);
        return layer->isVisible() && layer->targets.count(mmsi) > 0;
    }
    int shownPage() const { return item("rightPanel")->property("shownIndex").toInt(); }
    int pageIndex(const char* name) const
    {
        return item("rightPanel")->property("pageNames").toStringList().indexOf(name);
    }
    // A side page beside the chart, by its name.
    QQuickItem* sidePage(const char* name) const { return testsupport::quickItems(item("rightPanel"), name).value(0); }
    QStringList pageTexts(const char* page) const
    {
        QStringList texts;
        markTexts(sidePage(page), texts);
        return texts;
    }
    QQuickItem* endDialog() const
    {
        for (QQuickItem* found : sidePage("DSC target")->findChildren<QQuickItem*>("endDistressDialog"))
            return found;
        return nullptr;
    }
    bool endDialogOpen() const
    {
        QQuickItem* dialog = endDialog();
        return dialog && dialog->isVisible() && dialog->property("opened").toBool();
    }
    QString endQuestion() const
    {
        QStringList texts;
        markTexts(endDialog(), texts);
        return texts.join(" | ");
    }
};

}  // namespace

// An AIS ship, an ARPA echo, an AIS-SART sending as active and two ships in distress called by
// the radio station: a click on each one's mark (a tap on the touch screen) selects it, frames it
// on the chart and shows its page beside the chart with its name or number.
TEST_F(TargetMarks, EveryKindOfMarkSelectsItsTargetByClickAndByTap)
{
    sim::InjectedTarget vessel;
    vessel.id = 244000001;
    vessel.name = "VELA";
    vessel.position = QGeoCoordinate(54.0, 2.99);
    vessel.cog = 90.0;
    vessel.sog = 8.0;
    vessel.heading = 90.0;
    env.sdk->fakeTargets().inject(vessel);
    sim::InjectedTarget echo;
    echo.type = ITarget::Arpa;
    echo.id = 47;
    echo.name = "ECHO FORTY-SEVEN";
    echo.position = QGeoCoordinate(54.014, 3.0);
    echo.cog = 180.0;
    echo.sog = 6.0;
    env.sdk->fakeTargets().inject(echo);
    sim::InjectedTarget sart;
    sart.id = 970012345;
    sart.kind = ATK_Sart;
    sart.status = 14;  // active
    sart.position = QGeoCoordinate(53.998, 3.035);
    env.sdk->fakeTargets().inject(sart);
    ASSERT_NO_FATAL_FAILURE(twoCalls());

    struct Mark
    {
        const char* what;
        QGeoCoordinate at;
        int type;
        unsigned long id;
        const char* page;
        QString shows;  // a text of its page
    };
    const std::vector<Mark> marks = {
        {"AIS ship", vessel.position, ITarget::Ais, 244000001, "AIS", "244000001"},
        {"ARPA echo", echo.position, ITarget::Arpa, 47, "ARPA", "ECHO FORTY-SEVEN"},
        {"AIS-SART", sart.position, ITarget::Ais, 970012345, "AIS", "970012345"},
        {"first ship in distress", kFirstDistressAt, ITarget::RadioStation, 257400001, "DSC target", "DSC 257400001"},
        {"second ship in distress", kSecondDistressAt, ITarget::RadioStation, 257400002, "DSC target", "DSC 257400002"},
    };
    for (const ConsoleLayout& layout : kConsoleLayouts) {
        SCOPED_TRACE(layout.name());
        ASSERT_TRUE(showAt(layout));
        chartOnTheShips();
        testsupport::screenshotIfAsked(window, ("target-marks-" + layout.name()).c_str());
        for (const Mark& mark : marks) {
            SCOPED_TRACE(mark.what);
            const QPoint at = drawnAt(mark.at);
            ASSERT_TRUE(testsupport::shownRect(item("main")).contains(at)) << "the mark is in sight";
            press(at, layout.touch);
            std::shared_ptr<ITarget> selected;
            unsigned long id = 0;
            EXPECT_TRUE(testsupport::waitFor(
                [&] {
                    selected = korvel::ecs::lookup::targets()->getSelectedTarget();
                    return selected && selected->getType() == mark.type && selected->getId(id) && id == mark.id;
                },
                5000))
                << "selected: " << (selected ? selected->getType() : -1) << " " << id;
            EXPECT_TRUE(testsupport::waitFor([&] { return shownPage() == pageIndex(mark.page); }, 5000))
                << "its page beside the chart; shown: " << shownPage();
            EXPECT_TRUE(testsupport::waitFor([&] { return pageTexts(mark.page).contains(mark.shows); }, 5000))
                << pageTexts(mark.page).join(" | ").toStdString();
            // Framed on the chart as the selected one.
            if (mark.type == ITarget::RadioStation) {
                sim::FakeRuvantaTargetsLayer* layer = dscLayer();
                std::lock_guard<std::mutex> lock(layer->mutex);
                EXPECT_EQ(layer->selected, mark.id);
            } else {
                EXPECT_TRUE(testsupport::waitFor(
                    [&] { return env.sdk->fakeTargets().target(mark.type, mark.id)->picture().selected; }, 5000));
            }
            testsupport::screenshotIfAsked(window,
                                           ("target-marks-" + layout.name() + "-" + std::to_string(mark.id)).c_str());
        }
    }
}

// Each kind of target the officer hides (by its kind in the chart's AIS settings, or the AIS or
// radar targets switched off) goes from the chart, and a click (a tap on the touch screen) where
// it lies selects nothing; shown again, the same click selects it. The ship in distress, drawn
// throughout, is clicked after each: it is the only selection the click on the hidden one leaves.
TEST_F(TargetMarks, AHiddenKindOfTargetIsNotPickedWhereNothingIsDrawn)
{
    ASSERT_NO_FATAL_FAILURE(raiseDistress());
    auto* chart = env.app->GetSettings()->chartSettings();
    auto* targetsSettings = env.app->GetSettings()->targetsSettings();
    struct Kind
    {
        const char* what;
        int type;
        int kind;
        std::function<void(bool)> show;
    };
    const auto chartKey = [&](ChartSettings::E_ChartSettings key) {
        return [chart, key](bool shown) { chart->setSetting(key, shown, false); };
    };
    const auto targetsKey = [&](TargetsSettings::E_TargetsSettings key) {
        return [targetsSettings, key](bool shown) { targetsSettings->setSetting(key, shown, false); };
    };
    const std::vector<Kind> kinds = {
        {"class A ship", ITarget::Ais, ATK_ClassA, chartKey(ChartSettings::AIS_SHOW_A_CLASS_TARGETS)},
        {"sleeping class A ship", ITarget::Ais, ATK_ClassA, chartKey(ChartSettings::AIS_SHOW_SLEEPING_TARGETS)},
        {"class B ship", ITarget::Ais, ATK_ClassB, chartKey(ChartSettings::AIS_SHOW_B_CLASS_TARGETS)},
        {"base station", ITarget::Ais, ATK_BaseStation, chartKey(ChartSettings::AIS_SHOW_BASE_STATION)},
        {"SAR aircraft", ITarget::Ais, ATK_SarAircraft, chartKey(ChartSettings::AIS_SHOW_SAR_AIR)},
        {"AIS-SART", ITarget::Ais, ATK_Sart, chartKey(ChartSettings::AIS_SHOW_SART)},
        {"real AtoN", ITarget::Ais, ATK_RealAton, chartKey(ChartSettings::AIS_SHOW_REAL_ATONS)},
        {"virtual AtoN", ITarget::Ais, ATK_VirtualAton, chartKey(ChartSettings::AIS_SHOW_VIRT_ATONS)},
        {"AIS ship, AIS targets off", ITarget::Ais, ATK_ClassA, targetsKey(TargetsSettings::AIS_SHOW)},
        {"radar echo, radar targets off", ITarget::Arpa, 0, targetsKey(TargetsSettings::ARPA_Show)},
    };
    const QGeoCoordinate place(53.999, 3.0);
    auto* targets = korvel::ecs::lookup::targets();
    // Every target selected from the click on, by type and number.
    std::vector<std::pair<int, unsigned long>> selections;
    QObject listening;
    QObject::connect(targets, &korvel::ecs::vessel::Targets::targetSelected, &listening, [&] {
        unsigned long id = 0;
        const std::shared_ptr<ITarget> selected = targets->getSelectedTarget();
        if (selected && selected->getId(id))
            selections.emplace_back(selected->getType(), id);
    });
    const auto selectedIs = [&](int type, unsigned long id) {
        unsigned long held = 0;
        const std::shared_ptr<ITarget> selected = targets->getSelectedTarget();
        return selected && selected->getType() == type && selected->getId(held) && held == id;
    };
    for (const ConsoleLayout& layout : kConsoleLayouts) {
        SCOPED_TRACE(layout.name());
        ASSERT_TRUE(showAt(layout));
        chartOnTheShips();
        const QPoint at = drawnAt(place);
        ASSERT_TRUE(testsupport::shownRect(item("main")).contains(at)) << "the place is in sight";
        // What the chart draws about the place, as the engine paints its frame.
        const auto drawn = [&] {
            auto* scene = dynamic_cast<sim::FakeSDKScene*>(korvel::ecs::lookup::sdkScene("main"));
            const sim::SceneSnapshot frame = scene->snapshot();
            QPointF centre;
            scene->convertPoint(ISDKScene::GeoToItem, QPointF(place.longitude(), place.latitude()), centre);
            QImage image(QSize(int(frame.view.width), int(frame.view.height)), QImage::Format_RGB32);
            image.fill(Qt::black);
            QPainter painter(&image);
            sim::paintScene(painter, frame);
            painter.end();
            return image.copy(QRect(centre.toPoint() - QPoint(20, 20), QSize(41, 41)));
        };
        const QImage bare = drawn();
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(kind.what);
            sim::InjectedTarget report;
            report.type = kind.type;
            report.id = kind.type == ITarget::Arpa ? 48 : 244000002;
            report.kind = kind.kind;
            report.position = place;
            env.sdk->fakeTargets().inject(report);
            ASSERT_TRUE(testsupport::waitFor([&] { return drawn() != bare; }, 5000)) << "drawn while shown";

            kind.show(false);
            targets->selectTarget(nullptr);
            EXPECT_TRUE(testsupport::waitFor([&] { return drawn() == bare; }, 5000)) << "hidden, nothing drawn";
            testsupport::screenshotIfAsked(window, ("hidden-" + std::string(kind.what) + "-" + layout.name()).c_str());
            selections.clear();
            press(at, layout.touch);
            press(drawnAt(kFirstDistressAt), layout.touch);
            EXPECT_TRUE(testsupport::waitFor([&] { return selectedIs(ITarget::RadioStation, 257400001); }, 5000));
            for (const auto& [type, id] : selections)
                EXPECT_EQ(std::make_pair(type, id), std::make_pair(int(ITarget::RadioStation), 257400001ul))
                    << "selected by the click where nothing is drawn";

            // Shown again, the same click selects it (a sleeping ship selected wakes: last).
            kind.show(true);
            ASSERT_TRUE(testsupport::waitFor([&] { return drawn() != bare; }, 5000)) << "drawn again";
            press(at, layout.touch);
            EXPECT_TRUE(testsupport::waitFor([&] { return selectedIs(kind.type, report.id); }, 5000))
                << "shown, the click selects it";
            targets->selectTarget(nullptr);
            env.sdk->fakeTargets().remove(report.type, report.id);
            ASSERT_TRUE(testsupport::waitFor([&] { return drawn() == bare; }, 5000)) << "gone";
        }
    }
}

// With two ships in distress, the banner's press (a finger's on the touch screen of 1280×800,
// where the page has little room) shows the page of the most recent call with its End distress
// in sight; the question names the ship and its distress, and goes when another ship is chosen.
// Ended, the ship keeps its mark while it stays selected, and loses it once another is chosen.
TEST_F(TargetMarks, EndDistressNamesTheShipAndTheEndedShipKeepsItsMarkWhileSelected)
{
    ASSERT_NO_FATAL_FAILURE(twoCalls());
    for (const ConsoleLayout& layout : kConsoleLayouts) {
        SCOPED_TRACE(layout.name());
        ASSERT_TRUE(showAt(layout));
        chartOnTheShips();
        press(testsupport::centreOf(item("sosBanner")), layout.touch);
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return pageTexts("DSC target").contains("DSC 257400002") && shownPage() == pageIndex("DSC target"); },
            5000));
        QQuickItem* end = item("endDistressButton");
        ASSERT_NE(end, nullptr);
        testsupport::waitFrames(window, 3);
        const QRectF whole = end->mapRectToScene(QRectF(0, 0, end->width(), end->height()));
        EXPECT_EQ(testsupport::shownRect(end), whole.toAlignedRect()) << "End distress whole in sight";
        testsupport::screenshotIfAsked(window, ("end-distress-in-sight-" + layout.name()).c_str());
        press(testsupport::centreOf(end), layout.touch);
        ASSERT_TRUE(testsupport::waitFor([&] { return endDialogOpen() && endDialog()->scale() == 1.0; }, 5000))
            << "the question is asked";
        EXPECT_TRUE(endQuestion().contains("257400002")) << endQuestion().toStdString();
        EXPECT_TRUE(endQuestion().contains("Flood")) << endQuestion().toStdString();
        testsupport::screenshotIfAsked(window, ("end-distress-question-" + layout.name()).c_str());

        // The other ship chosen on the chart: the question about the first goes.
        press(drawnAt(kFirstDistressAt), layout.touch);
        EXPECT_TRUE(testsupport::waitFor([&] { return pageTexts("DSC target").contains("DSC 257400001"); }, 5000));
        EXPECT_TRUE(testsupport::waitFor([&] { return !endDialog()->isVisible(); }, 5000))
            << "a question about 257400002 over the page of 257400001: " << endQuestion().toStdString();
        press(testsupport::centreOf(item("sosBanner")), layout.touch);
        ASSERT_TRUE(testsupport::waitFor([&] { return pageTexts("DSC target").contains("DSC 257400002"); }, 5000));
    }

    // Ended from its question: the alarm goes, the ship stays framed on the chart while its page
    // shows it, with the DSC layer off.
    press(testsupport::centreOf(item("endDistressButton")), true);
    ASSERT_TRUE(testsupport::waitFor([&] { return endDialogOpen(); }, 5000));
    QQuickItem* apply = testsupport::quickItems(endDialog(), "applyButton").value(0);
    ASSERT_NE(apply, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return endDialog()->scale() == 1.0; }, 5000));
    press(testsupport::centreOf(apply), true);
    ASSERT_TRUE(testsupport::waitFor([&] { return env.alerts->alert("USW257400002", 3097) == nullptr; }, 5000))
        << "the alarm is ended";
    EXPECT_TRUE(pageTexts("DSC target").contains("DSC 257400002"));
    EXPECT_TRUE(dscMarked(257400002)) << "the selected ship keeps its mark";
    const sim::ScenePalette& chart = sim::scenePalette(0);
    testsupport::waitFrames(window, 3);
    const QImage shot = window->grabWindow();
    int drawn = 0;
    const QPoint ship = drawnAt(kSecondDistressAt);
    for (int y = ship.y() - 10; y <= ship.y() + 10; ++y)
        for (int x = ship.x() - 10; x <= ship.x() + 10; ++x)
            drawn += testsupport::similarColour(shot.pixelColor(x, y), chart.target, 40);
    EXPECT_GE(drawn, 20) << "its mark drawn";
    testsupport::screenshotIfAsked(window, "ended-ship-still-selected");

    // Another ship chosen: the ended one goes off the chart with the layer off.
    press(drawnAt(kFirstDistressAt), true);
    ASSERT_TRUE(testsupport::waitFor([&] { return pageTexts("DSC target").contains("DSC 257400001"); }, 5000));
    EXPECT_TRUE(testsupport::waitFor([&] { return !dscMarked(257400002); }, 5000));
    EXPECT_TRUE(dscMarked(257400001));
}

// The anchor-watch button of the command column: its icon stands 3 : 1 out from the panel it is
// drawn on in every palette, and from the switched-on face while its dialog is open, as the window
// shows them.
TEST_F(TargetMarks, TheAnchorWatchIconStandsOutInEveryPalette)
{
    ASSERT_TRUE(showAt(kConsoleLayouts[0]));
    QQuickItem* button = item("anchorWatchCommandButton");
    ASSERT_NE(button, nullptr);
    // The tinted picture the button shows.
    QQuickItem* icon = nullptr;
    std::vector<QQuickItem*> below{button};
    while (!below.empty() && !icon) {
        QQuickItem* at = below.back();
        below.pop_back();
        if (at->isVisible() && at->property("source").toUrl().toString().endsWith("Anchor.png"))
            icon = at;
        for (QQuickItem* child : at->childItems())
            below.push_back(child);
    }
    ASSERT_NE(icon, nullptr);
    const char* const palettes[] = {"day", "dusk", "night"};
    for (int palette = 0; palette < 3; ++palette) {
        SCOPED_TRACE(palettes[palette]);
        ecs()->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, palette, false);
        ASSERT_TRUE(testsupport::waitFrames(window, 3));
        EXPECT_GE(testsupport::textContrast(window->grabWindow(), icon), 3.0) << "on the panel";
        testsupport::screenshotIfAsked(window, (std::string("anchor-watch-icon-") + palettes[palette]).c_str());
        press(testsupport::centreOf(button), false);
        ASSERT_TRUE(testsupport::waitFor([&] { return button->property("buttonHighlighted").toBool(); }, 5000));
        ASSERT_TRUE(testsupport::waitFor([&] { return button->scale() == 1.0; }, 5000));
        ASSERT_TRUE(testsupport::waitFrames(window, 3));
        EXPECT_GE(testsupport::textContrast(window->grabWindow(), icon), 3.0) << "on the switched-on face";
        QQuickItem* cancel = item("anchorWatchCancel");
        ASSERT_NE(cancel, nullptr);
        press(testsupport::centreOf(cancel), false);
        ASSERT_TRUE(testsupport::waitFor([&] { return !button->property("buttonHighlighted").toBool(); }, 5000));
    }
}

// The main window laid out at the host's screen sizes, with and without a touch screen, on a real
// (virtual) display over the host stand-ins, with what stands over the pages (a ship in distress;
// several alarms waiting with messages): every page and every dialog a page offers opened, and
// every control the officer can reach (a rectangle that takes clicks among them) shows whole in
// the window after the clip of every item it lies in, or in a view that scrolls it whole into
// view, takes a press where it is drawn, and lies clear of every other text; a text cut short or
// cut off names itself whole under the pointer. And the distress ended as the officer ends it,
// by the mouse and by a finger.
#include <gtest/gtest.h>

#include <QGeoCoordinate>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTouchDevice>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FakeTargets.h"
#include "nmea/NmeaDecoder.h"
#include "SceneFBO.h"
#include "gui/ConsoleWindowFixture.h"
#include "gui/PageOpener.h"
#include "gui/ScreenWalk.h"
#include "common/HostFixture.h"
#include "common/ModuleIntake.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "gui/GuiBase.h"
#include "korvel/event_dispatch/Events.h"
#include "korvel/routes/Route.h"
#include "plugin/EventHandOver.h"
#include "plugin/EventProcessor.h"
#include "routes/VoyageProcessor.h"
#include "sdk/ISDKScene.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "shell/SettingsPageNames.h"
#include "targets/Targets.h"
#include "targets/UswRadioStationHandler.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::settings::EcsSettings;
using korvel::event_dispatch::EventIdentity;
using screenwalk::itemName;
using screenwalk::placeText;
using screenwalk::ShownItem;

// Everything that is wrong with the window's layout, one line each: a control cut by an item that
// does not scroll it whole into view (cut away too), or reaching out of the window; a control over
// another control or another's text; two texts of different owners over each other; a control
// whose press, where it shows, reaches another item than itself (unless a dialog, a popup or a
// menu stands over it for the while). With `within`, only the faults of what lies in it (a page,
// a dialog).
bool liesIn(const ShownItem& s, QQuickItem* within)
{
    return !within || within == s.item || within->isAncestorOf(s.item);
}

std::vector<std::string> layoutFaults(QQuickWindow* window, QQuickItem* within = nullptr)
{
    std::vector<ShownItem> controls, texts;
    screenwalk::walkWindow(window, controls, texts);
    const QRectF screen(0, 0, window->width(), window->height());
    std::vector<std::string> faults;
    const auto overlap = [&](const ShownItem& a, const ShownItem& b) {
        const QRectF common = a.shown & b.shown & screen;
        // A pixel's touch at an edge is no overlap.
        return a.layer == b.layer && common.width() > 1.0 && common.height() > 1.0;
    };
    // A rectangle that takes clicks hides what it lies over and takes its clicks; under another
    // item it is the ground that item stands on, unless the item hides the most of it.
    const auto clash = [&](const ShownItem& a, const ShownItem& b) {
        if (!overlap(a, b))
            return false;
        const ShownItem& lower = a.order < b.order ? a : b;
        const ShownItem& upper = a.order < b.order ? b : a;
        if (lower.reach.isEmpty() || !upper.reach.isEmpty())
            return true;
        const QRectF common = lower.shown & upper.shown;
        return common.width() * common.height() > lower.shown.width() * lower.shown.height() / 2;
    };
    const auto over = [](const ShownItem& a, const ShownItem& b) {
        const ShownItem& upper = a.order < b.order ? b : a;
        const ShownItem& lower = a.order < b.order ? a : b;
        return itemName(upper.item) + " lies over " + itemName(lower.item) + " (" + placeText(upper.shown) + " over " +
               placeText(lower.shown) + ")";
    };
    for (const ShownItem& c : controls) {
        if (!liesIn(c, within))
            continue;
        // A table's row is laid by its view past the columns, under a scroll bar that may never
        // show; its cells are what it shows.
        const bool row = c.item->objectName() == "tableRow";
        if (QQuickItem* clipper = row ? nullptr : screenwalk::hidesForGood(c.cutBy, c.item, c.whole)) {
            faults.push_back(itemName(c.item) + (c.shown.isEmpty() ? " is cut away by " : " is cut by ") +
                             itemName(clipper) + " (" + placeText(c.whole) + " in " +
                             placeText(screenwalk::sceneRect(clipper)) + ")");
            continue;
        }
        if (c.shown.isEmpty())
            continue;
        // Half a pixel is rounding; a sliver a view scrolls into sight is no less in the window.
        const QRectF inner = c.shown.adjusted(0.5, 0.5, -0.5, -0.5);
        if (inner.isValid() ? !screen.contains(inner) : !screen.contains(c.shown.center())) {
            faults.push_back(itemName(c.item) + " reaches out of the window (" + placeText(c.shown) + " in " +
                             placeText(screen) + ")");
            continue;
        }
        for (const ShownItem& t : texts)
            if (t.control != c.item && clash(c, t))
                faults.push_back(over(c, t));
        // Pressed where it shows, the control takes the press; a disabled one takes none.
        if (!c.item->isEnabled())
            continue;
        const QRectF shown = (c.reach.isEmpty() ? c.shown : c.reach & c.shown) & screen;
        if (shown.isEmpty())
            continue;
        const QPointF at = shown.center();
        QQuickItem* taker = screenwalk::pressTaker(window->contentItem(), at);
        if (taker && (taker == c.item || c.item->isAncestorOf(taker)))
            continue;
        // Under a dialog, a popup or the menu for the while.
        QQuickItem* cover = taker ? screenwalk::layerOf(taker) : nullptr;
        if (cover && cover != c.layer && !cover->isAncestorOf(c.item))
            continue;
        // Another control over it: the ground it stands on (a row under its cells), or a clash
        // told above.
        const auto holds = [taker](const ShownItem& o) { return o.item == taker || o.item->isAncestorOf(taker); };
        if (taker && std::any_of(controls.begin(), controls.end(), holds))
            continue;
        faults.push_back(itemName(c.item) + " takes no press at " +
                         QString("%1,%2").arg(at.x()).arg(at.y()).toStdString() + ": " +
                         (taker ? itemName(taker) : std::string("nothing")) + " takes it");
    }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
            if ((liesIn(controls[i], within) || liesIn(controls[j], within)) && clash(controls[i], controls[j]))
                faults.push_back(over(controls[i], controls[j]));
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j)
            if ((liesIn(texts[i], within) || liesIn(texts[j], within)) &&
                (!texts[i].control || texts[i].control != texts[j].control) && overlap(texts[i], texts[j]))
                faults.push_back(itemName(texts[i].item) + " runs into " + itemName(texts[j].item));
    return faults;
}

// What stands over the pages while the officer walks them.
enum class Standing {
    // A ship in distress, its alarm waiting, the ship chosen: its page offers to end it.
    Distress,
    // Three alarms waiting (a dangerous target's, a grounding alarm, the distress), messages and a
    // standing line, an AIS target chosen: the alert row and the banner at their tallest.
    Alarms,
};

class WholeOnScreen : public DscConsoleTest
{
protected:
    void setTouch(bool touch) const { ecs()->setSetting(EcsSettings::SYSTEM_IS_TOUCH_SCREEN, touch, false); }
    // Own ship a little to starboard of the first leg of a route east along 54° N, the voyage
    // under way: the cross-track strip shows a side and a course.
    void startVoyage() const
    {
        auto* ship = env.app->GetOwnShip();
        ship->SetPosition(53.9995, 3.02, 0, 0, 0, 0);
        ship->setSog(10.0);
        ship->setCog(90.0);
        ship->setHdg(90.0, 0);
        auto route = std::make_shared<Route>();
        route->uid = L"sound";
        route->name = L"Sound";
        route->checkStatus = RCS_Clear;
        for (const auto& [lat, lon] : {std::pair{54.0, 3.0}, {54.0, 3.1}, {54.1, 3.1}}) {
            Waypoint wp;
            wp.position = QGeoCoordinate(lat, lon);
            wp.turnRadius = 0.1;
            wp.xtdStarboard = wp.xtdPort = 0.2;
            route->waypoints.push_back(wp);
        }
        auto* voyage = env.app->GetVoyageProcessor();
        ASSERT_TRUE(voyage->activateVoyage(route, 0));
        ASSERT_TRUE(testsupport::waitFor([&] { return voyage->isVoyageActivated(); }, 20000));
        QQuickItem* xtd = item("channelXtd");
        ASSERT_NE(xtd, nullptr);
        ASSERT_TRUE(testsupport::waitFor([&] { return xtd->property("text").toString().endsWith("Stbd"); }, 20000))
            << xtd->property("text").toString().toStdString();
        ASSERT_NO_FATAL_FAILURE(showSidePage("Route"));
    }
    // The side pages the console offers now, by name.
    QStringList offeredSidePages() const
    {
        QQuickItem* panel = item("rightPanel");
        const QStringList names = panel->property("pageNames").toStringList();
        QStringList pages;
        for (const QVariant& index : panel->property("offered").toList())
            pages << names.value(index.toInt());
        return pages;
    }
    // An alarm in the alert row, waiting for acknowledgement, with the longest message of the
    // review.
    sim::FakeAlertsManager::Key raiseAlarm() const
    {
        const auto key = env.alerts->createKey("", "CPA257000009", 3050);
        const std::wstring text = L"Dangerous target 257000009 SKARVEL FERRY";
        EXPECT_TRUE(env.alerts->raise(key, korvel::bam::Alarm, korvel::bam::CategoryA, L"CPA/TCPA", text, text));
        QQuickItem* row = item("alertRow");
        EXPECT_TRUE(testsupport::waitFor(
            [&] { return row->property("source").value<QObject*>()->property("flashing").toBool(); }, 5000));
        return key;
    }
    // The ship in distress chosen, as a click on its row of the targets table chooses it: its
    // page shows it, with the button that ends its distress.
    void selectDistressShip() const
    {
        auto* station = korvel::ecs::lookup::uswRadioStationHandler();
        ASSERT_NE(station, nullptr);
        std::shared_ptr<ITarget> target;
        ASSERT_TRUE(station->getTarget(kDistressMmsi, target));
        // Chosen again, a target is let go.
        auto* targets = korvel::ecs::lookup::targets();
        if (!target->isEqual(targets->getSelectedTarget()))
            targets->selectTarget(target);
    }
    // What stands over the pages while the officer works: the alarm of a dangerous target
    // waiting, a ship in distress, a message and a standing line.
    sim::FakeAlertsManager::Key showStandingIndications() const
    {
        const auto alarm = raiseAlarm();
        raiseDistress();
        auto* messages = korvel::ecs::lookup::messages();
        EXPECT_NE(messages, nullptr);
        if (messages) {
            messages->addMessage("Image generation time exceeded 2.5 second", 3600);
            messages->addPermanentMessage("wholeOnScreen", "Unread AIS messages exist");
        }
        return alarm;
    }
    void show(Standing standing) const
    {
        if (standing == Standing::Distress) {
            ASSERT_NO_FATAL_FAILURE(raiseDistress());
            ASSERT_NO_FATAL_FAILURE(selectDistressShip());
            return;
        }
        showStandingIndications();
        const std::wstring text = L"Safety contour crossed within 6 min";
        ASSERT_TRUE(env.alerts->raise(env.alerts->createKey("", "Safety contour", 3001), korvel::bam::Alarm,
                                      korvel::bam::CategoryA, L"Safety contour", text, text));
        ASSERT_NO_FATAL_FAILURE(selectAisTarget());
    }
    // An AIS target selected, as a click on it does: its page beside the chart.
    void selectAisTarget() const
    {
        auto target = env.sdk->fakeTargets().inject(ferryAt({54.01, 3.05}));
        ASSERT_TRUE(target);
        korvel::ecs::lookup::targets()->selectTarget(target);
        QQuickItem* panel = item("rightPanel");
        const int page = panel->property("pageNames").toStringList().indexOf("AIS");
        ASSERT_TRUE(testsupport::waitFor([&] { return panel->property("shownIndex").toInt() == page; }, 5000));
    }
    QObject* openPanelPage(const char* name) const
    {
        return testsupport::openPanelPage(window, env.app->GetGui(), item("basement"), name);
    }
    // What a page lays out settles within a few frames of its opening (flows and nested layouts
    // are placed frame by frame): a fault counts when it is still there at the case's own
    // deadline, however few frames a loaded machine drew by then. With `within`, only what lies
    // in it (a page, an open dialog).
    void expectWhole(const std::string& where, QQuickItem* within = nullptr) const
    {
        std::vector<std::string> faults;
        testsupport::waitFor(
            [&] {
                testsupport::waitFrames(window, 1);
                faults = layoutFaults(window, within);
                return faults.empty();
            },
            testsupport::longestWaitMs());
        for (const std::string& fault : faults)
            ADD_FAILURE() << where << ": " << fault;
        expectReadable(where, within);
    }
    // A text cut short ("M…" beside "Me…") or cut off by an item it lies in that does not scroll
    // it whole into view is read whole some other way: it names itself whole (its text or a
    // longer one) while the pointer rests on it or on its control. A field scrolls its own text;
    // a drop-down's list shows its choices. A notice growing or closing settles first.
    struct CutText
    {
        std::string what;  // the text, and what cuts it
        QString text;
        QRectF at;  // where it or its control shows in the window (empty: nowhere)
        QQuickItem* item = nullptr;
    };
    mutable std::set<std::pair<QQuickItem*, QString>> named;  // the cut texts a tooltip named whole
    std::vector<CutText> cutTexts(QQuickItem* within) const
    {
        std::vector<ShownItem> controls, texts;
        screenwalk::walkWindow(window, controls, texts);
        const QRectF screen(0, 0, window->width(), window->height());
        std::vector<CutText> cut;
        for (const ShownItem& label : texts) {
            if (!liesIn(label, within) || !label.item->inherits("QQuickText") ||
                (label.control && label.control->inherits("QQuickComboBox")))
                continue;
            const QRectF drawn = label.item->mapRectToScene(screenwalk::lettersOf(label.item, false));
            QQuickItem* clipper = screenwalk::hidesForGood(label.cutBy, label.item, drawn);
            if (!clipper && !screenwalk::cutShort(label.item))
                continue;
            const ShownItem* owner = nullptr;
            for (const ShownItem& c : controls)
                if (c.item == label.control)
                    owner = &c;
            cut.push_back({itemName(label.item) + (clipper ? " is cut by " + itemName(clipper) : " is cut short"),
                           label.item->property("text").toString(), (owner ? owner->shown : label.shown) & screen,
                           label.item});
        }
        return cut;
    }
    void expectReadable(const std::string& where, QQuickItem* within = nullptr) const
    {
        std::vector<CutText> cut;
        // A text left cut may name itself whole otherwise: the settling may end with some.
        testsupport::settles(window, [&] { return (cut = cutTexts(within)).empty(); });
        for (const CutText& label : cut) {
            const std::string text = label.text.toStdString();
            if (label.at.isEmpty() || !screenwalk::followsPointer(window->contentItem(), label.at.center())) {
                ADD_FAILURE() << where << ": " << label.what << ", and nothing names \"" << text << "\" whole";
                continue;
            }
            // Named once, it is named again on the next page (the tabs under the side pages).
            if (named.count({label.item, label.text}))
                continue;
            QTest::mouseMove(window, label.at.center().toPoint());
            const bool shown = testsupport::waitFor([&] { return namedInPopup(label.text); }, 3000);
            QTest::mouseMove(window, QPoint(window->width() / 3, window->height() / 3));
            EXPECT_TRUE(shown) << where << ": " << label.what << ", and never shows \"" << text << "\" whole";
            if (shown)
                named.insert({label.item, label.text});
        }
    }
    bool namedInPopup(const QString& name) const
    {
        std::vector<ShownItem> controls, texts;
        screenwalk::walkWindow(window, controls, texts);
        for (const ShownItem& text : texts)
            if (text.layer && text.layer->inherits("QQuickPopupItem") &&
                text.item->property("text").toString().contains(name) && !screenwalk::cutShort(text.item))
                return true;
        return false;
    }
    // On a touch screen what a finger operates is 9 mm across (34 pixels at 96 dpi): every
    // control shown, and every row of a table. A notice growing or closing settles first.
    void expectFingerSized(const std::string& where, QQuickItem* within = nullptr) const
    {
        std::vector<std::string> faults;
        testsupport::waitFor(
            [&] {
                testsupport::waitFrames(window, 1);
                faults = smallForAFinger(within);
                return faults.empty();
            },
            testsupport::longestWaitMs());
        for (const std::string& fault : faults)
            ADD_FAILURE() << where << ": " << fault;
    }
    std::vector<std::string> smallForAFinger(QQuickItem* within) const
    {
        std::vector<ShownItem> controls, texts;
        screenwalk::walkWindow(window, controls, texts);
        std::vector<std::string> faults;
        const auto small = [](const QRectF& r) { return r.width() < 34.0 || r.height() < 34.0; };
        for (const ShownItem& c : controls) {
            // A view's scroll bar is measured where every view is worked by a finger
            // (TouchLists_window.cpp).
            if (c.shown.isEmpty() || !liesIn(c, within) ||
                QString(c.item->metaObject()->className()).startsWith("ScrollBar_QML"))
                continue;
            const QRectF reach = c.reach.isEmpty() ? c.whole : c.reach;
            if (small(reach))
                faults.push_back(itemName(c.item) + " takes a finger on " + placeText(reach));
        }
        QQuickItem* root = within ? within : window->contentItem();
        for (const char* name : {"tableRow", "alertListRow"})
            for (QQuickItem* row : testsupport::quickItems(root, name))
                if (row->isVisible() && row->width() > 0 && row->height() < 34.0)
                    faults.push_back(itemName(row) + " is " + std::to_string(row->height()) + " high");
        return faults;
    }
    // The page and, one by one, every dialog it offers (those it declares), each opened as the
    // page opens it and walked as it stands over the window, then closed. A dialog of a part of
    // the page not shown now does not show. With `within`, only what lies in it besides the
    // dialogs (the bottom panel, not the rest of the window again for each of its pages).
    void expectWholeWithDialogs(QObject* page, const std::string& where, bool touch, QQuickItem* within = nullptr) const
    {
        ASSERT_NE(page, nullptr) << where;
        expectWhole(where, within);
        if (touch)
            expectFingerSized(where, within);
        for (QQuickItem* dialog : page->findChildren<QQuickItem*>())
            if (dialog->property("dialogFace").toBool() && !dialog->isVisible())
                expectWholeDialog(dialog, where, touch);
    }
    void expectWholeDialog(QQuickItem* dialog, const std::string& where, bool touch) const
    {
        QMetaObject::invokeMethod(dialog, "open");
        if (dialog->isVisible()) {
            const std::string at = where + ", dialog " + itemName(dialog);
            EXPECT_TRUE(testsupport::waitFor([&] { return dialog->scale() == 1.0 && dialog->opacity() == 1.0; }, 5000))
                << at;
            expectWhole(at, dialog);
            if (touch)
                expectFingerSized(at, dialog);
        }
        QMetaObject::invokeMethod(dialog, "close");
        EXPECT_TRUE(testsupport::waitFor([&] { return !dialog->isVisible(); }, 5000)) << itemName(dialog);
    }

    static constexpr unsigned long kDistressMmsi = 257400001;
};

struct ScreenLayout
{
    QSize size;
    bool touch;
    std::string name() const
    {
        return std::to_string(size.width()) + "x" + std::to_string(size.height()) + (touch ? " touch" : "");
    }
};
const ScreenLayout kScreenLayouts[] = {
    {{1920, 1080}, false}, {{1920, 1080}, true}, {{1280, 800}, false}, {{1280, 800}, true}};

// The walk: under one standing indication, at one screen, one group of pages with their dialogs.
enum class Pages {
    Side,  // beside the chart; the main window's own dialogs; the alarms acknowledged; the menu
    Bottom,  // the bottom panel's
    Settings,  // the settings panel's
};
struct WalkCase
{
    Standing standing;
    ScreenLayout layout;
    Pages pages;
};

void PrintTo(const WalkCase& c, std::ostream* out)
{
    *out << (c.standing == Standing::Distress ? "a distress, " : "alarms, ") << c.layout.name() << ", "
         << (c.pages == Pages::Side     ? "side pages"
             : c.pages == Pages::Bottom ? "bottom pages"
                                        : "settings pages");
}

std::string walkCaseName(const testing::TestParamInfo<WalkCase>& info)
{
    const WalkCase& c = info.param;
    std::string name = std::string(c.standing == Standing::Distress ? "Distress" : "Alarms") + "_" +
                       std::to_string(c.layout.size.width()) + "x" + std::to_string(c.layout.size.height()) +
                       (c.layout.touch ? "Touch" : "") + "_";
    return name + (c.pages == Pages::Side ? "SidePages" : c.pages == Pages::Bottom ? "BottomPages" : "SettingsPages");
}

std::vector<WalkCase> walkCases()
{
    std::vector<WalkCase> cases;
    for (Standing standing : {Standing::Distress, Standing::Alarms})
        for (const ScreenLayout& layout : {kScreenLayouts[0], kScreenLayouts[3]})
            for (Pages pages : {Pages::Side, Pages::Bottom, Pages::Settings})
                cases.push_back({standing, layout, pages});
    return cases;
}

class WholeOnScreenWalk : public WholeOnScreen, public testing::WithParamInterface<WalkCase>
{
};

TEST_P(WholeOnScreenWalk, EveryPageAndDialogShowsWholeAndTakesItsPresses)
{
    const WalkCase& walk = GetParam();
    const std::string name = walk.layout.name();
    if (walk.pages == Pages::Side) {
        ASSERT_NO_FATAL_FAILURE(startVoyage());
    }
    ASSERT_NO_FATAL_FAILURE(show(walk.standing));
    setTouch(walk.layout.touch);
    ASSERT_TRUE(showAt(walk.layout.size));
    const bool touch = walk.layout.touch;

    if (walk.pages == Pages::Bottom) {
        for (const char* page : korvel::ecs::gui::kPanelPageNames)
            if (std::string_view(page) != "Settings")
                expectWholeWithDialogs(openPanelPage(page), name + ", " + page, touch, item("basement"));
    } else if (walk.pages == Pages::Settings) {
        QObject* settings = openPanelPage("Settings");
        ASSERT_NE(settings, nullptr);
        for (const char* page : korvel::ecs::gui::kSettingsPageNames)
            expectWholeWithDialogs(testsupport::openSettingsPage(window, settings, page), name + ", Settings/" + page,
                                   touch, item("basement"));
    } else {
        // Every side page the console offers, the route page last.
        QStringList pages = offeredSidePages();
        ASSERT_TRUE(pages.contains("DSC target") && pages.contains("Route")) << pages.join(", ").toStdString();
        pages.removeAll("Route");
        pages << "Route";
        for (const QString& page : pages) {
            ASSERT_NO_FATAL_FAILURE(showSidePage(page));
            const std::string where = name + ", " + page.toStdString() + " page";
            // The overview is the chart's own.
            expectWholeWithDialogs(item(page == "Overview" ? "overview" : page), where, touch);
            testsupport::screenshotIfAsked(
                window, ("whole-" + walkCaseName(testing::TestParamInfo<WalkCase>(walk, 0)) + "-" + page.toStdString())
                            .c_str());
        }
        // The dialogs the main window opens for the host and the menu (the turn-off dialog too,
        // which covers the window).
        for (QQuickItem* dialog : window->findChildren<QQuickItem*>(QString(), Qt::FindDirectChildrenOnly))
            if (dialog->metaObject()->indexOfMethod("open()") >= 0 && dialog->property("opened").isValid() &&
                !dialog->isVisible())
                expectWholeDialog(dialog, name + ", main window", touch);

        // Every alarm acknowledged: the alert row's buttons change.
        for (const auto& raised : env.alerts->alerts())
            env.alerts->acknowledge(raised->key());
        QObject* source = item("alertRow")->property("source").value<QObject*>();
        ASSERT_TRUE(testsupport::waitFor([&] { return !source->property("awaitsAction").toBool(); }, 5000));
        expectWhole(name + ", alarms acknowledged");

        // The main menu opened over it.
        QQuickItem* menu = item("mainMenu");
        click(item("menuButton"));
        ASSERT_TRUE(testsupport::waitFor([&] { return menu->isVisible() && menu->opacity() == 1.0; }, 5000));
        expectWhole(name + ", main menu");
        testsupport::screenshotIfAsked(
            window, ("whole-" + walkCaseName(testing::TestParamInfo<WalkCase>(walk, 0)) + "-menu").c_str());
        click(item("menuButton"));
        ASSERT_TRUE(testsupport::waitFor([&] { return !menu->isVisible(); }, 5000));
    }
    setTouch(false);
}

INSTANTIATE_TEST_SUITE_P(, WholeOnScreenWalk, testing::ValuesIn(walkCases()), walkCaseName);

// The side pages at the other two screens, under everything that stands at once: the alarms
// waiting and acknowledged, the main menu.
TEST_F(WholeOnScreen, TheRightPanelShowsWholeUnderEveryStandingIndication)
{
    ASSERT_NO_FATAL_FAILURE(startVoyage());
    const auto alarm = showStandingIndications();
    ASSERT_NO_FATAL_FAILURE(selectAisTarget());
    for (const ScreenLayout& layout : {kScreenLayouts[1], kScreenLayouts[2]}) {
        SCOPED_TRACE(layout.name());
        setTouch(layout.touch);
        ASSERT_TRUE(showAt(layout.size));
        // Every side page the console offers, the route page last.
        QStringList pages = offeredSidePages();
        ASSERT_TRUE(pages.contains("AIS") && pages.contains("Route")) << pages.join(", ").toStdString();
        pages.removeAll("Route");
        pages << "Route";
        for (const QString& page : pages) {
            ASSERT_NO_FATAL_FAILURE(showSidePage(page));
            const std::string where = layout.name() + ", " + page.toStdString() + " page, alarm waiting";
            expectWhole(where);
            if (layout.touch)
                expectFingerSized(where);
            testsupport::screenshotIfAsked(window,
                                           ("whole-" + layout.name() + "-" + page.toStdString() + "-alarm").c_str());
        }
        // Both alarms, the dangerous target's and the distress, acknowledged.
        for (const auto& raised : env.alerts->alerts())
            env.alerts->acknowledge(raised->key());
        QObject* source = item("alertRow")->property("source").value<QObject*>();
        ASSERT_TRUE(testsupport::waitFor([&] { return !source->property("awaitsAction").toBool(); }, 5000));
        testsupport::waitFrames(window);
        expectWhole(layout.name() + ", alarms acknowledged");
        testsupport::screenshotIfAsked(window, ("whole-" + layout.name() + "-acknowledged").c_str());

        // The main menu opened over it.
        QQuickItem* menu = item("mainMenu");
        click(item("menuButton"));
        ASSERT_TRUE(testsupport::waitFor([&] { return menu->isVisible() && menu->opacity() == 1.0; }, 5000));
        expectWhole(layout.name() + ", main menu");
        testsupport::screenshotIfAsked(window, ("whole-" + layout.name() + "-menu").c_str());
        click(item("menuButton"));
        ASSERT_TRUE(testsupport::waitFor([&] { return !menu->isVisible(); }, 5000));
        ASSERT_TRUE(env.alerts->raise(alarm, korvel::bam::Alarm, korvel::bam::CategoryA, L"CPA/TCPA",
                                      L"Dangerous target 257000009 SKARVEL FERRY",
                                      L"Dangerous target 257000009 SKARVEL FERRY"));
        ASSERT_NO_FATAL_FAILURE(raiseDistress());
    }
    setTouch(false);
}

// While a ship is in distress the route page's waypoint list takes the officer's click and the
// choice, and leaves the chart where it is; the banner's own click moves the chart to the ship.
TEST_F(WholeOnScreen, TheRoutePageTakesItsClicksWhileTheDistressBannerStands)
{
    ASSERT_NO_FATAL_FAILURE(startVoyage());
    ASSERT_NO_FATAL_FAILURE(raiseDistress());
    // Where the radio station put the ship: 54°00.4847' N 003°01.0467' E.
    const QGeoCoordinate distress(54 + 0.4847 / 60, 3 + 1.0467 / 60);
    auto* scene = korvel::ecs::lookup::sdkScene("main");
    ASSERT_NE(scene, nullptr);
    const auto centre = [scene] {
        QGeoCoordinate at;
        scene->getCenter(at);
        return at;
    };
    const QGeoCoordinate away(53.9, 2.9);
    for (const ScreenLayout& layout : kScreenLayouts) {
        SCOPED_TRACE(layout.name());
        setTouch(layout.touch);
        ASSERT_TRUE(showAt(layout.size));
        ASSERT_NO_FATAL_FAILURE(showSidePage("Route"));
        scene->setCenter(away);
        QQuickItem* list = item("waypointList");
        ASSERT_NE(list, nullptr);
        // The waypoint after the one steered to, or the one before it.
        const int steered = list->property("currentIndex").toInt();
        const int chosen = steered == 2 ? 1 : 2;
        ASSERT_TRUE(testsupport::chooseInDropDown(window, list, QString::number(chosen + 1)))
            << "the list opened under the click and took the choice";
        EXPECT_TRUE(testsupport::waitFor([&] { return list->property("currentIndex").toInt() == chosen; }, 20000));
        EXPECT_LT(centre().distanceTo(away), 1.0) << "the chart stays";

        click(item("sosBanner"));
        EXPECT_TRUE(testsupport::waitFor([&] { return centre().distanceTo(distress) < 1.0; }, 5000))
            << centre().toString().toStdString();
    }
    setTouch(false);
}

// The distress ended as the officer ends it, where the ship's page is beside the chart: its
// button, then End on the confirmation, pressed where they show, by the mouse on the console's
// screen and by a finger on the touch screen, which first pushes the page up to the button where
// the page has not the room for it. The banner goes and the alarm is ended.
TEST_F(WholeOnScreen, EndDistressTakesAClickAndAFinger)
{
    for (const ScreenLayout& layout : {kScreenLayouts[0], kScreenLayouts[3]}) {
        SCOPED_TRACE(layout.name());
        setTouch(layout.touch);
        ASSERT_TRUE(showAt(layout.size));
        ASSERT_NO_FATAL_FAILURE(raiseDistress());
        ASSERT_NO_FATAL_FAILURE(selectDistressShip());
        ASSERT_NO_FATAL_FAILURE(showSidePage("DSC target"));
        QQuickItem* page = item("DSC target");
        QQuickItem* button = item("endDistressButton");
        ASSERT_TRUE(page && button);
        ASSERT_TRUE(testsupport::waitFor([&] { return button->isVisible(); }, 5000)) << "the ship is chosen";
        const QRect room = testsupport::shownRect(page);
        QQuickItem* scroller = page->parentItem();
        while (scroller && !scroller->inherits("QQuickFlickable"))
            scroller = scroller->parentItem();
        const auto whole = [](QQuickItem* i) {
            return QRect(testsupport::shownRect(i)) == screenwalk::sceneRect(i).toAlignedRect();
        };
        // A finger pushes the page up until the button shows whole.
        for (int push = 0; push < 6 && !whole(button); ++push) {
            ASSERT_TRUE(layout.touch) << "the button shows whole on the console's screen";
            const QPoint from = room.center() + QPoint(0, room.height() / 4);
            const QPoint to = room.center() - QPoint(0, room.height() / 4);
            QTest::touchEvent(window, finger()).press(0, from, window);
            for (int step = 1; step <= 10; ++step) {
                QTest::qWait(10);
                QTest::touchEvent(window, finger()).move(0, from + (to - from) * step / 10, window);
            }
            QTest::touchEvent(window, finger()).release(0, to, window);
            testsupport::waitFor(
                [&] {
                    return testsupport::waitFrames(window, 1) && !(scroller && scroller->property("moving").toBool());
                },
                testsupport::longestWaitMs());
        }
        ASSERT_TRUE(whole(button)) << "the page scrolls to the button: " << placeText(screenwalk::sceneRect(button))
                                   << " in " << placeText(room);
        press(testsupport::centreOf(button), layout.touch);

        QQuickItem* dialog = nullptr;
        for (QQuickItem* found : page->findChildren<QQuickItem*>("endDistressDialog"))
            dialog = found;
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(testsupport::waitFor([&] { return dialog->isVisible() && dialog->scale() == 1.0; }, 5000))
            << "the button opened the confirmation";
        QQuickItem* end = testsupport::quickItems(dialog, "applyButton").value(0);
        ASSERT_NE(end, nullptr);
        EXPECT_TRUE(whole(dialog)) << placeText(screenwalk::sceneRect(dialog)) << " shows as "
                                   << placeText(testsupport::shownRect(dialog));
        EXPECT_TRUE(QRectF(0, 0, window->width(), window->height()).contains(screenwalk::sceneRect(dialog)));
        testsupport::screenshotIfAsked(window, ("end-distress-" + layout.name()).c_str());
        press(testsupport::centreOf(end), layout.touch);

        QQuickItem* banner = item("sosBanner");
        EXPECT_TRUE(testsupport::waitFor([&] { return !banner->isVisible(); }, 5000)) << "the banner goes";
        EXPECT_TRUE(testsupport::waitFor([&] { return !dialog->isVisible(); }, 5000)) << "the confirmation goes";
        EXPECT_EQ(env.alerts->alert("USW" + std::to_string(kDistressMmsi), UswRadioStationHandler::kAlertId), nullptr)
            << "the alarm is ended";
        EXPECT_GE(env.alerts->count("terminate", UswRadioStationHandler::kAlertId), 1u);
    }
    setTouch(false);
}

// A dialog of a bottom page taller than the page (the stations a route goes to, from a panel at
// its lowest): whole in the window and over everything it reaches into, the voyage strip and the
// chart's overlays above the panel among them.
TEST_F(WholeOnScreen, ADialogTallerThanItsBottomPageShowsWholeOverTheStrips)
{
    ASSERT_NO_FATAL_FAILURE(startVoyage());
    auto* page = qobject_cast<QQuickItem*>(openPanelPage("Routes"));
    ASSERT_NE(page, nullptr);
    QQuickItem* panel = item("basement");
    for (const ScreenLayout& layout : {kScreenLayouts[2], kScreenLayouts[3]}) {
        SCOPED_TRACE(layout.name());
        setTouch(layout.touch);
        ASSERT_TRUE(showAt(layout.size));
        panel->setProperty("storedHeight", 0);
        ASSERT_TRUE(testsupport::waitFrames(window));
        QQmlComponent component(env.app->getEngine());
        component.setData("import QtQuick 2.15\nimport \"qrc:/common/qml/Components/Dialogs\"\n"
                          "ListDialog { title: \"Select recipients:\"\n"
                          "    listModel: { var rows = []; for (var i = 0; i < 12; ++i) rows.push(\"ECDIS \" + i); "
                          "return rows } }",
                          QUrl("qrc:/test/StationsDialog.qml"));
        std::unique_ptr<QQuickItem> dialog(qobject_cast<QQuickItem*>(component.create(qmlContext(page))));
        ASSERT_TRUE(dialog) << component.errorString().toStdString();
        dialog->setParentItem(page);
        QMetaObject::invokeMethod(dialog.get(), "open");
        ASSERT_TRUE(testsupport::waitFor([&] { return dialog->isVisible() && dialog->scale() == 1.0; }, 5000));
        ASSERT_TRUE(testsupport::waitFrames(window));
        const QRectF shown = dialog->mapRectToScene(QRectF(0, 0, dialog->width(), dialog->height()));
        ASSERT_GT(shown.height(), panel->height()) << "taller than the panel";
        EXPECT_TRUE(QRectF(0, 0, window->width(), window->height()).contains(shown))
            << placeText(shown) << " in " << window->width() << "x" << window->height();
        // The window's own items stack in their z order, then in their order: none that the dialog
        // reaches into lies above the one it belongs to.
        QQuickItem* root = window->contentItem();
        QQuickItem* own = dialog.get();
        while (own->parentItem() != root)
            own = own->parentItem();
        const QList<QQuickItem*> tops = root->childItems();
        for (QQuickItem* other : tops) {
            if (other == own || !other->isVisible() || screenwalk::isOverlay(other))
                continue;
            const QRectF at = other->mapRectToScene(QRectF(0, 0, other->width(), other->height()));
            const bool above =
                other->z() > own->z() || (other->z() == own->z() && tops.indexOf(other) > tops.indexOf(own));
            EXPECT_FALSE(above && (at & shown).height() > 1 && (at & shown).width() > 1)
                << itemName(other) << " over the dialog";
        }
        expectWhole(layout.name() + ", a tall dialog open");
        QMetaObject::invokeMethod(dialog.get(), "close");
        ASSERT_TRUE(testsupport::waitFor([&] { return !dialog->isVisible(); }, 5000));
    }
    setTouch(false);
}

// Each bottom page the host opens, a third of the window high, at the other two screens, under
// what stands over the pages.
TEST_F(WholeOnScreen, EveryBottomPageShowsWhole)
{
    showStandingIndications();
    for (const ScreenLayout& layout : {kScreenLayouts[1], kScreenLayouts[2]}) {
        SCOPED_TRACE(layout.name());
        setTouch(layout.touch);
        ASSERT_TRUE(showAt(layout.size));
        for (const char* name : korvel::ecs::gui::kPanelPageNames) {
            if (std::string_view(name) == "Settings")
                continue;
            openPanelPage(name);
            expectWhole(layout.name() + ", " + name);
            if (layout.touch)
                expectFingerSized(layout.name() + ", " + name);
        }
        QObject* settings = openPanelPage("Settings");
        ASSERT_NE(settings, nullptr);
        for (const char* name : korvel::ecs::gui::kSettingsPageNames) {
            testsupport::openSettingsPage(window, settings, name);
            expectWhole(layout.name() + ", Settings/" + name);
            if (layout.touch)
                expectFingerSized(layout.name() + ", Settings/" + name);
        }
    }
    setTouch(false);
}

}  // namespace

// The officer's main flows through the main window by real clicks (QTest mouse events on the
// window, read back from what the window shows): a bottom page opened from the main menu and
// closed again, an alert acknowledged from the alert list, a route activated from the route list.
// The drop-downs, the table rows and the messages' place are clicked beside the pages they serve.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/ModuleIntake.h"
#include "FakeRoutesManager.h"
#include "FakeTargets.h"
#include "SceneFBO.h"
#include "gui/ConsoleWindowFixture.h"
#include "common/HostFixture.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/GuiRoot.h"
#include "core/Lookup.h"
#include "gui/GuiBase.h"
#include "korvel/routes/Route.h"
#include "plugin/EventHandOver.h"
#include "plugin/EventProcessor.h"
#include "routes/Routes.h"
#include "routes/VoyageProcessor.h"
#include "safety/AlertModel.h"
#include "shell/MessagesModel.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::settings::EcsSettings;
using korvel::event_dispatch::EventIdentity;

class OfficerClicks : public ConsoleWindowTest
{
protected:
    void SetUp() override
    {
        ConsoleWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        window->requestActivate();
        ASSERT_TRUE(testsupport::waitActive(window));
    }
    QString shownPage() const
    {
        QQuickItem* basement = item("basement");
        return basement && basement->property("opened").toBool() ? basement->property("currentName").toString()
                                                                 : QString();
    }
    // The page of that name from the main menu: the menu button, then the page's entry.
    void openFromMenu(const QString& name)
    {
        click(item("menuButton"));
        QQuickItem* entry = item("menu_" + name);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(testsupport::waitFor([&] { return entry->isVisible() && entry->opacity() == 1.0; }, 3000));
        click(entry);
        ASSERT_TRUE(testsupport::waitFor([&] { return shownPage() == name; }, 5000));
    }

    // Own ship at `position`, 10 kn due east: the engine follows a route only with a position,
    // course and speed.
    void underWayEast(const QGeoCoordinate& position) const
    {
        auto* ship = env.app->GetOwnShip();
        ship->SetPosition(position.latitude(), position.longitude(), 0, 0, 0, 0);
        ship->setSog(10.0);
        ship->setCog(90.0);
        ship->setHdg(90.0, 0);
    }
    // A checked route through `points` (latitude, longitude), turns of 0.1 NM, cross-track limits
    // of `xtd` on either side.
    static std::shared_ptr<Route> checkedRoute(const std::wstring& uid, const std::wstring& name,
                                               const std::vector<std::pair<double, double>>& points, double xtd)
    {
        auto route = std::make_shared<Route>();
        route->uid = uid;
        route->name = name;
        route->checkStatus = RCS_Clear;
        for (const auto& [lat, lon] : points) {
            Waypoint wp;
            wp.position = QGeoCoordinate(lat, lon);
            wp.turnRadius = 0.1;
            wp.xtdStarboard = wp.xtdPort = xtd;
            route->waypoints.push_back(wp);
        }
        return route;
    }
};

// The console started on a touch screen, as its settings say from the start: the pages are first
// laid out with a finger's sizes.
class OfficerClicksOnATouchScreen : public OfficerClicks
{
protected:
    void SetUp() override
    {
        const QString dir =
            QString::fromStdString(env.paths.getApplicationPaths().configRoot) + "/application-ecs/current_config";
        QFile defaults(":/Varuvo/defaults_settings/ecs.json");
        ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
        QJsonObject settings = QJsonDocument::fromJson(defaults.readAll()).object();
        ASSERT_FALSE(settings.isEmpty());
        settings.insert("SYSTEM_IS_TOUCH_SCREEN", true);
        ASSERT_TRUE(QDir().mkpath(dir));
        QFile file(dir + "/ecs.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(settings).toJson());
        file.close();
        OfficerClicks::SetUp();
    }
};

// Each bottom page from its menu entry; the entry of the page shown closes it again.
TEST_F(OfficerClicks, TheMainMenuOpensAndClosesTheBottomPages)
{
    for (const char* name : {"Logbook", "Routes", "alertsWidget", "navtexWidget", "Settings"}) {
        SCOPED_TRACE(name);
        openFromMenu(name);
        EXPECT_TRUE(item("basement")->isVisible());
    }
    click(item("menuButton"));
    QQuickItem* entry = item("menu_Settings");
    ASSERT_TRUE(testsupport::waitFor([&] { return entry->isVisible() && entry->opacity() == 1.0; }, 3000));
    click(entry);
    EXPECT_TRUE(testsupport::waitFor([&] { return shownPage().isEmpty(); }, 5000));
}

// An alarm on the alert list: its row chosen, "ACK" acknowledges it in the alert manager.
TEST_F(OfficerClicks, AnAlarmIsAcknowledgedFromTheAlertList)
{
    auto key = env.alerts->createKey("", "Grounding alarm", 3031);
    env.alerts->raise(key, korvel::bam::Alarm, korvel::bam::CategoryA, L"s", L"Grounding alarm", L"t");
    openFromMenu("alertsWidget");
    QQuickItem* table = item("alertTable");
    ASSERT_NE(table, nullptr);
    QQuickItem* row = nullptr;
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return (row = testsupport::itemWithText(table, "Grounding alarm")) != nullptr; }, 5000));
    QQuickItem* ack = item("acknowledgeRow");
    ASSERT_NE(ack, nullptr);
    EXPECT_FALSE(ack->isEnabled()) << "no row chosen yet";
    click(row);
    ASSERT_TRUE(testsupport::waitFor([&] { return ack->isEnabled(); }, 3000));
    click(ack);
    EXPECT_EQ(env.alerts->count("acknowledge", 3031), 1u);
    EXPECT_TRUE(testsupport::waitFor([&] { return testsupport::itemWithText(table, "\u2713") != nullptr; }, 5000))
        << "the row shows the acknowledgement";
    testsupport::screenshotIfAsked(window, "alert-acknowledged");
}

// A checked route on the route list: its row chosen, "Activate" starts the voyage.
TEST_F(OfficerClicks, ARouteIsActivatedFromTheRouteList)
{
    // Under way on the first leg.
    underWayEast(QGeoCoordinate(54.0, 3.02));
    const auto route = checkedRoute(L"harbour", L"Harbour", {{54.0, 3.0}, {54.0, 3.1}, {54.1, 3.1}}, 0.1);
    ASSERT_TRUE(env.app->GetRoutes()->addRoute(route));
    openFromMenu("Routes");
    QQuickItem* row = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] { return (row = item("routeRow0")) != nullptr && row->isVisible(); }, 5000));
    QQuickItem* activate = item("activate");
    ASSERT_NE(activate, nullptr);
    EXPECT_EQ(activate->property("text").toString(), "Activate");
    click(row);
    click(activate);
    auto* voyage = env.app->GetVoyageProcessor();
    ASSERT_TRUE(testsupport::waitFor([&] { return voyage->isVoyageActivated(); }, 20000));
    EXPECT_TRUE(testsupport::waitFor([&] { return activate->property("text").toString() == "Deactivate"; }, 5000));
    testsupport::screenshotIfAsked(window, "route-activated");
}

// In the route editor's name field Ctrl+A chooses the whole name and what is typed next takes its
// place: the shortcut bound to Ctrl+A, which acts on nothing, leaves the key to the field.
TEST_F(OfficerClicks, CtrlAInTheRouteNameFieldChoosesTheNameToTypeOver)
{
    ASSERT_TRUE(env.app->GetRoutes()->addRoute(
        checkedRoute(L"east", L"Skarvel_Sound_East", {{54.0, 3.0}, {54.0, 3.1}, {54.1, 3.1}}, 0.1)));
    openFromMenu("Routes");
    QQuickItem* row = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] { return (row = item("routeRow0")) != nullptr && row->isVisible(); }, 5000));
    click(row);
    QQuickItem* edit = item("edit");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return edit->isEnabled(); }, 3000));
    click(edit);
    // The editor's field, not the route page's label of the same name.
    QQuickItem* name = nullptr;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            for (QQuickItem* field : testsupport::quickItems(window->contentItem(), "routeName"))
                if (field->inherits("QQuickTextField") && field->isVisible())
                    name = field;
            return name && name->property("text").toString() == "Skarvel_Sound_East";
        },
        5000));
    ASSERT_TRUE(testsupport::waitFrames(window));
    click(name);
    ASSERT_TRUE(testsupport::waitFor([&] { return name->hasActiveFocus(); }, 3000))
        << "focus on " << (window->activeFocusItem() ? window->activeFocusItem()->metaObject()->className() : "nothing")
        << ", the field at " << testsupport::centreOf(name).x() << "," << testsupport::centreOf(name).y();

    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(name->property("selectedText").toString(), "Skarvel_Sound_East");
    for (const char typed : std::string("West_B"))
        QTest::keyClick(window, typed);
    EXPECT_EQ(name->property("text").toString(), "West_B");
    testsupport::screenshotIfAsked(window, "route-name-typed-over");
}

// The NAVTEX page's station list, 25 rows, opened from its box with the page at its default
// height and at the heights the officer drags it to, on each screen, touch or not: the open list
// lies whole in the window, shows only whole rows, says that it scrolls, and scrolled to its end
// shows its last row whole.
TEST_F(OfficerClicks, TheNavtexStationListOpensWholeInTheWindow)
{
    QQuickItem* panel = item("basement");
    ASSERT_NE(panel, nullptr);
    // The list's rows that show in its view, by their text; a row the view cuts reads "cut: X".
    const auto shownRows = [](QQuickItem* list) {
        QStringList shown;
        auto* content = list->property("contentItem").value<QQuickItem*>();
        const QRectF view = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        std::vector<std::pair<double, QString>> rows;
        for (QQuickItem* row : content ? content->childItems() : QList<QQuickItem*>()) {
            auto* text = row->property("contentItem").value<QQuickItem*>();
            const QRectF at = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
            const QRectF common = at & view;
            if (!row->isVisible() || !text || common.height() < 0.5)
                continue;
            const bool whole = common.height() > at.height() - 0.5;
            rows.emplace_back(at.y(), (whole ? "" : "cut: ") + text->property("text").toString());
        }
        std::sort(rows.begin(), rows.end());
        for (const auto& row : rows)
            shown << row.second;
        return shown;
    };
    for (const bool touch : {false, true}) {
        env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::SYSTEM_IS_TOUCH_SCREEN, touch, false);
        for (const QSize size : {QSize(1920, 1080), QSize(1280, 800)}) {
            window->showNormal();
            window->resize(size);
            ASSERT_TRUE(testsupport::waitFor([&] { return window->contentItem()->size() == QSizeF(size); }, 5000));
            openFromMenu("navtexWidget");
            QQuickItem* box = item("transmitterFilter");
            ASSERT_NE(box, nullptr);
            auto* popup = box->property("popup").value<QObject*>();
            auto* list = popup->property("contentItem").value<QQuickItem*>();
            ASSERT_NE(list, nullptr);
            // 0: the page's default; then a third of the window, half of it, and the most it takes.
            for (const double part : {0.0, 1.0 / 3, 0.5, 0.75}) {
                const std::string layout = std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                                           (touch ? " touch" : "") + ", page at " + std::to_string(part);
                SCOPED_TRACE(layout);
                panel->setProperty("storedHeight", part * size.height());
                ASSERT_TRUE(testsupport::waitFrames(window));
                click(box);
                ASSERT_TRUE(testsupport::waitFor([&] { return popup->property("opened").toBool(); }, 3000));
                ASSERT_TRUE(testsupport::waitFrames(window));
                const QRectF screen(0, 0, window->width(), window->height());
                const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
                EXPECT_TRUE(screen.contains(shown))
                    << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
                QStringList rows = shownRows(list);
                ASSERT_FALSE(rows.isEmpty());
                EXPECT_EQ(rows.first(), "All");
                EXPECT_FALSE(rows.join(' ').contains("cut: ")) << rows.join(' ').toStdString();
                // Fewer rows than the list holds: its bar says that it scrolls.
                QQuickItem* sign = testsupport::quickItems(list, "dropDownScrollBar").value(0);
                ASSERT_NE(sign, nullptr) << "nothing says that the list scrolls";
                EXPECT_TRUE(sign->isVisible());
                EXPECT_TRUE(shown.contains(sign->mapRectToScene(QRectF(0, 0, sign->width(), sign->height()))));

                QMetaObject::invokeMethod(list, "positionViewAtEnd");
                ASSERT_TRUE(testsupport::waitFrames(window));
                rows = shownRows(list);
                ASSERT_FALSE(rows.isEmpty());
                EXPECT_EQ(rows.last(), "X") << rows.join(' ').toStdString();
                testsupport::screenshotIfAsked(window, ("navtex-stations-" + layout).c_str());
                QTest::keyClick(window, Qt::Key_Escape);
                ASSERT_TRUE(testsupport::waitFor([&] { return !popup->property("visible").toBool(); }, 3000));
            }
            click(item("menuButton"));
            QQuickItem* entry = item("menu_navtexWidget");
            ASSERT_TRUE(testsupport::waitFor([&] { return entry->isVisible() && entry->opacity() == 1.0; }, 3000));
            click(entry);
            ASSERT_TRUE(testsupport::waitFor([&] { return shownPage().isEmpty(); }, 5000));
        }
    }
    env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::SYSTEM_IS_TOUCH_SCREEN, false, false);
}

// On a touch screen of 1280×800, a voyage under way and the alert row grown to five lines by an
// acknowledged dangerous-target alarm: the route page beside the chart has room for little more
// than its drop-down. Its scroll bar says that more lies below; dragged to its end, it brings the
// last figure whole into view. Laid out so, the page draws without a binding loop.
TEST_F(OfficerClicksOnATouchScreen, TheRoutePageSaysThatMoreLiesBelow)
{
    ASSERT_TRUE(env.app->GetSettings()->ecsSettings()->getSetting(EcsSettings::SYSTEM_IS_TOUCH_SCREEN).toBool());
    underWayEast(QGeoCoordinate(54.0, 3.02));
    window->showNormal();
    window->resize(1280, 800);
    ASSERT_TRUE(testsupport::waitFor([&] { return window->contentItem()->size() == QSizeF(1280, 800); }, 5000));
    auto* voyage = env.app->GetVoyageProcessor();
    ASSERT_TRUE(voyage->activateVoyage(
        checkedRoute(L"sound", L"Skarvel_Sound_East", {{54.0, 3.0}, {54.0, 3.1}, {54.1, 3.1}}, 0.2), 0));
    ASSERT_TRUE(testsupport::waitFor([&] { return voyage->isVoyageActivated(); }, 20000));
    const auto key = env.alerts->createKey("", "CPA257000009", 3050);
    const std::wstring text = L"Dangerous target 257000009 SKARVEL FERRY";
    ASSERT_TRUE(env.alerts->raise(key, korvel::bam::Alarm, korvel::bam::CategoryA, L"CPA/TCPA", text, text));
    env.alerts->acknowledge(key);
    QObject* alert = item("alertRow")->property("source").value<QObject*>();
    ASSERT_TRUE(testsupport::waitFor([&] { return alert && !alert->property("awaitsAction").toBool(); }, 5000));

    // The route page beside the chart, by the arrows under the side pages, as a finger turns them.
    QQuickItem* panel = item("rightPanel");
    ASSERT_NE(panel, nullptr);
    const int routePage = panel->property("pageNames").toStringList().indexOf("Route");
    ASSERT_TRUE(testsupport::waitFor([&] { return item("nextSidePage") && item("nextSidePage")->isVisible(); }, 5000));
    for (int i = 0; i < 8 && panel->property("shownIndex").toInt() != routePage; ++i) {
        click(item("nextSidePage"));
        testsupport::waitFrames(window, 1);
    }
    ASSERT_EQ(panel->property("shownIndex").toInt(), routePage);
    QQuickItem* page = item("Route");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return page->isVisible(); }, 5000));
    QQuickItem* scroller = testsupport::quickItems(page, "routePageScroller").value(0);
    ASSERT_NE(scroller, nullptr);
    ASSERT_TRUE(testsupport::waitFrames(window));
    const QRect view = testsupport::shownRect(scroller);
    QQuickItem* last = testsupport::quickItems(page, "nextCourse").value(0);
    ASSERT_NE(last, nullptr);
    ASSERT_GT(scroller->property("contentHeight").toDouble(), scroller->height() + 1)
        << "the alert row leaves the page too little room for every figure";
    ASSERT_FALSE(view.contains(testsupport::shownRect(last)));

    // The sign: a bar along the page's edge, shown without a touch, its handle as long as the part
    // in view, standing out from the page.
    QQuickItem* bar = testsupport::quickItems(page, "routePageScrollBar").value(0);
    ASSERT_NE(bar, nullptr) << "nothing says that more lies below";
    ASSERT_TRUE(testsupport::waitFrames(window));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->opacity(), 0.9);
    EXPECT_LT(bar->property("size").toDouble(), 1.0);
    const QRect barShown = testsupport::shownRect(bar);
    EXPECT_TRUE(view.contains(barShown)) << "the bar shows whole on the page";
    auto* handle = bar->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(handle, nullptr);
    const QImage shot = window->grabWindow();
    const QRect handleShown = testsupport::shownRect(handle) & shot.rect();
    ASSERT_FALSE(handleShown.isEmpty());
    const QColor handleColour = shot.pixelColor(handleShown.center());
    const QColor pageColour = shot.pixelColor(view.left() + 2, view.bottom() - 2);
    EXPECT_GE(testsupport::contrastRatio(handleColour, pageColour), 3.0)
        << handleColour.name().toStdString() << " on " << pageColour.name().toStdString();

    // A finger drags the handle to the bar's end: the last figure comes whole into view.
    const QPoint from = handleShown.center();
    const QPoint to(from.x(), barShown.bottom() + 20);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(window, from + (to - from) * step / 8);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            testsupport::waitFrames(window, 1);
            return view.contains(testsupport::shownRect(last));
        },
        3000))
        << "the last figure in view";
    testsupport::screenshotIfAsked(window, "route-page-scrolled-touch-1280x800");
}

// The officer chooses the waypoint to steer to in the route page's list. Each choice the voyage
// can take is taken: the list, the figures and the voyage strip all name it. The first waypoint
// ends no leg: it is refused with the reason, and the list goes back to the one in force.
// Steering back to a waypoint astern, the page gives the straight way to it, the strip keeps own
// ship where it is, and no turn warning comes for a turn the ship is not approaching.
TEST_F(OfficerClicks, AWaypointChosenOnTheRoutePageIsTheOneSteeredTo)
{
    // East along 54° N with slight turns; own ship on the third leg, 5 min from the next turn.
    const QGeoCoordinate here(54.0015, 3.12);
    underWayEast(here);
    const auto route =
        checkedRoute(L"sound", L"Sound",
                     {{54.0, 3.0}, {54.0, 3.05}, {54.0015, 3.1}, {54.0015, 3.15}, {54.0, 3.2}, {54.0, 3.25}}, 0.2);
    for (size_t i = 0; i < route->waypoints.size(); ++i) {
        route->waypoints[i].name = QStringLiteral("WP %1").arg(i + 1).toStdWString();
        route->waypoints[i].legGeometry = 0;
    }
    struct Case
    {
        const char* what;
        const char* chosen;
        int steered;  // the waypoint then steered to, counted from 0
        const char* refusal;  // the message a refused choice shows
    };
    const Case cases[] = {
        {"the first", "WP 1", 3, "WP 1 cannot be steered to: the route begins there. Choose WP 2 or a later waypoint."},
        {"one astern", "WP 2", 1, nullptr},
        {"the one in force", "WP 4", 3, nullptr},
        {"one ahead", "WP 5", 4, nullptr},
        {"the last", "WP 6", 5, nullptr},
    };
    auto* voyage = env.app->GetVoyageProcessor();
    QQuickItem* tabs = item("sidePageTabs");
    ASSERT_NE(tabs, nullptr);
    QQuickItem* page = item("Route");
    ASSERT_NE(page, nullptr);
    QQuickItem* strip = item("voyageWidget");
    ASSERT_NE(strip, nullptr);
    QQuickItem* title = testsupport::quickItems(strip, "voyageTitle").value(0);
    ASSERT_NE(title, nullptr);
    const auto figure = [&](const char* name) {
        QQuickItem* row = testsupport::quickItems(page, name).value(0);
        QQuickItem* value = row ? testsupport::quickItems(row, "value").value(0) : nullptr;
        return value ? value->property("text").toString() : QString();
    };
    const auto seconds = [](const QString& text) {
        const QStringList parts = text.split(':');
        return parts.size() == 3 ? parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt() : -1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(voyage->activateVoyage(route, 0));
        ASSERT_TRUE(testsupport::waitFor([&] { return voyage->isVoyageActivated(); }, 20000));

        // The route page beside the chart: its tab, then the waypoint in its list.
        QQuickItem* tab = nullptr;
        ASSERT_TRUE(
            testsupport::waitFor([&] { return (tab = testsupport::itemWithText(tabs, "R")) != nullptr; }, 5000));
        click(tab);
        ASSERT_TRUE(testsupport::waitFor([&] { return page->isVisible(); }, 5000));
        QQuickItem* list = testsupport::quickItems(page, "waypointList").value(0);
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(testsupport::waitFor([&] { return list->property("currentIndex").toInt() == 3; }, 10000))
            << "WP 4 is steered to";
        // The refusal, read as the message line takes it: a message shows only for a while, and
        // on a busy machine a newer one (a slow frame's) takes the line before a poll comes round.
        QStringList shownMessages;
        {
            QObject reader;
            QObject::connect(env.app->GetGui()->messagesModel(), &korvel::ecs::gui::MessagesModel::showMessage, &reader,
                             [&] {
                                 QQuickItem* message = item("messageText");
                                 if (message && message->isVisible())
                                     shownMessages << message->property("text").toString();
                             });
            ASSERT_TRUE(testsupport::chooseInDropDown(window, list, c.chosen));
            if (c.refusal) {
                EXPECT_TRUE(testsupport::waitFor([&] { return shownMessages.contains(c.refusal); }, 5000))
                    << "shown: " << shownMessages.join(" | ").toStdString();
            }
        }

        // The list, the bearing and the strip's heading all name the waypoint steered to.
        const QGeoCoordinate steeredTo = route->waypoints[static_cast<size_t>(c.steered)].position;
        const QString name = QStringLiteral("WP %1").arg(c.steered + 1);
        const double bearing = here.azimuthTo(steeredTo);
        const auto shown = [&] {
            const QString brg = figure("bearing");
            return list->property("currentText").toString() == name && brg.endsWith(QStringLiteral("\u00b0")) &&
                   std::abs(brg.chopped(1).toDouble() - bearing) < 0.15 &&
                   title->property("text").toString().endsWith(QStringLiteral("\u2192  ") + name);
        };
        ASSERT_TRUE(testsupport::waitFor(shown, 20000))
            << "list " << list->property("currentText").toString().toStdString() << ", BRG "
            << figure("bearing").toStdString() << " (to " << name.toStdString() << " " << bearing << "), strip "
            << title->property("text").toString().toStdString();
        // Still so a voyage step later.
        QSignalSpy steps(voyage, &korvel::ecs::voyage::VoyageProcessor::voyageParametersChanged);
        ASSERT_TRUE(testsupport::waitFor([&] { return steps.count() >= 1; }, 20000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown());
        EXPECT_EQ(list->property("currentIndex").toInt(), c.steered);

        if (c.steered == 1) {
            // "2.75 NM" and "0:08:54": the straight way back at 10 kn.
            const double backNm = here.distanceTo(steeredTo) / 1852.0;
            const auto wayBack = [&] {
                const QString distance = figure("wheelOver");
                return distance.endsWith(" NM") && std::abs(distance.chopped(3).toDouble() - backNm) < 0.015 &&
                       std::abs(seconds(figure("timeToPoint")) - backNm / 10.0 * 3600.0) < 5;
            };
            EXPECT_TRUE(testsupport::waitFor(wayBack, 20000))
                << figure("wheelOver").toStdString() << " " << figure("timeToPoint").toStdString() << ", expected "
                << backNm << " NM";
            // The strip: own ship between WP 3 and WP 4, where it is, not on WP 2.
            const auto dots = testsupport::quickItems(strip, "waypointDot");
            ASSERT_EQ(dots.size(), 6);
            QQuickItem* own = testsupport::quickItems(strip, "voyageShip").value(0);
            ASSERT_TRUE(own && own->isVisible());
            const auto centreX = [](QQuickItem* at) { return at->mapToScene(QPointF(at->width() / 2, 0)).x(); };
            EXPECT_GT(centreX(own), centreX(dots[2]));
            EXPECT_LT(centreX(own), centreX(dots[3]));
            // No turn warning was raised, the alert row shows none.
            ASSERT_TRUE(testsupport::waitFor([&] { return steps.count() >= 2; }, 20000));
            EXPECT_EQ(env.alerts->count("raise", 3028), 0u);
            QQuickItem* row = item("alertRow");
            ASSERT_NE(row, nullptr);
            QObject* source = row->property("source").value<QObject*>();
            ASSERT_NE(source, nullptr);
            const QString alert = source->property("message").toString();
            EXPECT_FALSE(alert.startsWith("WOL")) << alert.toStdString();
        }
        testsupport::screenshotIfAsked(
            window, QStringLiteral("waypoint-chosen-%1").arg(c.chosen).replace(' ', '-').toUtf8().constData());

        voyage->deactivateVoyage();
        ASSERT_TRUE(testsupport::waitFor([&] { return !voyage->isVoyageActivated(); }, 20000));
    }
}

}  // namespace

// The targets table as the officer opens it from the main menu, with the target of the
// dangerous-target alarm among ten: it heads the table on the alarm colour, a TCPA of hours
// stays clear of the next column, a click on "TCPA" puts the passed target ("---") last, and the
// page opens tall enough to show every row.
TEST_F(OfficerClicks, TheTargetsTableLeadsWithTheDangerousTarget)
{
    const auto target = [&](unsigned long mmsi, const QString& name, double cpa, double tcpa) {
        sim::InjectedTarget t;
        t.id = mmsi;
        t.name = name;
        t.position = QGeoCoordinate(54.45 + static_cast<double>(mmsi % 100) / 1000.0, 2.95);
        t.cog = 90.0;
        t.sog = 8.0;
        auto injected = env.sdk->fakeTargets().inject(t);
        injected->pinAttribute(TA_AisCpa, cpa);
        injected->pinAttribute(TA_AisTcpa, tcpa);
    };
    for (unsigned long i = 1; i <= 7; ++i)
        target(244000000 + i, QString("SHIP %1").arg(i), 1.0 + static_cast<double>(i), 10.0 * static_cast<double>(i));
    target(244000011, "NORDKAP", 2.09, 466.97);  // "466min 58sec"
    target(244000012, "ANNA BELL", 0.5, -3.0);  // passed
    target(257000009, "SKARVEL FERRY", 0.23, 10.1);
    env.alerts->raise(env.alerts->createKey("", "CPA257000009", 3050), korvel::bam::Alarm, korvel::bam::CategoryA,
                      L"CPA/TCPA", L"Dangerous target 257000009 SKARVEL FERRY", L"Dangerous target");
    // The review's screen.
    window->showNormal();
    window->resize(1920, 1080);
    ASSERT_TRUE(testsupport::waitFor([&] { return window->contentItem()->size() == QSizeF(1920, 1080); }, 5000));
    openFromMenu("TargetsTableWidget");
    QQuickItem* table = item("targetsTable");
    ASSERT_NE(table, nullptr);

    // The number cells wholly in view below the column headers, top to bottom.
    const auto rows = [&] {
        auto* list = table->property("flickableItem").value<QQuickItem*>();
        QRect view = testsupport::shownRect(list);
        view.setTop(view.top() - static_cast<int>(list->property("originY").toReal()));
        QList<QQuickItem*> cells;
        for (QQuickItem* cell : testsupport::quickItems(table, "numberCell")) {
            const QRect whole = cell->mapRectToScene(QRectF(0, 0, cell->width(), cell->height())).toAlignedRect();
            if (cell->isVisible() && !cell->property("text").toString().isEmpty() && view.contains(whole))
                cells << cell;
        }
        std::sort(cells.begin(), cells.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        return cells;
    };
    const auto numbers = [&] {
        QStringList texts;
        for (QQuickItem* cell : rows())
            texts << cell->property("text").toString();
        return texts;
    };
    ASSERT_TRUE(testsupport::waitFor([&] { return numbers().size() == 10; }, 5000))
        << numbers().join(' ').toStdString() << " in a page of " << item("basement")->height();
    EXPECT_EQ(numbers().first(), "257000009") << numbers().join(' ').toStdString();

    // Marked as the alert list marks an alarm: its number on the alarm colour (day: #FF4000),
    // the other rows' not.
    ASSERT_TRUE(testsupport::waitFrames(window));
    const QImage shot = window->grabWindow();
    const auto face = [&](QQuickItem* cell) {
        const QRect shown = testsupport::shownRect(cell);
        return QColor(shot.pixel(shown.right() - 2, shown.center().y()));
    };
    EXPECT_EQ(face(rows().at(0)), QColor("#FF4000"));
    for (QQuickItem* cell : rows().mid(1))
        EXPECT_NE(face(cell), QColor("#FF4000")) << cell->property("text").toString().toStdString();

    QQuickItem* tcpa = testsupport::itemWithText(table, "466min 58sec");
    ASSERT_NE(tcpa, nullptr);
    EXPECT_FALSE(tcpa->property("truncated").toBool());
    EXPECT_LE(tcpa->property("contentWidth").toReal() + tcpa->property("leftPadding").toReal() + 6, tcpa->width());

    click(testsupport::itemWithText(table, "TCPA"));
    EXPECT_TRUE(testsupport::waitFor([&] { return numbers().size() == 10 && numbers().last() == "244000012"; }, 3000))
        << numbers().join(' ').toStdString();
    EXPECT_EQ(numbers().first(), "257000009");
    EXPECT_EQ(numbers().at(numbers().size() - 2), "244000011") << numbers().join(' ').toStdString();
}

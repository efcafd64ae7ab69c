// The officer's main flows through the main window by real clicks (QTest mouse events on the
// window, read back from what the window shows): a bottom page opened from the main menu and
// closed again, an alert acknowledged from the alert list, a route activated from the route list,
// the targets table sorted with a target selected, own ship in sight with the table open on a
// touch screen. The drop-downs, the table rows and the messages' place are clicked beside the
// pages they serve.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGlyphRun>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextLayout>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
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
#include "targets/Targets.h"
#include "targets/TargetsTableModel.h"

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

    void setEcs(EcsSettings::E_EcsSettings key, const QVariant& value) const
    {
        env.app->GetSettings()->ecsSettings()->setSetting(key, value, false);
    }
    // An AIS target with its closest approach (NM, min) and distance (NM) as the engine gives them.
    std::shared_ptr<sim::FakeTarget> aisTarget(unsigned long mmsi, const QString& name, double cpa, double tcpa,
                                               double distance = testsupport::kNaN) const
    {
        sim::InjectedTarget t;
        t.id = mmsi;
        t.name = name;
        t.position = QGeoCoordinate(54.45 + static_cast<double>(mmsi % 100) / 1000.0, 2.95);
        t.cog = 90.0;
        t.sog = 8.0;
        auto injected = env.sdk->fakeTargets().inject(t);
        injected->pinAttribute(TA_AisCpa, cpa);
        injected->pinAttribute(TA_AisTcpa, tcpa);
        if (!std::isnan(distance))
            injected->pinAttribute(TA_Distance, distance);
        return injected;
    }
    // The alarm the engine raises for a target closing within the limits.
    void dangerousTargetAlarm(unsigned long mmsi, const std::wstring& name) const
    {
        const std::wstring text = L"Dangerous target " + std::to_wstring(mmsi) + L" " + name;
        env.alerts->raise(env.alerts->createKey("", "CPA" + std::to_string(mmsi), 3050), korvel::bam::Alarm,
                          korvel::bam::CategoryA, L"CPA/TCPA", text, L"Dangerous target");
    }
    // The targets table's number cells wholly in view below its column headers, top to bottom.
    static QList<QQuickItem*> tableRows(QQuickItem* table)
    {
        auto* list = table->property("flickableItem").value<QQuickItem*>();
        QRect view = testsupport::shownRect(list);
        auto* header = list->property("headerItem").value<QQuickItem*>();
        view.setTop(view.top() + static_cast<int>(header ? header->height() : 0));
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
    }
    static QStringList tableNumbers(QQuickItem* table)
    {
        QStringList texts;
        for (QQuickItem* cell : tableRows(table))
            texts << cell->property("text").toString();
        return texts;
    }
};

// The console started on a touch screen, as its settings say from the start: the pages are first
// laid out with a finger's sizes.
class OfficerClicksOnATouchScreen : public OfficerClicks
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            storeBeforeTheStart(":/Varuvo/defaults_settings/ecs.json", "ecs.json", {{"SYSTEM_IS_TOUCH_SCREEN", true}}));
        OfficerClicks::SetUp();
    }
    // On each screen of `cases`, with a voyage under way (its strip below the chart) and four
    // dangerous-target alarms standing, the officer opens the alerts page from the menu, by a finger
    // on a touch screen, else by the mouse. The list shows at least the case's alarms whole; the
    // most dangerous alarm with its ACK and Silence, and the counts by kind, stay whole in sight.
    struct AlertPageCase
    {
        ConsoleLayout screen;
        int whole;  // the alarms whole in the list at least
        bool box;  // the page shows the alert's box, as it always has where it has its room
    };
    void opensTheAlertPage(const std::vector<AlertPageCase>& cases)
    {
        underWayEast(QGeoCoordinate(54.0, 3.02));
        ASSERT_TRUE(showAt(kConsoleLayouts[1]));
        auto* voyage = env.app->GetVoyageProcessor();
        ASSERT_TRUE(voyage->activateVoyage(
            checkedRoute(L"sound", L"Skarvel_Sound_East", {{54.0, 3.0}, {54.0, 3.1}, {54.1, 3.1}}, 0.2), 0));
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return voyage->isVoyageActivated() && item("voyageWidget")->isVisible(); }, 20000));
        for (unsigned long mmsi : {257000009ul, 244000001ul, 244000002ul, 244000003ul})
            dangerousTargetAlarm(mmsi, L"SHIP");
        QObject* alert = item("alertRow")->property("source").value<QObject*>();
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return alert && alert->property("message").toString().startsWith("Dangerous target"); }, 5000));

        // A part whole in `in` among the items of that name below `root`.
        const auto wholeIn = [](QQuickItem* root, const char* name, const QRect& in) {
            for (QQuickItem* part : testsupport::quickItems(root, name))
                if (part->isVisible() && part->opacity() > 0 && in.contains(testsupport::shownRect(part)))
                    return part;
            return static_cast<QQuickItem*>(nullptr);
        };

        for (const auto& c : cases) {
            SCOPED_TRACE(c.screen.name());
            QQuickItem* panel = item("basement");
            if (panel->property("opened").toBool())
                QMetaObject::invokeMethod(panel, "close");
            ASSERT_TRUE(showAt(c.screen));
            ASSERT_TRUE(testsupport::waitFor([&] { return !panel->isVisible(); }, 5000));
            press(item("menuButton"), c.screen.touch);
            QQuickItem* entry = item("menu_alertsWidget");
            ASSERT_NE(entry, nullptr);
            ASSERT_TRUE(testsupport::waitFor([&] { return entry->isVisible() && entry->opacity() == 1.0; }, 3000));
            press(entry, c.screen.touch);
            QQuickItem* page = item("alertsWidget");
            QQuickItem* box = item("mostDangerous");
            ASSERT_TRUE(page && box && page->isVisible()) << "the page opens at the tap";

            QQuickItem* list = testsupport::quickItems(page, "rows").value(0);
            ASSERT_NE(list, nullptr);
            ASSERT_TRUE(testsupport::waitFor([&] { return list->property("count").toInt() == 4; }, 5000));
            ASSERT_TRUE(testsupport::waitFrames(window));
            testsupport::screenshotIfAsked(window, ("alert-page-" + c.screen.name()).c_str());
            const QRect shownPage = testsupport::shownRect(page) & QRect(0, 0, window->width(), window->height());
            const QRect shownBox = box->isVisible() ? testsupport::shownRect(box) & shownPage : QRect();
            const QRect shownList = testsupport::shownRect(list) & shownPage;
            int whole = 0;
            for (QQuickItem* row : testsupport::quickItems(list, "alertListRow"))
                whole += row->isVisible() && row->height() > 0 && shownList.contains(testsupport::shownRect(row));
            EXPECT_GE(whole, c.whole) << "in a page " << page->height() << " high, its list " << shownList.height();
            if (c.box) {
                EXPECT_FALSE(shownBox.isEmpty());
            }

            // The most dangerous alarm with its buttons, in the page's box or else in the alert row.
            const QRect screen(0, 0, window->width(), window->height());
            QQuickItem* shownIn = shownBox.isEmpty() ? item("alertRow") : box;
            for (const char* part : {"message", "acknowledge", "silence"})
                EXPECT_NE(wholeIn(shownIn, part, shownBox.isEmpty() ? screen : shownBox), nullptr) << part;
            QQuickItem* message = wholeIn(shownIn, "message", screen);
            EXPECT_TRUE(message && message->property("text").toString().startsWith("Dangerous target"));
            QQuickItem* counts = wholeIn(page, "counts", shownPage);
            EXPECT_TRUE(counts && counts->property("text").toString() == "A 4  W 0  C 0");
        }
    }
    // The settings file `name` as the console finds it at its start: its defaults with `values`.
    void storeBeforeTheStart(const QString& defaults, const QString& name, const QJsonObject& values)
    {
        const QString dir =
            QString::fromStdString(env.paths.getApplicationPaths().configRoot) + "/application-ecs/current_config";
        QFile read(defaults);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        QJsonObject settings = QJsonDocument::fromJson(read.readAll()).object();
        ASSERT_FALSE(settings.isEmpty());
        for (auto it = values.begin(); it != values.end(); ++it)
            settings.insert(it.key(), it.value());
        ASSERT_TRUE(QDir().mkpath(dir));
        QFile file(dir + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(settings).toJson());
    }
};

// The console restarted on a touch screen after a watch that left the bottom panel maximised: a
// page opens no higher than the chart's half of the window allows.
class OfficerClicksAfterARestart : public OfficerClicksOnATouchScreen
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(storeBeforeTheStart(":/common/defaults_settings/common_data.json", "common_data.json",
                                                    {{"BASEMENT_WIDGET_HEIGHT", 600}}));
        OfficerClicksOnATouchScreen::SetUp();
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
    ASSERT_TRUE(showAt({1280, 800}));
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
    QQuickItem* last = testsupport::quickItems(page, "nextCourse").value(0);
    ASSERT_NE(last, nullptr);
    // The page under way: the voyage's first step has given its figures, which lay the page out
    // taller than its "N/D"s did.
    QQuickItem* lastValue = testsupport::quickItems(last, "value").value(0);
    ASSERT_NE(lastValue, nullptr);
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            testsupport::waitFrames(window, 1);
            return lastValue->property("text").toString() != "N/D";
        },
        testsupport::longestWaitMs()))
        << "the voyage's figures on the route page";
    ASSERT_TRUE(testsupport::waitFrames(window));
    const QRect view = testsupport::shownRect(scroller);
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
        testsupport::longestWaitMs()))
        << "the last figure in view";
    testsupport::screenshotIfAsked(window, "route-page-scrolled-touch-1280x800");
}

// A page opened at its own height (where the chart leaves it that much room) and a page opened
// after a restart that left the bottom panel maximised, no higher than the chart's half of the
// window allows: on a touch screen of 1280×800 the list shows three alarms or more, at 1920×1080
// the page keeps the alert's box above all four.
TEST_F(OfficerClicksOnATouchScreen, TheAlertPageShowsItsAlarmsAtItsOwnHeight)
{
    opensTheAlertPage({{kConsoleLayouts[0], 4, true}, {kConsoleLayouts[1], 4, false}});
}

TEST_F(OfficerClicksAfterARestart, TheAlertPageShowsItsAlarmsInAHalfHeightPage)
{
    opensTheAlertPage({{kConsoleLayouts[1], 3, false}, {kConsoleLayouts[0], 4, true}});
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
        aisTarget(mmsi, name, cpa, tcpa);
    };
    for (unsigned long i = 1; i <= 7; ++i)
        target(244000000 + i, QString("SHIP %1").arg(i), 1.0 + static_cast<double>(i), 10.0 * static_cast<double>(i));
    target(244000011, "NORDKAP", 2.09, 466.97);  // "466min 58sec"
    target(244000012, "ANNA BELL", 0.5, -3.0);  // passed
    target(257000009, "SKARVEL FERRY", 0.23, 10.1);
    dangerousTargetAlarm(257000009, L"SKARVEL FERRY");
    // The review's screen.
    ASSERT_TRUE(showAt({1920, 1080}));
    openFromMenu("TargetsTableWidget");
    QQuickItem* table = item("targetsTable");
    ASSERT_NE(table, nullptr);

    const auto rows = [&] { return tableRows(table); };
    const auto numbers = [&] { return tableNumbers(table); };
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

// The officer selects NORDKAP in the targets table and sorts it, by the headers and by the
// targets' own new values, with the mouse at 1920 × 1080 and by touch at 1280 × 800, where the
// table scrolls: the frame and the row buttons go with the target, never with the row's place;
// the dangerous target's row stays first in view, and NORDKAP's shows whole below it wherever
// both fit, no row half under the headers; the sorted header carries the arrow of its direction,
// and every press on a header counts.
TEST_F(OfficerClicks, TheSelectedTargetKeepsItsFrameAndButtonsThroughEverySort)
{
    // Name, distance and TCPA give three different orders; the radar target has no messages.
    aisTarget(257000009, "SKARVEL FERRY", 0.23, 9.5, 2.15);
    aisTarget(244000003, "ANNA BELL", testsupport::kNaN, testsupport::kNaN, 3.41);
    aisTarget(244000004, "KORALL", testsupport::kNaN, testsupport::kNaN, 3.74);
    auto nordkap = aisTarget(244000001, "NORDKAP", 1.63, 871.5, 2.50);
    aisTarget(235000005, "SEA PIE", testsupport::kNaN, testsupport::kNaN, 1.90);
    aisTarget(992570001, "SKARVEL N", testsupport::kNaN, testsupport::kNaN, 0.82);
    aisTarget(244000002, "VELA", 2.0, 900.0, 1.08);
    aisTarget(992570002, "WRECK MARK V", testsupport::kNaN, testsupport::kNaN, 1.62);
    sim::InjectedTarget radar;
    radar.type = ITarget::Arpa;
    radar.id = 7;
    radar.position = QGeoCoordinate(54.46, 2.96);
    auto tracked = env.sdk->fakeTargets().inject(radar);
    tracked->pinAttribute(TA_ArpaNumber, 7);
    tracked->pinAttribute(TA_Distance, 0.70);
    dangerousTargetAlarm(257000009, L"SKARVEL FERRY");
    const QString messagesTo[] = {"257000009", "244000003", "244000004", "244000001",
                                  "235000005", "992570001", "244000002", "992570002"};
    auto* proxy = qobject_cast<QAbstractItemModel*>(
        env.app->getEngine()->rootContext()->contextProperty("TargetsTableProxyModel").value<QObject*>());
    ASSERT_NE(proxy, nullptr);
    // The table's order, whether in view or not.
    const auto order = [&] {
        QStringList numbers;
        for (int r = 0; r < proxy->rowCount(); ++r)
            numbers << proxy->data(proxy->index(r, 0), korvel::ecs::gui::TargetsTableModel::NumberRole).toString();
        return numbers;
    };

    const struct
    {
        QSize size;
        bool touch;
    } layouts[] = {{{1920, 1080}, false}, {{1280, 800}, true}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.touch ? "1280x800 touch" : "1920x1080");
        setEcs(EcsSettings::SYSTEM_IS_TOUCH_SCREEN, layout.touch);
        ASSERT_TRUE(showAt(layout.size));
        if (shownPage() != "TargetsTableWidget")
            openFromMenu("TargetsTableWidget");
        QQuickItem* table = item("targetsTable");
        ASSERT_NE(table, nullptr);
        auto* list = table->property("flickableItem").value<QQuickItem*>();
        auto* header = list->property("headerItem").value<QQuickItem*>();
        ASSERT_TRUE(list && header);
        const auto sceneRect = [](QQuickItem* i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); };
        const auto sameRow = [&](QQuickItem* a, QQuickItem* b) {
            return std::abs(sceneRect(a).center().y() - sceneRect(b).center().y()) < 2.0;
        };
        // Among the rows in view, whether the table is scrolled sideways or not.
        const auto inView = [&](QQuickItem* i) {
            const QRectF rows = testsupport::shownRect(list);
            return i->isVisible() && sceneRect(i).bottom() > rows.top() && sceneRect(i).top() < rows.bottom();
        };
        // The number of each framed row in view.
        const auto framed = [&] {
            QStringList numbers;
            for (QQuickItem* frame : testsupport::quickItems(table, "selectionFrame")) {
                if (!inView(frame))
                    continue;
                for (QQuickItem* cell : testsupport::quickItems(table, "numberCell"))
                    if (inView(cell) && sameRow(cell, frame))
                        numbers << cell->property("text").toString();
            }
            return numbers;
        };
        const auto arrow = [&]() -> QQuickItem* {
            for (QQuickItem* a : testsupport::quickItems(table, "sortArrow"))
                if (a->isVisible())
                    return a;
            return nullptr;
        };
        const auto headerOf = [&](const char* title) { return testsupport::itemWithText(header, title); };
        // What the window shows of the selected target and the order in force.
        const auto expectFollowed = [&](const char* when, const char* sortedBy, bool ascending) {
            SCOPED_TRACE(when);
            ASSERT_TRUE(testsupport::waitFrames(window));
            // The alarm's row first; NORDKAP's whole and framed where it fits beside it, else no
            // row framed in view; the first row shown starts at the headers' foot.
            const QList<QQuickItem*> rows = tableRows(table);
            ASSERT_FALSE(rows.isEmpty());
            EXPECT_EQ(tableNumbers(table).first(), "257000009") << tableNumbers(table).join(' ').toStdString();
            const bool fits = order().indexOf("244000001") < rows.size();
            EXPECT_EQ(framed(), fits ? QStringList{"244000001"} : QStringList{})
                << tableNumbers(table).join(' ').toStdString();
            EXPECT_EQ(tableNumbers(table).contains("244000001"), fits) << tableNumbers(table).join(' ').toStdString();
            EXPECT_NEAR(sceneRect(rows.first()).top(), sceneRect(header).bottom(), 1.5)
                << "a row half under them; contentY " << list->property("contentY").toReal() << " originY "
                << list->property("originY").toReal() << " header " << header->height() << " contentHeight "
                << list->property("contentHeight").toReal() << " height " << list->height();
            // Each row's message button: for the AIS targets only, the radar target's not.
            for (QQuickItem* cell : rows) {
                const QString number = cell->property("text").toString();
                QQuickItem* send = nullptr;
                for (QQuickItem* button : testsupport::quickItems(table, "sendMessageButton"))
                    if (inView(button) && sameRow(button, cell))
                        send = button;
                ASSERT_NE(send, nullptr) << number.toStdString();
                EXPECT_EQ(send->isEnabled(), std::count(std::begin(messagesTo), std::end(messagesTo), number) == 1)
                    << number.toStdString();
            }
            QQuickItem* shown = arrow();
            ASSERT_NE(shown, nullptr) << "no sort arrow";
            const QRectF caption = sceneRect(headerOf(sortedBy));
            EXPECT_TRUE(caption.left() <= sceneRect(shown).center().x() &&
                        sceneRect(shown).center().x() <= caption.right())
                << sortedBy;
            EXPECT_EQ(shown->property("ascending").toBool(), ascending) << sortedBy;
        };

        // By name, as the table opens; NORDKAP chosen by a click on its row.
        ASSERT_TRUE(testsupport::waitFor([&] { return tableNumbers(table).contains("244000001"); }, 5000));
        if (framed() != QStringList{"244000001"})
            click(testsupport::itemWithText(table, "NORDKAP"));
        ASSERT_TRUE(testsupport::waitFor([&] { return framed() == QStringList{"244000001"}; }, 5000))
            << framed().join(' ').toStdString();
        std::shared_ptr<ITarget> selected = korvel::ecs::lookup::targets()->getSelectedTarget();
        ASSERT_TRUE(selected && selected->isEqual(nordkap));
        expectFollowed("by name", "Name", true);

        // Distance, nearest first: NORDKAP seventh, the radar target second.
        click(headerOf("Distance"));
        ASSERT_TRUE(testsupport::waitFor([&] { return order().value(6) == "244000001"; }, 3000))
            << order().join(' ').toStdString();
        EXPECT_EQ(order().value(1), "7");
        expectFollowed("by distance", "Distance", true);
        // Again: farthest first.
        click(headerOf("Distance"));
        ASSERT_TRUE(testsupport::waitFor([&] { return order().value(1) == "244000004"; }, 3000))
            << order().join(' ').toStdString();
        expectFollowed("by distance, farthest first", "Distance", false);

        // TCPA, soonest first: NORDKAP before VELA, until its own new value puts it after.
        click(headerOf("TCPA"));
        ASSERT_TRUE(testsupport::waitFor([&] { return order().value(1) == "244000001"; }, 3000))
            << order().join(' ').toStdString();
        expectFollowed("by TCPA", "TCPA", true);
        nordkap->pinAttribute(TA_AisTcpa, 1000.0);
        ASSERT_TRUE(testsupport::waitFor([&] { return order().value(1) == "244000002"; }, 5000))
            << order().join(' ').toStdString();
        expectFollowed("by TCPA, reordered by the targets' new values", "TCPA", true);
        testsupport::screenshotIfAsked(window,
                                       layout.touch ? "targets-sorted-touch-1280x800" : "targets-sorted-1920x1080");
        nordkap->pinAttribute(TA_AisTcpa, 871.5);
        click(headerOf("Name"));
        ASSERT_TRUE(testsupport::waitFor([&] { return order().value(3) == "244000001"; }, 3000))
            << order().join(' ').toStdString();
    }
    setEcs(EcsSettings::SYSTEM_IS_TOUCH_SCREEN, false);
}

// The targets table at 1920 × 1080 as it opens, at its own column widths, with the fastest
// speed AIS reports: every text of its cells, captions and buttons shows whole (SOG too), in
// glyphs that a font has; the locate button shows its picture.
TEST_F(OfficerClicks, EveryTextOfTheTargetsTableShowsWholeInGlyphsAFontHas)
{
    aisTarget(257000009, "SKARVEL FERRY", 0.23, 9.5, 2.15)->pinAttribute(TA_Sog, 12.0);  // "22.2 km/h"
    aisTarget(244000001, "NORDKAP", 1.63, 9999.9, 12.5)->pinAttribute(TA_Sog, 102.2);  // "189.3 km/h"
    dangerousTargetAlarm(257000009, L"SKARVEL FERRY");
    ASSERT_TRUE(showAt({1920, 1080}));
    openFromMenu("TargetsTableWidget");
    QQuickItem* table = item("targetsTable");
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return tableNumbers(table).size() == 2; }, 5000));
    ASSERT_TRUE(testsupport::waitFrames(window));

    // Glyph 0 is a font's "missing" box: what Qt draws when no font has the character.
    const auto missing = [](const QString& text, const QFont& font) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns())
            for (const quint32 glyph : run.glyphIndexes())
                if (glyph == 0)
                    return true;
        return false;
    };
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
        for (QQuickItem* child : at->childItems()) {
            walk(child);
            if (!child->isVisible() || !child->inherits("QQuickText"))
                continue;
            const QString text = child->property("text").toString();
            if (text.isEmpty())
                continue;
            EXPECT_FALSE(child->property("truncated").toBool()) << text.toStdString();
            EXPECT_FALSE(missing(text, child->property("font").value<QFont>())) << text.toStdString();
        }
    };
    walk(table);
    EXPECT_NE(testsupport::itemWithText(table, "189.3 km/h"), nullptr);
    for (QQuickItem* button : testsupport::quickItems(table, "locationButton")) {
        if (!button->isVisible())
            continue;
        bool pictured = false;
        for (QQuickItem* child : button->childItems())
            for (QQuickItem* image : child->childItems())
                pictured |= image->inherits("QQuickImage") && image->property("status").toInt() == 1;
        EXPECT_TRUE(pictured) << "the locate button shows its picture";
    }
    testsupport::screenshotIfAsked(window, "targets-whole-1920x1080");
}

// On a touch screen at 1280 × 800, with a voyage under way (its strip below the chart) and the
// ferry's dangerous-target alarm standing, the officer opens the targets table: own ship shows on
// the chart above the strip with half a mile around it, wherever on the chart it was, and still
// when its next fix comes close above the strip.
TEST_F(OfficerClicks, OwnShipStaysInSightWhenTheTargetsTableOpensOnATouchScreen)
{
    setEcs(EcsSettings::OWNSHIP_TRACKING_ENABLED, true);  // as the console is set up
    setEcs(EcsSettings::SYSTEM_IS_TOUCH_SCREEN, true);
    const QGeoCoordinate start(54.0005, 3.02);
    underWayEast(start);
    auto* voyage = env.app->GetVoyageProcessor();
    ASSERT_TRUE(
        voyage->activateVoyage(checkedRoute(L"sound", L"Sound", {{54.0, 3.0}, {54.0, 3.1}, {54.1, 3.1}}, 0.2), 0));
    ASSERT_TRUE(testsupport::waitFor([&] { return voyage->isVoyageActivated(); }, 20000));
    QQuickItem* strip = item("voyageWidget");
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return strip->isVisible(); }, 20000));
    aisTarget(257000009, "SKARVEL FERRY", 0.23, 9.5);
    dangerousTargetAlarm(257000009, L"SKARVEL FERRY");
    ASSERT_TRUE(showAt({1280, 800}));

    auto* main = qobject_cast<sim::SceneFBO*>(korvel::ecs::lookup::guiRoot()->getScene("main", 0));
    ASSERT_NE(main, nullptr);
    ISDKScene* scene = main->fakeScene();
    QQuickItem* chart = main->parentItem();
    QQuickItem* panel = item("basement");
    const auto sceneRect = [](QQuickItem* i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); };
    // Where own ship is drawn in the window.
    const auto ownShipAt = [&] {
        const QGeoCoordinate p = env.app->GetOwnShip()->position();
        QPointF at;
        EXPECT_TRUE(scene->convertPoint(ISDKScene::GeoToItem, QPointF(p.longitude(), p.latitude()), at));
        return main->mapToScene(at);
    };

    const struct
    {
        const char* name;
        double down;  // own ship's place below the chart's middle, a share of what shows of it
        bool sails;  // with the table open, the next fix puts it 10 pixels above the strip
    } cases[] = {{"in the middle", 0.0, false}, {"near the foot", 0.35, false}, {"sailing to the strip", 0.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The chart as the officer sees it before: the table closed, own ship where the case has it.
        if (panel->property("opened").toBool())
            QMetaObject::invokeMethod(panel, "close");
        ASSERT_TRUE(testsupport::waitFor([&] { return !panel->isVisible(); }, 5000));
        main->setChartScale(50000);
        const QRectF before = sceneRect(chart).intersected(QRectF(0, 0, window->width(), sceneRect(strip).top()));
        const QPointF place(before.center().x(), before.center().y() + c.down * before.height());
        QPointF geo;
        ASSERT_TRUE(scene->convertPoint(ISDKScene::ItemToGeo, main->mapFromScene(place), geo));
        env.app->GetOwnShip()->SetPosition(geo.y(), geo.x(), 0, 0, 0, 0);
        ASSERT_TRUE(testsupport::waitFrames(window));
        ASSERT_LT((ownShipAt() - place).manhattanLength(), 2.0) << "placed as the case has it";

        openFromMenu("TargetsTableWidget");
        // The page at its own height once it shows its rows.
        QQuickItem* table = item("targetsTable");
        ASSERT_TRUE(table && testsupport::waitFor([&] { return tableNumbers(table).contains("257000009"); }, 5000));
        ASSERT_TRUE(testsupport::waitFrames(window));
        if (c.sails) {
            ASSERT_TRUE(scene->convertPoint(
                ISDKScene::ItemToGeo, main->mapFromScene(QPointF(ownShipAt().x(), sceneRect(strip).top() - 10)), geo));
            env.app->GetOwnShip()->SetPosition(geo.y(), geo.x(), 0, 0, 0, 0);
        }
        double perNm = 0.0;
        ASSERT_TRUE(scene->getOneNmInPixels(perNm));
        const double room = perNm / 2;
        // What shows of the chart: above the strip and the page.
        const auto shown = [&] {
            return QRectF(sceneRect(chart).topLeft(),
                          QPointF(sceneRect(chart).right(), std::min(sceneRect(strip).top(), sceneRect(panel).top())));
        };
        const auto inSight = [&] {
            const QRectF clear = shown().adjusted(room, room, -room, -room);  // valid: not turned inside out
            return clear.isValid() && clear.contains(ownShipAt());
        };
        EXPECT_TRUE(testsupport::waitFor(inSight, 5000) && testsupport::waitFrames(window) && inSight())
            << "own ship at " << ownShipAt().x() << ", " << ownShipAt().y() << "; the chart shows " << shown().x()
            << ", " << shown().y() << " " << shown().width() << " x " << shown().height() << "; half a mile " << room;
        EXPECT_TRUE(testsupport::similarColour(window->grabWindow().pixelColor(ownShipAt().toPoint()),
                                               sim::scenePalette(window->property("palette").toInt()).ownShip, 24))
            << "own ship drawn";
        testsupport::screenshotIfAsked(window, (std::string("touch-1280x800-targets-own-ship-") + c.name).c_str());
    }
    setEcs(EcsSettings::SYSTEM_IS_TOUCH_SCREEN, false);
}

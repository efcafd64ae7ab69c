// Every list and table of every page the main window opens, on a touch screen at the host's two
// screen sizes, worked by a finger as QTest's touch events bring it to the window: a swipe over a
// row scrolls the view and chooses nothing (the targets table once took the row under the finger,
// and the ship in distress lost its selection and its page); a tap chooses the row; every scroll
// bar shown is a finger's 9 mm across and its handle no shorter. The views are found by walking the
// items of each page, whatever their names. And a target's alarm row keeps its mark however far
// the targets table is scrolled sideways.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QGeoCoordinate>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>
#include <QTouchDevice>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FakeLogBook.h"
#include "FakeTargets.h"
#include "gui/ConsoleWindowFixture.h"
#include "gui/PageOpener.h"
#include "gui/ScreenWalk.h"
#include "gui/StoredRows.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/Lookup.h"
#include "korvel/logbook/LogRecords.h"
#include "korvel/markers/IMarkers.h"
#include "korvel/routes/Route.h"
#include "routes/Routes.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "shell/SettingsPageNames.h"
#include "targets/Targets.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::settings::EcsSettings;
using screenwalk::itemName;

// The rows a view shows: the items its delegate made (not its header or footer), shown.
QList<QQuickItem*> shownRows(QQuickItem* view)
{
    QList<QQuickItem*> rows;
    auto* content = view->property("contentItem").value<QQuickItem*>();
    if (!content)
        return rows;
    auto* header = view->property("headerItem").value<QQuickItem*>();
    auto* footer = view->property("footerItem").value<QQuickItem*>();
    const QRect port = testsupport::shownRect(view);
    for (QQuickItem* row : content->childItems()) {
        if (row == header || row == footer || !row->isVisible() || row->height() < 1 || row->width() < 1)
            continue;
        if (!(testsupport::shownRect(row) & port).isEmpty())
            rows << row;
    }
    std::sort(rows.begin(), rows.end(),
              [](QQuickItem* a, QQuickItem* b) { return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y(); });
    return rows;
}

// The model row of a view's row item: the row of a table's row item, the index of a list's.
int rowIndex(QQuickItem* row)
{
    const QVariant tableRow = row->property("rowIndex");
    if (tableRow.isValid())
        return tableRow.toInt();
    QQmlContext* context = qmlContext(row);
    const QVariant index = context ? context->contextProperty("index") : QVariant();
    return index.isValid() ? index.toInt() : -1;
}

// Whether the row shows the frame of a chosen row; whether it has one to show at all.
bool framed(QQuickItem* row)
{
    for (QQuickItem* frame : testsupport::quickItems(row, "selectionFrame"))
        if (frame->isVisible())
            return true;
    return false;
}
bool marksChoice(QQuickItem* row)
{
    return !testsupport::quickItems(row, "selectionFrame").isEmpty();
}

// The views that scroll the view `view` lies in, the view first.
QList<QQuickItem*> scrollers(QQuickItem* view)
{
    QList<QQuickItem*> found;
    for (QQuickItem* p = view; p; p = p->parentItem())
        if (p->inherits("QQuickFlickable"))
            found << p;
    return found;
}
bool scrollsDown(QQuickItem* flickable)
{
    return flickable->property("contentHeight").toDouble() > flickable->height() + 1.0;
}
bool scrollsAcross(QQuickItem* flickable)
{
    return flickable->property("contentWidth").toDouble() > flickable->width() + 1.0;
}

// A point of the row where a finger meets the row itself, the view, or the house's tap area of
// the view under it (a tree's): no button, box or field of the row (a tap there is that control's), no
// section's band, and not under a header laid over the view.
QPoint fingerPoint(QQuickWindow* window, QQuickItem* view, QQuickItem* row)
{
    QRectF port = screenwalk::sceneRect(view) & QRectF(0, 0, window->width(), window->height());
    auto* header = view->property("headerItem").value<QQuickItem*>();
    if (header && header->isVisible()) {
        const QRectF heading = screenwalk::sceneRect(header);
        if (heading.bottom() > port.top() && heading.top() <= port.top() + 0.5)
            port.setTop(heading.bottom() + 1);
    }
    const QRectF at = screenwalk::sceneRect(row) & port;
    if (at.height() < 8)
        return {};
    // Across the middle first, then step by step: a row of editors shows the row only here and there.
    std::vector<double> across;
    for (const double share : {0.5, 0.3, 0.7, 0.15, 0.85, 0.05, 0.95})
        across.push_back(at.left() + share * at.width());
    for (double x = at.left() + 2; x < at.right() - 1; x += 8)
        across.push_back(x);
    for (const double x : across) {
        const QPointF point(x, at.center().y());
        QQuickItem* taker = screenwalk::pressTaker(window->contentItem(), point);
        const bool viewsOwn =
            taker && (taker == view || (view->isAncestorOf(taker) &&
                                        QString(taker->metaObject()->className()).startsWith("TapArea_QML")));
        if (!taker || !(taker == row || row->isAncestorOf(taker) || viewsOwn))
            continue;
        // A row that is one button (a manual's) is swiped on its button: there is nowhere else. A
        // press area of a cell, not the row's across the view (a time that opens its dialog), is
        // that cell's control.
        const auto cellsOwn = [&](QQuickItem* p) {
            return row->isAncestorOf(p) && screenwalk::answersClicks(p) &&
                   !screenwalk::sceneRect(p).adjusted(-0.5, -0.5, 0.5, 0.5).contains(at);
        };
        bool control = false;
        for (QQuickItem* p = taker; p && p != view && !control; p = p->parentItem())
            control = p != row && (screenwalk::operatedByOfficer(p) || cellsOwn(p));
        if (!control)
            return point.toPoint();
    }
    return {};
}

// What the officer sees chosen: the targets' selection, the side page and the bottom page shown,
// the settings page open, each view's current row, and the view itself still shown (a row that
// opens what it names, a manual, puts another page in its place).
struct Chosen
{
    std::string target;
    int sidePage = -1;
    QString bottomPage;
    QString settingsPage;
    int current = -1;
    bool viewShown = false;
    bool operator==(const Chosen& o) const
    {
        return target == o.target && sidePage == o.sidePage && bottomPage == o.bottomPage &&
               settingsPage == o.settingsPage && current == o.current && viewShown == o.viewShown;
    }
};
std::string chosenText(const Chosen& c)
{
    return "target " + (c.target.empty() ? std::string("none") : c.target) + ", side page " +
           std::to_string(c.sidePage) + ", bottom page " + c.bottomPage.toStdString() + ", settings page " +
           c.settingsPage.toStdString() + ", current row " + std::to_string(c.current) +
           (c.viewShown ? ", the view shown" : ", the view gone");
}

class TouchLists : public ConsoleWindowTest
{
protected:
    void SetUp() override
    {
        // Known to Qt before the console starts, as on a console whose screen reports touch.
        finger();
        env.app->setLogBook(book);
        // Read by their pages when the console starts: stored before.
        for (int i = 1; i <= 4; ++i) {
            Marker marker;
            marker.index = i;
            marker.position = QGeoCoordinate(54.4 + 0.01 * i, 2.9);
            env.markers->insertMarker(marker);
        }
        for (int i = 0; i < 12; ++i) {
            LogRecordAisTextMessage message;
            message.time = static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch()) - 60000u * i;
            message.sourceMmsi = 244000100 + static_cast<uint64_t>(i);
            message.sourceName = "SHIP " + std::to_string(i);
            message.text = "Message " + std::to_string(i);
            std::string id;
            book->addAisTextMessage(message, id);
        }
        ASSERT_NO_FATAL_FAILURE(stored.lay(env));
        setUpWithDscRadio();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(stored.afterStart(env.app->GetGui()));
        seed();
        env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::SYSTEM_IS_TOUCH_SCREEN, true, false);
        testsupport::takeQtWarnings();
    }
    void TearDown() override
    {
        env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::SYSTEM_IS_TOUCH_SCREEN, false, false);
        ConsoleWindowTest::TearDown();
        testsupport::releaseCore();
        stored.release();
    }

    // Enough of everything that a list lists to fill it past its view: AIS ships round own ship
    // (one in the dangerous-target alarm), alerts, routes, NAVTEX messages, the logbook's track,
    // alarms and event marks (the markers and AIS messages are stored before the start).
    void seed()
    {
        auto* ship = env.app->GetOwnShip();
        ship->SetPosition(54.45, 2.95, 0, 0, 0, 0);
        ship->setSog(10.0);
        ship->setCog(90.0);
        ship->setHdg(90.0, 0);
        for (unsigned long i = 0; i < 24; ++i) {
            sim::InjectedTarget t;
            t.id = 244000100 + i;
            t.name = QString("SHIP %1").arg(i);
            t.position =
                QGeoCoordinate(54.40 + static_cast<double>(i) * 0.004, 2.90 + static_cast<double>(i % 5) * 0.01);
            t.cog = 90.0;
            t.sog = 8.0;
            env.sdk->fakeTargets().inject(t);
        }
        sim::InjectedTarget ferry;
        ferry.id = kFerryMmsi;
        ferry.name = "SKARVEL FERRY";
        ferry.position = QGeoCoordinate(54.46, 2.97);
        ferry.cog = 270.0;
        ferry.sog = 12.0;
        env.sdk->fakeTargets().inject(ferry);
        const std::wstring text = L"Dangerous target " + std::to_wstring(kFerryMmsi) + L" SKARVEL FERRY";
        env.alerts->raise(env.alerts->createKey("", "CPA" + std::to_string(kFerryMmsi), 3050), korvel::bam::Alarm,
                          korvel::bam::CategoryA, L"CPA/TCPA", text, L"Dangerous target");
        for (int i = 0; i < 9; ++i) {
            const std::wstring warning = L"Sensor warning " + std::to_wstring(i);
            env.alerts->raise(env.alerts->createKey("", "W" + std::to_string(i), 3200 + i), korvel::bam::Warning,
                              korvel::bam::CategoryB, L"Sensor", warning, warning);
        }
        for (int i = 0; i < 12; ++i) {
            auto route = std::make_shared<Route>();
            route->uid = L"route" + std::to_wstring(i);
            route->name = L"Route " + std::to_wstring(i);
            for (const auto& [lat, lon] : {std::pair{54.0, 3.0}, {54.0, 3.1}, {54.1, 3.1}}) {
                Waypoint wp;
                wp.position = QGeoCoordinate(lat + 0.01 * i, lon);
                wp.turnRadius = 0.1;
                wp.xtdStarboard = wp.xtdPort = 0.2;
                route->waypoints.push_back(wp);
            }
            env.app->GetRoutes()->addRoute(route);
        }
        const int64_t now = QDateTime::currentSecsSinceEpoch();
        for (int i = 0; i < 16; ++i) {
            korvel::NavtexMessage message;
            message.header.number = i + 1;
            message.header.code = "NA" + std::string(i < 10 ? "0" : "") + std::to_string(i);
            message.header.frequency = korvel::Frequency518;
            message.header.time = now - 600 * i;
            message.header.valid = true;
            message.text = "NAVIGATIONAL WARNING " + std::to_string(i);
            env.navtex->addMessage(message);
        }
        std::vector<LogRecordTrack> track;
        std::vector<LogRecordAlarm> alarms;
        std::vector<LogRecordOperationalMark> marks;
        for (int64_t i = 0; i < 40; ++i) {
            LogRecordTrack t;
            t.time = (now - 4000 + i * 60) * 1000;
            t.lat = 54.0 + static_cast<double>(i) * 0.001;
            t.lon = 3.0;
            track.push_back(t);
            LogRecordAlarm a;
            a.time = t.time;
            a.alertId = static_cast<uint16_t>(3000 + i);
            a.description = "Alarm " + std::to_string(i);
            alarms.push_back(a);
            LogRecordOperationalMark m;
            m.time = t.time;
            m.lat = 54.0 + static_cast<double>(i) * 0.001;
            m.lon = 3.0;
            m.number = static_cast<uint32_t>(i + 1);
            marks.push_back(m);
        }
        book->seed(track);
        book->seed(alarms);
        book->seed(marks);
    }

    QObject* openPanelPage(const char* name) const
    {
        return testsupport::openPanelPage(window, env.app->GetGui(), item("basement"), name);
    }

    Chosen chosen(QQuickItem* view) const
    {
        Chosen c;
        auto* targets = korvel::ecs::lookup::targets();
        const auto target = targets ? targets->getSelectedTarget() : nullptr;
        unsigned long id = 0;
        if (target && target->getId(id))
            c.target = std::to_string(id);
        c.sidePage = item("rightPanel")->property("shownIndex").toInt();
        QQuickItem* basement = item("basement");
        c.bottomPage = basement->property("opened").toBool() ? basement->property("currentName").toString() : "";
        if (QQuickItem* loader = item("settingsPageLoader"))
            c.settingsPage = loader->isVisible() ? loader->property("source").toString() : "";
        c.current = view->property("currentIndex").toInt();
        c.viewShown = view->isVisible() && !testsupport::shownRect(view).isEmpty();
        return c;
    }

    // Until what a finger set moving has stopped and been drawn; then the while a click waits
    // for a second one, in which nothing may be chosen.
    void settle(QQuickItem* view) const
    {
        const QList<QQuickItem*> moving = scrollers(view);
        testsupport::waitFor(
            [&] {
                testsupport::waitFrames(window, 1);
                return std::none_of(moving.begin(), moving.end(),
                                    [](QQuickItem* f) { return f->property("moving").toBool(); });
            },
            testsupport::longestWaitMs());
        QTest::qWait(400);
        testsupport::waitFrames(window);
    }

    // A page's notice strip open in the window.
    bool noticeShown() const
    {
        const std::function<bool(QQuickItem*)> open = [&open](QQuickItem* item) {
            if (QString(item->metaObject()->className()).startsWith("ShowInfoZintra_QML"))
                return item->property("opened").toBool() || (item->isVisible() && item->height() > 0);
            const QList<QQuickItem*> children = item->childItems();
            return std::any_of(children.begin(), children.end(), open);
        };
        return open(window->contentItem());
    }

    // Every scroll bar shown on the page: a finger's width across, its handle no shorter.
    void expectFingerBars(QQuickItem* page, const std::string& where)
    {
        for (QQuickItem* bar : page->findChildren<QQuickItem*>()) {
            const bool quick2 = bar->inherits("QQuickScrollBar");
            const bool quick1 = QString(bar->metaObject()->className()).startsWith("ScrollBar_QML") &&
                                bar->property("__panel").isValid();
            if (!(quick2 || quick1) || !bar->isVisible() || testsupport::shownRect(bar).isEmpty() ||
                bar->opacity() < 0.05)
                continue;
            const bool vertical = bar->property("orientation").toInt() == Qt::Vertical;
            const double across = vertical ? bar->width() : bar->height();
            QRectF handle;
            if (quick2) {
                if (bar->property("size").toDouble() >= 0.999)
                    continue;
                auto* face = bar->property("contentItem").value<QQuickItem*>();
                handle = face ? QRectF(0, 0, face->width(), face->height()) : QRectF();
            } else {
                QObject* panel = bar->property("__panel").value<QObject*>();
                QVariant rect;
                if (panel)
                    QMetaObject::invokeMethod(panel, "subControlRect", Q_RETURN_ARG(QVariant, rect),
                                              Q_ARG(QVariant, QVariant(QStringLiteral("handle"))));
                handle = rect.toRectF();
            }
            const double along = vertical ? handle.height() : handle.width();
            ++barsSeen;
            EXPECT_GE(across, kFinger) << where << ": " << itemName(bar) << " is " << across << " across";
            EXPECT_GE(along, kFinger) << where << ": the handle of " << itemName(bar) << " is " << along << " long";
        }
    }

    // A finger swipes over a row of the view, the way the view or a view it lies in scrolls
    // (down, then across where it scrolls across too): it scrolls, and nothing is chosen; then,
    // where its rows show which is chosen, a tap on a row not chosen chooses it.
    void workView(QQuickItem* view, const std::string& where)
    {
        const std::string name = where + ", " + itemName(view);
        // Some come a while after the page (a search, a service's answer).
        QList<QQuickItem*> rows;
        testsupport::waitFor(
            [&] {
                rows = shownRows(view);
                return !rows.isEmpty();
            },
            5000);
        testsupport::waitFrames(window);
        rows = shownRows(view);
        if (rows.isEmpty()) {
            // A list the walk cannot work is one whose rows a finger might choose unseen.
            ADD_FAILURE() << name << ": no row to swipe or tap (give it rows in the walk's setup)";
            return;
        }
        ++viewsWorked;
        workedViews.insert(name);
        const QList<QQuickItem*> outer = scrollers(view);
        struct Way
        {
            bool down;
            std::function<bool(QQuickItem*)> scrolls;
            const char* property;
        };
        const Way ways[] = {{true, scrollsDown, "contentY"}, {false, scrollsAcross, "contentX"}};
        for (const Way& way : ways) {
            QQuickItem* scroller = nullptr;
            for (QQuickItem* f : outer)
                if (!scroller && way.scrolls(f))
                    scroller = f;
            // Towards the end it can go.
            double start = scroller ? scroller->property(way.property).toDouble() : 0.0;
            const double origin = scroller ? scroller->property(way.down ? "originY" : "originX").toDouble() : 0.0;
            const double extent = scroller
                                      ? scroller->property(way.down ? "contentHeight" : "contentWidth").toDouble() -
                                            (way.down ? scroller->height() : scroller->width())
                                      : 0.0;
            const bool forward = !scroller || start - origin < extent / 2;
            // Down always, from a row the finger moves away from over the others (as a hand
            // does: one that leaves a short list at once may move nothing); across far where
            // something scrolls across, else a short way along the row: a view with nothing to
            // scroll that way still chooses nothing.
            QPoint from;
            QQuickItem* under = nullptr;
            const auto place = [&] {
                rows = shownRows(view);
                if (way.down && forward)
                    std::reverse(rows.begin(), rows.end());
                for (QQuickItem* row : rows)
                    if (!under && !(from = fingerPoint(window, view, row)).isNull())
                        under = row;
                return under != nullptr;
            };
            // A notice strip the page put up (a search ended) lies over its lowest rows until it
            // closes by itself: the officer's finger waits for it.
            testsupport::waitFor([&] { return !noticeShown(); }, 5000);
            if (!place()) {
                QQuickItem* first = rows.value(0);
                QQuickItem* taker =
                    first ? screenwalk::pressTaker(window->contentItem(), screenwalk::sceneRect(first).center())
                          : nullptr;
                ADD_FAILURE() << name << ": no row shows a place for a finger (a row's middle is "
                              << (taker ? itemName(taker) : std::string("nothing's")) << ")";
                return;
            }
            const QRect port = testsupport::shownRect(scroller ? scroller : view);
            const int reach = way.down   ? std::min(port.height() / 2, 200)
                              : scroller ? std::min(port.width() / 2, 300)
                                         : 4 * QGuiApplication::styleHints()->startDragDistance();
            const QPoint step = way.down ? QPoint(0, forward ? -reach : reach) : QPoint(forward ? -reach : reach, 0);
            const Chosen before = chosen(view);
            std::map<int, bool> framedBefore;
            for (QQuickItem* row : shownRows(view))
                framedBefore[rowIndex(row)] = framed(row);

            // Down after the finger rested on the row, as a hand often does, longer than a list
            // holds a press back (a row that chooses at the press has it then); across at once (a
            // press the list held back reaches the row with the lift, and no move between).
            swipe(from, from + step, way.down ? kRestMs : 0);
            settle(view);

            const std::string how = name + (way.down ? ", swiped at " : ", swiped across at ") +
                                    std::to_string(from.x()) + "," + std::to_string(from.y());
            if (scroller) {
                const double moved = scroller->property(way.property).toDouble() - start;
                EXPECT_GT(std::abs(moved), QGuiApplication::styleHints()->startDragDistance())
                    << how << " by " << reach << ": " << itemName(scroller) << " did not scroll (" << moved << " from "
                    << start << "; content " << scroller->property("contentWidth").toDouble() << "x"
                    << scroller->property("contentHeight").toDouble() << " in " << scroller->width() << "x"
                    << scroller->height() << ")";
            }
            const Chosen after = chosen(view);
            EXPECT_TRUE(before == after) << how << ": chosen before: " << chosenText(before)
                                         << "; after: " << chosenText(after);
            for (QQuickItem* row : shownRows(view)) {
                const auto was = framedBefore.find(rowIndex(row));
                if (was != framedBefore.end() && was->second != framed(row))
                    ADD_FAILURE() << how << ": row " << was->first << (framed(row) ? " was chosen" : " was let go");
            }
            testsupport::screenshotIfAsked(window, ("touch-swipe-" + std::to_string(++shots)).c_str());
            if (!way.down)
                continue;

            // A tap chooses, where the rows show the choice.
            QQuickItem* target = nullptr;
            QPoint at;
            for (QQuickItem* row : shownRows(view))
                if (!target && marksChoice(row) && !framed(row) && !(at = fingerPoint(window, view, row)).isNull())
                    target = row;
            if (!target)
                continue;
            ++tapsWorked;
            const int index = rowIndex(target);
            press(at, true);
            // The view may move the chosen row on (into full view): every row it holds counts.
            EXPECT_TRUE(testsupport::waitFor(
                [&] {
                    auto* content = view->property("contentItem").value<QQuickItem*>();
                    for (QQuickItem* row : content->childItems())
                        if (rowIndex(row) == index && framed(row))
                            return true;
                    return false;
                },
                3000))
                << name << ": a tap at " << at.x() << "," << at.y() << " did not choose row " << index;
            settle(view);
        }
    }

    // The views on the page (lists, tables and trees) and its drop-downs' lists, each worked by a
    // finger, and the page's scroll bars measured.
    void workPage(QQuickItem* page, const std::string& where)
    {
        ASSERT_NE(page, nullptr) << where;
        // A page at work (a search for backups) lists what it finds as it comes and tells the
        // end in a notice: the officer works it once it is done.
        if (page->property("busy").isValid()) {
            EXPECT_TRUE(testsupport::waitFor([&] { return !page->property("busy").toBool(); }, 10000)) << where;
        }
        ASSERT_TRUE(testsupport::waitFrames(window));
        ++pagesWalked;
        expectFingerBars(page, where);
        QList<QPointer<QQuickItem>> views;
        for (QQuickItem* view : page->findChildren<QQuickItem*>())
            if (view->inherits("QQuickItemView") && view->isVisible() && !testsupport::shownRect(view).isEmpty())
                views << view;
        for (const QPointer<QQuickItem>& view : views) {
            // A tap may have moved the page on (a row that opens its own page).
            if (view && view->isVisible() && !testsupport::shownRect(view).isEmpty())
                workView(view, where);
            if (HasFatalFailure())
                return;
        }
        expectFingerBars(page, where + ", worked");
        // The drop-downs' open lists, where they hold more than they show.
        QList<QPointer<QQuickItem>> boxes;
        // Those shown whole: the officer scrolls the page to the others first.
        const auto whole = [](QQuickItem* box) {
            return QRectF(testsupport::shownRect(box)).contains(screenwalk::sceneRect(box).adjusted(1, 1, -1, -1));
        };
        for (QQuickItem* box : page->findChildren<QQuickItem*>())
            if (box->inherits("QQuickComboBox") && box->isVisible() && box->isEnabled() && whole(box))
                boxes << box;
        for (const QPointer<QQuickItem>& box : boxes)
            if (box && box->isVisible() && whole(box))
                workDropDown(box, where);
    }

    // A drop-down opened by a tap: where its list scrolls, its bar is a finger's size, and a finger
    // swiping over its rows scrolls it and chooses nothing; closed again as it was.
    void workDropDown(QQuickItem* box, const std::string& where)
    {
        auto* popup = box->property("popup").value<QObject*>();
        auto* list = popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
        if (!list)
            return;
        const std::string name = where + ", " + itemName(box);
        // An officer's hand between one box and the next: no double tap.
        QTest::qWait(500);
        press(box, true);
        if (!testsupport::waitFor([&] { return popup->property("opened").toBool(); }, 3000)) {
            ADD_FAILURE() << name << ": a tap did not open it";
            return;
        }
        testsupport::waitFrames(window);
        if (scrollsDown(list)) {
            ++dropDownsWorked;
            expectFingerBars(list, name);
            const int chosen = box->property("currentIndex").toInt();
            const double start = list->property("contentY").toDouble();
            const double extent = list->property("contentHeight").toDouble() - list->height();
            // Towards the end it can go: the list opens at the row chosen.
            const bool forward = start - list->property("originY").toDouble() < extent / 2;
            const QRect port = testsupport::shownRect(list);
            const QPoint from(port.left() + port.width() / 3, port.top() + port.height() * (forward ? 2 : 1) / 3);
            swipe(from, from + QPoint(0, forward ? -port.height() / 2 : port.height() / 2));
            settle(list);
            EXPECT_GT(std::abs(list->property("contentY").toDouble() - start),
                      QGuiApplication::styleHints()->startDragDistance())
                << name << ": its list did not scroll";
            EXPECT_TRUE(popup->property("opened").toBool()) << name << ": a swipe closed its list";
            EXPECT_EQ(box->property("currentIndex").toInt(), chosen) << name << ": a swipe chose";
        }
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(testsupport::waitFor([&] { return !popup->property("visible").toBool(); }, 3000)) << name;
    }

    // The pages of one part of the console at one of the host's screen sizes: the side pages
    // and the bottom panel's, or the settings pages.
    void walk(const QSize& size, bool settingsPages)
    {
        const std::string layout = std::to_string(size.width()) + "x" + std::to_string(size.height()) + " touch";
        ASSERT_TRUE(showAt(size));
        if (!settingsPages) {
            QQuickItem* panel = item("rightPanel");
            const QStringList names = panel->property("pageNames").toStringList();
            for (const QVariant& offered : panel->property("offered").toList()) {
                const int index = offered.toInt();
                ASSERT_NO_FATAL_FAILURE(showSidePage(index));
                const QString name = names.value(index);
                workPage(item(name == "Overview" ? "sidePages" : name), layout + ", " + name.toStdString() + " page");
            }
            for (const char* page : korvel::ecs::gui::kPanelPageNames)
                if (std::string_view(page) != "Settings")
                    workPage(qobject_cast<QQuickItem*>(openPanelPage(page)), layout + ", " + page);
            return;
        }
        QObject* settings = openPanelPage("Settings");
        ASSERT_NE(settings, nullptr);
        for (const char* page : korvel::ecs::gui::kSettingsPageNames) {
            QQuickItem* shown = testsupport::openSettingsPage(window, settings, page);
            if (shown && std::string_view(page) == "Logger") {
                ASSERT_NO_FATAL_FAILURE(traceTheLog(shown));
            }
            workPage(shown, layout + ", Settings/" + page);
        }
    }

    // The system log's trace, started by a tap as the officer starts it, with the host's lines.
    void traceTheLog(QQuickItem* page) const
    {
        QQuickItem* start = testsupport::quickItems(page, "traceLog").value(0);
        QQuickItem* trace = testsupport::quickItems(page, "trace").value(0);
        ASSERT_TRUE(start && trace);
        press(start, true);
        ASSERT_TRUE(testsupport::waitFor([&] { return page->property("watching").toBool(); }, 3000));
        for (int i = 0; i < 40; ++i)
            env.logger->log(korvel::logger::Info, "Sensor GPS1: sentence " + std::to_string(i) + " taken");
        ASSERT_TRUE(testsupport::waitFor([&] { return trace->property("count").toInt() >= 40; }, 3000));
    }

    static constexpr double kFinger = 34.0;  // 9 mm at 96 dpi
    static constexpr int kRestMs = 300;
    static constexpr unsigned long kFerryMmsi = 257000009;
    std::shared_ptr<sim::FakeLogBook> book = std::make_shared<sim::FakeLogBook>();
    testsupport::StoredRows stored;
    std::set<std::string> workedViews;
    int pagesWalked = 0;
    int viewsWorked = 0;
    int tapsWorked = 0;
    int barsSeen = 0;
    int dropDownsWorked = 0;
    int shots = 0;
};

// At each of the host's screens, the console started afresh for each part of it (a part is
// within a case's time on a loaded machine).
struct TouchWalk
{
    QSize size;
    bool settingsPages;
};

class TouchListsAt : public TouchLists, public ::testing::WithParamInterface<TouchWalk>
{
};

TEST_P(TouchListsAt, EveryListScrollsUnderAFingerAndATapChooses)
{
    ASSERT_NO_FATAL_FAILURE(walk(GetParam().size, GetParam().settingsPages));
    std::cout << "walked " << pagesWalked << " pages: " << viewsWorked << " views swiped, " << tapsWorked << " tapped, "
              << dropDownsWorked << " drop-downs' lists swiped, " << barsSeen << " scroll bars measured:\n";
    for (const std::string& name : workedViews)
        std::cout << "  " << name << "\n";
    EXPECT_GT(viewsWorked, 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, TouchListsAt,
                         ::testing::Values(TouchWalk{{1280, 800}, false}, TouchWalk{{1280, 800}, true},
                                           TouchWalk{{1920, 1080}, false}, TouchWalk{{1920, 1080}, true}),
                         [](const ::testing::TestParamInfo<TouchWalk>& info) {
                             return std::to_string(info.param.size.width()) + "x" +
                                    std::to_string(info.param.size.height()) +
                                    (info.param.settingsPages ? "_settings" : "_pages");
                         });

// The dangerous target's row on the alarm's face from end to end of the row, wherever the
// officer has scrolled the targets table: at its left end, swiped across to its right end, and
// the rows of the other targets not.
TEST_F(TouchLists, AnAlarmRowKeepsItsMarkWhereverTheTableIsScrolled)
{
    ASSERT_TRUE(showAt({1280, 800}));
    auto* page = qobject_cast<QQuickItem*>(openPanelPage("TargetsTableWidget"));
    ASSERT_NE(page, nullptr);
    QQuickItem* table = testsupport::quickItems(page, "targetsTable").value(0);
    ASSERT_NE(table, nullptr);
    auto* list = table->property("flickableItem").value<QQuickItem*>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(scrollsAcross(list)) << "the table is wider than its page";
    const QColor alarm("#FF4000");  // the alarm's face by day
    // The share of the row's line just inside its top edge, across the view, on the alarm's face.
    const auto alarmShare = [&](QQuickItem* row, const QImage& shot) {
        const QRect port = testsupport::shownRect(list) & testsupport::shownRect(row);
        const int y = port.top() + 3;
        int on = 0;
        for (int x = port.left(); x <= port.right(); ++x)
            on += QColor(shot.pixel(x, y)) == alarm;
        return port.width() > 0 ? double(on) / port.width() : 0.0;
    };
    // The row of the ferry, and the others.
    const auto ferryRow = [&](QQuickItem* row) {
        return testsupport::itemWithText(row, QString::number(kFerryMmsi)) != nullptr;
    };
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const auto rows = shownRows(list);
            return std::any_of(rows.begin(), rows.end(), ferryRow);
        },
        5000));
    for (const char* where : {"at its left end", "swiped across to its right end"}) {
        SCOPED_TRACE(where);
        if (std::string_view(where) != "at its left end") {
            const QRect port = testsupport::shownRect(list);
            for (int i = 0; i < 4; ++i) {
                QQuickItem* row = shownRows(list).value(1);
                ASSERT_NE(row, nullptr);
                const QPoint from = fingerPoint(window, list, row);
                ASSERT_FALSE(from.isNull());
                swipe(from, from - QPoint(port.width() / 2, 0));
                settle(list);
            }
            ASSERT_GE(list->property("contentX").toDouble(),
                      list->property("contentWidth").toDouble() - list->width() - 1.0)
                << "the table is scrolled to its right end";
        }
        ASSERT_TRUE(testsupport::waitFrames(window));
        const QImage shot = window->grabWindow();
        testsupport::screenshotIfAsked(window, (std::string("targets-alarm-row-") + where).c_str());
        int ferries = 0;
        // The ferry's number cell may lie out of view: its row is known by the view's order, the
        // alarm first.
        const auto rows = shownRows(list);
        ASSERT_GE(rows.size(), 2);
        for (int i = 0; i < rows.size(); ++i) {
            const double share = alarmShare(rows[i], shot);
            if (rowIndex(rows[i]) == 0) {
                ++ferries;
                EXPECT_GT(share, 0.6) << "the alarm row shows its mark along " << share * 100 << " % of the view";
            } else {
                EXPECT_LT(share, 0.1) << "row " << rowIndex(rows[i]);
            }
        }
        EXPECT_EQ(ferries, 1);
    }
}

}  // namespace

// An MMSI read wrong is a DSC call to the wrong ship: wherever the main window shows one (the AIS
// side page, the DSC side page, the targets table, the alert row, the alert list, the SOS
// banner), at the host's two screen sizes, it stands on one line, neither broken onto the next
// nor cut short nor cut off. Every text shown that holds a known MMSI is found by walking the
// window, whatever its name. And no figure of the targets table is cut: every cell of its figure
// columns, for targets whose figures are as wide as they come, in both sets of units.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGeoCoordinate>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextLayout>
#include <QTest>
#include <QTextOption>

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FakeTargets.h"
#include "nmea/NmeaDecoder.h"
#include "gui/ConsoleWindowFixture.h"
#include "gui/PageOpener.h"
#include "gui/ScreenWalk.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/Lookup.h"
#include "korvel/event_dispatch/Events.h"
#include "settings/EcsSettings.h"
#include "sensors/OwnShip.h"
#include "settings/Settings.h"
#include "targets/Targets.h"
#include "targets/UswRadioStationHandler.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::settings::EcsSettings;
using korvel::event_dispatch::EventIdentity;
using screenwalk::itemName;

const QStringList kMmsis = {"257000009", "257400001"};

// What is wrong with how `text` shows `mmsi`, or "": broken across lines as the label lays its
// text out, cut short by its elision, or cut off by an item it lies in.
std::string mmsiFault(QQuickItem* text, const QString& mmsi, const screenwalk::ShownItem& shown)
{
    const QString s = text->property("text").toString();
    const int at = s.indexOf(mmsi);
    const QFont font = text->property("font").value<QFont>();
    const double room =
        text->width() - text->property("leftPadding").toDouble() - text->property("rightPadding").toDouble();
    const int wrap = text->property("wrapMode").toInt();
    QTextLayout layout(s, font);
    QTextOption option;
    option.setWrapMode(static_cast<QTextOption::WrapMode>(wrap));
    layout.setTextOption(option);
    layout.beginLayout();
    int first = -1, last = -1, lineNo = 0;
    double lineWidth = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++lineNo) {
        line.setLineWidth(wrap == QTextOption::NoWrap ? 1e6 : room);
        if (at >= line.textStart() && at < line.textStart() + line.textLength())
            first = lineNo;
        if (at + mmsi.size() - 1 >= line.textStart() && at + mmsi.size() - 1 < line.textStart() + line.textLength()) {
            last = lineNo;
            lineWidth = line.cursorToX(at + mmsi.size());
        }
    }
    layout.endLayout();
    if (first != last)
        return "broken across lines " + std::to_string(first) + " and " + std::to_string(last);
    // As the label lays it out: cut short (elided) or running past its width.
    const std::string measures = " (" + std::to_string(lineWidth) + " of letters in " + std::to_string(room) + ", " +
                                 font.toString().toStdString() + ", width " + std::to_string(text->width()) + " in " +
                                 std::to_string(text->parentItem() ? text->parentItem()->width() : -1) + ")";
    if (text->property("truncated").toBool()) {
        const int elide = text->property("elide").toInt();
        const QString elided = QFontMetricsF(font).elidedText(s, static_cast<Qt::TextElideMode>(elide), room);
        if (elide == Qt::ElideNone || !elided.contains(mmsi))
            return "cut short to \"" + elided.toStdString() + "\"" + measures;
    } else if (wrap == QTextOption::NoWrap && text->property("elide").toInt() == Qt::ElideNone &&
               text->property("contentWidth").toDouble() > room + 0.5) {
        return "runs past its label" + measures;
    }
    const QRectF drawn = text->mapRectToScene(screenwalk::lettersOf(text, false));
    if (QQuickItem* clipper = screenwalk::hidesForGood(shown.cutBy, text, drawn))
        return "cut off by " + itemName(clipper);
    return {};
}

// What is wrong with how `text` shows the whole of its text, or "": cut short by its elision,
// running past its label, or cut off by an item it lies in that does not scroll it into view.
std::string textFault(QQuickItem* text, const screenwalk::ShownItem& shown)
{
    const double room =
        text->width() - text->property("leftPadding").toDouble() - text->property("rightPadding").toDouble();
    const std::string measures = " (" + std::to_string(text->property("implicitWidth").toDouble()) + " wide with " +
                                 "its paddings, " + std::to_string(text->width()) + " given)";
    if (text->property("truncated").toBool())
        return "cut short" + measures;
    if (text->property("contentWidth").toDouble() > room + 0.5)
        return "runs past its label" + measures;
    const QRectF drawn = text->mapRectToScene(screenwalk::lettersOf(text, false));
    if (QQuickItem* clipper = screenwalk::hidesForGood(shown.cutBy, text, drawn))
        return "cut off by " + itemName(clipper);
    return {};
}

class MmsiWhole : public DscConsoleTest
{
protected:
    explicit MmsiWhole(bool radar = false) : DscConsoleTest(radar) {}
    // The ferry in the dangerous-target alarm, and a ship's distress call heard from the radio
    // station through the module's intake.
    void standing() const
    {
        env.sdk->fakeTargets().inject(ferryAt({54.01, 3.05}));
        const std::wstring text = L"Dangerous target 257000009 SKARVEL FERRY";
        env.alerts->raise(env.alerts->createKey("", "CPA257000009", 3050), korvel::bam::Alarm, korvel::bam::CategoryA,
                          L"CPA/TCPA", text, L"Dangerous target");
        ASSERT_NO_FATAL_FAILURE(raiseDistress());
    }
    void select(unsigned long mmsi, bool dsc) const
    {
        std::shared_ptr<ITarget> target;
        if (dsc)
            ASSERT_TRUE(korvel::ecs::lookup::uswRadioStationHandler()->getTarget(mmsi, target));
        else
            target = env.sdk->fakeTargets().target(ITarget::Ais, mmsi);
        ASSERT_TRUE(target);
        auto* targets = korvel::ecs::lookup::targets();
        if (!target->isEqual(targets->getSelectedTarget()))
            targets->selectTarget(target);
    }
    // Every text the window shows that holds a known MMSI, each whole; the MMSIs found.
    std::set<QString> expectWholeMmsis(const std::string& where) const
    {
        std::set<QString> found;
        testsupport::waitFrames(window, 3);
        std::vector<screenwalk::ShownItem> controls, texts;
        screenwalk::walkWindow(window, controls, texts);
        for (const screenwalk::ShownItem& t : texts) {
            if (!t.item->inherits("QQuickText") || t.shown.isEmpty())
                continue;
            const QString s = t.item->property("text").toString();
            for (const QString& mmsi : kMmsis) {
                if (!s.contains(mmsi))
                    continue;
                found.insert(mmsi);
                const std::string fault = mmsiFault(t.item, mmsi, t);
                EXPECT_EQ(fault, "") << where << ": " << mmsi.toStdString() << " in " << itemName(t.item) << " \""
                                     << s.toStdString() << "\"";
            }
        }
        return found;
    }
};

TEST_F(MmsiWhole, EveryMmsiShownStandsWholeOnOneLine)
{
    ASSERT_NO_FATAL_FAILURE(standing());
    for (const ConsoleLayout& layout : kConsoleLayouts) {
        const std::string name = layout.name();
        SCOPED_TRACE(name);
        ASSERT_TRUE(showAt(layout));
        // The ferry's AIS page beside the alert row and the banner.
        ASSERT_NO_FATAL_FAILURE(select(257000009, false));
        ASSERT_NO_FATAL_FAILURE(showSidePage("AIS"));
        EXPECT_EQ(expectWholeMmsis(name + ", AIS page").count("257000009"), 1u);
        testsupport::screenshotIfAsked(window, ("mmsi-ais-page-" + name).c_str());
        // The ship in distress's page.
        ASSERT_NO_FATAL_FAILURE(select(257400001, true));
        ASSERT_NO_FATAL_FAILURE(showSidePage("DSC target"));
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return item("uswTitle")->property("text").toString() == "DSC 257400001"; }, 5000));
        EXPECT_EQ(expectWholeMmsis(name + ", DSC page").count("257400001"), 1u);
        // The bottom pages that list them.
        for (const char* page : {"TargetsTableWidget", "alertsWidget"}) {
            testsupport::openPanelPage(window, env.app->GetGui(), item("basement"), page);
            const auto found = expectWholeMmsis(name + ", " + page);
            EXPECT_EQ(found.count("257000009"), 1u) << page;
            testsupport::screenshotIfAsked(window, ("mmsi-" + std::string(page) + "-" + name).c_str());
        }
    }
}

// The figure columns, by the role each shows.
const std::set<QString> kFigureRoles = {"NumberRole", "DistRole", "BrgRole", "CpaRole", "TcpaRole",
                                        "CogRole",    "SogRole",  "HdgRole", "LatRole", "LonRole"};

// The targets table with a radar tracking targets besides.
class TargetsTableFiguresWhole : public MmsiWhole
{
protected:
    TargetsTableFiguresWhole() : MmsiWhole(true) {}
    // Targets whose figures are as wide as they come: a ship half the earth away, in the south
    // and the west, at AIS's highest speed on a course just short of north; a radar target a
    // week and more from its closest approach (own ship stopped, the target creeping past 8.88 NM
    // off at a tenth of a knot, 18888.8 min away).
    void wideFigures() const
    {
        env.app->GetOwnShip()->SetPosition(54.0, 3.0, 0, 0, 0, 0);
        env.app->GetOwnShip()->setSog(0.0);
        sim::InjectedTarget far;
        far.id = 244870999;
        far.name = "ANTIPODES";
        far.position = QGeoCoordinate(-53.9878, -177.0122);
        far.cog = 359.9;
        far.sog = 102.2;
        far.heading = 359;
        env.sdk->fakeTargets().inject(far);
        sim::InjectedTarget radar;
        radar.type = ITarget::Arpa;
        radar.id = 88;
        const double ahead = 0.1 * 18888.8 / 60.0, abeam = 8.88;
        double lat = 0, lon = 0;
        GeographicLib::Geodesic::WGS84().Direct(54.0, 3.0, std::atan2(ahead, abeam) * 180.0 / M_PI,
                                                std::hypot(ahead, abeam) * 1852.0, lat, lon);
        radar.position = QGeoCoordinate(lat, lon);
        radar.cog = 270.0;
        radar.sog = 0.1;
        radar.heading = 278.8;
        env.sdk->fakeTargets().inject(radar);
    }
    // The table's page opened afresh at the window's size, as the host opens it: a second open
    // closes it.
    QQuickItem* openTable() const
    {
        QQuickItem* basement = item("basement");
        if (basement->property("opened").toBool()) {
            emit env.app->GetGui()->openWidget("TargetsTableWidget");
            if (!testsupport::waitFor([&] { return !basement->property("opened").toBool(); }, 5000))
                return nullptr;
        }
        auto* page = qobject_cast<QQuickItem*>(
            testsupport::openPanelPage(window, env.app->GetGui(), basement, "TargetsTableWidget"));
        return page ? testsupport::quickItems(page, "targetsTable").value(0) : nullptr;
    }
    static QObject* column(QQuickItem* table, int index)
    {
        QVariant held;
        QMetaObject::invokeMethod(table, "getColumn", Q_RETURN_ARG(QVariant, held), Q_ARG(QVariant, index));
        return held.value<QObject*>();
    }
    // Whether the cells of `roles` in `rows` rows are all there, whether or not the view has
    // scrolled them into sight; when `report`, each one cut fails.
    bool figureCells(QQuickItem* table, const std::set<QString>& roles, int rows, const std::string& where,
                     bool report) const
    {
        std::map<QString, std::set<int>> seen;
        testsupport::waitFrames(window, 3);
        std::vector<screenwalk::ShownItem> controls, texts;
        screenwalk::walkWindow(window, controls, texts);
        for (const screenwalk::ShownItem& t : texts) {
            const QVariant index = t.item->property("column");
            QQmlContext* context = qmlContext(t.item);
            auto* style = context ? context->contextProperty("styleData").value<QObject*>() : nullptr;
            if (!table->isAncestorOf(t.item) || !index.isValid() || !style)
                continue;
            QObject* held = column(table, index.toInt());
            const QString role = held ? held->property("role").toString() : QString();
            if (!roles.count(role))
                continue;
            seen[role].insert(style->property("row").toInt());
            if (report) {
                EXPECT_EQ(textFault(t.item, t), "") << where << ": " << role.toStdString() << " \""
                                                    << t.item->property("text").toString().toStdString() << "\"";
            }
        }
        return std::all_of(roles.begin(), roles.end(),
                           [&](const QString& role) { return int(seen[role].size()) >= rows; });
    }
};

TEST_F(TargetsTableFiguresWhole, NoFigureOfTheTargetsTableIsCut)
{
    ASSERT_NO_FATAL_FAILURE(standing());
    ASSERT_NO_FATAL_FAILURE(wideFigures());
    const struct
    {
        const char* name;
        int distance;
        int speed;
    } units[] = {{"NM, km/h", 0, 0}, {"km, kn", 1, 1}};
    for (const auto& unit : units) {
        auto* settings = env.app->GetSettings()->ecsSettings();
        settings->setSetting(EcsSettings::UNITS_DISTANCE, unit.distance, false);
        settings->setSetting(EcsSettings::UNITS_VESSEL_SPEED, unit.speed, false);
        for (const ConsoleLayout& layout : kConsoleLayouts) {
            const std::string where = layout.name() + ", " + unit.name;
            SCOPED_TRACE(where);
            ASSERT_TRUE(showAt(layout));
            QQuickItem* table = openTable();
            ASSERT_NE(table, nullptr);
            // The figure cells of every row, each row's once.
            const int rows = 4;
            ASSERT_TRUE(testsupport::waitFor([&] { return figureCells(table, kFigureRoles, rows, where, false); },
                                             testsupport::longestWaitMs()))
                << "every figure cell of " << rows << " rows shown";
            figureCells(table, kFigureRoles, rows, where, true);
            std::string picture = "figures-" + where;
            std::replace(picture.begin(), picture.end(), '/', '-');
            testsupport::screenshotIfAsked(window, picture.c_str());
        }
    }
}

// The officer drags the edge of each figure column's header, with the mouse and with a finger on
// the touch screen: wider, the column follows; far narrower, it stops where its figures are whole.
TEST_F(TargetsTableFiguresWhole, AFigureColumnDraggedNarrowKeepsItsFiguresWhole)
{
    ASSERT_NO_FATAL_FAILURE(standing());
    ASSERT_NO_FATAL_FAILURE(wideFigures());
    for (const ConsoleLayout& layout : kConsoleLayouts) {
        SCOPED_TRACE(layout.name());
        ASSERT_TRUE(showAt(layout));
        QQuickItem* table = openTable();
        ASSERT_NE(table, nullptr);
        ASSERT_TRUE(testsupport::waitFor([&] { return figureCells(table, kFigureRoles, 4, layout.name(), false); },
                                         testsupport::longestWaitMs()));
        auto* list = table->property("flickableItem").value<QQuickItem*>();
        ASSERT_NE(list, nullptr);
        // A finger rests longer than the table holds a press back, so that the edge takes it.
        const auto drag = [&](const QPoint& from, const QPoint& to) {
            if (layout.touch) {
                QTest::touchEvent(window, finger()).press(0, from, window);
                QTest::qWait(300);
            } else {
                QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
            }
            for (int step = 1; step <= 10; ++step) {
                const QPoint at = from + (to - from) * step / 10;
                QTest::qWait(10);
                if (layout.touch)
                    QTest::touchEvent(window, finger()).move(0, at, window);
                else
                    QTest::mouseMove(window, at);
            }
            if (layout.touch)
                QTest::touchEvent(window, finger()).release(0, to, window);
            else
                QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
            testsupport::waitFrames(window, 2);
        };
        const int columns = table->property("columnCount").toInt();
        for (int index = 0; index < columns; ++index) {
            QObject* held = column(table, index);
            const QString role = held->property("role").toString();
            // The figure columns; a button column may show the same role without a caption.
            if (!kFigureRoles.count(role) || held->property("title").toString().isEmpty() ||
                !held->property("visible").toBool())
                continue;
            SCOPED_TRACE(role.toStdString());
            // The column's header, its right edge brought into the middle of the view.
            QQuickItem* header = nullptr;
            std::vector<QQuickItem*> below{table};
            while (!below.empty() && !header) {
                QQuickItem* at = below.back();
                below.pop_back();
                if (at->property("treeViewMovable").isValid() && at->property("column").toInt() == index)
                    header = at;
                for (QQuickItem* child : at->childItems())
                    below.push_back(child);
            }
            ASSERT_NE(header, nullptr);
            const double edge =
                header->mapToItem(list->property("contentItem").value<QQuickItem*>(), QPointF(header->width(), 0)).x();
            const double origin = list->property("originX").toDouble();
            const double farthest = origin + list->property("contentWidth").toDouble() - list->width();
            list->setProperty("contentX", std::max(origin, std::min(edge - list->width() / 2, farthest)));
            testsupport::waitFrames(window, 2);
            const auto edgeAt = [&] {
                return header->mapToScene(QPointF(header->width() - 1, header->height() / 2)).toPoint();
            };
            const double before = held->property("width").toDouble();
            drag(edgeAt(), edgeAt() + QPoint(60, 0));
            EXPECT_GT(held->property("width").toDouble(), before + 30) << "the drag widens the column";
            drag(edgeAt(), edgeAt() - QPoint(400, 0));
            EXPECT_LT(held->property("width").toDouble(), before + 30) << "the drag narrows the column";
            figureCells(table, {role}, 4, layout.name() + ", dragged narrow", true);
            if (role == "TcpaRole")
                testsupport::screenshotIfAsked(window, ("tcpa-dragged-narrow-" + layout.name()).c_str());
        }
    }
}

}  // namespace

// Every figure the console takes from own ship (bearing, relative bearing, distance, CPA, TCPA,
// the rendezvous's CPA, TCPA, time and point) of every kind of target (AIS ship, AIS-SART, ARPA
// with and without a course and speed, a DSC ship that reports and one that only called) follows
// own ship as it moves, in every place that shows it: the AIS, ARPA and DSC side pages, the
// rendezvous page and the chart's rendezvous point, the targets table (its model and its cells)
// and its detail page; so does the cursor read-out of a pointer resting over the chart. A figure
// that cannot be worked out now (the CPA/TCPA of a radar target whose motion is unknown) is shown
// as unknown, never as the radar last reported it.
// Own ship's fixes come as the host delivers them, through the module's intake; the engine's
// targets tick on their own thread with the test's clock; the targets lie still. After each fix
// every figure shown must be the geodesic one from own ship's present position, or at worst from
// the fix before.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QGeoCoordinate>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <GeographicLib/Geodesic.hpp>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ScreenWalk.h"
#include "FakeLayers.h"
#include "FakeTargets.h"
#include "SceneFBO.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/Lookup.h"
#include "gui/ConsoleWindowFixture.h"
#include "gui/PageOpener.h"
#include "korvel/event_dispatch/Events.h"
#include "korvel/payloads/EventPayloads.h"
#include "nmea/NmeaDecoder.h"
#include "sdk/CustomLayers.h"
#include "plugin/Gui.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "targets/AisModel.h"
#include "targets/Targets.h"
#include "targets/TargetsTableModel.h"
#include "targets/UswRadioStationHandler.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::gui::TargetsTableModel;
using korvel::event_dispatch::EventIdentity;
namespace lookup = korvel::ecs::lookup;

// Own ship: from 53°59.52' N 3°00' E north-east at 18 kn, a fix every 20 s (0.1 NM).
const QGeoCoordinate kFollowStart(53.992, 3.0);
constexpr double kFollowCourse = 45.0;
constexpr double kFollowKnots = 18.0;
constexpr int kFollowStepSeconds = 20;
constexpr int kFollowSteps = 5;  // fixes per place
constexpr int64_t kFollowEpochMs = 1760000000000;

constexpr unsigned long kShipMmsi = 257100001;  // an AIS ship at anchor
constexpr unsigned long kSartMmsi = 970100002;
constexpr unsigned long kArpaNumber = 7;
constexpr unsigned long kDriftingNumber = 8;  // a radar target whose course and speed are unknown
constexpr uint64_t kReportingMmsi = 257400001;  // in distress, reporting every third fix
constexpr uint64_t kCallingMmsi = 257400002;  // in distress, heard only in its call

QGeoCoordinate followAlong(const QGeoCoordinate& from, double azimuth, double nm)
{
    double lat = 0, lon = 0;
    GeographicLib::Geodesic::WGS84().Direct(from.latitude(), from.longitude(), azimuth, nm * 1852.0, lat, lon);
    return {lat, lon};
}

double followWrap(double degrees)
{
    const double a = std::fmod(degrees, 360.0);
    return a < 0 ? a + 360.0 : a;
}

// "53°59.520'N" and "003°00.000'E" in degrees; NaN for anything else.
double followDegrees(const QString& text)
{
    static const QRegularExpression dm(QStringLiteral("(\\d+)\u00b0(\\d+\\.\\d+)'([NSEW])"));
    const auto m = dm.match(text);
    if (!m.hasMatch())
        return testsupport::kNaN;
    const double value = m.captured(1).toDouble() + m.captured(2).toDouble() / 60.0;
    return m.captured(3) == "S" || m.captured(3) == "W" ? -value : value;
}

// Own ship at one fix, and what each figure of a still target is from there.
struct OwnFix
{
    QGeoCoordinate at;
    double course = kFollowCourse;
    double knots = kFollowKnots;

    double bearing(const QGeoCoordinate& target) const
    {
        double metres = 0, azimuth = 0, back = 0;
        GeographicLib::Geodesic::WGS84().Inverse(at.latitude(), at.longitude(), target.latitude(), target.longitude(),
                                                 metres, azimuth, back);
        return followWrap(azimuth);
    }
    double distance(const QGeoCoordinate& target) const
    {
        double metres = 0;
        GeographicLib::Geodesic::WGS84().Inverse(at.latitude(), at.longitude(), target.latitude(), target.longitude(),
                                                 metres);
        return metres / 1852.0;
    }
    double relativeBearing(const QGeoCoordinate& target) const { return followWrap(bearing(target) - course); }
    // The target lies still: it closes at own ship's speed along own course.
    double cpa(const QGeoCoordinate& target) const
    {
        return distance(target) * std::abs(std::sin((bearing(target) - course) * M_PI / 180.0));
    }
    double tcpaMinutes(const QGeoCoordinate& target) const
    {
        return 60.0 * distance(target) * std::cos((bearing(target) - course) * M_PI / 180.0) / knots;
    }
    // Where own ship meets a still target: on its course, at the closest approach.
    QGeoCoordinate meeting(const QGeoCoordinate& target) const
    {
        return followAlong(at, course, knots * tcpaMinutes(target) / 60.0);
    }
};

enum class Figure { Bearing, RelativeBearing, Distance, Cpa, Tcpa };

const char* figureName(Figure f)
{
    switch (f) {
    case Figure::Bearing: return "bearing";
    case Figure::RelativeBearing: return "relative bearing";
    case Figure::Distance: return "distance";
    case Figure::Cpa: return "CPA";
    default: return "TCPA";
    }
}

double figureOf(Figure f, const OwnFix& own, const QGeoCoordinate& target)
{
    switch (f) {
    case Figure::Bearing: return own.bearing(target);
    case Figure::RelativeBearing: return own.relativeBearing(target);
    case Figure::Distance: return own.distance(target);
    case Figure::Cpa: return own.cpa(target);
    default: return own.tcpaMinutes(target);
    }
}

// The first number of a text ("045.5°", "BRG: 45.5°", "1.23 NM"); NaN without one.
double followNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("-?\\d+(\\.\\d+)?"));
    const auto match = number.match(text);
    return match.hasMatch() ? match.captured(0).toDouble() : testsupport::kNaN;
}

// Minutes of a TCPA as the pages write it: "3min 55sec", "3 min 55 sec", "-1min 5sec", and the
// rendezvous's "45s", "3m 55sec", "1h 2m"; NaN for anything else.
double followMinutes(const QString& text)
{
    static const QRegularExpression minSec(QStringLiteral("(-?)(\\d+)\\s*min\\s*(\\d+)\\s*sec"));
    static const QRegularExpression mSec(QStringLiteral("(\\d+)m (\\d+)sec"));
    static const QRegularExpression hM(QStringLiteral("(\\d+)h (\\d+)m"));
    static const QRegularExpression s(QStringLiteral("(\\d+)s$"));
    if (const auto m = minSec.match(text); m.hasMatch())
        return (m.captured(1) == "-" ? -1 : 1) * (m.captured(2).toDouble() + m.captured(3).toDouble() / 60.0);
    if (const auto m = mSec.match(text); m.hasMatch())
        return m.captured(1).toDouble() + m.captured(2).toDouble() / 60.0;
    if (const auto m = hM.match(text); m.hasMatch())
        return 60.0 * m.captured(1).toDouble() + m.captured(2).toDouble();
    if (const auto m = s.match(text); m.hasMatch())
        return m.captured(1).toDouble() / 60.0;
    return testsupport::kNaN;
}

QString nmeaAngle(double degrees, int degreeDigits)
{
    const double whole = std::floor(std::abs(degrees));
    const double minutes = (std::abs(degrees) - whole) * 60.0;
    return QStringLiteral("%1%2")
        .arg(int(whole), degreeDigits, 10, QLatin1Char('0'))
        .arg(minutes, 9, 'f', 6, QLatin1Char('0'));
}

QRectF followRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// One shown figure: where, of what, its text and the value read from it.
struct Shown
{
    std::string place;
    Figure figure;
    QString text;
    double value;
    double tolerance;  // half the last digit shown
};

class FiguresFollowOwnShip : public ConsoleWindowTest
{
protected:
    void SetUp() override
    {
        setUpWithDscRadio(true);
        if (HasFatalFailure())
            return;
        // The engine keeps its own time on its own thread, on the test's clock; so do the radio
        // station's records and the rendezvous's count-down.
        clockMs = kFollowEpochMs;
        env.sdk->fakeTargets().setClock(testClock());
        env.sdk->fakeTargets().startTicking();
        lookup::uswRadioStationHandler()->setClock([clock = testClock()] { return uint64_t(clock() / 1000); });
        auto* gui = qobject_cast<korvel::ecs::gui::Gui*>(env.app->GetGui());
        ASSERT_NE(gui, nullptr);
        gui->aisModel()->setClock(testClock());

        ASSERT_TRUE(showAt({1920, 1080}));
        testsupport::takeQtWarnings();
    }
    void TearDown() override
    {
        env.sdk->fakeTargets().stopTicking();
        ConsoleWindowTest::TearDown();
    }

    // Own ship's fix at `at`: position, course and speed, heading, as the GNSS and the gyro send
    // them; then the window's pending work.
    void fix(const QGeoCoordinate& at)
    {
        const QString lat = nmeaAngle(at.latitude(), 2), lon = nmeaAngle(at.longitude(), 3);
        const qint64 second = clockMs.load() / 1000 % 86400;
        const QString time = QStringLiteral("%1%2%3")
                                 .arg(second / 3600, 2, 10, QLatin1Char('0'))
                                 .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(second % 60, 2, 10, QLatin1Char('0'));
        ASSERT_NO_FATAL_FAILURE(
            hear({QStringLiteral("GPGGA,%1.00,%2,N,%3,E,1,09,0.9,12.0,M,41.0,M,,").arg(time, lat, lon),
                  QStringLiteral("GPRMC,%1.00,A,%2,N,%3,E,%4,%5,,,,A")
                      .arg(time, lat, lon, QString::number(kFollowKnots, 'f', 1), QString::number(course, 'f', 1)),
                  QStringLiteral("HEHDT,%1,T").arg(course, 0, 'f', 1)}));
        // What a fix set going ends with the pass of the event loop that took it.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        const QGeoCoordinate own = lookup::ownShip()->position();
        ASSERT_LT(own.distanceTo(at), 1.0) << "own ship took the fix";
        previous = present;
        present = OwnFix{own, course};
    }

    // The targets, still: reported now as their sensors do.
    void report(int step)
    {
        sim::FakeTargets& engine = env.sdk->fakeTargets();
        sim::InjectedTarget ship;
        ship.id = kShipMmsi;
        ship.name = "ANCHORED";
        ship.position = shipAt;
        ship.cog = 0;
        ship.sog = 0;
        ship.status = 1;  // at anchor
        engine.inject(ship);
        sim::InjectedTarget sart;
        sart.id = kSartMmsi;
        sart.kind = ATK_Sart;
        sart.position = sartAt;
        sart.cog = 0;
        sart.sog = 0;
        engine.inject(sart);
        sim::InjectedTarget radar;
        radar.type = ITarget::Arpa;
        radar.id = kArpaNumber;
        radar.position = arpaAt;
        radar.cog = 0;
        radar.sog = 0;
        engine.inject(radar);
        // The radar's word on the drifting target, with its CPA/TCPA (close, soon) but no course or
        // speed: once placed from own ship, then by its position.
        if (step == 0) {
            const OwnFix own{lookup::ownShip()->position(), course};
            engine.addArpaSentences(
                "radar1", {sim::withChecksum(QStringLiteral("RATTM,%1,%2,%3,T,,,T,0.05,3.5,N,DRIFT,T,,100000.00,A")
                                                 .arg(kDriftingNumber, 2, 10, QLatin1Char('0'))
                                                 .arg(own.distance(driftingSent), 0, 'f', 3)
                                                 .arg(own.bearing(driftingSent), 0, 'f', 2)
                                                 .toStdString())});
        }
        engine.addArpaSentences("radar1", {sim::withChecksum(QStringLiteral("RATLL,%1,%2,N,%3,E,DRIFT,100000.00,T,")
                                                                 .arg(kDriftingNumber, 2, 10, QLatin1Char('0'))
                                                                 .arg(nmeaAngle(driftingSent.latitude(), 2))
                                                                 .arg(nmeaAngle(driftingSent.longitude(), 3))
                                                                 .toStdString())});
        // The radio station's ship reports as seldom as a station does.
        if (step % 3 == 0) {
            ASSERT_NO_FATAL_FAILURE(hear({QStringLiteral("PECSU,%1,%2,%3,0.0,0.0")
                                              .arg(kReportingMmsi)
                                              .arg(reportingAt.latitude(), 0, 'f', 10)
                                              .arg(reportingAt.longitude(), 0, 'f', 10)}));
        }
    }

    // A distress call with its expansion at `at` (north-east quadrant), the position to the
    // ten-thousandth of a minute.
    void call(uint64_t mmsi, const QGeoCoordinate& at)
    {
        const auto split = [](double degrees, int& whole, int& minutes, int& ext) {
            const long total = std::lround(degrees * 60.0 * 10000.0);
            whole = int(total / 600000);
            minutes = int(total / 10000 % 60);
            ext = int(total % 10000);
        };
        int latD, latM, latX, lonD, lonM, lonX;
        split(at.latitude(), latD, latM, latX);
        split(at.longitude(), lonD, lonM, lonX);
        // DSC's ten digits of an MMSI.
        const QString address = QString::number(mmsi) + "0";
        const QString position = QStringLiteral("0%1%2%3%4")
                                     .arg(latD, 2, 10, QLatin1Char('0'))
                                     .arg(latM, 2, 10, QLatin1Char('0'))
                                     .arg(lonD, 3, 10, QLatin1Char('0'))
                                     .arg(lonM, 2, 10, QLatin1Char('0'));
        ASSERT_NO_FATAL_FAILURE(hear({QStringLiteral("CDDSC,12,%1,12,01,00,%2,1007,,,S,E").arg(address, position),
                                      QStringLiteral("CDDSE,1,1,A,%1,00,%2%3")
                                          .arg(address)
                                          .arg(latX, 4, 10, QLatin1Char('0'))
                                          .arg(lonX, 4, 10, QLatin1Char('0'))}));
    }

    QQuickItem* item(const QString& name) const
    {
        return testsupport::quickItems(window->contentItem(), name).value(0);
    }
    QQuickItem* below(QQuickItem* root, const QString& name) const
    {
        return testsupport::quickItems(root, name).value(0);
    }
    std::shared_ptr<ITarget> engineTarget(int type, unsigned long id) const
    {
        return env.sdk->fakeTargets().target(type, id);
    }
    std::shared_ptr<ITarget> stationTarget(uint64_t mmsi) const
    {
        std::shared_ptr<ITarget> target;
        lookup::uswRadioStationHandler()->getTarget(static_cast<unsigned long>(mmsi), target);
        return target;
    }
    static QGeoCoordinate where(const std::shared_ptr<ITarget>& target)
    {
        QGeoCoordinate at;
        if (target)
            target->getPosition(at);
        return at;
    }
    // Selected as a click on its mark or its row selects it; its side page shown.
    void select(const std::shared_ptr<ITarget>& target, const char* page)
    {
        ASSERT_NE(target, nullptr);
        lookup::targets()->selectTarget(target);
        QQuickItem* panel = item("rightPanel");
        const int index = panel->property("pageNames").toStringList().indexOf(page);
        panel->setProperty("pageIndex", index);
        ASSERT_TRUE(testsupport::waitFor([&] { return panel->property("shownIndex").toInt() == index; }, 5000))
            << page << " is offered";
        ASSERT_TRUE(testsupport::waitFrames(window));
    }

    // "caption_i"/"value_i" pairs of a side page: the value beside `caption`.
    QString besideCaption(QQuickItem* page, const QString& caption) const
    {
        for (int i = 0;; ++i) {
            QQuickItem* c = below(page, QStringLiteral("caption_%1").arg(i));
            if (!c)
                return QStringLiteral("<no %1>").arg(caption);
            if (c->property("text").toString() == caption && c->isVisible())
                return below(page, QStringLiteral("value_%1").arg(i))->property("text").toString();
        }
    }
    // The DSC page's row that starts with `caption`.
    QString dscRow(const QString& caption) const
    {
        for (int i = 0; i < 20; ++i) {
            QQuickItem* row = item(QStringLiteral("uswRow%1").arg(i));
            if (row && row->property("text").toString().startsWith(caption + ": "))
                return row->property("text").toString();
        }
        return QStringLiteral("<no %1 row>").arg(caption);
    }

    QQuickItem* tablePage() const { return tableItem; }
    QAbstractItemModel* tableView() const
    {
        return qobject_cast<QAbstractItemModel*>(tableItem->property("view").value<QObject*>());
    }
    // The row of the table's view whose number is `number`; -1 without one.
    int tableRow(const QString& number) const
    {
        QAbstractItemModel* view = tableView();
        for (int row = 0; row < view->rowCount(); ++row)
            if (view->data(view->index(row, 0), TargetsTableModel::NumberRole).toString() == number)
                return row;
        return -1;
    }
    // The text the table shows on the row of `number` under `caption`.
    QString tableCell(const QString& number, const QString& caption) const
    {
        QQuickItem* table = below(tableItem, "targetsTable");
        auto* list = table ? table->property("flickableItem").value<QQuickItem*>() : nullptr;
        QQuickItem* headers = list ? list->property("headerItem").value<QQuickItem*>() : nullptr;
        QQuickItem* header = testsupport::itemWithText(headers, caption);
        if (!header)
            return QStringLiteral("<no column %1>").arg(caption);
        QQuickItem* numberCell = nullptr;
        for (QQuickItem* cell : testsupport::quickItems(list, "numberCell"))
            if (cell->isVisible() && cell->property("text").toString() == number)
                numberCell = cell;
        if (!numberCell)
            return QStringLiteral("<no row %1>").arg(number);
        const QRectF column = followRect(header->parentItem());
        const QRectF row = followRect(numberCell);
        QString found = QStringLiteral("<no cell>");
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            for (QQuickItem* child : at->childItems()) {
                if (!child->isVisible())
                    continue;
                const QPointF centre = followRect(child).center();
                if (child->inherits("QQuickText") && centre.x() > column.left() && centre.x() < column.right() &&
                    centre.y() > row.top() && centre.y() < row.bottom())
                    found = child->property("text").toString();
                walk(child);
            }
        };
        walk(list->property("contentItem").value<QQuickItem*>());
        return found;
    }
    // The detail page's value of the attribute named `name`.
    QString detailValue(const QString& name) const
    {
        for (QQuickItem* value : testsupport::quickItems(tableItem, "detailValue")) {
            const QQuickItem* row = value->parentItem();
            if (!value->isVisible() || !row || row->childItems().isEmpty())
                continue;
            if (row->childItems().first()->property("text").toString() == name)
                return value->property("text").toString();
        }
        return QStringLiteral("<no %1 entry>").arg(name);
    }

    // A figure shown within a unit of its last digit of the one from own ship now, or from the
    // fix before: else it lags.
    void expectFollows(const Shown& s, const QGeoCoordinate& target, int step) const
    {
        const double now = figureOf(s.figure, present, target);
        const double before = previous.at.isValid() ? figureOf(s.figure, previous, target) : now;
        const auto off = [&](double expected) {
            const double d = s.value - expected;
            const bool angle = s.figure == Figure::Bearing || s.figure == Figure::RelativeBearing;
            return std::abs(angle ? std::remainder(d, 360.0) : d);
        };
        EXPECT_TRUE(std::isfinite(s.value) && (off(now) <= s.tolerance || off(before) <= s.tolerance))
            << s.place << ", " << figureName(s.figure) << ", fix " << step << ": shows \""
            << (s.text.isNull() ? QString::number(s.value, 'g', 12) : s.text).toStdString() << "\", from own ship now "
            << now << ", at the fix before " << before;
    }
    // What the table shows of a target's encounter: its CPA/TCPA, or that they are unknown.
    enum class Encounter { Known, Unknown };
    // The row of `number` in the table: its model's figures and its cells.
    void expectTableFollows(const QString& number, const QGeoCoordinate& target, Encounter encounter, int step) const
    {
        const int row = tableRow(number);
        ASSERT_GE(row, 0) << "the table lists " << number.toStdString();
        QAbstractItemModel* view = tableView();
        const auto data = [&](int role) { return view->data(view->index(row, 0), role); };
        const std::string model = "table model, " + number.toStdString();
        const std::string cells = "table cells, " + number.toStdString();
        expectFollows({model, Figure::Distance, {}, data(TargetsTableModel::DistRole).toDouble(), 1e-6}, target, step);
        expectFollows({model, Figure::Bearing, {}, data(TargetsTableModel::BrgRole).toDouble(), 1e-6}, target, step);
        QString text = tableCell(number, "Distance");
        expectFollows({cells, Figure::Distance, text, followNumber(text), 0.0051}, target, step);
        text = tableCell(number, "Bearing");
        expectFollows({cells, Figure::Bearing, text, followNumber(text), 0.051}, target, step);
        if (encounter == Encounter::Unknown) {
            expectUnknown(model + ", CPA", data(TargetsTableModel::CpaRole).toString(), step);
            expectUnknown(model + ", TCPA", data(TargetsTableModel::TcpaDoubleRole).toString(), step);
            expectUnknown(cells + ", CPA", tableCell(number, "CPA"), step);
            expectUnknown(cells + ", TCPA", tableCell(number, "TCPA"), step);
            return;
        }
        expectFollows({model, Figure::Cpa, {}, data(TargetsTableModel::CpaRole).toDouble(), 1e-6}, target, step);
        expectFollows({model, Figure::Tcpa, {}, data(TargetsTableModel::TcpaDoubleRole).toDouble(), 1e-6}, target,
                      step);
        text = tableCell(number, "CPA");
        expectFollows({cells, Figure::Cpa, text, followNumber(text), 0.0051}, target, step);
        text = tableCell(number, "TCPA");
        expectFollows({cells, Figure::Tcpa, text, followMinutes(text), 0.6 / 60}, target, step);
    }
    // A figure that cannot be worked out now: no number shown (the place's own no-data text).
    static void expectUnknown(const std::string& place, const QString& text, int step)
    {
        EXPECT_FALSE(text.startsWith('<')) << place << ", fix " << step << ": " << text.toStdString();
        EXPECT_TRUE(std::isnan(followNumber(text)))
            << place << ", fix " << step << ": shows \"" << text.toStdString() << "\" for a figure not known now";
    }
    // Every target's row of the table.
    void expectWholeTableFollows(int step) const
    {
        expectTableFollows(QString::number(kShipMmsi), shipAt, Encounter::Known, step);
        expectTableFollows(QString::number(kSartMmsi), sartAt, Encounter::Known, step);
        expectTableFollows(QString::number(kArpaNumber), arpaAt, Encounter::Known, step);
        expectTableFollows(QString::number(kDriftingNumber), driftingAt, Encounter::Unknown, step);
        // A DSC ship's encounter from the course and speed it reported, as any moving target's;
        // one heard only in its call gave none.
        expectTableFollows(QString::number(kReportingMmsi), reportingAt, Encounter::Known, step);
        expectTableFollows(QString::number(kCallingMmsi), callingAt, Encounter::Unknown, step);
    }

    // Own ship at the start (back there, unless it is already: `from` 1), then a fix every step
    // along `course`; `check` after each.
    void sail(const std::function<void(int)>& check, int from = 0)
    {
        for (int step = from; step <= kFollowSteps; ++step) {
            SCOPED_TRACE(step);
            clockMs += kFollowStepSeconds * 1000;
            ASSERT_NO_FATAL_FAILURE(fix(followAlong(kFollowStart, course, 0.1 * step)));
            ASSERT_NO_FATAL_FAILURE(report(++reports));
            for (int pass = 0; pass < 3; ++pass)
                QCoreApplication::processEvents();
            check(++fixes);
        }
    }
    void click(QQuickItem* at) const
    {
        ASSERT_NE(at, nullptr);
        ASSERT_TRUE(at->isVisible());
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, testsupport::centreOf(at));
    }

    double course = kFollowCourse;  // own ship's, at the next fix
    OwnFix present;
    OwnFix previous;
    int fixes = 0;
    int reports = 0;
    QQuickItem* tableItem = nullptr;
    // Where the still targets lie, from own ship's start.
    const QGeoCoordinate shipAt = followAlong(kFollowStart, 20, 1.2);
    const QGeoCoordinate sartAt = followAlong(kFollowStart, 70, 1.0);
    const QGeoCoordinate arpaAt = followAlong(kFollowStart, 0, 1.5);
    const QGeoCoordinate driftingSent = followAlong(kFollowStart, 330, 1.3);
    QGeoCoordinate driftingAt = driftingSent;
    QGeoCoordinate reportingAt = followAlong(kFollowStart, 30, 1.8);
    QGeoCoordinate callingAt = followAlong(kFollowStart, 60, 1.6);
};

}  // namespace

// Every place, every kind of target: each figure after each fix is from own ship's position at
// that fix (or at the one before), never from a report, a call or a tick gone by.
TEST_F(FiguresFollowOwnShip, EveryFigureOfEveryTargetEverywhere)
{
    ASSERT_NO_FATAL_FAILURE(fix(kFollowStart));
    ASSERT_NO_FATAL_FAILURE(report(0));
    ASSERT_NO_FATAL_FAILURE(call(kReportingMmsi, reportingAt));
    ASSERT_NO_FATAL_FAILURE(call(kCallingMmsi, callingAt));
    // Where the station holds the ships (the call's digits), and the radar its target (the
    // sentence's).
    reportingAt = where(stationTarget(kReportingMmsi));
    callingAt = where(stationTarget(kCallingMmsi));
    driftingAt = where(engineTarget(ITarget::Arpa, kDriftingNumber));
    ASSERT_TRUE(reportingAt.isValid() && callingAt.isValid() && driftingAt.isValid());
    tableItem = qobject_cast<QQuickItem*>(
        testsupport::openPanelPage(window, env.app->GetGui(), item("basement"), "TargetsTableWidget"));
    ASSERT_NE(tableItem, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return tableRow(QString::number(kCallingMmsi)) >= 0; }, 5000));
    ASSERT_TRUE(testsupport::waitFor([&] { return tableRow(QString::number(kArpaNumber)) >= 0; }, 5000));
    // The engine has its figures: from the fix they are worked out at, or its first tick.
    ASSERT_TRUE(testsupport::waitFor([&] {
        QVariant distance;
        const auto ship = engineTarget(ITarget::Ais, kShipMmsi);
        return ship && ship->getAttributeValue(TA_Distance, distance);
    }));

    struct Row
    {
        const char* caption;
        Figure figure;
        double tolerance;
        bool minutes;
    };
    const auto expectPage = [&](QQuickItem* page, const std::string& place, const QGeoCoordinate& target,
                                const std::vector<Row>& rows, int step) {
        for (const Row& r : rows) {
            const QString text = besideCaption(page, r.caption);
            expectFollows({place, r.figure, text, r.minutes ? followMinutes(text) : followNumber(text), r.tolerance},
                          target, step);
        }
    };
    const std::vector<Row> aisRows = {{"BRG", Figure::Bearing, 0.051, false},
                                      {"DIST", Figure::Distance, 0.0051, false},
                                      {"CPA", Figure::Cpa, 0.0051, false},
                                      {"TCPA", Figure::Tcpa, 0.6 / 60, true}};
    const std::vector<Row> arpaRows = {{"BRG true", Figure::Bearing, 0.051, false},
                                       {"BRG rel.", Figure::RelativeBearing, 0.051, false},
                                       {"DIST", Figure::Distance, 0.0051, false},
                                       {"CPA", Figure::Cpa, 0.0051, false},
                                       {"TCPA", Figure::Tcpa, 0.6 / 60, true}};
    const auto expectDetails = [&](const std::string& place, const QGeoCoordinate& target, int step) {
        // The bearings written as every bearing is, to a tenth of a degree.
        for (const auto& [name, figure, tolerance] :
             std::vector<std::tuple<const char*, Figure, double>>{{"True bearing", Figure::Bearing, 0.051},
                                                                  {"Relative bearing", Figure::RelativeBearing, 0.051},
                                                                  {"Distance", Figure::Distance, 0.0051},
                                                                  {"CPA", Figure::Cpa, 0.0051},
                                                                  {"TCPA, min", Figure::Tcpa, 0.0051}}) {
            const QString text = detailValue(name);
            expectFollows({place, figure, text, followNumber(text), tolerance}, target, step);
        }
    };

    // The AIS ship: its page and the table, then its detail page.
    {
        SCOPED_TRACE("AIS ship");
        ASSERT_NO_FATAL_FAILURE(select(engineTarget(ITarget::Ais, kShipMmsi), "AIS"));
        QQuickItem* page = below(item("AIS"), "AisVesselInfo");
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(testsupport::waitFor([&] {
            return besideCaption(page, "MMSI") == QString::number(kShipMmsi) && besideCaption(page, "DIST") != "N/D";
        }));
        sail([&](int step) {
            expectPage(page, "AIS page", shipAt, aisRows, step);
            expectWholeTableFollows(step);
        });
        testsupport::screenshotIfAsked(window, "figures-ais-page-and-table");
        ASSERT_NO_FATAL_FAILURE(click(below(page, "moreButton")));
        ASSERT_TRUE(testsupport::waitFor([&] { return detailValue("Distance").endsWith(" NM"); }));
        sail([&](int step) {
            expectPage(page, "AIS page", shipAt, aisRows, step);
            expectDetails("detail page, AIS ship", shipAt, step);
        });
        ASSERT_NO_FATAL_FAILURE(click(below(tableItem, "backButton")));
    }
    // The rendezvous the host found with it, as it reports it at own ship's position now; then
    // own ship alters course, so that the host's record no longer holds: its CPA, TCPA, time and
    // point, on the page and on the chart, are the meeting's on the course own ship now steers.
    {
        SCOPED_TRACE("rendezvous");
        QQuickItem* page = below(item("AIS"), "AisVesselInfo");
        ASSERT_NO_FATAL_FAILURE(fix(kFollowStart));
        auto identity = EventIdentity::empty();
        identity.sender = "rendezvous";
        const RendezvousInfo found = env.sdk->fakeTargets().rendezvousWith(kShipMmsi);
        ASSERT_TRUE(found.founded);
        env.dispatcher->deliver(static_cast<int>(Events::RendezvousInfo), identity, found);
        QQuickItem* rds = below(page, "rendezvousButton");
        ASSERT_TRUE(testsupport::waitFor([&] { return rds && rds->isVisible(); }));
        // The button shows once the page has laid out its foot again.
        ASSERT_TRUE(testsupport::waitFor([&] {
            return screenwalk::pressTaker(window->contentItem(), testsupport::centreOf(rds)) == rds;
        })) << "a press on the rendezvous button reaches it";
        ASSERT_NO_FATAL_FAILURE(click(rds));
        QQuickItem* rendezvous = below(item("AIS"), "AisRendezvousInfo");
        ASSERT_TRUE(testsupport::waitFor([&] { return rendezvous->isVisible(); }));
        ISDKScene* chart = lookup::sdkScene(QStringLiteral("main"));
        auto* layer = chart ? dynamic_cast<sim::FakeRendezvousLayer*>(chart->getLayer(CLT_Rendezvous)) : nullptr;
        ASSERT_NE(layer, nullptr);
        const auto row = [&](int i) {
            const QString text =
                below(rendezvous, QStringLiteral("rendezvousRow%1").arg(i))->property("text").toString();
            return text.mid(text.indexOf(": ") + 2);
        };
        // The shown point within half its last digit (a thousandth of a minute) of the meeting
        // from own ship now, or from the fix before; the time within its minute (and the second
        // it is worked out to).
        const auto expectMeeting = [&](const std::string& place, const QGeoCoordinate& shown, int64_t shownMs,
                                       int step) {
            const auto near = [&](const OwnFix& own) {
                if (!own.at.isValid())
                    return false;
                const QGeoCoordinate meets = own.meeting(shipAt);
                const double meetsMs = double(clockMs.load()) + own.tcpaMinutes(shipAt) * 60000.0;
                return std::abs(shown.latitude() - meets.latitude()) <= 0.00051 / 60 &&
                       std::abs(shown.longitude() - meets.longitude()) <= 0.00051 / 60 &&
                       (shownMs < 0 || (meetsMs > double(shownMs) - 1000.0 && meetsMs < double(shownMs) + 61000.0));
            };
            EXPECT_TRUE(near(present) || near(previous))
                << place << ", fix " << step << ": " << shown.toString().toStdString() << " at " << shownMs
                << " ms, the meeting from own ship now " << present.meeting(shipAt).toString().toStdString();
        };
        course = kFollowCourse - 35.0;
        sail(
            [&](int step) {
                const QString cpa = row(2), tcpa = row(3);
                expectFollows({"rendezvous page", Figure::Cpa, cpa, followNumber(cpa), 0.0051}, shipAt, step);
                expectFollows({"rendezvous page", Figure::Tcpa, tcpa, followMinutes(tcpa), 1.6 / 60}, shipAt, step);
                const QDateTime time = QDateTime::fromString(row(4), QStringLiteral("hh:mm dd/MM/yyyy"));
                expectMeeting("rendezvous page", QGeoCoordinate(followDegrees(row(0)), followDegrees(row(1))),
                              time.isValid() ? time.toMSecsSinceEpoch() : 0, step);
                // The chart's point: handed over again at the fix, to the metre, with its figures.
                ASSERT_TRUE(layer->rendezvous && layer->rendezvous->founded) << "fix " << step;
                expectMeeting("rendezvous layer", layer->rendezvous->position, -1, step);
                expectFollows({"rendezvous layer", Figure::Cpa, {}, layer->rendezvous->cpaDistance, 0.0005}, shipAt,
                              step);
                expectFollows(
                    {"rendezvous layer", Figure::Tcpa, {}, double(layer->rendezvous->tcpaSeconds) / 60.0, 0.6 / 60},
                    shipAt, step);
            },
            1);
        course = kFollowCourse;
        testsupport::screenshotIfAsked(window, "figures-rendezvous-page");
        ASSERT_NO_FATAL_FAILURE(click(below(rendezvous, "rendezvousBack")));
    }
    // The AIS-SART.
    {
        SCOPED_TRACE("AIS-SART");
        ASSERT_NO_FATAL_FAILURE(select(engineTarget(ITarget::Ais, kSartMmsi), "AIS"));
        QQuickItem* page = below(item("AIS"), "AisVesselInfo");
        ASSERT_TRUE(testsupport::waitFor([&] {
            return besideCaption(page, "MMSI") == QString::number(kSartMmsi) && besideCaption(page, "DIST") != "N/D";
        }));
        sail([&](int step) {
            expectPage(page, "AIS page, SART", sartAt, aisRows, step);
            expectWholeTableFollows(step);
        });
    }
    // The radar's target: its page and the table, then its detail page.
    {
        SCOPED_TRACE("ARPA");
        ASSERT_NO_FATAL_FAILURE(select(engineTarget(ITarget::Arpa, kArpaNumber), "ARPA"));
        QQuickItem* page = item("ARPA");
        ASSERT_TRUE(testsupport::waitFor([&] { return besideCaption(page, "DIST").endsWith(" NM"); }));
        sail([&](int step) {
            expectPage(page, "ARPA page", arpaAt, arpaRows, step);
            expectWholeTableFollows(step);
        });
        testsupport::screenshotIfAsked(window, "figures-arpa-page-and-table");
        ASSERT_NO_FATAL_FAILURE(click(below(page, "moreButton")));
        ASSERT_TRUE(testsupport::waitFor([&] { return detailValue("Distance").endsWith(" NM"); }));
        sail([&](int step) {
            expectPage(page, "ARPA page", arpaAt, arpaRows, step);
            expectDetails("detail page, ARPA", arpaAt, step);
        });
        ASSERT_NO_FATAL_FAILURE(click(below(tableItem, "backButton")));
    }
    // The radar's target whose course and speed are unknown: bearing and distance follow own
    // ship, CPA and TCPA are unknown (the radar's, from its report, are no longer true).
    {
        SCOPED_TRACE("ARPA without course and speed");
        const auto drifting = env.sdk->fakeTargets().target(ITarget::Arpa, kDriftingNumber);
        ASSERT_NO_FATAL_FAILURE(select(drifting, "ARPA"));
        QQuickItem* page = item("ARPA");
        ASSERT_TRUE(testsupport::waitFor([&] {
            return besideCaption(page, "Name") == "DRIFT" && besideCaption(page, "DIST").endsWith(" NM");
        })) << besideCaption(page, "Name").toStdString();
        sail([&](int step) {
            expectPage(page, "ARPA page, no motion", driftingAt, {arpaRows[0], arpaRows[1], arpaRows[2]}, step);
            expectUnknown("ARPA page, no motion, CPA", besideCaption(page, "CPA"), step);
            expectUnknown("ARPA page, no motion, TCPA", besideCaption(page, "TCPA"), step);
            expectWholeTableFollows(step);
        });
        testsupport::screenshotIfAsked(window, "figures-arpa-without-motion");
    }
    // The DSC ships: the one that reports now and then, and the one heard only in its call.
    for (const auto& [mmsi, at] : {std::pair<uint64_t, QGeoCoordinate>{kReportingMmsi, reportingAt},
                                   std::pair<uint64_t, QGeoCoordinate>{kCallingMmsi, callingAt}}) {
        SCOPED_TRACE(mmsi);
        ASSERT_NO_FATAL_FAILURE(select(stationTarget(mmsi), "DSC target"));
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return item("uswTitle")->property("text").toString() == "DSC " + QString::number(mmsi); }));
        const std::string place = "DSC page, " + std::to_string(mmsi);
        sail([&](int step) {
            QString text = dscRow("BRG");
            expectFollows({place, Figure::Bearing, text, followNumber(text), 0.051}, at, step);
            text = dscRow("DIST");
            expectFollows({place, Figure::Distance, text, followNumber(text), 0.0051}, at, step);
            expectWholeTableFollows(step);
        });
        testsupport::screenshotIfAsked(window, ("figures-dsc-page-" + std::to_string(mmsi)).c_str());
    }
}

// The cursor read-out, the pointer resting over the chart while own ship moves: after each fix it
// names the place under the pointer as the chart lies now, and gives that place's bearing and
// distance from own ship's present position (or at worst from the fix before), by the geodesic,
// whether the chart lies still or follows own ship. With the pointer off the chart, own ship's
// fixes bring no read-out back.
TEST_F(FiguresFollowOwnShip, CursorReadoutFollowsOwnShipWhileThePointerRests)
{
    using korvel::ecs::settings::EcsSettings;
    auto* chart = qobject_cast<QQuickItem*>(lookup::guiRoot()->getScene(QStringLiteral("main"), 0));
    auto* scene = dynamic_cast<IScene*>(chart);
    QQuickItem* readout = item("cursorText");
    QObject* styles = window->findChild<QObject*>(QStringLiteral("styles"));
    ASSERT_TRUE(chart && scene && scene->sdkScene() && readout && styles);
    QSignalSpy paced(styles, SIGNAL(paced()));
    window->requestActivate();
    ASSERT_TRUE(testsupport::waitActive(window));
    EcsSettings* ecs = lookup::settings()->ecsSettings();

    // Where the pointer is over the chart as it lies now.
    const QPoint pointer = testsupport::centreOf(chart) + QPoint(160, -120);
    const auto underPointer = [&] {
        const QPointF at = chart->mapFromScene(QPointF(pointer));
        QPointF geo;
        if (!scene->sdkScene()->convertPoint(ISDKScene::ItemToGeo, QPointF(std::round(at.x()), std::round(at.y())),
                                             geo))
            return QGeoCoordinate();
        return QGeoCoordinate(geo.y(), geo.x());
    };

    struct Case
    {
        const char* what;
        bool tracking;
        int motionMode;  // 0 true, 1 relative
    };
    const Case cases[] = {
        {"the chart lies still", false, 0},
        {"the chart follows own ship", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ecs->setSetting(EcsSettings::CHART_ORIENTATION, 0, false);  // north up
        ecs->setSetting(EcsSettings::MOTION_MODE, c.motionMode, false);
        ecs->setSetting(EcsSettings::OWNSHIP_TRACKING_ENABLED, c.tracking, false);
        ASSERT_NO_FATAL_FAILURE(fix(kFollowStart));
        ASSERT_TRUE(scene->sdkScene()->setCenter(kFollowStart));
        // Once over the chart, then the pointer rests.
        QTest::mouseMove(window, pointer);
        ASSERT_TRUE(testsupport::waitFor([&] { return readout->property("text").toString().startsWith("Lat "); }))
            << readout->property("text").toString().toStdString();
        QGeoCoordinate placeBefore;
        QGeoCoordinate movedFrom;
        sail([&](int step) {
            // Shown on the display's pace with the other sensor-driven values: by the next tick.
            paced.clear();
            ASSERT_TRUE(paced.wait(testsupport::scaled(2000))) << "no display pace";
            for (int pass = 0; pass < 3; ++pass)
                QCoreApplication::processEvents();
            const QGeoCoordinate place = underPointer();
            ASSERT_TRUE(place.isValid());
            if (!movedFrom.isValid())
                movedFrom = place;
            const QStringList lines = readout->property("text").toString().split('\n');
            ASSERT_EQ(lines.size(), 3) << lines.join(" | ").toStdString();
            const auto near = [&](double shown, double now, double before, double tolerance) {
                return std::abs(shown - now) <= tolerance ||
                       (std::isfinite(before) && std::abs(shown - before) <= tolerance);
            };
            // The place: to the thousandth of a minute shown.
            const double lat = followDegrees(lines[0]), lon = followDegrees(lines[1]);
            const double minute = 0.00051 / 60.0;
            EXPECT_TRUE(near(lat, place.latitude(), placeBefore.isValid() ? placeBefore.latitude() : testsupport::kNaN,
                             minute) &&
                        near(lon, place.longitude(),
                             placeBefore.isValid() ? placeBefore.longitude() : testsupport::kNaN, minute))
                << "fix " << step << ": shows \"" << lines[0].toStdString() << " " << lines[1].toStdString()
                << "\", under the pointer " << place.toString().toStdString();
            // Bearing and distance of that place from own ship now, or both at the fix before.
            const int dist = lines[2].indexOf("Dist");
            ASSERT_GT(dist, 0) << lines[2].toStdString();
            const double bearing = followNumber(lines[2].left(dist));
            const double distance = followNumber(lines[2].mid(dist));
            const double bearingNow = present.bearing(place), distanceNow = present.distance(place);
            const bool hasBefore = previous.at.isValid() && placeBefore.isValid();
            const double bearingBefore = hasBefore ? previous.bearing(placeBefore) : testsupport::kNaN;
            const double distanceBefore = hasBefore ? previous.distance(placeBefore) : testsupport::kNaN;
            const auto angleOff = [](double a, double b) { return std::abs(std::remainder(a - b, 360.0)); };
            EXPECT_TRUE(angleOff(bearing, bearingNow) <= 0.051 ||
                        (hasBefore && angleOff(bearing, bearingBefore) <= 0.051))
                << "fix " << step << ": bearing shown \"" << lines[2].toStdString() << "\", from own ship now "
                << bearingNow << ", at the fix before " << bearingBefore;
            EXPECT_TRUE(near(distance, distanceNow, distanceBefore, 0.0051))
                << "fix " << step << ": distance shown \"" << lines[2].toStdString() << "\", from own ship now "
                << distanceNow << ", at the fix before " << distanceBefore;
            placeBefore = place;
        });
        if (c.tracking) {
            EXPECT_GT(movedFrom.distanceTo(placeBefore), 100.0) << "the chart moved under the pointer";
        }
        testsupport::screenshotIfAsked(window,
                                       (std::string("cursor-readout-") + (c.tracking ? "follows" : "still")).c_str());
    }

    // Off the chart: nothing to read out, whatever own ship does.
    QTest::mouseMove(window, testsupport::centreOf(readout));
    ASSERT_TRUE(testsupport::waitFor([&] { return readout->property("text").toString().trimmed().isEmpty(); }))
        << readout->property("text").toString().toStdString();
    ASSERT_NO_FATAL_FAILURE(fix(followAlong(kFollowStart, kFollowCourse, 0.2)));
    EXPECT_TRUE(readout->property("text").toString().trimmed().isEmpty())
        << readout->property("text").toString().toStdString();
}

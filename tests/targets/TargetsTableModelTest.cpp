// The targets table over the engine stand-in's AIS and ARPA targets and the radio station's
// targets: the rows and their announcements, the cells by role, the sort order, the selection,
// the detail page's entries and the centring.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSignalSpy>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "FakeTargets.h"
#include "DscEvent.h"
#include "TargetsCoreFixture.h"
#include "SceneFBO.h"
#include "common/HostFixture.h"
#include "common/TestSupport.h"
#include "core/Lookup.h"
#include "sdk/ISDKScene.h"
#include "sensors/OwnShip.h"
#include "targets/Targets.h"
#include "targets/TargetsTableModel.h"
#include "targets/UswRadioStationHandler.h"

ECS_STARTS_THREADS;

using korvel::ecs::gui::TargetsTableModel;
using korvel::ecs::gui::TargetsTableProxyModel;
using korvel::ecs::vessel::Targets;
using namespace korvel::sensors;
namespace lookup = korvel::ecs::lookup;

namespace {

using testsupport::kNaN;

class TargetsTableTest : public targetstest::TargetsCoreFixture
{
protected:
    void SetUp() override
    {
        TargetsCoreFixture::SetUp();
        table = std::make_unique<TargetsTableModel>();
        table->initialize(nullptr);
        proxy = table->proxyModel();
        table->setShown(true);  // as the open page has it
        tableTester = std::make_unique<QAbstractItemModelTester>(table.get());
        proxyTester = std::make_unique<QAbstractItemModelTester>(proxy);
        env->logger->clear();
    }
    void TearDown() override
    {
        proxyTester.reset();
        tableTester.reset();
        table.reset();
        endCore();
    }

    sim::FakeTargets& engine() { return env->sdk->fakeTargets(); }
    std::shared_ptr<sim::FakeTarget> ais(unsigned long mmsi, const QString& name = {}, double cpa = kNaN,
                                         double tcpa = kNaN)
    {
        sim::InjectedTarget t;
        t.id = mmsi;
        t.name = name;
        t.position = QGeoCoordinate(54.0 + (mmsi % 100) / 1000.0, 3.0);
        auto target = engine().inject(t);
        target->pinAttribute(TA_AisCpa, std::isnan(cpa) ? QVariant() : QVariant(cpa));
        target->pinAttribute(TA_AisTcpa, std::isnan(tcpa) ? QVariant() : QVariant(tcpa));
        return target;
    }
    std::shared_ptr<sim::FakeTarget> arpa(unsigned long id, double cpa, double tcpa)
    {
        sim::InjectedTarget t;
        t.type = ITarget::Arpa;
        t.id = id;
        t.position = QGeoCoordinate(54.1, 3.1);
        auto target = engine().inject(t);
        target->pinAttribute(TA_ArpaNumber, static_cast<int>(id));
        target->pinAttribute(TA_ArpaCpa, cpa);
        target->pinAttribute(TA_ArpaTcpa, tcpa);
        return target;
    }
    void radioStation(uint64_t mmsi)
    {
        auto r = std::make_shared<UswRadioTargetInfo>();
        r->mmsi = mmsi;
        r->latitude = 54.2;
        r->longitude = 3.2;
        r->cog = 90.0;
        r->sog = 4.0;
        lookup::uswRadioStationHandler()->handlePruvsInfo(targetstest::dscEvent(SensorDatatype::UswRadioTargetInfo, r));
    }
    // A distress call that gives no position (DSC's "9999999999").
    void distressWithoutPosition(uint64_t mmsi)
    {
        auto d = std::make_shared<DistressInfo>();
        d->mmsi = mmsi;
        d->natureCode = 1;
        d->callCode = "12";
        d->quadrant = 9;
        d->latDegrees = d->latMinutes = d->lonMinutes = 99;
        d->lonDegrees = 999;
        lookup::uswRadioStationHandler()->addDistressInfo(targetstest::dscEvent(SensorDatatype::DistressInfo, d));
    }
    QVariant cell(int row, int role) const { return table->data(table->index(row, 0), role); }
    // The proxy's rows, top to bottom, by their number text.
    QStringList order() const
    {
        QStringList numbers;
        for (int r = 0; r < proxy->rowCount(); ++r)
            numbers << proxy->data(proxy->index(r, 0), TargetsTableModel::NumberRole).toString();
        return numbers;
    }

    std::unique_ptr<TargetsTableModel> table;
    TargetsTableProxyModel* proxy = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tableTester;
    std::unique_ptr<QAbstractItemModelTester> proxyTester;
};

}  // namespace

// ---- rows

TEST_F(TargetsTableTest, RowsAreAisThenArpaThenRadioTargetsAndTheirChangesAreAnnounced)
{
    QSignalSpy changed(table.get(), &TargetsTableModel::dataChanged);
    EXPECT_TRUE(table->refresh());
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(changed.count(), 0);  // no rows, no change announced

    ais(211000001, "ALPHA");
    ais(211000002, "BRAVO");
    ais(211000003 | kAisAsmBit, "ASM");  // an application-specific message: never listed
    ais(211000004, "NO ID")->setIdReadable(false);
    arpa(7, 1.0, 5.0);
    radioStation(257400001);
    radioStation(257400002);
    QSignalSpy inserted(table.get(), &TargetsTableModel::rowsInserted);
    QSignalSpy removed(table.get(), &TargetsTableModel::rowsRemoved);
    ASSERT_TRUE(table->refresh());
    ASSERT_EQ(table->rowCount(), 5);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 4);
    EXPECT_EQ(table->columnCount(), 12);
    const int kinds[] = {ITarget::Ais, ITarget::Ais, ITarget::Arpa, ITarget::RadioStation, ITarget::RadioStation};
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(table->target(r)->getType(), kinds[r]) << r;
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), table->index(0, 0));
    EXPECT_EQ(changed[0][1].toModelIndex(), table->index(4, 11));

    // 5 rows, then 3: rows 3 and 4 go.
    engine().remove(ITarget::Ais, 211000001);
    engine().remove(ITarget::Ais, 211000002);
    ASSERT_TRUE(table->refresh());
    EXPECT_EQ(table->rowCount(), 3);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 3);
    EXPECT_EQ(removed[0][2].toInt(), 4);

    // After the core's release the table is empty for good.
    QSignalSpy reset(table.get(), &TargetsTableModel::modelReset);
    table->shutdown();
    EXPECT_EQ(reset.count(), 1);
    ais(211000009, "LATE");
    EXPECT_TRUE(table->refresh());
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(proxy->rowCount(), 0);
}

TEST_F(TargetsTableTest, MissingServicesAreLoggedAndTheOtherGroupsStay)
{
    ais(211000001, "ALPHA");
    arpa(7, 1.0, 5.0);
    env->sdk->setAisManagerPresent(false);
    ASSERT_TRUE(table->refresh());
    EXPECT_TRUE(env->logged("sdk ais is nullptr"));
    EXPECT_EQ(table->rowCount(), 1);
    env->sdk->setAisManagerPresent(true);
    env->sdk->setArpaManagerPresent(false);
    ASSERT_TRUE(table->refresh());
    EXPECT_TRUE(env->logged("sdk arpa is nullptr"));
    EXPECT_EQ(table->rowCount(), 1);
    env->sdk->setArpaManagerPresent(true);

    // Without the engine the rows stay as they were.
    env->app->setSdkManager({});
    EXPECT_TRUE(table->refresh());
    EXPECT_TRUE(env->logged("sdk is nullptr"));
    EXPECT_EQ(table->rowCount(), 1);
}

// ---- cells

TEST_F(TargetsTableTest, CellsByRole)
{
    auto passed = ais(211000001, "PASSED", 0.8, -2.0);
    auto closing = ais(211000002, "CLOSING", 0.3, 12.999);
    auto unknown = ais(211000003, {}, kNaN, kNaN);
    passed->pinAttribute(TA_CallSign, "LAPA");
    passed->pinAttribute(TA_UnreadMessages, true);
    arpa(12, 1.5, 4.5);
    radioStation(257400001);
    distressWithoutPosition(257400002);
    ASSERT_TRUE(table->refresh());
    ASSERT_EQ(table->rowCount(), 6);

    struct Case
    {
        int row;
        int role;
        QVariant expected;
    };
    const Case cases[] = {
        {0, TargetsTableModel::NameRole, "PASSED"},
        {0, TargetsTableModel::CallSignRole, "LAPA"},
        {0, TargetsTableModel::CpaRole, -1},
        {0, TargetsTableModel::TcpaRole, "---"},
        {0, TargetsTableModel::TcpaDoubleRole, -2.0},
        {0, TargetsTableModel::NumberRole, "211000001"},
        {0, TargetsTableModel::HasUnreadMessageRole, true},
        {0, TargetsTableModel::HasDetailedInfoRole, true},
        {0, TargetsTableModel::SourceRole, "AIS"},
        {1, TargetsTableModel::CpaRole, 0.3},
        {1, TargetsTableModel::TcpaRole, "13min 0sec"},  // 59.94 s round up to the next minute
        {1, TargetsTableModel::HasUnreadMessageRole, false},
        {1, TargetsTableModel::IndexRole, 1},
        {2, TargetsTableModel::NameRole, QVariant()},
        {2, TargetsTableModel::TcpaRole, "N/D"},
        {3, TargetsTableModel::NumberRole, "12"},  // the ARPA target's number
        {3, TargetsTableModel::CallSignRole, QVariant()},
        {3, TargetsTableModel::CpaRole, 1.5},
        {3, TargetsTableModel::TcpaRole, "4min 30sec"},
        {3, TargetsTableModel::HasDetailedInfoRole, true},
        {4, TargetsTableModel::NumberRole, "257400001"},  // a radio row: its MMSI, no detail page
        {4, TargetsTableModel::HasDetailedInfoRole, false},
        {4, TargetsTableModel::SourceRole, "DSC"},
        {4, TargetsTableModel::LatRole, "54\u00b012.000'N"},
        {4, TargetsTableModel::LonRole, "003\u00b012.000'E"},
        {4, Qt::DisplayRole, QVariant()},
        {4, TargetsTableModel::HasUnreadMessageRole, false},
        {5, TargetsTableModel::LatRole, "position unknown"},  // listed all the same
        {5, TargetsTableModel::LonRole, ""},
        {5, TargetsTableModel::NumberRole, "257400002"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cell(c.row, c.role), c.expected) << c.row << " role " << c.role;
    EXPECT_TRUE(std::isnan(cell(2, TargetsTableModel::CpaRole).toDouble()));
    EXPECT_FALSE(table->data(table->index(9, 0), TargetsTableModel::NameRole).isValid());
    EXPECT_EQ(table->roleNames().value(TargetsTableModel::HasUnreadMessageRole), "HasUnreadMessageRole");
}

// ---- sorting

TEST_F(TargetsTableTest, SortingKeepsTargetsWithoutAValueAndPassedOnesAtTheBottom)
{
    ais(211000001, "CHARLIE", 0.9, 8.0);
    ais(211000002, {}, kNaN, kNaN);
    ais(211000003, "ALPHA", 0.2, -3.0);  // passed
    ais(211000004, "BRAVO", 0.5, 2.0);
    ASSERT_TRUE(table->refresh());
    QSignalSpy column(proxy, &TargetsTableProxyModel::sortColumnChanged);

    EXPECT_EQ(proxy->sortColumn(), 2);  // by name from the start
    EXPECT_TRUE(proxy->isSortAsc());
    EXPECT_EQ(order(), (QStringList{"211000003", "211000004", "211000001", "211000002"}));
    proxy->setSortColumn(2);  // again: reversed, the nameless one still last
    EXPECT_FALSE(proxy->isSortAsc());
    EXPECT_EQ(order(), (QStringList{"211000001", "211000004", "211000003", "211000002"}));
    EXPECT_EQ(column.count(), 0);

    proxy->setSortColumn(6);  // CPA: the closest approaching first, the passed one below them
    EXPECT_TRUE(proxy->isSortAsc());
    EXPECT_EQ(column.count(), 1);
    EXPECT_EQ(order().mid(0, 2), (QStringList{"211000004", "211000001"}));
    const QStringList bottom = order().mid(2);
    EXPECT_EQ(QSet<QString>(bottom.begin(), bottom.end()), (QSet<QString>{"211000003", "211000002"}));
    proxy->setSortColumn(6);
    EXPECT_EQ(order().mid(0, 2), (QStringList{"211000001", "211000004"}));

    // TCPA by its number, not its text; the passed target ("---") below the approaching ones
    // both ways, as by CPA.
    proxy->setSortColumn(7);
    EXPECT_EQ(order().mid(0, 2), (QStringList{"211000004", "211000001"}));
    const QStringList last = order().mid(2);
    EXPECT_EQ(QSet<QString>(last.begin(), last.end()), (QSet<QString>{"211000003", "211000002"}));
    proxy->setSortColumn(7);
    EXPECT_EQ(order().mid(0, 2), (QStringList{"211000001", "211000004"}));
}

// A sort by a figure taken from own ship reads each row's figure from the engine once, however
// often it compares the row, and each fix of own ship works the figures out anew: the order is
// the one from own ship's present position. Targets on a meridian, own ship at its south end,
// then at its north end; its fixes come through the module as the intake gives them.
TEST_F(TargetsTableTest, ASortByAFigureReadsEachRowOnceAndFollowsEachFix)
{
    constexpr int kTargets = 200;
    QStringList northward;
    for (int i = 0; i < kTargets; ++i) {
        sim::InjectedTarget t;
        t.id = 211100000 + static_cast<unsigned long>(i * 7 % kTargets);
        t.position = QGeoCoordinate(54.0 + (i * 7 % kTargets) * 0.001, 3.0);
        engine().inject(t);
    }
    for (int i = 0; i < kTargets; ++i)
        northward << QString::number(211100000 + i);
    QStringList southward = northward;
    std::reverse(southward.begin(), southward.end());
    // The first target reports from north of them all: its own report comes with the refresh.
    QStringList reported = northward.mid(1);
    reported << northward.first();
    auto* ownShip = lookup::ownShip();
    ASSERT_NE(ownShip, nullptr);
    ownShip->initialize();
    ownShip->SetPosition(53.99, 3.0, 0, 0, 0, 0);
    ASSERT_TRUE(table->refresh());
    ASSERT_EQ(table->rowCount(), kTargets);

    struct Step
    {
        const char* what;
        std::function<void()> act;
        const QStringList& order;
        bool sortOnly;  // the engine read only for the sort
    };
    const Step steps[] = {
        {"sorted by distance", [&] { proxy->setSortColumn(4); }, northward, true},
        {"own ship at the north end",
         [&] {
             ownShip->SetPosition(54.3, 3.0, 0, 0, 0, 0);
             table->ownShipMoved();
         },
         southward, true},
        {"back at the south end",
         [&] {
             ownShip->SetPosition(53.99, 3.0, 0, 0, 0, 0);
             table->ownShipMoved();
         },
         northward, true},
        {"a target reported",
         [&] {
             sim::InjectedTarget t;
             t.id = 211100000;
             t.position = QGeoCoordinate(54.25, 3.0);
             engine().inject(t);
             ASSERT_TRUE(table->refresh());
         },
         reported, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const uint64_t before = sim::FakeTarget::attributeReads();
        step.act();
        if (step.sortOnly) {
            EXPECT_LE(sim::FakeTarget::attributeReads() - before, uint64_t(kTargets)) << "engine reads for one sort";
        }
        EXPECT_EQ(order(), step.order);
    }
}

// Every captioned column sorts, by the value it shows: the number and the position by their
// values, not their texts (9000 before 211000020, 5° S before 1° N); a target without a value
// stays at the bottom both ways. A column of the row buttons sorts nothing: the order stays.
TEST_F(TargetsTableTest, EveryCaptionedColumnSortsByItsValue)
{
    const auto vessel = [&](unsigned long mmsi, double lat, double lon, double cog, double sog, double hdg) {
        sim::InjectedTarget t;
        t.id = mmsi;
        t.position = QGeoCoordinate(lat, lon);
        t.cog = cog;
        t.sog = sog;
        t.heading = hdg;
        engine().inject(t);
    };
    vessel(9000, -5.0, -20.0, 350.0, 20.0, 10.0);
    vessel(211000020, 1.0, 3.0, 10.0, 3.0, 300.0);
    vessel(311000300, 54.3, -1.0, 200.0, 12.0, 180.0);
    radioStation(211000400);  // 54.2° N 3.2° E, 90°, 4 kn, no heading
    ASSERT_TRUE(table->refresh());

    struct Case
    {
        int column;
        const char* caption;
        QStringList ascending;  // the rows with a value; the others follow both ways
    };
    const Case cases[] = {
        {0, "No", {"9000", "211000020", "211000400", "311000300"}},
        {8, "COG", {"211000020", "211000400", "311000300", "9000"}},
        {9, "SOG", {"211000020", "211000400", "311000300", "9000"}},
        {10, "HDG", {"9000", "311000300", "211000020"}},
        {11, "LAT", {"9000", "211000020", "211000400", "311000300"}},
        {12, "LON", {"9000", "311000300", "211000020", "211000400"}},
        {13, "Source", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        proxy->setSortColumn(c.column);
        EXPECT_EQ(proxy->sortColumn(), c.column);
        ASSERT_TRUE(proxy->isSortAsc());
        const auto top = [&](const QStringList& expected) {
            return order().mid(0, expected.size()).join(' ').toStdString();
        };
        if (c.ascending.isEmpty()) {
            EXPECT_EQ(order().last().toStdString(), "211000400") << "DSC after AIS";
            proxy->setSortColumn(c.column);
            EXPECT_EQ(order().first().toStdString(), "211000400");
            continue;
        }
        EXPECT_EQ(top(c.ascending), c.ascending.join(' ').toStdString());
        proxy->setSortColumn(c.column);
        ASSERT_FALSE(proxy->isSortAsc());
        QStringList descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(top(descending), descending.join(' ').toStdString());
    }

    QSignalSpy column(proxy, &TargetsTableProxyModel::sortColumnChanged);
    const QStringList before = order();
    for (const int buttons : {14, 15, 16, 17, -1}) {
        proxy->setSortColumn(buttons);
        EXPECT_EQ(proxy->sortColumn(), 13) << buttons;
        EXPECT_EQ(order().join(' ').toStdString(), before.join(' ').toStdString()) << buttons;
    }
    EXPECT_EQ(column.count(), 0);
}

// A target in an alarm, the engine's dangerous-target alarm (an AIS target by its MMSI, a radar
// target by its id) or a ship in distress, is marked and listed first in every order, both ways;
// once the alarm is rectified it takes its place among the others again.
TEST_F(TargetsTableTest, TargetsInTheDangerousTargetAlarmAreMarkedAndListedFirst)
{
    ais(211000001, "ALPHA", 0.9, 8.0);
    ais(211000002, "ZULU FERRY", 0.2, 466.98);
    ais(211000003, "BRAVO", 0.5, -2.0);
    arpa(7, 0.1, 3.0);
    radioStation(211000004);  // a quiet DSC ship
    distressWithoutPosition(257400001);
    const auto alarm = [&](const std::string& title) {
        auto key = env->alerts->createKey("", title, 3050);
        env->alerts->raise(key, korvel::bam::Alarm, korvel::bam::CategoryA, L"CPA/TCPA", L"Dangerous target",
                           L"Dangerous target");
        return key;
    };
    const auto ferry = alarm("CPA211000002");
    const auto radar = alarm("CPA-ARPA7");
    // Another alert of the same target is no alarm of danger.
    env->alerts->raise(env->alerts->createKey("", "CPA211000001", 3051), korvel::bam::Warning, korvel::bam::CategoryB,
                       L"Lost", L"Lost target", L"Lost target");
    ASSERT_TRUE(table->refresh());

    const QStringList dangerous{"7", "211000002", "257400001"};
    for (int column = 0; column <= 13; ++column) {
        for (int way = 0; way < 2; ++way) {
            proxy->setSortColumn(column);
            SCOPED_TRACE(QString("column %1 %2").arg(column).arg(proxy->isSortAsc() ? "up" : "down").toStdString());
            QStringList top = order().mid(0, dangerous.size());
            top.sort();
            EXPECT_EQ(top.join(' ').toStdString(), "211000002 257400001 7") << order().join(' ').toStdString();
        }
    }
    for (int r = 0; r < proxy->rowCount(); ++r) {
        const QString number = proxy->data(proxy->index(r, 0), TargetsTableModel::NumberRole).toString();
        EXPECT_EQ(proxy->data(proxy->index(r, 0), TargetsTableModel::DangerousRole).toBool(),
                  dangerous.contains(number))
            << number.toStdString();
    }

    env->alerts->rectify(ferry);
    env->alerts->rectify(radar);
    std::shared_ptr<ITarget> ship;
    ASSERT_TRUE(lookup::uswRadioStationHandler()->getTarget(257400001, ship));
    lookup::targets()->selectTarget(ship);
    lookup::uswRadioStationHandler()->stopSelectedTargetDistress();
    ASSERT_TRUE(table->refresh());
    proxy->setSortColumn(2);  // by name, from the column before
    // The named ones by name, the nameless below them.
    QStringList nameless = order().mid(3);
    nameless.sort();
    EXPECT_EQ(order().mid(0, 3).join(' ').toStdString(), "211000001 211000003 211000002");
    EXPECT_EQ(nameless.join(' ').toStdString(), "211000004 257400001 7");
    for (int r = 0; r < proxy->rowCount(); ++r)
        EXPECT_FALSE(proxy->data(proxy->index(r, 0), TargetsTableModel::DangerousRole).toBool());
}

// Every kind of alert raised about a target, each by its own raiser as it runs (the chart
// engine's dangerous-target, lost-target and active-SART alerts for AIS and radar targets, the
// console's lost SART and ship in distress): the alert manager's account is the table's. A row
// whose number an active alert names is marked with that alert's priority and says why, and is
// listed before every row in no alarm, alarms before warnings, in every order both ways; a row
// no alert names is not marked. An alarm acknowledged still stands; one ended frees its rows.
TEST_F(TargetsTableTest, EveryTargetBehindAStandingAlertIsMarkedFirstAndSaysWhy)
{
    int64_t nowMs = 1700000000000;
    engine().setClock([&nowMs] { return nowMs; });
    env->sdk->setAlertsManager(env->alerts);  // as the host hands it over
    auto own = env->sdk->fakeOwnShipManager().fakeOwnShip(0);
    own->setPosition(QGeoCoordinate(54.0, 3.0));
    own->setAttribute(VAC_CourseOverGround, 0.0);
    own->setAttribute(VAC_SpeedOverGround, 10.0);
    for (int type : {int(ITarget::Ais), int(ITarget::Arpa)}) {
        engine().setProperty(type, AIS_CpaTcpaAlarm, true);
        engine().setProperty(type, AIS_CpaLimit, 2.0);
        engine().setProperty(type, AIS_TcpaLimit, 720.0);
        engine().setProperty(type, AIS_LostTargetAlert, true);
        engine().setProperty(type, AIS_LostZoneRadius, 10.0);
    }
    const auto report = [&](int type, unsigned long id, int kind, const QString& name, const QGeoCoordinate& at,
                            double cog, double sog, int status = 15) {
        sim::InjectedTarget t;
        t.type = type;
        t.id = id;
        t.kind = kind;
        t.name = name;
        t.position = at;
        t.cog = cog;
        t.sog = sog;
        t.status = status;
        if (type == ITarget::Arpa) {
            t.arpaStatus = id == 8 ? ATS_Lost : ATS_Tracking;
        }
        engine().inject(t);
    };
    // Those that keep reporting: the ferry meeting own ship 3 NM ahead, a radar target closing
    // in, an AIS-SART sending as active, a ship far off, the ship in distress's transponder astern.
    const auto fresh = [&] {
        report(ITarget::Ais, 257000009, ATK_ClassA, "SKARVEL FERRY", {54.05, 3.0}, 180.0, 10.0);
        report(ITarget::Arpa, 7, 0, {}, {54.02, 3.01}, 180.0, 5.0);
        report(ITarget::Ais, 970570001, ATK_Sart, {}, {54.03, 2.98}, 0.0, 0.0, 14);
        report(ITarget::Ais, 244000001, ATK_ClassA, "NORDKAP", {54.3, 3.4}, 90.0, 10.0);
        report(ITarget::Ais, 257400001, ATK_ClassA, "STORMY", {53.98, 3.02}, 90.0, 0.8);
    };
    fresh();
    // Those that fall silent: a vessel, a radar target the radar has lost, a SART.
    report(ITarget::Ais, 244000002, ATK_ClassA, "VELA", {54.04, 3.05}, 90.0, 5.0);
    report(ITarget::Arpa, 8, 0, {}, {54.02, 2.99}, 0.0, 0.0);
    report(ITarget::Ais, 970570002, ATK_Sart, {}, {54.06, 3.0}, 0.0, 0.0);
    radioStation(211000004);  // a quiet DSC ship
    auto call = std::make_shared<DistressInfo>();  // flooding, at 54°01' N 003°01' E
    call->mmsi = 257400001;
    call->natureCode = 1;
    call->callCode = "12";
    call->quadrant = 0;
    call->latDegrees = 54;
    call->latMinutes = 1;
    call->lonDegrees = 3;
    call->lonMinutes = 1;
    lookup::uswRadioStationHandler()->addDistressInfo(targetstest::dscEvent(SensorDatatype::DistressInfo, call));
    // The console's own pass over the targets, by hand (the core's worker is stopped).
    Targets monitor(std::chrono::hours(24), nullptr);
    for (const int seconds : {0, 61, 361}) {
        nowMs = 1700000000000 + seconds * 1000;
        fresh();
        engine().tick(nowMs);
        monitor.processTargets();
    }
    ASSERT_TRUE(table->refresh());

    // Why, by what the alert says.
    const std::pair<std::wstring, QString> kReasons[] = {{L"Dangerous target ", "CPA/TCPA"},
                                                         {L"Lost target ", "Lost"},
                                                         {L"AIS-SART active ", "SART"},
                                                         {L"Vessel ", "SOS Flood"}};
    const auto check = [&](QStringList marked) {
        marked.sort();
        QStringList seen;
        const auto standing = env->alerts->getAlerts({});
        for (int r = 0; r < table->rowCount(); ++r) {
            const auto target = table->target(r);
            const bool radar = target->getType() == ITarget::Arpa;
            const std::wstring number = cell(r, TargetsTableModel::NumberRole).toString().toStdWString();
            int priority = -1;
            QStringList why;
            for (const auto& alert : standing) {
                const std::wstring text = L" " + alert->message() + L" ";
                const size_t at = text.find(L" " + number + L" ");
                const bool arpa = at != std::wstring::npos && at >= 5 && text.compare(at - 5, 5, L" ARPA") == 0;
                if (at == std::wstring::npos || arpa != radar)
                    continue;
                priority = std::max(priority, alert->priority());
                const auto reason = std::find_if(std::begin(kReasons), std::end(kReasons), [&](const auto& k) {
                    return alert->message().compare(0, k.first.size(), k.first) == 0;
                });
                if (reason == std::end(kReasons))
                    ADD_FAILURE() << "no reason known for " << QString::fromStdWString(alert->message()).toStdString();
                else
                    why << reason->second;
            }
            const std::string row = (radar ? "ARPA " : "") + QString::fromStdWString(number).toStdString();
            EXPECT_EQ(cell(r, TargetsTableModel::AlarmPriorityRole).toInt(), priority) << row;
            EXPECT_EQ(cell(r, TargetsTableModel::DangerousRole).toBool(), priority >= 0) << row;
            const QStringList said = cell(r, TargetsTableModel::AlarmRole).toString().split(", ", Qt::SkipEmptyParts);
            for (const QString& reason : why)
                EXPECT_TRUE(said.contains(reason)) << row << " says " << said.join(", ").toStdString();
            EXPECT_EQ(said.size(), why.size()) << row << " says " << said.join(", ").toStdString();
            if (priority >= 0)
                seen << QString::fromStdString(row) + " " + why.join(", ");
        }
        seen.sort();
        EXPECT_EQ(seen.join(" | ").toStdString(), marked.join(" | ").toStdString());
        for (int column = 0; column <= 13; ++column) {
            for (int way = 0; way < 2; ++way) {
                proxy->setSortColumn(column);
                int last = 2;
                for (int r = 0; r < proxy->rowCount(); ++r) {
                    const int p = proxy->data(proxy->index(r, 0), TargetsTableModel::AlarmPriorityRole).toInt();
                    EXPECT_LE(p, last) << "column " << column << ", row " << r << ": "
                                       << order().join(' ').toStdString();
                    last = p;
                }
            }
        }
    };
    check({"257000009 CPA/TCPA", "257400001 SOS Flood", "257400001 SOS Flood", "244000002 Lost", "970570001 SART",
           "970570002 Lost", "ARPA 7 CPA/TCPA", "ARPA 8 Lost"});

    // Acknowledged, the ferry's alarm stands; the distress ended, its ship is in none.
    const auto ferry = env->alerts->alert("CPA257000009", 3050);
    ASSERT_TRUE(ferry);
    env->alerts->acknowledge(ferry->key());
    std::shared_ptr<ITarget> ship;
    ASSERT_TRUE(lookup::uswRadioStationHandler()->getTarget(257400001, ship));
    lookup::targets()->selectTarget(ship);
    lookup::uswRadioStationHandler()->stopSelectedTargetDistress();
    ASSERT_TRUE(table->refresh());
    check(
        {"257000009 CPA/TCPA", "244000002 Lost", "970570001 SART", "970570002 Lost", "ARPA 7 CPA/TCPA", "ARPA 8 Lost"});
}

// ---- selection

TEST_F(TargetsTableTest, ARowClickSelectsTheTargetAndAVanishedSelectionClearsTheRow)
{
    ais(211000001, "CHARLIE");
    ais(211000002, "ALPHA");
    ASSERT_TRUE(table->refresh());
    QSignalSpy selectedRow(table.get(), &TargetsTableModel::selectedRowChanged);
    table->selectTargetFromTable(0);  // the proxy's first row: ALPHA
    Targets* targets = lookup::targets();
    ASSERT_TRUE(targets->getSelectedTarget());
    unsigned long id = 0;
    ASSERT_TRUE(targets->getSelectedTarget()->getId(id));
    EXPECT_EQ(id, 211000002u);
    EXPECT_EQ(table->selectedRow(), 0);
    EXPECT_EQ(table->selectedSourceRow(), 1);
    EXPECT_EQ(selectedRow.count(), 1);

    // Only the selected row while asked.
    proxy->setIsSelectedOnly(true);
    EXPECT_EQ(order(), QStringList{"211000002"});
    proxy->setIsSelectedOnly(false);
    EXPECT_EQ(proxy->rowCount(), 2);

    table->selectTargetFromTable(7);  // no such row
    EXPECT_TRUE(targets->getSelectedTarget());
    engine().remove(ITarget::Ais, 211000002);
    ASSERT_TRUE(table->refresh());
    EXPECT_EQ(table->selectedRow(), -1);
}

// The highlighted row is its target's in every order: after the officer's sort by any column,
// either way, and after new values re-sort the table by themselves.
TEST_F(TargetsTableTest, TheHighlightedRowFollowsItsTargetWhateverReordersTheTable)
{
    auto charlie = ais(211000001, "CHARLIE", 0.9, 8.0);
    ais(211000002, "BRAVO", 0.5, 2.0)->pinAttribute(TA_Distance, 3.0);
    ais(211000003, "ALPHA", 0.7, 4.0)->pinAttribute(TA_Distance, 2.0);
    charlie->pinAttribute(TA_Distance, 1.0);
    ASSERT_TRUE(table->refresh());
    proxy->setSortColumn(6);  // CPA, closest first
    ASSERT_EQ(order(), (QStringList{"211000002", "211000003", "211000001"}));
    table->selectTargetFromTable(2);
    ASSERT_EQ(table->selectedRow(), 2);

    struct Step
    {
        const char* what;
        std::function<void()> act;
        int row;  // CHARLIE's row afterwards
    };
    const Step steps[] = {
        {"by name", [&] { proxy->setSortColumn(2); }, 2},
        {"by name, reversed", [&] { proxy->setSortColumn(2); }, 0},
        {"by distance", [&] { proxy->setSortColumn(4); }, 0},
        {"by CPA again", [&] { proxy->setSortColumn(6); }, 2},
        {"by TCPA", [&] { proxy->setSortColumn(7); }, 2},
        {"by TCPA, reversed", [&] { proxy->setSortColumn(7); }, 0},
        // CHARLIE closes in: now the closest, at the top by CPA, with no sort asked for.
        {"closing in",
         [&] {
             proxy->setSortColumn(6);
             charlie->pinAttribute(TA_AisCpa, 0.1);
             ASSERT_TRUE(table->refresh());
         },
         0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(order().indexOf("211000001"), step.row) << order().join(' ').toStdString();
        EXPECT_EQ(table->selectedRow(), step.row);
    }
}

// ---- detail page and centring

TEST_F(TargetsTableTest, DetailEntriesNameTheValueAndItsUnit)
{
    auto target = ais(211000001, "A;B");
    target->pinAttribute(TA_Cog, 45.25);
    target->pinAttribute(TA_NavigationalStatus, 0);
    target->pinAttribute(TA_Draught, 7.5);
    arpa(3, 1.0, 2.0);
    ASSERT_TRUE(table->refresh());
    QSignalSpy info(table.get(), &TargetsTableModel::targetDetailedInfoChanged);
    QSignalSpy mode(table.get(), &TargetsTableModel::modeChanged);
    table->openTargetDetailedInfoPageByIndex(0);
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(table->mode(), 1);
    EXPECT_EQ(mode.count(), 1);
    const QStringList entries = info[0][0].toStringList();
    EXPECT_TRUE(entries.contains("Course over ground;45.25;0"));
    EXPECT_TRUE(entries.contains("Draught;7.50;3"));
    EXPECT_TRUE(entries.contains("Navigational status;Under way using engine;"));
    EXPECT_TRUE(entries.contains("Name;A;B;-1"));  // the page reads the value between the outer fields
    EXPECT_TRUE(entries.contains("MMSI;211000001;-1"));

    table->openTargetDetailedInfoPageByIndex(9);  // no such row: nothing
    EXPECT_EQ(info.count(), 1);

    // The selected target's page, through the proxy.
    table->setMode(0);
    table->selectTargetFromTable(1);
    table->openSelectedTargetDetailedInfo();
    ASSERT_EQ(info.count(), 2);
    EXPECT_TRUE(info[1][0].toStringList().contains("Target number;3;-1"));

    env->sdk->fakeDictionaryManager().setVesselDictionaryPresent(false);
    EXPECT_TRUE(table->getTargetDetailedInfo(table->target(0)).isEmpty());
    EXPECT_TRUE(env->logged("Vessel dictionary is nullptr"));
}

// A table no page shows is not rebuilt at each change of the alerts or the selection (at a full
// bridge they come many times a second), nor one no page has opened yet; shown again it is
// rebuilt, and a detail page opened from another page meanwhile is the selected target's as of now.
TEST_F(TargetsTableTest, AHiddenTableIsRebuiltWhenShownOrRead)
{
    ais(211000001, "ALPHA");
    const auto ferry = ais(211000002, "ZULU FERRY");
    TargetsTableModel unopened;
    unopened.initialize(nullptr);
    unopened.alertsChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(unopened.rowCount(), 0) << "rebuilt before any page showed it";
    unopened.setShown(true);
    EXPECT_EQ(unopened.rowCount(), 2);

    ASSERT_TRUE(table->refresh());
    const auto ferryDangerous = [&] {
        for (int r = 0; r < proxy->rowCount(); ++r)
            if (proxy->data(proxy->index(r, 0), TargetsTableModel::NumberRole).toString() == "211000002")
                return proxy->data(proxy->index(r, 0), TargetsTableModel::DangerousRole).toBool();
        return false;
    };

    table->setShown(false);
    const auto key = env->alerts->createKey("", "CPA211000002", 3050);
    env->alerts->raise(key, korvel::bam::Alarm, korvel::bam::CategoryA, L"CPA/TCPA", L"Dangerous target",
                       L"Dangerous target");
    table->alertsChanged();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ferryDangerous()) << "rebuilt while hidden";
    lookup::targets()->selectTarget(ferry);
    QCoreApplication::processEvents();
    EXPECT_EQ(table->selectedRow(), -1) << "rebuilt while hidden";

    QSignalSpy info(table.get(), &TargetsTableModel::targetDetailedInfoChanged);
    table->openSelectedTargetDetailedInfo();
    ASSERT_EQ(info.count(), 1);
    EXPECT_TRUE(info[0][0].toStringList().contains("Name;ZULU FERRY;-1"));
    table->setMode(0);

    table->setShown(true);
    EXPECT_TRUE(ferryDangerous());
    EXPECT_EQ(order().first().toStdString(), "211000002");
    // Shown, each change is the table's at once.
    env->alerts->rectify(key);
    table->alertsChanged();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ferryDangerous());
}

TEST_F(TargetsTableTest, CentringMovesTheMainChartToTheTarget)
{
    ais(211000001, "ALPHA");
    ASSERT_TRUE(table->refresh());
    table->centerOnTarget(0);
    ISDKScene* main = lookup::sdkScene("main");
    ASSERT_TRUE(main);
    QGeoCoordinate centre;
    ASSERT_TRUE(main->getCenter(centre));
    EXPECT_NEAR(centre.latitude(), 54.001, 1e-6);
    EXPECT_NEAR(centre.longitude(), 3.0, 1e-6);
    table->centerOnTarget(5);  // no such row: nothing, no log
    EXPECT_FALSE(env->logged("scene is nullptr"));
}

TEST(TargetsTableProxyTest, InitializePublishesTheProxyOrLogsItsAbsence)
{
    testsupport::HostEnv env(true, false);
    QQmlApplicationEngine engine;
    TargetsTableModel model;
    QSignalSpy enabled(&model, &TargetsTableModel::aisMessagesLogicEnabledChanged);
    EXPECT_TRUE(model.initialize(engine.rootContext()));
    EXPECT_EQ(engine.rootContext()->contextProperty("TargetsTableProxyModel").value<QObject*>(), model.proxyModel());
    EXPECT_EQ(model.proxyModel()->sourceModel(), &model);
    EXPECT_TRUE(model.aisMessagesLogicEnabled());
    EXPECT_EQ(enabled.count(), 1);

    struct NoProxy : TargetsTableModel
    {
        TargetsTableProxyModel* proxyModel() const override { return nullptr; }
    };
    QQmlApplicationEngine other;
    NoProxy broken;
    EXPECT_TRUE(broken.initialize(other.rootContext()));
    EXPECT_TRUE(env.logged("Failed create TargetsTableProxyModel"));
    EXPECT_FALSE(other.rootContext()->contextProperty("TargetsTableProxyModel").isValid());
}

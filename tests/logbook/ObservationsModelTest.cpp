// The observations table and its lines of position over the SQLite stand-in: the row texts,
// handing an observation's lines to the LOP table, emptying both, what the chart layer is given
// for a record, and the LOP texts with their chart-cell text.
#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QThread>

#include <limits>

#include "LogbookFixture.h"
#include "logbook/LOPsModel.h"
#include "logbook/ObservationsModel.h"
#include "sdk/CustomLayers.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace logbook_test {
namespace {

using korvel::ecs::gui::LOPsModel;
using korvel::ecs::gui::ObservationsModel;
using ObsM = ObservationsModel;

// This is the smallest positive normal double, about 2.2e-308, not the most negative one. A test
// for a value below zero would miss it.
constexpr double kNotSet = std::numeric_limits<double>::min();

// The bearing and the mark's position are the same in every line; the LOP texts and the chart case
// below expect exactly these values.
PositionLine positionLine(char type, const std::string& mark, double distance = 1.5, int64_t time = 0)
{
    PositionLine l;
    l.type = type;
    l.mark = mark;
    l.distance = distance;
    l.bearing = 45.5;
    l.time = time;
    l.markLat = -12.25;
    l.markLon = 30.5;
    return l;
}

// Fields not set here keep the record's own defaults, and the "N/D" and -1 expectations rest on
// that.
LogRecordManualObservation manualObservation(int64_t time, std::vector<PositionLine> lops = {})
{
    LogRecordManualObservation r;
    r.time = time;
    r.lops = std::move(lops);
    return r;
}

class ObservationsTable : public LogbookFixture
{
protected:
    QVariant value(int row, int role) const { return model.data(model.index(row, 0), role); }
    QString text(int row, int role) const { return value(row, role).toString(); }

    ObservationsModel model;
    // Obtained from model, so it must stay declared after it: members are initialised in the order
    // of declaration.
    LOPsModel* lops = model.getLOPsModel();
};

TEST_F(ObservationsTable, RowTexts)
{
    ScopedZone zone("Europe/Berlin");
    LogRecordManualObservation full = manualObservation(localMs(2026, 2, 1, 10, 20, 30));
    // Minutes, shown as -01:30. It only fills the time zone text; the time stays 10:20:30 and is
    // not shifted by it.
    full.utcOffset = -90;
    full.lat = 59.5;
    full.lon = 10.75;
    full.modeIndicator = 'e';
    full.hdop = 1.3;
    // Zero is a real course and must come back as 0.0, while the unset speed and heading come back
    // as -1.
    full.cog = 0.0;
    full.stw = 7.5;
    full.enc = "ZZ5SKV01";
    // 0.501 of a degree is 30.06 minutes, hence 59°30.060'N below.
    full.observedLat = 59.501;
    full.observedLon = 120.5;
    // The discrepancy is a pair of bearing and distance, and each half falls back to -1 alone:
    // this record lacks the bearing, the next one the distance.
    full.misclosureBearing = kNotSet;
    full.misclosureDistance = 0.25;
    full.applied = true;
    LogRecordManualObservation bare = manualObservation(full.time + 1000);
    // A letter without a text gives an empty string, unlike a mode that was never set, which gives
    // "N/D".
    bare.modeIndicator = 'Q';
    bare.misclosureBearing = 181.25;
    LogRecordManualObservation noMode = manualObservation(full.time + 2000);
    ASSERT_TRUE(book->seed(std::vector<LogRecordManualObservation>{full, bare, noMode}));
    ASSERT_TRUE(refreshAll(model));
    ASSERT_EQ(model.rowCount(), 3);

    const struct
    {
        int row, role;
        QVariant expected;
    } cases[] = {
        {0, ObsM::DateRole, "01/02/2026"},
        {0, ObsM::TimeRole, "10:20:30"},
        {0, ObsM::TimeZoneRole, "-01:30"},
        {0, ObsM::LatRole, "59°30.000'N"},
        {0, ObsM::LonRole, "010°45.000'E"},
        {0, ObsM::ModeIndicatorRole, "Estimated mode"},
        {0, ObsM::HdopRole, 1.3},
        {0, ObsM::CogRole, 0.0},
        {0, ObsM::SogRole, -1},
        {0, ObsM::HdgRole, -1},
        {0, ObsM::StwRole, 7.5},
        {0, ObsM::EncRole, "ZZ5SKV01"},
        {0, ObsM::ObservedLatRole, "59°30.060'N"},
        {0, ObsM::ObservedLonRole, "120°30.000'E"},
        {0, ObsM::DiscrepancyRole, QVariantList{-1, 0.25}},
        {0, ObsM::ApplyStatusRole, "Accepted"},
        {1, ObsM::TimeZoneRole, "00:00"},
        {1, ObsM::ModeIndicatorRole, ""},
        {1, ObsM::HdopRole, "N/D"},
        {1, ObsM::EncRole, "N/D"},
        {1, ObsM::ObservedLatRole, "N/D"},
        {1, ObsM::ObservedLonRole, "N/D"},
        {1, ObsM::DiscrepancyRole, QVariantList{181.25, -1}},
        {1, ObsM::ApplyStatusRole, "Not accepted"},
        {2, ObsM::ModeIndicatorRole, "N/D"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(value(c.row, c.role), c.expected) << c.row << " " << c.role;
    EXPECT_EQ(model.columnCount(), 17);
    // A row past the end and an unknown role both give an invalid QVariant, not an empty text.
    EXPECT_FALSE(value(3, ObsM::TimeRole).isValid());
    EXPECT_FALSE(value(0, Qt::UserRole + 40).isValid());
}

TEST_F(ObservationsTable, LinesOfPositionOfAChosenObservation)
{
    ASSERT_TRUE(book->seed(std::vector<LogRecordManualObservation>{
        manualObservation(1000, {positionLine('A', "Lighthouse"), positionLine('B', "Beacon")}),
        manualObservation(2000, {positionLine('D', "Buoy")})}));
    // The testers stay attached to both models for the whole case and abort it if a reset or a row
    // change breaks the item model's contract.
    QAbstractItemModelTester observed(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester lines(lops, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(refreshAll(model));
    // Loading the observations alone puts nothing into the LOP table; a row has to be chosen
    // first.
    EXPECT_EQ(lops->rowCount(), 0);

    EXPECT_TRUE(model.loadLOPs(0));
    ASSERT_EQ(lops->rowCount(), 2);
    EXPECT_EQ(lops->data(lops->index(1, 0), LOPsModel::MarkRole).toString(), "Beacon");
    // The nearest rows outside the valid 0 and 1. A refusal must not empty what is already shown.
    for (int refused : {-1, 2}) {
        EXPECT_FALSE(model.loadLOPs(refused)) << refused;
        EXPECT_EQ(lops->rowCount(), 2) << "the LOP table as it was";
    }
    EXPECT_TRUE(model.loadLOPs(1));
    EXPECT_EQ(lops->rowCount(), 1);

    // A refresh empties the LOP table, on the GUI thread, once its list has arrived.
    bool resetOnGui = false;
    // With no context object given, the lambda runs in whichever thread emits the signal, so
    // currentThread() tells where the reset really happened.
    QObject::connect(lops, &QAbstractItemModel::modelReset,
                     [&] { resetOnGui = QThread::currentThread() == QCoreApplication::instance()->thread(); });
    // Holding the query opens a gap between the call of refresh() and the arrival of its list, in
    // which the old lines can still be seen.
    const auto gate = book->hold("getObservations");
    // Called directly, since refreshAll() waits for the end, which cannot come while the gate is
    // closed.
    model.refresh("0", "4000000000", 0);
    ASSERT_TRUE(gate->waitHeld());
    EXPECT_EQ(lops->rowCount(), 1) << "still shown while the query runs";
    gate->open();
    ASSERT_TRUE(idle(model));
    EXPECT_EQ(lops->rowCount(), 0);
    EXPECT_TRUE(resetOnGui);

    EXPECT_TRUE(model.loadLOPs(0));
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(lops->rowCount(), 0);
    // After clear() there is no row 0 left to take lines from, so the same call that succeeded
    // above is refused.
    EXPECT_FALSE(model.loadLOPs(0));
}

TEST_F(ObservationsTable, ClosedOrMissingLogbookKeepsTheRows)
{
    ASSERT_TRUE(
        book->seed(std::vector<LogRecordManualObservation>{manualObservation(1000, {positionLine('A', "Mark")})}));
    ASSERT_TRUE(refreshAll(model));
    ASSERT_TRUE(model.loadLOPs(0));
    for (const Away& c : awayCases("Logbook database is not open")) {
        SCOPED_TRACE(c.what);
        c.spoil();
        // Emptied for each case, so that a message from the case before cannot satisfy the check
        // below.
        env.logger->clear();
        ASSERT_TRUE(refreshAll(model));
        EXPECT_TRUE(env.logged(c.logged));
        // A refresh that could not read leaves the earlier row in place instead of showing an
        // empty table.
        EXPECT_EQ(model.rowCount(), 1);
    }
}

TEST_F(ObservationsTable, WithoutAChartNothingIsDrawnAndBusyFalls)
{
    ASSERT_TRUE(book->seed(std::vector<LogRecordManualObservation>{manualObservation(1000)}));
    ASSERT_TRUE(refreshAll(model));
    // Attached after the refresh, so only the drawing is counted: one change to busy and one back,
    // even though there is no scene to draw on.
    QSignalSpy busy(&model, &ObsM::busyChanged);
    model.setObjectsVisibility(true);
    ASSERT_TRUE(idle(model));
    EXPECT_EQ(busy.count(), 2);
    EXPECT_TRUE(env.logged("main scene is nullptr"));
    EXPECT_TRUE(model.isObjectsVisible()) << "the choice stays";
}

TEST_F(ObservationsTable, WhatTheChartLayerIsGiven)
{
    LogRecordManualObservation r =
        manualObservation(5000, {positionLine('A', "Tower", 0.0, 1700000000999), positionLine('B', "Rock", 2.5)});
    // These fields are set to values other than the ones expected below, so any that was carried
    // over would show. Only the observed position and the lines reach the layer.
    r.lat = 59;
    r.lon = 10;
    r.modeIndicator = 'A';
    r.hdop = 0.9;
    r.observedLat = 59.25;
    r.observedLon = 10.5;
    r.misclosureDistance = 1;
    r.applied = true;
    const Observation o = ObsM::toObservation(r);
    EXPECT_EQ(o.time, 0);
    EXPECT_EQ(o.latitude, 0.0);
    EXPECT_EQ(o.longitude, 0.0);
    // The character '0' whatever the record says, here 'A'.
    EXPECT_EQ(o.modeIndicator, std::optional<int32_t>('0'));
    EXPECT_FALSE(o.hdop || o.cog || o.sog || o.heading || o.stw);
    EXPECT_EQ(o.fixLatitude, 59.25);
    EXPECT_EQ(o.fixLongitude, 10.5);
    EXPECT_EQ(o.distance, 0.0);
    EXPECT_EQ(o.bearing, 0.0);
    EXPECT_FALSE(o.applied);
    ASSERT_EQ(o.lops.size(), 2u);
    const LopPoint& tower = o.lops[0];
    EXPECT_EQ(tower.latitude, -12.25);
    EXPECT_EQ(tower.longitude, 30.5);
    EXPECT_EQ(tower.name, "Tower");
    EXPECT_TRUE(tower.encInfo.isEmpty());
    EXPECT_EQ(tower.distance, 20.0f) << "no distance: drawn at a fixed length";
    EXPECT_EQ(tower.bearing, 45.5f);
    EXPECT_EQ(tower.time, 1700000000) << "whole seconds, rounded down";
    // The line's type 'A' is not passed on either.
    EXPECT_EQ(tower.kind, -1);
    EXPECT_TRUE(tower.sensorName.isNull() && tower.sensorId.isNull());
    EXPECT_EQ(o.lops[1].distance, 2.5f);
}

// Needs neither the core nor a database: the lines go straight into the model through setLOPs().
class LopTable : public ::testing::Test
{
protected:
    QString text(int row, int role) const { return model.data(model.index(row, 0), role).toString(); }

    LOPsModel model;
};

TEST_F(LopTable, RowTexts)
{
    ScopedZone zone("Europe/Berlin");
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.data(model.index(0, 0), LOPsModel::MarkRole).isValid());

    PositionLine l = positionLine('B', "Skarvel light", 1.25, localMs(2026, 4, 3, 7, 8, 9));
    l.sensorName = "Radar 1";
    l.enc = "name:ZZ5SKV01";
    // The second line has an unknown type and no chart cell, for the fallbacks: "N/D" for the
    // type, but an empty text for the cell.
    model.setLOPs({l, positionLine('X', "")});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 9);
    // A flat table must report no columns below a valid index, or a view could take its rows for
    // branches of a tree.
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 0);
    EXPECT_EQ(text(0, LOPsModel::DateTimeRole), "07:08:09 03/04/2026");
    EXPECT_EQ(text(0, LOPsModel::SensorNameRole), "Radar 1");
    EXPECT_EQ(text(0, LOPsModel::TypeRole), "Bearing");
    EXPECT_EQ(model.data(model.index(0, 0), LOPsModel::BearingRole), QVariant(45.5));
    EXPECT_EQ(model.data(model.index(0, 0), LOPsModel::DistanceRole), QVariant(1.25));
    EXPECT_EQ(text(0, LOPsModel::EncRole), "ZZ5SKV01");
    EXPECT_EQ(text(0, LOPsModel::MarkRole), "Skarvel light");
    EXPECT_EQ(text(0, LOPsModel::MarkLatRole), "12°15.000'S");
    EXPECT_EQ(text(0, LOPsModel::MarkLonRole), "030°30.000'E");
    EXPECT_EQ(text(1, LOPsModel::TypeRole), "N/D");
    EXPECT_EQ(text(1, LOPsModel::EncRole), "");
    EXPECT_FALSE(model.data(model.index(2, 0), LOPsModel::MarkRole).isValid());

    const std::pair<int32_t, const char*> types[] = {
        {'A', "Bearing and distance"}, {'B', "Bearing"}, {'D', "Distance"}, {'0', "N/D"}};
    // The type is an integer, so it is cast to make a failure print the letter and not its code.
    for (const auto& [type, name] : types)
        EXPECT_EQ(LOPsModel::typeText(type), name) << char(type);
}

TEST_F(LopTable, ChartCellText)
{
    ScopedZone zone("Europe/Berlin");
    // Local midnight, to match dates written in local time. Midnight of 1 June in Berlin is 22:00
    // UTC on 31 May, so a text made in UTC would be a day off.
    const auto ms = [](int y, int m, int d) {
        return std::to_string(QDateTime(QDate(y, m, d), QTime(0, 0)).toMSecsSinceEpoch());
    };
    const std::string issued = ms(2025, 6, 1);
    const std::string updated = ms(2026, 2, 14);
    // The cell's text is a list of key:value pieces parted by semicolons. A value of 999 leaves
    // its part out, as with the issue date in the second case, and an update number of 0 drops the
    // update date as well. Parts come out in the order they are read, each but the name bringing
    // its own leading comma, which is why a name placed last follows the date directly.
    const struct
    {
        std::string enc;
        const char* text;
    } cases[] = {
        {"name:ZZ5SKV01;issue_date:" + issued + ";last_update_number:4;last_update_date:" + updated,
         "ZZ5SKV01,ISSUE:01.06.2025,UPDN:4,UP DATE:14.02.2026"},
        {"name:C1;issue_date:999;last_update_number:4;last_update_date:999", "C1,UPDN:4"},
        {"name:C1;last_update_number:999;last_update_date:" + updated, "C1,UP DATE:14.02.2026"},
        {"name:C1;last_update_number:0;last_update_date:" + updated, "C1"},
        {"name:C1;;issue_date;last_update_date:1:2;colour:red", "C1"},  // malformed pieces skipped
        {"issue_date:soon;name:C1", ",ISSUE:01.01.1970C1"},  // not a number counts as known
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LOPsModel::encText(c.enc), c.text) << c.enc;
}

}  // namespace
}  // namespace logbook_test

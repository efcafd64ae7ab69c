// The alarm records table over the SQLite stand-in fed by the alert stand-in: the row texts and
// icon codes, drawing on the chart's alerts layer, centring and the chart's row selection.
#include <QAbstractItemModelTester>

#include "FakeAlertsManager.h"
#include "FakeLayers.h"
#include "LogbookFixture.h"
#include "chart/ChartFixture.h"
#include "common/TestSupport.h"
#include "logbook/LogBookAlertModel.h"
#include "sdk/CustomLayers.h"

ECS_STARTS_THREADS;

namespace logbook_test {
namespace {

using korvel::ecs::gui::LogBookAlertModel;
namespace bam = korvel::bam;

// The default of -999 for both coordinates means no position: such a row reads N/D, and the chart
// does not centre on it.
LogRecordAlarm alarmAt(int64_t time, char priority, char state, double lat = -999, double lon = -999)
{
    LogRecordAlarm r;
    r.time = time;
    r.priority = priority;
    r.state = state;
    r.lat = lat;
    r.lon = lon;
    return r;
}

class AlarmRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Application and alert manager get the same book, so an alert raised in a test lands in
        // the table the model reads.
        env.app->setLogBook(book);
        alerts->setLogBook(book);
        ASSERT_NE(env.load(charttest::kMainOnly), nullptr);
        env.startUp();
        main = env.item("main");
        ASSERT_NE(main, nullptr);
        // The cast gives null for a layer of another type, and the assert then ends the test
        // before the pointer is used.
        layer = dynamic_cast<sim::FakeAlertsLayer*>(main->fakeScene()->layer(CLT_Alerts));
        ASSERT_NE(layer, nullptr);
        // Drops the lines logged during startup, so a later look at the log sees what the test
        // itself caused.
        env.logger->clear();
    }
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << env.logText();
        EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
    }
    bool refreshed() { return refreshAll(model); }
    bool idleModel()
    {
        return testsupport::waitFor([&] { return !model.isBusy(); }, 10000);
    }
    QString text(int row, int role) const { return model.data(model.index(row, 0), role).toString(); }
    // The layer is filled from a worker thread, hence the lock around reading its size.
    size_t drawn() const
    {
        std::lock_guard<std::mutex> lock(layer->mutex);
        return layer->alarms.size();
    }

    charttest::ChartEnv env;
    std::shared_ptr<sim::FakeLogBook> book = std::make_shared<sim::FakeLogBook>();
    std::shared_ptr<sim::FakeAlertsManager> alerts = std::make_shared<sim::FakeAlertsManager>();
    sim::SceneFBO* main = nullptr;
    sim::FakeAlertsLayer* layer = nullptr;
    // Declared last and so destroyed first, while the logbook, the alert manager and the chart
    // environment still exist.
    LogBookAlertModel model;
};

TEST_F(AlarmRecords, RowTexts)
{
    // Pins the zone, because the expected clock time depends on it: 00:00:05 UTC reads 03:00:05 in
    // Moscow, whatever offset the record itself carries.
    ScopedZone zone("Europe/Moscow");
    LogRecordAlarm first =
        alarmAt(QDateTime(QDate(2026, 1, 1), QTime(0, 0, 5), Qt::UTC).toMSecsSinceEpoch(), 'A', 'V', 54.5, -3.25);
    // The offset is in minutes: -90 gives "-01:30" and 180 gives "+03:00", while the third record,
    // left at its default, reads "00:00" without a sign.
    first.utcOffset = -90;
    first.category = 'B';
    first.alertId = 3056;
    first.description = "HDOP exceeded: 4,5 > 4 — GNSS";
    LogRecordAlarm second = alarmAt(first.time + 1000, 'W', 'A');
    second.utcOffset = 180;
    LogRecordAlarm third = alarmAt(first.time + 2000, 'X', 'N');
    ASSERT_TRUE(book->seed(std::vector<LogRecordAlarm>{first, second, third}));
    ASSERT_TRUE(refreshed());
    ASSERT_EQ(model.rowCount(), 3);
    // The type code is a priority digit followed by a state digit: 'A' with 'V' gives 2 and 5, so
    // "25"; 'W' with 'A' gives "12". An unknown letter leaves its digit out, so 'X' with 'N' is
    // just "0".
    const struct
    {
        int row, role;
        QVariant expected;
    } cases[] = {
        {0, LogBookAlertModel::DateRole, "01/01/2026"},
        {0, LogBookAlertModel::UtcRole, "03:00:05"},
        {0, LogBookAlertModel::TimeZoneRole, "-01:30"},
        {0, LogBookAlertModel::LatRole, "54°30.000'N"},
        {0, LogBookAlertModel::LonRole, "003°15.000'W"},
        {0, LogBookAlertModel::TypeRole, "25"},
        {0, LogBookAlertModel::CategoryRole, "B"},
        {0, LogBookAlertModel::IdRole, 3056},
        {0, LogBookAlertModel::DescrRole, QString::fromUtf8("HDOP exceeded: 4,5 > 4 — GNSS")},
        {1, LogBookAlertModel::TimeZoneRole, "+03:00"},
        {1, LogBookAlertModel::LatRole, "N/D"},
        {1, LogBookAlertModel::LonRole, "N/D"},
        {1, LogBookAlertModel::TypeRole, "12"},
        {2, LogBookAlertModel::TimeZoneRole, "00:00"},
        {2, LogBookAlertModel::TypeRole, "0"},  // an unknown priority adds no digit
    };
    for (const auto& c : cases)
        EXPECT_EQ(model.data(model.index(c.row, 0), c.role), c.expected) << c.row << " " << c.role;
    EXPECT_EQ(model.columnCount(), 12);
    // A row has no children, so asking for columns below one gives 0. An unsupported role, or a
    // row past the last of the three, gives an invalid variant.
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 0);
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.data(model.index(3, 0), LogBookAlertModel::TypeRole).isValid());
    EXPECT_EQ(model.roleNames().value(LogBookAlertModel::DescrRole), "descrRole");
    EXPECT_EQ(LogBookAlertModel::typeCode('E', 'Q'), "3");
}

TEST_F(AlarmRecords, RecordsOfTheAlertManagerCarryTheirStatesAndWhereTheShipWas)
{
    // Checks the model's signals and indexes during the refresh and aborts the run on the first
    // breach.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto hdop = alerts->createKey("", "HDOP", 3056);
    // Raised before the ship has a position, so this first record reads N/D.
    alerts->raise(hdop, bam::Caution, bam::CategoryB, L"HDOP", L"HDOP exceeded", L"HDOP exceeded");
    book->setShipPosition(54.5, 3.25);
    const auto depth = alerts->createKey("", "Depth", 3024);
    alerts->raise(depth, bam::Alarm, bam::CategoryA, L"Depth", L"Shallow water", L"Shallow water");
    alerts->acknowledge(depth);
    // Each change of state adds a record with the position of that moment. The HDOP alert
    // therefore has a position in its last record, though it had none in its first.
    alerts->rectify(hdop);
    ASSERT_TRUE(refreshed());
    ASSERT_EQ(model.rowCount(), 4);
    const struct
    {
        const char *type, *lat;
        int id;
    } rows[] = {
        {"05", "N/D", 3056},
        {"25", "54°30.000'N", 3024},
        {"22", "54°30.000'N", 3024},
        {"00", "54°30.000'N", 3056},
    };
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(text(row, LogBookAlertModel::TypeRole), rows[row].type);
        EXPECT_EQ(text(row, LogBookAlertModel::LatRole), rows[row].lat);
        EXPECT_EQ(model.data(model.index(row, 0), LogBookAlertModel::IdRole).toInt(), rows[row].id);
    }
    EXPECT_EQ(lastTableCall(*book).operation, "getAlarms");
    // The refresh takes seconds and the logbook takes milliseconds: 4000000000 becomes
    // 4000000000000.
    EXPECT_EQ(lastTableCall(*book).arguments, "0, 4000000000000, 0");
}

TEST_F(AlarmRecords, DrawingCentringAndTheChartsSelection)
{
    model.setObjectsVisibility(true);
    EXPECT_FALSE(model.isObjectsVisible()) << "nothing to draw";
    EXPECT_FALSE(model.isBusy());

    // The second record has no position, which the centring checks below rely on.
    ASSERT_TRUE(book->seed(std::vector<LogRecordAlarm>{alarmAt(1000, 'A', 'V', 55.0, 4.0), alarmAt(2000, 'W', 'N')}));
    ASSERT_TRUE(refreshed());
    // A known centre away from the alarm, so that a call that should do nothing can be told from
    // one that moves the chart.
    main->fakeScene()->setCenter(QGeoCoordinate(50.0, 1.0));
    model.centerByAlarm(0);
    EXPECT_EQ(charttest::sceneCentre(main), QGeoCoordinate(50.0, 1.0)) << "not while the alarms are not drawn";

    QSignalSpy busy(&model, &LogBookAlertModel::busyChanged);
    model.setObjectsVisibility(true);
    ASSERT_TRUE(idleModel());
    // One change to busy and one back. Both alarms reach the layer, even the one without a
    // position, and they are handed over on a thread other than the test's.
    EXPECT_EQ(busy.count(), 2);
    EXPECT_EQ(drawn(), 2u);
    EXPECT_NE(layer->lastThread(), std::this_thread::get_id());

    model.centerByAlarm(1);  // no position: the chart stays
    EXPECT_EQ(charttest::sceneCentre(main), QGeoCoordinate(50.0, 1.0));
    // Row 2 is past the end of the two rows and is ignored.
    model.centerByAlarm(2);
    EXPECT_EQ(charttest::sceneCentre(main), QGeoCoordinate(50.0, 1.0));
    model.centerByAlarm(0);
    EXPECT_NEAR(charttest::sceneCentre(main).latitude(), 55.0, 1e-9);

    QSignalSpy selected(&model, &LogBookAlertModel::selectRow);
    // The row sits in the low 32 bits of the value: 0x100000000 has zeros there and selects row 0.
    // The values 2 and 0xFFFFFFFF match neither row, so no signal is sent.
    const struct
    {
        uint64_t value;
        int row;  // -1: nothing selected
    } picks[] = {{1, 1}, {2, -1}, {0xFFFFFFFFull, -1}, {0x100000000ull, 0}};
    for (const auto& p : picks) {
        selected.clear();
        model.highlightAlert(p.value);
        if (p.row < 0) {
            EXPECT_EQ(selected.count(), 0) << p.value;
        } else {
            ASSERT_EQ(selected.count(), 1) << p.value;
            EXPECT_EQ(selected[0][0].toInt(), p.row);
        }
    }

    model.setObjectsVisibility(false);
    ASSERT_TRUE(idleModel());
    EXPECT_EQ(drawn(), 0u);
    // Drawn once more, so that the refresh has something to hide.
    model.setObjectsVisibility(true);
    ASSERT_TRUE(idleModel());
    ASSERT_TRUE(refreshed());
    EXPECT_FALSE(model.isObjectsVisible()) << "a refresh hides the alarms";
    EXPECT_EQ(drawn(), 0u);
}

TEST_F(AlarmRecords, RefreshWithoutAnOpenLogbookKeepsTheRows)
{
    ASSERT_TRUE(book->seed(std::vector<LogRecordAlarm>{alarmAt(1000, 'A', 'V')}));
    ASSERT_TRUE(refreshed());
    const struct
    {
        const char* what;
        std::function<void()> spoil;
        const char* logged;
    } cases[] = {
        {"closed", [&] { book->setOpen(false); }, "Logbook database is not open"},
        {"missing", [&] { env.app->setLogBook({}); }, "External logbook is nullptr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        // Cleared for each case, so the expected line must come from this refresh.
        env.logger->clear();
        ASSERT_TRUE(refreshed());
        EXPECT_EQ(model.rowCount(), 1);
        EXPECT_TRUE(env.logger->contains(c.logged));
    }
}

}  // namespace
}  // namespace logbook_test

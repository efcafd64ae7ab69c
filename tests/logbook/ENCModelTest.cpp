// The ENC records table over the SQLite stand-in: the row texts in local time, a missing or
// closed logbook, the kept drawing choice, and the rows exposed in batches.
#include <QAbstractItemModelTester>

#include "LogbookFixture.h"
#include "logbook/ENCModel.h"
#include "common/TestSupport.h"

// Each test seeds the fixture's logbook with ENC records, refreshes the model from it and then
// checks the rows, the signals or the calls that reached the logbook. The model takes the records
// in on a refresh and keeps its rows afterwards, so seeding comes first. A refresh or a show is
// framed by busyChanged, and the tests wait for the model to fall idle before they count anything.
ECS_STARTS_THREADS;

namespace logbook_test {
namespace {

using korvel::ecs::gui::ENCModel;

// Time is in milliseconds and the offset in minutes, so 120 reads as +02:00; a test sets the other
// fields it checks itself.
LogRecordEnc encRecord(int64_t time, int32_t utcOffset, const std::string& cell)
{
    LogRecordEnc r;
    r.time = time;
    r.utcOffset = utcOffset;
    r.cellName = cell;
    return r;
}

class EncTable : public LogbookFixture
{
protected:
    // An invalid value turns into an empty string here, so checks for absent data call data()
    // directly.
    QString text(int row, int role) const { return model.data(model.index(row, 0), role).toString(); }

    ENCModel model;
};

TEST_F(EncTable, RowTexts)
{
    // The zone is fixed before any time is built, because the dates below are local: midnight on 2
    // November in Berlin is still 1 November in UTC.
    ScopedZone zone("Europe/Berlin");
    LogRecordEnc first = encRecord(localMs(2026, 3, 4, 9, 15, 30), 120, "ZZ5SKV01");
    first.lat = 54.5;
    // The sign becomes the hemisphere and the fraction becomes minutes: 0.25 of a degree is 15,
    // giving 003°15.000'W.
    first.lon = -3.25;
    first.issueDate = static_cast<uint32_t>(QDateTime(QDate(2025, 11, 2), QTime(0, 0)).toSecsSinceEpoch());
    first.editionNumber = 4;
    first.updateNumber = 12;
    first.updateDate = 0;
    LogRecordEnc second = encRecord(localMs(2026, 3, 4, 18, 0, 0), -300, "ZZ5SKV01");
    second.issueDate = 0;
    second.updateDate = static_cast<uint32_t>(QDateTime(QDate(2026, 1, 31), QTime(23, 30)).toSecsSinceEpoch());
    ASSERT_TRUE(book->seed(std::vector<LogRecordEnc>{first, second}));
    ASSERT_TRUE(refreshAll(model));
    ASSERT_EQ(model.rowCount(), 2);

    const struct
    {
        int row, role;
        const char* expected;
    } cases[] = {
        {0, ENCModel::DateRole, "04/03/2026"},
        {0, ENCModel::TimeRole, "09:15:30"},
        {0, ENCModel::TimeZoneRole, "+02:00"},
        {0, ENCModel::LatRole, "54°30.000'N"},
        {0, ENCModel::LonRole, "003°15.000'W"},
        {0, ENCModel::NameRole, "ZZ5SKV01"},
        {0, ENCModel::MapReleaseDateRole, "02.11.2025"},
        {0, ENCModel::NumberEditionRole, "4"},
        {0, ENCModel::NumberReleaseRole, "12"},
        {0, ENCModel::DateReleaseRole, "n/d"},
        {1, ENCModel::DateRole, "04/03/2026"},  // one cell twice on one day: one section
        {1, ENCModel::TimeZoneRole, "-05:00"},
        {1, ENCModel::MapReleaseDateRole, "01.01.1970"},  // no "n/d" for the issue date
        {1, ENCModel::DateReleaseRole, "31.01.2026"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(c.row, c.role), c.expected) << c.row << " " << c.role;

    EXPECT_EQ(model.columnCount(), 7);
    // The table is flat, so a valid parent has neither columns nor rows.
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_FALSE(model.data(model.index(2, 0), ENCModel::NameRole).isValid()) << "beyond the records";
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::DisplayRole).isValid());
    EXPECT_EQ(model.roleNames().value(ENCModel::DateReleaseRole), "dateReleaseRole");
    EXPECT_EQ(lastTableCall(*book).operation, "getEnc");
    EXPECT_EQ(lastTableCall(*book).arguments, "0, 4000000000000, 0");
}

TEST_F(EncTable, MissingOrClosedLogbookKeepsTheRows)
{
    ASSERT_TRUE(book->seed(std::vector<LogRecordEnc>{encRecord(1000, 0, "A"), encRecord(2000, 0, "B")}));
    ASSERT_TRUE(refreshAll(model));
    for (const Away& c : awayCases("Logbook database is not open")) {
        SCOPED_TRACE(c.what);
        c.spoil();
        // Cleared after the logbook is spoilt, so the message looked for below can only come from
        // this refresh.
        env.logger->clear();
        QSignalSpy busy(&model, &ENCModel::busyChanged);
        ASSERT_TRUE(refreshAll(model));
        EXPECT_EQ(model.rowCount(), 2);
        // Busy goes on and off again even when the read fails; the model must not stay busy.
        EXPECT_EQ(busy.count(), 2);
        EXPECT_TRUE(env.logged(c.logged));
    }
}

TEST_F(EncTable, ShowingKeepsTheChoiceAndDrawsNothing)
{
    ASSERT_TRUE(book->seed(std::vector<LogRecordEnc>{encRecord(1000, 0, "A")}));
    ASSERT_TRUE(refreshAll(model));
    // Counted after the first refresh, so that only calls made by showing would change the number.
    const size_t calls = tableCalls(*book).size();
    QSignalSpy busy(&model, &ENCModel::busyChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setObjectsVisibility(true);
    EXPECT_TRUE(model.isObjectsVisible());
    ASSERT_TRUE(idle(model));
    model.setObjectsVisibility(true);  // the same choice: nothing
    // Gives a wrongly started second worker time to signal; one worker accounts for two changes,
    // on and off.
    QTest::qWait(20);
    EXPECT_EQ(busy.count(), 2) << "one show worker";
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(tableCalls(*book).size(), calls) << "nothing asked of the host";
    EXPECT_TRUE(model.isObjectsVisible());

    ASSERT_TRUE(refreshAll(model));
    EXPECT_FALSE(model.isObjectsVisible()) << "a refresh takes the choice back";
}

TEST_F(EncTable, LongWindowStaysConsistentUnderTheTester)
{
    std::vector<LogRecordEnc> rows;
    for (int i = 0; i < 700; ++i)
        rows.push_back(encRecord(1000 + i * 1000, 60, "C" + std::to_string(i)));
    ASSERT_TRUE(book->seed(rows));
    // Attached before the refresh, so the tester follows the reset and each batch of rows, and
    // aborts on the first inconsistency.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(refreshAll(model));
    // Rows come in batches, so the count reaches 700 only after fetching until the model has no
    // more.
    while (model.canFetchMore({}))
        model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 700);
    EXPECT_EQ(text(699, ENCModel::NameRole), "C699");
}

}  // namespace
}  // namespace logbook_test

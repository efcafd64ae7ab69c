// The raw sentences table over the SQLite stand-in: the row texts, the column switches kept in
// the common data, a closed logbook and a failed query, and a long window fetched to its end.
#include <QAbstractItemModelTester>

#include "LogbookFixture.h"
#include "logbook/SentencesModel.h"
#include "settings/CommonData.h"
#include "settings/Settings.h"
#include "common/TestSupport.h"

// Seeds raw sensor records into the fixture's logbook, refreshes a SentencesModel and compares
// what its roles return with literal texts. The column tests go through the application's common
// data instead: one model writes a switch, and a newly built model has to read it back. The tests
// on a lost logbook and a failed query tell two outcomes apart: rows kept from the refresh before,
// and rows replaced by the part that arrived.
ECS_STARTS_THREADS;

namespace logbook_test {
namespace {

using korvel::ecs::gui::SentencesModel;
using korvel::ecs::settings::CommonData;

// Leaves the sensor fields and the UTC offset at the record's own defaults, so a test sets only
// those it checks.
LogRecordRawSensorData rawSentence(int64_t time, const std::string& content, int32_t dataType = 0)
{
    LogRecordRawSensorData r;
    r.time = time;
    r.content = content;
    r.dataType = dataType;
    return r;
}

class SentencesTable : public LogbookFixture
{
protected:
    // Turns the value into a string, so numbers such as the priority 2 compare as "2". An invalid
    // value would give an empty string, which is why the row beyond the end is checked through
    // data() directly.
    QString text(int row, int role) const { return model->data(model->index(row, 0), role).toString(); }
    CommonData* common() const { return env.app->GetSettings()->commonData(); }

    std::unique_ptr<SentencesModel> model = std::make_unique<SentencesModel>();
};

TEST_F(SentencesTable, RowTexts)
{
    // Fixes the local zone, so that the expected dates and times don't depend on the machine
    // running the test.
    ScopedZone zone("Europe/Berlin");
    LogRecordRawSensorData gga = rawSentence(localMs(2026, 5, 6, 23, 59, 58), "$GPGGA,<b>&amp;\"x\"*47", 0);
    // The offset is in minutes and feeds the time zone column alone: 180 reads "+03:00", while the
    // time stays the local 23:59:58 and is not shifted. The second record's -330 is five and a
    // half hours, "-05:30", which also covers the sign with a part hour.
    gga.utcOffset = 180;
    gga.sensorId = "GP";
    gga.sensorName = "GNSS 1";
    gga.sensorPriority = 2;
    gga.sensorActive = true;
    LogRecordRawSensorData other = rawSentence(localMs(2026, 5, 7, 0, 0, 1), "$RATTM", 13);
    other.utcOffset = -330;
    ASSERT_TRUE(book->seed(std::vector<LogRecordRawSensorData>{gga, other}));
    ASSERT_TRUE(refreshAll(*model));
    ASSERT_EQ(model->rowCount(), 2);

    using M = SentencesModel;
    const struct
    {
        int row, role;
        const char* expected;
    } cases[] = {
        {0, M::DateRole, "06/05/2026"},
        {0, M::TimeRole, "23:59:58"},
        {0, M::TimeZoneRole, "+03:00"},
        {0, M::SensorIdRole, "GP"},
        {0, M::SensorNameRole, "GNSS 1"},
        {0, M::SensorPriorityRole, "2"},
        {0, M::SensorActiveRole, "Primary"},
        {0, M::DatatypeRole, "GNSS Lat/Lon"},
        {0, M::ContentRole, "$GPGGA,<b>&amp;\"x\"*47"},  // shown as it came
        {1, M::DateRole, "07/05/2026"},
        {1, M::TimeZoneRole, "-05:30"},
        {1, M::SensorActiveRole, "Secondary"},
        {1, M::DatatypeRole, "ARPA RSD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(c.row, c.role), c.expected) << c.row << " " << c.role;
    // Ids are compared with each other and not with fixed numbers: rows seeded together get
    // consecutive ids, in the order they are shown.
    EXPECT_EQ(text(0, M::IdRole).toULongLong() + 1, text(1, M::IdRole).toULongLong());
    EXPECT_EQ(model->columnCount(), 10) << "although the page shows at most eight";
    // A table has no children, so a valid parent index has to report no columns.
    EXPECT_EQ(model->columnCount(model->index(0, 0)), 0);
    EXPECT_FALSE(model->data(model->index(2, 0), M::ContentRole).isValid());

    // Codes without a name, whether in a gap (11), past the end (32) or negative, all have to give
    // "N/D".
    const std::pair<int32_t, const char*> types[] = {
        {11, "N/D"}, {32, "N/D"}, {-1, "N/D"}, {13, "ARPA RSD"}, {31, "Navigation status"}, {23, "Distress info"}};
    for (const auto& [type, name] : types)
        EXPECT_EQ(M::dataTypeText(type), name) << type;
}

TEST_F(SentencesTable, ColumnSwitchesKeptInTheCommonData)
{
    // First start: the built-in common data holds an empty list.
    const QVariantMap defaults = model->visibilityColumns();
    EXPECT_EQ(defaults, (QVariantMap{{"cbUtc", true},
                                     {"cbTimeZone", false},
                                     {"cbSensorId", false},
                                     {"cbSensorName", true},
                                     {"cbSensorPriority", false},
                                     {"cbSensorActive", false},
                                     {"cbDatatype", true},
                                     {"cbContent", false}}));

    QSignalSpy changed(model.get(), &SentencesModel::visibilityColumnsChanged);
    model->setVisibilityColumn("cbContent", true);
    EXPECT_EQ(changed.count(), 1);
    const QVariantMap stored = common()->getCommonData(CommonData::LOGBOOK_RAWDATA_COLUMNS_VISIBLE).toMap();
    // Changing one switch stores the whole map, all eight keys, and not just the changed one.
    EXPECT_EQ(stored.size(), 8);
    EXPECT_TRUE(stored.value("cbContent").toBool());
    EXPECT_TRUE(SentencesModel().visibilityColumns().value("cbContent").toBool()) << "the next model";

    // A stored map replaces the defaults as a whole, so a key it lacks is not filled in. Values
    // must be real booleans: "yes" and 1 both read as false. Something that is not a map, like the
    // empty list, brings the defaults back.
    const struct
    {
        const char* what;
        QVariant stored;
        QVariantMap read;
    } cases[] = {
        {"only the content", QVariantMap{{"cbContent", true}}, QVariantMap{{"cbContent", true}}},
        {"not booleans", QVariantMap{{"cbContent", "yes"}, {"cbUtc", 1}, {"cbTimeZone", true}},
         QVariantMap{{"cbContent", false}, {"cbUtc", false}, {"cbTimeZone", true}}},
        {"an empty list", QVariantList{}, defaults},
    };
    for (const auto& c : cases) {
        common()->setCommonData(CommonData::LOGBOOK_RAWDATA_COLUMNS_VISIBLE, c.stored);
        EXPECT_EQ(SentencesModel().visibilityColumns(), c.read) << c.what;
    }
    SentencesModel added;
    added.setVisibilityColumn("cbNew", true);
    EXPECT_TRUE(added.visibilityColumns().value("cbNew").toBool()) << "a new key is added";
}

TEST_F(SentencesTable, ClosedOrMissingLogbookKeepsTheRowsAndAFailedQueryShowsWhatCame)
{
    ASSERT_TRUE(book->seed(
        std::vector<LogRecordRawSensorData>{rawSentence(1000, "a"), rawSentence(2000, "b"), rawSentence(3000, "c")}));
    ASSERT_TRUE(refreshAll(*model));
    // The table logs the same line for both.
    for (const Away& c : awayCases("External logbook is nullptr")) {
        SCOPED_TRACE(c.what);
        c.spoil();
        // Emptied for each case, as both cases expect the same line and the first one's would
        // satisfy the second.
        env.logger->clear();
        ASSERT_TRUE(refreshAll(*model));
        EXPECT_EQ(model->rowCount(), 3);
        EXPECT_TRUE(env.logged(c.logged));
    }

    // Undoes both ways of losing the logbook, so that the next refresh reaches the query and fails
    // there.
    book->setOpen(true);
    env.app->setLogBook(book);
    // The query delivers one row and then fails. The count drops from 3 to 1, so the partial
    // result replaces the old rows, unlike with a lost logbook.
    book->failAfter("getRawSensorData", 1);
    ASSERT_TRUE(refreshAll(*model));
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_TRUE(env.logged("select failed"));
}

TEST_F(SentencesTable, FetchedToTheEndUnderTheTester)
{
    std::vector<LogRecordRawSensorData> rows;
    for (int i = 0; i < 1000; ++i)
        rows.push_back(rawSentence(1000 + i * 100, "$GPVTG," + std::to_string(i), 3));
    ASSERT_TRUE(book->seed(rows));
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(refreshAll(*model));
    // Rows are exposed piece by piece, as a view would ask for them, and the tester checks the
    // model's signals at each step. Fatal mode ends the run at the first broken rule.
    while (model->canFetchMore({}))
        model->fetchMore({});
    EXPECT_EQ(model->rowCount(), 1000);
    EXPECT_EQ(text(999, SentencesModel::ContentRole), "$GPVTG,999");
    ASSERT_TRUE(refreshAll(*model));  // a second list replaces the first, under the tester
}

}  // namespace
}  // namespace logbook_test

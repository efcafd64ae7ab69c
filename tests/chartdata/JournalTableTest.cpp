// The chart installation journal: records of the logbook as rows dated at their own moment,
// refresh and export on worker threads of the model's own, refused while busy, and the export
// range over the rows whatever order the logbook gave them in.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "ChartDataFixture.h"
#include "chartdata/JournalTable.h"
#include "common/ScopedZone.h"
#include "common/TestSupport.h"

// Runs a JournalTable against a simulated logbook seeded with four records, two of which yield no
// rows. A refresh starts a worker that reads the logbook, and loadFinished then tells the test
// thread that rows and busy flag can be checked. A gate on the logbook's read call holds the
// worker at a known point, so the busy and destruction tests do not depend on timing. Export takes
// its range from the rows already loaded, so a successful refresh has to come first.
ECS_STARTS_THREADS;

namespace {

using namespace chartdatatest;
using korvel::ecs::gui::JournalTable;

// 15 January and 15 July 2026, 10:00 UTC.
constexpr qint64 kWinter = 1'768'471'200'000;
// In the Berlin zone of the fixture the two moments have different offsets: 10:00 UTC is 11:00
// +01:00 in January and 12:00 +02:00 in July. One offset applied to all rows would therefore show.
constexpr qint64 kSummer = 1'784'109'600'000;

// Returns void because ASSERT_TRUE leaves by a plain return; a failed insert ends this helper, not
// the SetUp calling it.
void seed(sim::FakeLogBook& logbook, qint64 time, const std::string& text)
{
    LogRecordEncInstall record;
    record.time = time;
    record.action = 0;
    record.text = text;
    uint64_t id = 0;
    ASSERT_TRUE(logbook.addEncInstall(record, id));
}

// Members are destroyed in reverse order, so the tester goes before the table it watches and the
// table before the environment.
struct Journal : ::testing::Test
{
    testsupport::ScopedZone zone{"Europe/Berlin"};
    ChartDataEnv env;
    JournalTable table;
    QAbstractItemModelTester tester{&table, QAbstractItemModelTester::FailureReportingMode::Fatal};

    void SetUp() override
    {
        // Gives two rows, a and b. The last record's bare string gives one more, and the two
        // between give none, so a full refresh shows three.
        seed(*env.logbook, kWinter, R"({"results":["a","b"]})");
        seed(*env.logbook, kWinter + 1000, "not json");
        seed(*env.logbook, kWinter + 2000, R"({"other":["x"]})");
        seed(*env.logbook, kSummer, R"({"results":"c"})");
    }

    // The spy exists before the refresh starts, so the signal cannot be missed. The default range
    // is in seconds and reaches past kSummer, which is 1784109600. False means a timeout or a
    // table still busy.
    bool refreshed(const QString& from = "0", const QString& to = "4000000000")
    {
        QSignalSpy done(&table, &JournalTable::loadFinished);
        table.refresh(from, to);
        return done.wait(testsupport::scaled(20000)) && !table.isBusy();
    }

    QStringList column(int role) const
    {
        QStringList values;
        for (int row = 0; row < table.rowCount(); ++row)
            values << table.data(table.index(row), role).toString();
        return values;
    }
};

TEST_F(Journal, RowsOfEachRecordDatedAtTheirOwnMoment)
{
    for (bool newestFirst : {false, true}) {
        SCOPED_TRACE(newestFirst);
        env.logbook->setNewestFirst(newestFirst);
        ASSERT_TRUE(refreshed());
        // Rows keep the logbook's order of records, each record's lines in their order.
        QStringList results = column(JournalTable::ResultRole);
        QStringList dates = column(JournalTable::DateRole);
        if (newestFirst) {
            // Newest first gives c, a, b; moving the first item to index 2 restores a, b, c for
            // the shared checks below.
            results.move(0, 2);
            dates.move(0, 2);
        }
        EXPECT_EQ(results, (QStringList{"a", "b", "c"}));
        ASSERT_EQ(dates.size(), 3);
        EXPECT_EQ(dates[0], dates[1]);
        EXPECT_TRUE(dates[0].startsWith("15.01.2026 11:00:00 ")) << dates[0].toStdString();
        EXPECT_TRUE(dates[0].endsWith("+01:00")) << dates[0].toStdString();
        EXPECT_TRUE(dates[2].startsWith("15.07.2026 12:00:00 ")) << dates[2].toStdString();
        EXPECT_TRUE(dates[2].endsWith("+02:00")) << dates[2].toStdString();
    }
    EXPECT_FALSE(table.isJournalEmpty());
    EXPECT_EQ(table.roleNames().value(257), "dateRole");
    EXPECT_EQ(table.roleNames().value(258), "resultRole");
    EXPECT_FALSE(table.data(table.index(0), 300).isValid());

    // Moments in seconds; a text that is not a number is 0.
    ASSERT_TRUE(refreshed("abc", QString::number(kWinter / 1000)));
    // The upper bound equals the first record's own moment and still includes it, while c lies
    // outside. The logbook gets the bound in milliseconds: 1768471200 becomes 1768471200000.
    EXPECT_EQ(column(JournalTable::ResultRole), (QStringList{"a", "b"}));
    const auto calls = env.logbook->journal();
    EXPECT_EQ(calls.back().arguments, "0, " + std::to_string(kWinter) + ", 1");
}

TEST_F(Journal, FailuresLeaveNoRowsAndSayWhy)
{
    env.logbook->setOpen(false);
    // loadFinished must come after a failed read too, otherwise this wait would run into its
    // timeout.
    ASSERT_TRUE(refreshed());
    EXPECT_TRUE(table.isJournalEmpty());
    EXPECT_TRUE(env.logged("select failed"));
    env.app->setLogBook(std::weak_ptr<ILogBook>());
    ASSERT_TRUE(refreshed());
    EXPECT_TRUE(env.logged("logbook is nullptr"));
}

TEST_F(Journal, WorkerThreadsRefuseNewWorkWhileBusyAndNameThemselves)
{
    auto gate = env.logbook->hold("getEncInstall");
    QSignalSpy done(&table, &JournalTable::loadFinished);
    table.refresh("0", "4000000000");
    EXPECT_TRUE(table.isBusy());
    ASSERT_TRUE(gate->waitHeld());
    // The worker names itself (the kernel keeps 15 bytes).
    EXPECT_TRUE(testsupport::threadNames().contains("JournalTable re"));
    QSignalSpy exported(&table, &JournalTable::exportFinished);
    table.refresh("0", "1");
    table.exportInstallResults(env.media);
    EXPECT_TRUE(env.logged("journal is busy: refresh refused", 3));
    EXPECT_TRUE(env.logged("journal is busy: export refused", 3));
    gate->open();
    ASSERT_TRUE(done.wait(testsupport::scaled(20000)));
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(exported.count(), 0);
    // The refused refresh asked for seconds 0 to 1, where no record lies; three rows show that
    // only the first range was loaded.
    EXPECT_EQ(table.rowCount(), 3);
}

TEST_F(Journal, WorkerThreadsOfADestroyedModelWriteNothing)
{
    auto gate = env.logbook->hold("getEncInstall");
    auto doomed = std::make_unique<JournalTable>();
    doomed->refresh("0", "4000000000");
    ASSERT_TRUE(gate->waitHeld());
    // reset() blocks until the worker ends, and the worker is waiting at the gate. Another thread
    // has to open it, or the test would deadlock.
    std::thread opener([gate] { gate->open(); });
    doomed.reset();  // joins its worker
    opener.join();
    QCoreApplication::processEvents();
}

TEST_F(Journal, ExportsFromTheEarliestToTheLatestRow)
{
    QSignalSpy exported(&table, &JournalTable::exportFinished);
    table.exportInstallResults(env.media);
    // Without rows there is no range, so the failure is signalled inside the call itself, with no
    // wait, and the logbook is not asked to export.
    ASSERT_EQ(exported.count(), 1);
    EXPECT_FALSE(exported.takeFirst().at(0).toBool());
    for (const auto& call : env.logbook->calls())
        EXPECT_NE(call, "exportRecords");

    env.logbook->setNewestFirst(true);
    ASSERT_TRUE(refreshed());
    table.exportInstallResults(env.media + "/USB0");
    ASSERT_TRUE(exported.wait(testsupport::scaled(20000)));
    EXPECT_TRUE(exported.takeFirst().at(0).toBool());
    EXPECT_FALSE(table.isBusy());
    const auto calls = env.logbook->journal();
    const auto exportCall =
        std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.operation == "exportRecords"; });
    ASSERT_NE(exportCall, calls.end());
    // With the newest record first, the first row is July and the last January. The range still
    // runs from kWinter to kSummer, so it cannot be taken from the first and last rows in order.
    EXPECT_EQ(exportCall->arguments, "9:" + std::to_string(kWinter) + "-" + std::to_string(kSummer) + " formats 0 1, " +
                                         (env.media + "/USB0").toStdString());
    const QStringList files = QDir(env.media + "/USB0").entryList(QDir::Files);
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const QString& f) { return f.startsWith("enc_install_"); }));
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const QString& f) { return f.endsWith(".sqlite"); }));

    // A path naming a regular file: the export fails, the rows stay.
    QFile plain(env.media + "/file");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    table.exportInstallResults(plain.fileName() + "/x");
    ASSERT_TRUE(exported.wait(testsupport::scaled(20000)));
    EXPECT_FALSE(exported.takeFirst().at(0).toBool());
    EXPECT_TRUE(env.logged("export error"));
    EXPECT_EQ(table.rowCount(), 3);
}

}  // namespace

// The logbook table frame through the track table over the SQLite stand-in: window and
// interval, workers and busy, lazy rows, the rows' texts, column switches, drawing on the chart,
// the distance and the picked point.
#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QGeoCoordinate>

#include <GeographicLib/Geodesic.hpp>

#include "LogbookFixture.h"
#include "common/ExtractedTexts.h"
#include "common/TestSupport.h"
#include "logbook/LogbookTexts.h"
#include "logbook/StandartPositionModel.h"
#include "settings/CommonData.h"
#include "settings/Settings.h"

// Drives a StandartPositionModel the way the page would: refresh takes a window in seconds, a
// worker queries the logbook, and the rows appear after a model reset between two busy changes.
// Holding a logbook call freezes the worker, which lets tests start a second refresh or destroy
// the model in the middle of one. The later tests work on rows already loaded, for the distance
// and for finding the row of a picked point. The last test needs no model and compares the GNSS
// mode texts with what is extracted from the source.
ECS_STARTS_THREADS;

namespace logbook_test {
namespace {

using korvel::ecs::gui::StandartPositionModel;
using korvel::ecs::settings::CommonData;

TEST_F(TrackTable, WindowAndIntervalAsGiven)
{
    // Before any refresh the window is the current local day, from midnight to 23:59:59, with no
    // interval.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(model->getFromUInt(), quint64(QDateTime(today, QTime(0, 0)).toMSecsSinceEpoch()));
    EXPECT_EQ(model->getToUInt(), quint64(QDateTime(today, QTime(23, 59, 59)).toMSecsSinceEpoch()));
    EXPECT_EQ(model->getOffset(), 0);

    // Seconds become milliseconds, so "10", "20", 60 gives 10000, 20000 and an offset of 60000. A
    // negative bound is raised to 0, which keeps the unsigned getters from wrapping round to a
    // huge time.
    const struct
    {
        const char *from, *to;
        int offset;
        const char *fromMs, *toMs;
    } cases[] = {
        {"10", "20", 60, "10000", "20000"},
        {"x", "", 0, "0", "0"},  // not a number counts as 0
        {"-5", "20", 1, "0", "20000"},
    };
    for (const auto& c : cases) {
        model->refresh(c.from, c.to, c.offset);
        // Read before waiting for idle: refresh has to set the window itself, on the calling
        // thread, and not leave it to the worker.
        EXPECT_EQ(model->getFrom(), c.fromMs) << c.from;
        EXPECT_EQ(model->getTo(), c.toMs) << c.to;
        EXPECT_EQ(model->getOffset(), c.offset * 1000);
        ASSERT_TRUE(idle(*model));
    }
    EXPECT_EQ(model->getFromUInt(), 0u);
    EXPECT_EQ(model->getToUInt(), 20000u);
}

TEST_F(TrackTable, WorkerThreadsSecondRefreshWhileHeldReadsTheSecondWindow)
{
    QSignalSpy busy(model.get(), &StandartPositionModel::busyChanged);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    // Held at isOpen, which comes before the track query, so the worker has not yet passed a
    // window on when the second refresh changes it. Held in getTrack, it would already have used
    // the first one.
    const auto gate = book->hold("isOpen");
    model->refresh("10", "20", 0);
    ASSERT_TRUE(gate->waitHeld());

    // The worker names itself as the system keeps it (15 bytes).
    EXPECT_TRUE(testsupport::threadNames().contains("StandartPosM re"));

    model->refresh("30", "40", 60);
    EXPECT_TRUE(model->isBusy());
    gate->open();
    ASSERT_TRUE(idle(*model));
    EXPECT_EQ(trackCalls(), (std::vector<std::string>{"30000, 40000, 60000"})) << "one worker, the second window";
    // Asserted, since the next lines index both entries. The second refresh joins the running one,
    // so busy rises once and falls once, and the model resets once.
    ASSERT_EQ(busy.count(), 2);
    EXPECT_TRUE(busy[0][0].toBool());
    EXPECT_FALSE(busy[1][0].toBool());
    EXPECT_EQ(reset.count(), 1);
    EXPECT_NE(lastTableCall(*book).thread, std::this_thread::get_id()) << "queries run off the GUI thread";
}

TEST_F(TrackTable, MissingOrClosedLogbookKeepsTheRows)
{
    load({track(1000), track(2000)});
    // The track table logs the same line for both.
    for (const Away& c : awayCases("External logbook is nullptr")) {
        SCOPED_TRACE(c.what);
        c.spoil();
        env.logger->clear();
        // New spies for each case, so the counts cover this refresh alone. Even without a logbook,
        // busy rises and falls and the model resets once, with the same two rows afterwards.
        QSignalSpy busy(model.get(), &StandartPositionModel::busyChanged);
        QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
        model->refresh("0", "4000000000", 0);
        ASSERT_TRUE(idle(*model));
        EXPECT_EQ(model->rowCount(), 2);
        EXPECT_EQ(busy.count(), 2);
        EXPECT_EQ(reset.count(), 1);
        EXPECT_TRUE(env.logged(c.logged));
    }
}

TEST_F(TrackTable, FailedQueryShowsWhatTheHostFilled)
{
    load({track(1000), track(2000), track(3000)});
    // One of the three rows arrives before the failure, and that one is shown in place of the
    // earlier three.
    book->failAfter("getTrack", 1);
    model->refresh("0", "4000000000", 0);
    ASSERT_TRUE(idle(*model));
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_TRUE(env.logged("select failed"));
}

TEST_F(TrackTable, WorkerThreadsModelDestroyedWhileItsWorkerIsHeld)
{
    // Counted while no worker runs. A worker's own hold on the logbook shows as a higher count, so
    // a return to this number tells that the worker has let go.
    const long unused = book.use_count();
    const auto gate = book->hold("getTrack");
    model->refresh("0", "10", 0);
    ASSERT_TRUE(gate->waitHeld());
    QElapsedTimer timer;
    timer.start();
    // The gate is still closed here, so the worker cannot finish and the destructor has to give up
    // waiting. Opening the gate first would leave that path untested.
    model.reset();  // waits a bounded time, then lets the worker go on alone
    EXPECT_LT(timer.elapsed(), 5000);
    gate->open();
    EXPECT_TRUE(testsupport::waitFor([&] { return gate->held() == 0; }, 5000));
    // The worker's end finds no model to tell; it must have let the logbook go before the
    // fixture's logger does (a fixed pause was too short on a loaded machine).
    EXPECT_TRUE(testsupport::waitFor([&] { return book.use_count() == unused; }, 10000));
}

TEST_F(TrackTable, LongWindowIsExposedInBatches)
{
    std::vector<LogRecordTrack> rows;
    for (int64_t t = 0; t < 10000; ++t)
        rows.push_back(track(1000 + t * 1000));
    load(rows);
    // One batch is exposed right after the load, although all 10000 rows were queried. The rest
    // comes through fetchMore.
    EXPECT_EQ(model->rowCount(), StandartPositionModel::kBatch);
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    while (model->canFetchMore({}))
        model->fetchMore({});
    EXPECT_EQ(model->rowCount(), 10000);
    EXPECT_EQ(model->columnCount(), 17);
    // Rows count from 0, so 9999 is the last one and 10000 the first beyond it.
    EXPECT_FALSE(value(10000, StandartPositionModel::TimeRole).isValid()) << "a row beyond the list";
}

TEST_F(TrackTable, RowTexts)
{
    // The texts show minutes with three decimals and a letter for the sign: 60.5 is 60°30.000'N
    // and -5.25 is 005°15.000'W.
    LogRecordTrack full = track(QDateTime(QDate(2026, 1, 9), QTime(15, 30, 5)).toMSecsSinceEpoch(), 60.5, -5.25);
    full.id = 0;
    full.utcOffset = -90;
    full.modeIndicator = 'D';
    // Stored in metres per second and shown in knots: 5.0 * 3600 / 1852 is 9.72, shown as "9.7".
    full.sog = 5.0;
    full.hdg = 181.0;
    // Rounding to one decimal gives 360.0, which has to wrap to 0.0. Wrapping before rounding
    // would miss it, as 359.96 is still below 360.
    full.cog = 359.96;
    full.bladeRotation = 850;
    full.bladeReversal = -15;
    full.depth = 12.34;
    // Carries only a time, a zero offset and an unknown mode, so its other columns show what a
    // missing value looks like.
    LogRecordTrack bare;
    bare.time = full.time + 1000;
    bare.utcOffset = 0;
    bare.modeIndicator = 'x';
    load({full, bare});
    ASSERT_EQ(model->rowCount(), 2);

    using M = StandartPositionModel;
    EXPECT_EQ(text(0, M::DateRole), "09/01/2026");
    EXPECT_EQ(text(0, M::TimeRole), "15:30:05");
    EXPECT_EQ(text(0, M::TimeZoneRole), "-01:30");
    EXPECT_EQ(text(0, M::LatRole), "60°30.000'N");
    EXPECT_EQ(text(0, M::LonRole), "005°15.000'W");
    EXPECT_EQ(text(0, M::NavModeRole), "Differential");
    EXPECT_EQ(text(0, M::SpeedRole), "9.7");
    EXPECT_EQ(text(0, M::HdgRole), "181.0°");
    EXPECT_EQ(text(0, M::CogRole), "0.0") << "359.96: north, never 360.0";
    EXPECT_EQ(text(0, M::BladeRotationRole), "850.0");
    EXPECT_EQ(text(0, M::BladeReversalRole), "-15.0°");
    EXPECT_EQ(text(0, M::DptRole), "12.3");
    EXPECT_EQ(text(0, M::CrcRole), "N/D");

    EXPECT_EQ(text(1, M::TimeZoneRole), "00:00");
    EXPECT_EQ(text(1, M::LatRole), "N/D");
    EXPECT_EQ(text(1, M::NavModeRole), "") << "an unknown mode";
    // A missing speed is the number -1 and not "N/D" as for the position, so the raw value is
    // compared and not its text.
    EXPECT_EQ(value(1, M::SpeedRole), QVariant(-1));
    EXPECT_EQ(value(1, M::StwRole), QVariant(-1));
    EXPECT_EQ(text(1, M::HdopRole), "N/D");
    EXPECT_FALSE(value(1, Qt::UserRole + 100).isValid());

    EXPECT_EQ(M::zoneText(330), "+05:30");
    // Codes are case-sensitive: 'E' is dead reckoning and 'e' is estimated.
    const std::pair<int32_t, const char*> modes[] = {{'0', "N/D"},       {'A', "Autonomous"}, {'E', "Dead Reckoning"},
                                                     {'F', "Float RTK"}, {'M', "Manual"},     {'N', "Invalid"},
                                                     {'P', "Precision"}, {'R', "RTK"},        {'S', "Simulator"},
                                                     {'V', "Not valid"}, {'e', "Estimated"}};
    for (const auto& [code, name] : modes)
        EXPECT_EQ(M::modeText(code), name) << char(code);
}

TEST_F(TrackTable, ColumnSwitchesFromTheCommonData)
{
    CommonData* common = env.app->GetSettings()->commonData();
    ASSERT_NE(common, nullptr);
    const QVariantMap defaults = model->visibilityColumns();
    EXPECT_EQ(defaults.size(), 11);
    // Iterating over a QVariantMap yields its values, so this checks that every default switch is
    // on.
    EXPECT_TRUE(std::all_of(defaults.cbegin(), defaults.cend(), [](const QVariant& v) { return v.toBool(); }));
    EXPECT_FALSE(defaults.contains("cbTimeMarks"));

    common->setCommonData(CommonData::LOGBOOK_STDPOS_COLUMNS_VISIBLE,
                          QVariantMap{{"cbHDOP", false}, {"cbCOG", "yes"}, {"cbTimeMarks", true}});
    StandartPositionModel stored;
    EXPECT_EQ(stored.visibilityColumns(), (QVariantMap{{"cbHDOP", false}, {"cbCOG", false}, {"cbTimeMarks", true}}))
        << "the stored map replaces the defaults; what is not a boolean is off";

    QSignalSpy changed(&stored, &StandartPositionModel::visibilityColumnsChanged);
    // The switch is written back to the common data at once, with no separate save.
    stored.setVisibilityColumn("cbDpt", true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(common->getCommonData(CommonData::LOGBOOK_STDPOS_COLUMNS_VISIBLE).toMap().value("cbDpt"), true);
}

TEST_F(TrackTable, NoChartNoDrawing)
{
    load({track(1000), track(2000)});
    model->setObjectsVisibility(true);
    ASSERT_TRUE(idle(*model));
    EXPECT_TRUE(env.logged("main scene is nullptr"));
    // load() made the one query that is expected. A second would mean that the rows were read
    // again although there is no scene to draw them on.
    EXPECT_EQ(trackCalls().size(), 1u) << "the refresh's query only: nothing to draw on, nothing read";
    EXPECT_TRUE(model->isObjectsVisible()) << "only the layer's own refusal clears the flag";
}

TEST_F(TrackTable, DistanceOverNeighboursWithAPosition)
{
    // 1852 m apart along a meridian.
    double lat2 = 0, lon2 = 0;
    // The azimuth 0 points due north, so the end point keeps the longitude. 1852 m is one nautical
    // mile, the unit of the distance, hence the expected 1.0.
    GeographicLib::Geodesic::WGS84().Direct(60.0, 5.0, 0.0, 1852.0, lat2, lon2);
    const auto distance = [&](const std::vector<LogRecordTrack>& rows) {
        // Each list gets a new logbook and a new model, so no rows from the call before count
        // towards the distance.
        book = std::make_shared<sim::FakeLogBook>();
        env.app->setLogBook(book);
        model = std::make_unique<StandartPositionModel>();
        if (!rows.empty())
            load(rows);
        // Both spies are created after the load, so the two busy changes belong to the calculation
        // and not to the refresh.
        QSignalSpy calculated(model.get(), &StandartPositionModel::trackDistanceCalculated);
        QSignalSpy busy(model.get(), &StandartPositionModel::busyChanged);
        EXPECT_TRUE(model->calculateTrackDistance());
        EXPECT_TRUE(calculated.wait(testsupport::scaled(10000)));
        EXPECT_FALSE(model->isBusy()) << "busy falls before the distance is told";
        EXPECT_EQ(busy.count(), 2);
        // No signal gives -1.0, which matches none of the expected distances, so it can't pass for
        // a track of length zero.
        return calculated.isEmpty() ? -1.0 : calculated[0][0].toDouble();
    };
    EXPECT_NEAR(distance({track(1000, 60.0, 5.0), track(2000, lat2, lon2)}), 1.0, 1e-9);
    // The middle row has no position, so neither pair of neighbours is complete and nothing is
    // added, though the outer points are a mile apart.
    EXPECT_NEAR(distance({track(1000, 60.0, 5.0), track(2000, std::nullopt), track(3000, lat2, lon2)}), 0.0, 1e-12)
        << "no bridging over a row without position";
    EXPECT_EQ(distance({track(1000)}), 0.0);
    EXPECT_EQ(distance({}), 0.0);

    // Without the SDK the call still returns true but starts no work: busy does not change, and
    // only the log tells. A caller can't take the return value as a promise that a distance will
    // follow.
    env.app->setSdkManager({});
    QSignalSpy busy(model.get(), &StandartPositionModel::busyChanged);
    EXPECT_TRUE(model->calculateTrackDistance());
    EXPECT_TRUE(busy.isEmpty());
    EXPECT_TRUE(env.logged("sdk is nullptr"));
}

TEST_F(TrackTable, PickedPointSelectsItsRow)
{
    // Only odd rows have a position, so point p lies in row 2p + 1: point 0 in row 1, point 1 in
    // row 3, point 299 in row 599. Points are counted over rows with a position, not over all
    // rows.
    std::vector<LogRecordTrack> rows = {track(1000, std::nullopt)};
    for (int64_t t = 1; t < 600; ++t)
        rows.push_back(track(1000 + t * 1000, t % 2 ? std::optional<double>(60.0) : std::nullopt));
    load(rows);
    QSignalSpy selected(model.get(), &StandartPositionModel::selectRow);
    const std::pair<uint64_t, int> cases[] = {{0, 1}, {1, 3}, {299, 599}};
    for (const auto& [point, row] : cases) {
        model->highlightTrackPoint(point);
        ASSERT_EQ(selected.count(), 1) << point;
        // takeFirst also empties the spy, so the count of 1 holds again for the next point.
        EXPECT_EQ(selected.takeFirst()[0].toInt(), row);
        EXPECT_GT(model->rowCount(), row) << "the row is exposed before it is selected";
    }
    // The 300 positions are numbered 0 to 299, so 300 is the first that matches no row, and no row
    // may be selected.
    model->highlightTrackPoint(300);
    EXPECT_TRUE(selected.isEmpty());
}

// The GNSS mode texts the tables show are texts the translation extractor finds, in the context
// they are translated in.
TEST(LogbookTexts, GnssModesAreFoundForTranslation)
{
    // Gives no value when the extraction tool is absent, and the test is then skipped instead of
    // failing.
    const auto texts = testsupport::extractedTexts({testsupport::sourceDir() + "/src/logbook/LogbookTexts.cpp"});
    if (!texts)
        GTEST_SKIP() << "no lupdate (the Qt tools package) to extract the texts with";
    for (char code : {'0', 'A', 'D', 'E', 'F', 'M', 'N', 'P', 'R', 'S', 'V'}) {
        const QString text = korvel::ecs::gui::logbookText::gnssMode(code, {});
        // Checked first, so that a code without a text is reported as such and not as one missing
        // from the extracted list.
        ASSERT_FALSE(text.isEmpty()) << code;
        EXPECT_TRUE(texts->value("LogbookTexts").contains(text)) << text.toStdString();
    }
}

}  // namespace
}  // namespace logbook_test

// The shipped chart data set and the default NMEA log that sails through it.
#include <gtest/gtest.h>

#include <set>

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "ChartData.h"
#include "common/TestSupport.h"
#include "nmea/NmeaDecoder.h"

using sim::ChartStore;

namespace {

// Both tests build paths from the source tree, so the result does not depend on the directory the
// test runs in.
QString repoFile(const QString& relative)
{
    return testsupport::sourceDir() + "/" + relative;
}

// Area objects of the cell's class at the point.
int areasAt(const sim::FakeChartCell& cell, int classCode, const QPointF& lonLat)
{
    // Each object adds 0 or 1, so two overlapping areas of the class count as 2. The point is x =
    // longitude, y = latitude.
    int n = 0;
    for (const auto& object : cell.features)
        n += object->classCode == classCode && sim::areaContains(object->geometry, lonLat);
    return n;
}

}  // namespace

TEST(DemoData, ChartsLoadWithoutErrorsAndTheDefaultRootIsTheRepositorys)
{
    const QString root = repoFile("data/charts");
    // A checkout without the chart data skips this test instead of failing it.
    if (!QFile::exists(root + "/enc_storage"))
        GTEST_SKIP() << "no data/charts in " << root.toStdString();
    QStringList errors;
    const auto store = ChartStore::load(root, &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    ASSERT_EQ(store->cellsByScale().size(), 2u);
    // Canonical paths resolve links and "..", so two spellings of one directory compare equal. The
    // check runs only while ECS_CHART_DATA is unset or empty.
    if (qEnvironmentVariableIsEmpty("ECS_CHART_DATA")) {
        EXPECT_EQ(QFileInfo(ChartStore::defaultRoot()).canonicalFilePath(), QFileInfo(root).canonicalFilePath());
    }
    // Every class the drawing knows is there.
    std::set<int> classes;
    for (const auto& cell : store->cellsByScale()) {
        for (const auto& object : cell->features)
            classes.insert(object->classCode);
    }
    for (int wanted : {71, 30, 42, 43, 129, 86, 159, 153, 17, 7, 119, 44})
        EXPECT_TRUE(classes.count(wanted)) << wanted;
}

TEST(DemoData, DefaultLogIsValidAndSailsOnWaterInsideTheApproachChart)
{
    QFile log(repoFile("data/nmea/default.nmea"));
    const QString root = repoFile("data/charts");
    if (!log.open(QIODevice::ReadOnly) || !QFile::exists(root + "/enc_storage"))
        GTEST_SKIP() << "no data/nmea/default.nmea or data/charts";
    const auto store = ChartStore::load(root);
    // The assertion must come before back(), which is undefined on an empty list.
    ASSERT_FALSE(store->cellsByScale().empty());
    const auto approach = store->cellsByScale().back();  // the best chart

    // One decoder reads the whole log, so the malformed count checked at the end covers all its
    // lines.
    sim::NmeaDecoder decoder;
    int64_t lastTime = 0;
    int positions = 0;
    int badChecksums = 0;
    QTextStream in(&log);
    while (!in.atEnd()) {
        const std::string line = in.readLine().toStdString();
        const auto result = decoder.decode(line);
        // The corrupt sentence must pass here too: a bad checksum is reported beside the outcome,
        // not as a different one.
        ASSERT_EQ(result.outcome, sim::NmeaDecoder::Outcome::Decoded) << line;
        // One water temperature sentence is corrupt on purpose: the demo's sensor trouble.
        if (result.badChecksum) {
            ++badChecksums;
            EXPECT_EQ(line.substr(3, 3), "MTW") << line;
        }
        if (result.logTimeMs) {
            // Equal times are allowed, since several sentences may share one moment; only a step
            // back fails.
            EXPECT_GE(*result.logTimeMs, lastTime) << line;
            lastTime = *result.logTimeMs;
        }
        if (line.rfind("$GPGGA", 0) == 0) {
            // ddmm.mmmm fields 2 and 4.
            const QStringList f = QString::fromStdString(line).split(',');
            // Degrees are the first two digits, the rest is minutes: "5430.00" gives 54 + 30.00 /
            // 60 = 54.5. Longitude has three degree digits.
            const double lat = f[2].left(2).toDouble() + f[2].mid(2).toDouble() / 60.0;
            const double lon = f[4].left(3).toDouble() + f[4].mid(3).toDouble() / 60.0;
            ASSERT_TRUE(approach->contains(lat, lon)) << line;
            const QPointF at(lon, lat);
            EXPECT_EQ(areasAt(*approach, 71, at), 0) << "on land: " << line;
            // Exactly one area of class 42 must hold each fix: 0 would be a gap in the chart, 2 an
            // overlap.
            EXPECT_EQ(areasAt(*approach, 42, at), 1) << line;
            ++positions;
        }
    }
    // Without a minimum, a log with no position sentence would pass, as the checks in the loop
    // would not run.
    EXPECT_GE(positions, 180);  // minutes of sailing at one fix a second
    EXPECT_EQ(badChecksums, 1);
    EXPECT_EQ(decoder.stats().malformed, 0u);
}

/*
 * Replays a recorded NMEA log through the fake engine and compares what the engine makes of it
 * with the JSON that the log's own generator script predicts. Sentences are fed second by second:
 * each GGA sentence with a new time first closes the previous second with a pass, which ticks the
 * targets and samples their CPA and the SART's lost state, and then moves the clock. Targets and
 * alerts read that one clock variable, so it has to be set before the sentences of a second go in.
 * The alert journal and the collected samples are judged after the last pass. Without a working
 * python3 the test is skipped.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "FakeAlertsManager.h"
#include "FakeSdkManager.h"
#include "common/TestSupport.h"
#include "sdk/IOwnShipManager.h"

ECS_STARTS_THREADS;

namespace {

// What make_traffic_log.py says the engine will make of its log.
QJsonObject predictions()
{
    // An empty object stands for every failure: a script that does not start, runs too long,
    // crashes or returns an error, and output that is not a JSON object. The caller skips the test
    // on it.
    QProcess script;
    script.start("python3", {testsupport::sourceDir() + "/tools/make_traffic_log.py", "--predictions"});
    if (!script.waitForFinished(testsupport::scaled(60000)) || script.exitStatus() != QProcess::NormalExit ||
        script.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(script.readAllStandardOutput()).object();
}

double degrees(const QString& value, const QString& hemisphere, int degreeDigits)
{
    // NMEA packs degrees and minutes into one number, with two digits of degrees for latitude and
    // three for longitude: "5430.00" gives 54 + 30 / 60 = 54.5, and "00300.00" with W gives -3.
    const double d = value.left(degreeDigits).toDouble() + value.mid(degreeDigits).toDouble() / 60.0;
    return hemisphere == "S" || hemisphere == "W" ? -d : d;
}

// The smallest CPA sampled for one ship and the second it was seen; cpa stays empty until a sample
// counts.
struct Least
{
    std::optional<double> cpa;
    int at = -1;
};

}  // namespace

// The demo log played through the engine at once, its clock following the log's time: the
// alarm, the lost SART and the least CPAs come when the script that wrote the log says.
TEST(TrafficLogTest, TheEngineMeetsTheLogsPredictions)
{
    const QJsonObject predicted = predictions();
    if (predicted.isEmpty())
        GTEST_SKIP() << "python3 could not run tools/make_traffic_log.py";
    QFile log(testsupport::sourceDir() + "/data/nmea/traffic.nmea");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));

    sim::FakeSdkManager engine;
    auto alerts = std::make_shared<sim::FakeAlertsManager>();
    engine.setAlertsManager(alerts);
    sim::FakeTargets& targets = engine.fakeTargets();
    const int64_t startMs = QDateTime::fromString(predicted.value("start").toString(), Qt::ISODate).toMSecsSinceEpoch();
    int64_t nowMs = startMs;
    // Both clocks capture nowMs by reference, so setting the variable moves the engine's time at
    // once.
    targets.setClock([&] { return nowMs; });
    alerts->setClock([&] { return nowMs; });
    auto own = engine.fakeOwnShipManager().fakeOwnShip(0);

    std::map<unsigned long, Least> least;
    std::map<int, bool> lostAt;  // second -> SART lost after that second's pass
    const unsigned long sart = predicted.value("sart").toObject().value("mmsi").toVariant().toULongLong();
    // Closes one second: sets the clock, lets the engine recompute, then samples. A ship without a
    // target or without both values is passed over for that second.
    auto pass = [&](int second) {
        nowMs = startMs + second * 1000;
        targets.tick(nowMs);
        for (const QJsonValue& ship : predicted.value("ships").toArray()) {
            const auto mmsi = ship.toObject().value("mmsi").toVariant().toULongLong();
            const auto target = targets.target(ITarget::Ais, mmsi);
            QVariant cpa, tcpa;
            if (!target || !target->getAttributeValue(52049, cpa) || !target->getAttributeValue(52050, tcpa))
                continue;
            const double t = tcpa.toDouble();
            // A sample counts only while the closest approach lies ahead and TCPA is at most 12; a
            // negative TCPA means it has passed. The strict comparison keeps the earliest second
            // among equal values.
            if (std::isfinite(t) && t >= 0 && t <= 12.0 && (!least[mmsi].cpa || cpa.toDouble() < *least[mmsi].cpa))
                least[mmsi] = {cpa.toDouble(), second};
        }
        QVariant lost;
        const auto s = targets.target(ITarget::Ais, sart);
        // False as long as the SART has no target or no such attribute.
        lostAt[second] = s && s->getAttributeValue(52060, lost) && lost.toBool();
    };

    // -1 until the first GGA sentence, so no pass runs before there is a second to close.
    int second = -1;
    while (!log.atEnd()) {
        const QString line = QString::fromLatin1(log.readLine()).trimmed();
        // Cuts off the checksum, which would otherwise cling to the last field. Without a '*'
        // indexOf gives -1 and left() returns the whole line.
        const QStringList f = line.left(line.indexOf('*')).split(',');
        if (line.startsWith("$GPGGA")) {
            const QString hhmmss = f.value(1);
            // Seconds from the full hour in which the log starts. With a start at 12:00:00,
            // "120130" gives 0 * 3600 + 1 * 60 + 30 = 90. Adding t to startMs below relies on the
            // start being on the hour.
            const int t =
                (hhmmss.mid(0, 2).toInt() - QDateTime::fromMSecsSinceEpoch(startMs, Qt::UTC).time().hour()) * 3600 +
                hhmmss.mid(2, 2).toInt() * 60 + hhmmss.mid(4, 2).toInt();
            // Runs before the clock moves on, when everything sent in the old second has been fed.
            if (second >= 0 && t != second)
                pass(second);
            second = t;
            nowMs = startMs + t * 1000;
            own->setPosition(QGeoCoordinate(degrees(f.value(2), f.value(3), 2), degrees(f.value(4), f.value(5), 3)));
        } else if (line.startsWith("$GPRMC")) {
            own->setAttribute(VAC_SpeedOverGround, f.value(7).toDouble());
            own->setAttribute(VAC_CourseOverGround, f.value(8).toDouble());
        } else if (line.startsWith("$HEHDT")) {
            own->setAttribute(VAC_Heading, f.value(1).toDouble());
        } else if (line.startsWith('!')) {
            engine.aisManager()->addSentences({line.toStdString()});
        }
    }
    // No GGA sentence follows the last second, so its pass has to be made here.
    pass(second);

    // Every sentence decoded; own ship's echo made no target; about ten targets.
    EXPECT_EQ(targets.aisStats().skippedTotal(), 0u);
    // Own ship's transponder report is kept apart from the other targets; its MMSI is taken from
    // there to show that the ordinary list does not hold it.
    std::shared_ptr<ITarget> ownTarget;
    ASSERT_TRUE(engine.aisManager()->getOwnShipTarget(ownTarget));
    unsigned long ownMmsi = 0;
    ownTarget->getId(ownMmsi);
    EXPECT_FALSE(targets.target(ITarget::Ais, ownMmsi));
    EXPECT_EQ(targets.count(ITarget::Ais), 10u);

    // The one alarm rises and clears when predicted (a second either way for rounding).
    const QJsonArray alarms = predicted.value("alarms").toArray();
    ASSERT_EQ(alarms.size(), 1);
    const QJsonObject alarm = alarms[0].toObject();
    const std::string title = "CPA" + alarm.value("mmsi").toVariant().toString().toStdString();
    std::vector<int64_t> raised, rectified;
    for (const auto& call : alerts->journal()) {
        if (call.alertId != 3050)
            continue;
        EXPECT_EQ(call.title, title) << call.text();
        if (call.op == "raise")
            raised.push_back((call.timeMs - startMs) / 1000);
        if (call.op == "rectify")
            rectified.push_back((call.timeMs - startMs) / 1000);
    }
    // Exactly one of each, checked with ASSERT because the elements are read right after.
    ASSERT_EQ(raised.size(), 1u);
    ASSERT_EQ(rectified.size(), 1u);
    EXPECT_NEAR(raised[0], alarm.value("start").toInt(), 1);
    EXPECT_NEAR(rectified[0], alarm.value("end").toInt(), 1);

    // The SART is lost when its silence reaches 6 minutes.
    const int lost = predicted.value("sart").toObject().value("lost").toInt();
    // Testing the second before as well pins the change to one exact second, where the alarm above
    // has a second's leeway.
    EXPECT_FALSE(lostAt[lost - 1]);
    EXPECT_TRUE(lostAt[lost]);
    std::printf(
        "alarm raised at %lld s (script %d), rectified at %lld s (script %d); SART lost at %d s, as the script says\n",
        static_cast<long long>(raised[0]), alarm.value("start").toInt(), static_cast<long long>(rectified[0]),
        alarm.value("end").toInt(), lost);

    for (const QJsonValue& value : predicted.value("ships").toArray()) {
        const QJsonObject ship = value.toObject();
        SCOPED_TRACE(ship.value("name").toString().toStdString());
        // A ship that was never sampled gets an empty entry here, which the check for ships
        // without a prediction accepts.
        const Least& mine = least[ship.value("mmsi").toVariant().toULongLong()];
        // Null means that the script predicts no least CPA for this ship, so it must have no
        // sample or none at 2.1 or below.
        if (ship.value("leastCpa").isNull()) {
            EXPECT_TRUE(!mine.cpa || *mine.cpa > 2.1);
        } else {
            ASSERT_TRUE(mine.cpa);
            EXPECT_NEAR(*mine.cpa, ship.value("leastCpa").toDouble(), 0.01);
        }
    }
}

// Route monitoring as it runs on the console: a route file stored through the route store, own
// ship's fixes as NMEA sentences through the sensor intake, the voyage processor's own tracking
// timer stepping the engine stand-in, and the alerts that stand in the alert manager.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <map>
#include <string>
#include <vector>

#include "FakeAlertsManager.h"
#include "VoyageFixture.h"
#include "common/TestSupport.h"
#include "korvel/event_dispatch/Events.h"
#include "nmea/NmeaDecoder.h"
#include "routes/VoyageParameters.h"
#include "routes/VoyageWidgetModel.h"
#include "settings/VesselSettings.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace routemonitoringtest {

using namespace voyagetest;
using korvel::ecs::settings::VesselSettings;
using korvel::ecs::voyage::parameter;

constexpr double kKnots14 = 14.0 * 1852.0 / 3600.0;  // m/s

struct RoutePoint
{
    QGeoCoordinate position;
    double radiusNm = 0.0;  // 0 writes none
    double xtdNm = 0.0;  // of the leg arriving here; 0 writes no leg element
};

QByteArray rtz(const QString& name, const std::vector<RoutePoint>& points)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<route xmlns=\"http://www.cirm.org/RTZ/1/0\" version=\"1.0\">\n"
                                  " <routeInfo routeName=\"%1\"/>\n <waypoints>\n")
                       .arg(name);
    for (size_t i = 0; i < points.size(); ++i) {
        const RoutePoint& p = points[i];
        text += QStringLiteral("  <waypoint id=\"%1\" name=\"W%2\"%3>\n")
                    .arg(i)
                    .arg(i + 1)
                    .arg(p.radiusNm > 0 ? QStringLiteral(" radius=\"%1\"").arg(p.radiusNm) : QString());
        text += QStringLiteral("   <position lat=\"%1\" lon=\"%2\"/>\n")
                    .arg(p.position.latitude(), 0, 'f', 9)
                    .arg(p.position.longitude(), 0, 'f', 9);
        if (p.xtdNm > 0)
            text += QStringLiteral("   <leg starboardXTD=\"%1\" portsideXTD=\"%1\"/>\n").arg(p.xtdNm);
        text += QStringLiteral("  </waypoint>\n");
    }
    text += QStringLiteral(" </waypoints>\n</route>\n");
    return text.toUtf8();
}

QByteArray rmcSentence(const QDateTime& time, const QGeoCoordinate& p, double sog, double cog)
{
    const auto angle = [](double degrees, int width) {
        const double a = std::abs(degrees);
        const int whole = static_cast<int>(a);
        return QStringLiteral("%1%2")
            .arg(whole, width, 10, QLatin1Char('0'))
            .arg((a - whole) * 60.0, 8, 'f', 5, QLatin1Char('0'));
    };
    const QString body = QStringLiteral("GPRMC,%1,A,%2,%3,%4,%5,%6,%7,%8,,,A")
                             .arg(time.toString(QStringLiteral("hhmmss.zzz")).left(9))
                             .arg(angle(p.latitude(), 2))
                             .arg(p.latitude() < 0 ? "S" : "N")
                             .arg(angle(p.longitude(), 3))
                             .arg(p.longitude() < 0 ? "W" : "E")
                             .arg(sog, 0, 'f', 1)
                             .arg(cog, 0, 'f', 1)
                             .arg(time.toString(QStringLiteral("ddMMyy")));
    return QByteArray::fromStdString(sim::withChecksum(body.toStdString()));
}

// A path along waypoints: the fix `metres` along it, placed from the nearer waypoint of its leg
// so that a few metres about a waypoint stay a few metres on any earth model.
struct Path
{
    std::vector<QGeoCoordinate> points;

    std::pair<QGeoCoordinate, double> at(double metres) const
    {
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const QGeoCoordinate &from = points[i], &to = points[i + 1];
            const double length = from.distanceTo(to);
            const double course = from.azimuthTo(to);
            const bool last = i + 2 == points.size();
            if (metres > length && !last) {
                metres -= length;
                continue;
            }
            if (metres < length / 2)
                return {from.atDistanceAndAzimuth(metres, course), course};
            if (metres <= length)
                return {to.atDistanceAndAzimuth(length - metres, to.azimuthTo(from)), course};
            // Beyond the last waypoint, on along the last leg.
            return {to.atDistanceAndAzimuth(metres - length, from.azimuthTo(to) + 180 - to.azimuthTo(from)), course};
        }
        return {points.front(), 0.0};
    }
};

struct RouteMonitoringTest : VoyageFixture
{
    QTemporaryDir dir;
    sim::NmeaDecoder decoder;
    QDateTime time = QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC);

    void SetUp() override
    {
        VoyageFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The route store's word goes to the host's log, as on the console: without the shared
        // RTZ schemas (a clone without ../shared/data) the files are checked structurally and
        // the store says so there, which is no fault of the monitoring.
        env.routesDb->setLogger(env.logger);
        voyage->setIntervalMs(20);
        voyage->initialize();
    }

    // Stored as the route list's import stores a file; the route as listed.
    std::shared_ptr<Route> import(const QString& name, const std::vector<RoutePoint>& points)
    {
        const QString path = dir.filePath(name + ".rtz");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rtz(name, points));
        file.close();
        auto* routes = env.app->GetRoutes();
        QSignalSpy added(routes, &korvel::ecs::Routes::routeAdded);
        EXPECT_TRUE(routes->importRoute(path, false, {})) << env.routesDb->lastError().toStdString();
        std::shared_ptr<Route> route;
        if (!added.isEmpty())
            routes->getRoute(added.back().at(0).toString(), route);
        return route;
    }

    // One fix from the GNSS receiver, through the sensor intake as the host delivers it.
    void fix(const QGeoCoordinate& position, double sogKn, double cog)
    {
        time = time.addSecs(1);
        auto decoded = decoder.decode(rmcSentence(time, position, sogKn, cog).toStdString());
        ASSERT_EQ(decoded.outcome, sim::NmeaDecoder::Outcome::Decoded) << decoded.reason;
        for (const auto& event : decoded.events)
            events.ProcessEvent(static_cast<int>(Events::SensorData), EventIdentity::empty(), std::any(event));
    }

    // A fix, then the tracking step that sees it.
    void sail(const QGeoCoordinate& position, double sogKn, double cog)
    {
        fix(position, sogKn, cog);
        QSignalSpy step(voyage, &VoyageProcessor::voyageParametersChanged);
        ASSERT_TRUE(step.wait(testsupport::scaled(5000)));
    }

    // The track through the route's first three waypoints, own ship on it `before` metres short of
    // the second one, and the route active.
    Path activatedShortOfWp2(const std::shared_ptr<Route>& route, double before, double sogKn)
    {
        const Path path{{route->waypoints[0].position, route->waypoints[1].position, route->waypoints[2].position}};
        const auto [position, cog] = path.at(path.points[0].distanceTo(path.points[1]) - before);
        fix(position, sogKn, cog);
        activateSettled(route);
        return path;
    }

    int next() const
    {
        const auto p = voyage->lastVoyageParameters();
        return p ? parameter<int>(*p, VP_NextWaypoint).value_or(-1) : -1;
    }

    // The voyage alerts standing now: "TwolIn WOL: 86.0, 5 min", ...
    std::vector<std::string> standing() const
    {
        std::vector<std::string> shown;
        for (const auto& alert : env.alerts->alerts()) {
            if (alert->isActive())
                shown.push_back(alert->title() + " " + QString::fromStdWString(alert->shortText()).toStdString());
        }
        return shown;
    }
};

using Standing = std::vector<std::string>;

// 1 km legs at 90°, 86° and 116°: the 4° turn at W2 lasts 3.2 m either side of it, less than the
// 7.2 m a fix step covers at 14 kn, and falls between two fixes.
TEST_F(RouteMonitoringTest, AWheelOverAlertEndsWithItsTurnWhenTheTurnIsNotSampled)
{
    const QGeoCoordinate w1(54.4890, 2.9300);
    const QGeoCoordinate w2 = w1.atDistanceAndAzimuth(1000, 90);
    const QGeoCoordinate w3 = w2.atDistanceAndAzimuth(1000, 86);
    const QGeoCoordinate w4 = w3.atDistanceAndAzimuth(1000, 116);
    auto route = import(QStringLiteral("WolTest2"), {{w1, 0.05, 0}, {w2, 0.05, 0.1}, {w3, 0.05, 0.1}, {w4, 0.05, 0.1}});
    ASSERT_NE(route, nullptr);
    const Path path{{route->waypoints[0].position, route->waypoints[1].position, route->waypoints[2].position,
                     route->waypoints[3].position}};
    const double toW2 = path.points[0].distanceTo(path.points[1]);
    const double toW3 = toW2 + path.points[1].distanceTo(path.points[2]);

    // Fixes every second at 14 kn, one 3.5 m before W2 and the next 3.7 m past it.
    double along = toW2 - 3.5 - 20 * kKnots14;
    auto [position, cog] = path.at(along);
    fix(position, 14.0, cog);
    activateSettled(route);
    std::map<std::string, Standing> seen;
    for (; along < toW3 + 100; along += kKnots14) {
        std::tie(position, cog) = path.at(along);
        sail(position, 14.0, cog);
        if (along < toW2 - 3)
            seen["approaching W2"] = standing();
        else if (along < toW2 + 30 && next() == 2)
            seen["past W2"] = standing();
        else if (along > toW3 - 20 && along < toW3)
            seen["turning at W3"] = standing();
    }
    EXPECT_EQ(seen["approaching W2"], (Standing{"TwolIn WOL: 86.0, 5 min"}));
    // The turn at W2 is behind: its warning ends and the next turn's comes at once.
    EXPECT_EQ(seen["past W2"], (Standing{"TwolIn WOL: 116.0, 5 min"}));
    // The turn names the course it turns onto.
    EXPECT_EQ(seen["turning at W3"], (Standing{"TurnCourse WOL: 116.0"}));
    EXPECT_EQ(standing(), Standing{}) << "past the last turn";
}

// Without the last turn the warning of W2 must not outlive it.
TEST_F(RouteMonitoringTest, NoWheelOverWarningStandsAfterTheLastTurn)
{
    const QGeoCoordinate w1(54.4890, 2.9300);
    const QGeoCoordinate w2 = w1.atDistanceAndAzimuth(1000, 90);
    const QGeoCoordinate w3 = w2.atDistanceAndAzimuth(1000, 86);
    auto route = import(QStringLiteral("WolTest"), {{w1, 0.05, 0}, {w2, 0.05, 0.1}, {w3, 0.05, 0.1}});
    ASSERT_NE(route, nullptr);
    const Path path{{route->waypoints[0].position, route->waypoints[1].position, route->waypoints[2].position}};
    const double toW2 = path.points[0].distanceTo(path.points[1]);
    auto [position, cog] = path.at(toW2 - 3.5 - 5 * kKnots14);
    fix(position, 14.0, cog);
    activateSettled(route);
    for (double along = toW2 - 3.5 - 5 * kKnots14; along < toW2 + 60 * kKnots14; along += kKnots14) {
        std::tie(position, cog) = path.at(along);
        sail(position, 14.0, cog);
    }
    EXPECT_EQ(next(), 2);
    EXPECT_EQ(standing(), Standing{});
    const auto wol = env.alerts->alert("TwolIn", 3028);
    ASSERT_NE(wol, nullptr) << "raised while W2 lay ahead";
    EXPECT_EQ(wol->state(), korvel::bam::RectifiedUnacknowledged);
}

// A sharp turn ahead: 122 m outside the first leg, inside its corridor, 2.4 km before H2.
TEST_F(RouteMonitoringTest, AHairpinAheadKeepsTheVoyageOnItsFirstLeg)
{
    auto route = import(QStringLiteral("Hairpin"),
                        {{{54.4890, 2.9300}, 0, 0}, {{54.4890, 2.9700}, 0, 0.1}, {{54.4905, 2.9310}, 0, 0.1}});
    ASSERT_NE(route, nullptr);
    fix({54.4901, 2.9330}, 10.0, 90.0);
    activateSettled(route);
    const double metresPerSecond = 10.0 * 1852.0 / 3600.0;
    for (int second = 0; second < 45; ++second) {
        SCOPED_TRACE(second);
        const QGeoCoordinate here = QGeoCoordinate(54.4901, 2.9330).atDistanceAndAzimuth(second * metresPerSecond, 90);
        sail(here, 10.0, 90.0);
        EXPECT_EQ(next(), 1);
        const auto p = voyage->lastVoyageParameters();
        ASSERT_NE(p, nullptr);
        EXPECT_GT(parameter<double>(*p, VP_DistanceToEnd).value_or(0), 2.4);
        EXPECT_NEAR(parameter<double>(*p, VP_CurrentLegCourse).value_or(0), 90.0, 0.1);
    }
    EXPECT_EQ(env.alerts->alert("TurnCourse", 3028), nullptr);
}

// A route file without cross-track limits is monitored with the vessel's own: taken on import,
// or by the engine for a route stored without them some other way.
TEST_F(RouteMonitoringTest, ARouteWithoutLimitsGetsTheVesselsAndItsAlarm)
{
    auto* vessel = env.app->GetSettings()->vesselSettings();
    vessel->setSetting(VesselSettings::DEVIATION_PORT, 0.05, false);
    vessel->setSetting(VesselSettings::DEVIATION_STBD, 0.08, false);
    struct Case
    {
        const char* name;
        double xtdNm;  // in the file
        double port, starboard;  // as stored
    };
    const Case cases[] = {{"NoXtd", 0.0, 0.05, 0.08}, {"WithXtd", 0.1, 0.1, 0.1}, {"StoredBare", 0.0, 0.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RoutePoint> points{
            {{54.4890, 2.93}, 0, 0}, {{54.4890, 2.96}, 0, c.xtdNm}, {{54.4890, 2.99}, 0, c.xtdNm}};
        std::shared_ptr<Route> route;
        if (c.port > 0) {
            route = import(QString::fromLatin1(c.name), points);
        } else {
            // Stored by the host's database from the file, not imported through the store.
            QFile file(dir.filePath("bare.rtz"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(rtz(QString::fromLatin1(c.name), points));
            file.close();
            QString uid;
            ASSERT_TRUE(env.routesDb->importRouteFile(file.fileName(), uid, false, {}));
            route = std::make_shared<Route>();
            ASSERT_TRUE(env.routesDb->database()->readRoute(uid.toStdWString(), *route));
        }
        ASSERT_NE(route, nullptr);
        for (size_t leg = 0; leg + 1 < route->waypoints.size(); ++leg) {
            EXPECT_DOUBLE_EQ(route->waypoints[leg].xtdPort, c.port);
            EXPECT_DOUBLE_EQ(route->waypoints[leg].xtdStarboard, c.starboard);
        }
        Route stored;
        ASSERT_TRUE(env.routesDb->database()->readRoute(route->uid, stored));
        EXPECT_DOUBLE_EQ(stored.waypoints[0].xtdPort, c.port) << "stored so";

        // 0.216 NM north of the track, eastbound.
        fix({54.4926, 2.94}, 10.0, 90.0);
        activateSettled(route);
        sail({54.4926, 2.941}, 10.0, 90.0);
        sail({54.4926, 2.942}, 10.0, 90.0);
        EXPECT_EQ(standing(), (Standing{"XTDError XTD Limit Err."}));
        voyage->deactivateVoyage();
        settle();
        ASSERT_TRUE(routetest::waitUntil([&] { return !voyage->isVoyageActivated(); }));
    }
}

// The officer steers back to a waypoint already passed, on the route page's waypoint list.
TEST_F(RouteMonitoringTest, AnEarlierWaypointChosenHoldsUntilPassedAgain)
{
    auto route = import(QStringLiteral("Choice"), {{{54.4890, 2.93}, 0.1, 0},
                                                   {{54.4890, 2.95}, 0.1, 0.1},
                                                   {{54.4950, 2.97}, 0.1, 0.1},
                                                   {{54.4950, 3.00}, 0.1, 0.1}});
    ASSERT_NE(route, nullptr);
    korvel::ecs::gui::VoyageWidgetModel model;
    model.initialize();
    const Path path = activatedShortOfWp2(route, 100, 12.0);
    const double toWp2 = path.points[0].distanceTo(path.points[1]);
    QGeoCoordinate position;
    double cog = 0;
    double along = toWp2 - 100;
    for (; next() != 2; along += 30) {
        ASSERT_LT(along, toWp2 + 200) << "WP 2 never passed";
        std::tie(position, cog) = path.at(along);
        sail(position, 12.0, cog);
    }
    model.newWaypointSelected(1);
    settle();
    ASSERT_TRUE(routetest::waitUntil([&] { return !voyage->isVoyageStatusProcessing(); }));
    for (int step = 0; step < 8; ++step, along += 30) {
        SCOPED_TRACE(step);
        std::tie(position, cog) = path.at(along);
        sail(position, 12.0, cog);
        EXPECT_EQ(model.nextWpIndex(), 1);
    }
    EXPECT_EQ(engine.voyageNextWaypoint(), 1);
}

// The route page's "Time to WP" on a wide turn: the time to the waypoint, well beyond the time to
// its wheel-over line, 214 m before it.
TEST_F(RouteMonitoringTest, TheTimeToTheNextWaypointReachesTheWaypoint)
{
    const QGeoCoordinate w1(54.4890, 2.9300);
    const QGeoCoordinate w2 = w1.atDistanceAndAzimuth(2000, 90);
    const QGeoCoordinate w3 = w2.atDistanceAndAzimuth(2000, 150);
    auto route = import(QStringLiteral("WideTurn"), {{w1, 0.2, 0}, {w2, 0.2, 0.1}, {w3, 0.2, 0.1}});
    ASSERT_NE(route, nullptr);
    korvel::ecs::gui::VoyageWidgetModel model;
    model.initialize();
    const Path path = activatedShortOfWp2(route, 800, 14.0);
    const double toW2 = path.points[0].distanceTo(path.points[1]);
    for (double before : {700.0, 500.0, 300.0}) {
        SCOPED_TRACE(before);
        const auto [position, cog] = path.at(toW2 - before);
        sail(position, 14.0, cog);
        ASSERT_EQ(model.nextWpIndex(), 1);
        const double seconds = position.distanceTo(path.points[1]) / kKnots14;
        EXPECT_NEAR(model.secsToNextPoint(), seconds, 1.5);
        const auto toWheelOver = parameter<int>(*voyage->lastVoyageParameters(), VP_TimeToWheelOverMs);
        ASSERT_TRUE(toWheelOver);
        EXPECT_GT(model.secsToNextPoint(), *toWheelOver / 1000 + 20);
    }
}

}  // namespace routemonitoringtest

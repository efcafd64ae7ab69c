#pragma once
// An engine with own ship near 54.5° N 3.0° E, an alert manager and a clock the test moves;
// targets are placed in a local frame in nautical miles (x east, y north) from own ship's start.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include <QGeoCoordinate>

#include "FakeAlertsManager.h"
#include "FakeSdkManager.h"
#include "sdk/IOwnShipManager.h"
#include "ulvaric/nmea/Checksum.h"

namespace enginetest {

class TargetsFixture
{
public:
    static constexpr double kOriginLat = 54.5;
    static constexpr double kOriginLon = 3.0;
    static constexpr int64_t kStartMs = 1700000000000;

    TargetsFixture()
    {
        engine->setAlertsManager(alerts);
        targets().setClock([this] { return nowMs; });
        alerts->setClock([this] { return nowMs; });
        setOwnShip(0, 0, 0.0, 12.0);
    }

    sim::FakeTargets& targets() { return engine->fakeTargets(); }

    // A point of the local frame.
    QGeoCoordinate at(double x, double y) const
    {
        if (x == 0 && y == 0)
            return {kOriginLat, kOriginLon};
        double lat = 0, lon = 0;
        const double azimuth = std::atan2(x, y) * 180.0 / M_PI;
        engine->directGreatCircle(lat, lon, kOriginLat, kOriginLon, azimuth < 0 ? azimuth + 360 : azimuth,
                                  std::hypot(x, y));
        return {lat, lon};
    }

    // Own ship at (x, y), COG = HDG = course; NaN leaves a value out.
    void setOwnShip(double x, double y, double course, double sog)
    {
        auto ship = engine->fakeOwnShipManager().fakeOwnShip(0);
        ship->setPosition(at(x, y));
        setNumber(*ship, VAC_CourseOverGround, course);
        setNumber(*ship, VAC_Heading, course);
        setNumber(*ship, VAC_SpeedOverGround, sog);
    }

    // A report of an AIS vessel at (x, y) now.
    std::shared_ptr<sim::FakeTarget> report(unsigned long mmsi, double x, double y, double cog, double sog,
                                            int kind = ATK_ClassA, int status = 0)
    {
        sim::InjectedTarget t;
        t.id = mmsi;
        t.kind = kind;
        t.position = at(x, y);
        t.cog = cog;
        t.sog = sog;
        t.heading = cog;
        t.status = status;
        return targets().inject(t);
    }

    void tickAt(double seconds)
    {
        nowMs = kStartMs + static_cast<int64_t>(seconds * 1000);
        targets().tick(nowMs);
    }

    static double number(const std::shared_ptr<ITarget>& target, int code)
    {
        QVariant value;
        return target && target->getAttributeValue(code, value) ? value.toDouble() : qQNaN();
    }
    static bool has(const std::shared_ptr<ITarget>& target, int code)
    {
        QVariant value;
        return target && target->getAttributeValue(code, value);
    }

    static std::string aivdo(const std::string& aivdm)
    {
        // The same payload from own ship's transponder.
        const size_t star = aivdm.find('*');
        return ulvaric::nmea::withChecksum("AIVDO" + aivdm.substr(6, star - 6), '!');
    }

    int64_t nowMs = kStartMs;
    std::shared_ptr<sim::FakeSdkManager> engine = std::make_shared<sim::FakeSdkManager>();
    std::shared_ptr<sim::FakeAlertsManager> alerts = std::make_shared<sim::FakeAlertsManager>();

private:
    static void setNumber(sim::FakeSdkOwnShip& ship, int code, double value)
    {
        ship.setAttribute(code, value);  // NaN: not known
    }
};

}  // namespace enginetest

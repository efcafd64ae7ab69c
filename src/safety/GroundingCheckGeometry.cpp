// The shapes of a grounding check: the check zone the engine searches, the alert zone the
// hazards must touch, the guard sector and the alert beams on the chart.
#include <cmath>
#include <limits>

#include "core/Log.h"
#include "core/utils/EcsUtils.h"
#include "routes/ChartAccuracy.h"
#include "safety/GroundingCheck.h"
#include "sdk/CustomLayers.h"
#include "sdk/ISdkManager.h"
#include "sensors/OwnShip.h"

namespace korvel::ecs {

namespace {

constexpr double kMetresPerNm = 1852.0;
// It replaces a zero divisor in createCheckGeometry(): a reference point 5 m off the centre line
// then gives atan(5 / 0.01), about 89.9°, which is almost straight sideways.
constexpr double kStandInStern = 0.01;  // m, for a reference point on the stern

// Exactly zero; NaN never is.
bool isZero(double value)
{
    return value == 0.0;
}

// The destination, or an invalid coordinate when the engine cannot compute it.
bool destination(ISdkManager& sdk, const QGeoCoordinate& from, double bearing, double distanceNm, QGeoCoordinate& to)
{
    double lat = qQNaN(), lon = qQNaN();
    // The tests stand before the call, so the engine never gets an invalid point or a bearing or
    // distance that is NaN or infinite.
    const bool ok = from.isValid() && std::isfinite(bearing) && std::isfinite(distanceNm) &&
                    sdk.directGreatCircle(lat, lon, from.latitude(), from.longitude(), bearing, distanceNm);
    to = ok ? QGeoCoordinate(lat, lon) : QGeoCoordinate();
    return ok;
}

// Returns nothing, so callers write "return fail(...), false": the comma stores the reason first
// and then yields false. A null why is allowed.
void fail(GroundingCheck::Stop* why, GroundingCheck::Stop stop)
{
    if (why)
        *why = stop;
}

// Metres from the reference point to the middle of the hull, measured across direction a, with b
// as the heading; positive is to starboard. With ccrpA 80, ccrpB 20, ccrpC 5 and ccrpD 15 the
// middle lies 30 m along and 5 m across the ship: equal angles give 5, and b - a = 90° gives 30.
double ccrpOffset(const vessel::OwnShip& ship, double a, double b)
{
    // Without a heading there is no drift to turn the reference point by.
    const double angle = std::isnan(b) || std::isnan(a) ? 0.0 : (b - a) * M_PI / 180.0;
    const double alongShip = (ship.ccrpA() + ship.ccrpB()) / 2.0 - ship.ccrpB();
    const double acrossShip = (ship.ccrpC() + ship.ccrpD()) / 2.0 - ship.ccrpC();
    return alongShip * std::sin(angle) + acrossShip * std::cos(angle);
}

}  // namespace

// Builds a closed ring: up the port side, across the front, then round a half circle behind the
// stern. parameters->course must be set before the call; lengthNm and halfWidthNm are written here
// for the later steps. On false the zone is empty and why, if given, holds the reason.
bool GroundingCheck::createCheckGeometry(const CheckSettings& settings,
                                         std::shared_ptr<GroundingCheckParameters>& parameters,
                                         std::list<QGeoCoordinate>& zone, Stop* why) const
{
    zone.clear();
    const auto sdk = m_sdk.lock();
    if (!sdk || !m_gcManager || !parameters)
        return fail(why, Stop::NoChartEngine), false;
    const vessel::OwnShip* ship = settings.ownShip;
    if (!ship)
        return fail(why, Stop::NoPosition), false;

    // A tangent of 90° or more, or a negative reach, gives no zone at all.
    const double angle = settings.guardZoneAngle;
    const double reach = settings.distanceByLength ? settings.distanceLength : settings.distanceTime;
    // The comparisons are negated so that NaN, for which they are all false, is refused too.
    if (!(angle > 0.0 && angle < 180.0) || !(reach > 0.0) || !std::isfinite(reach)) {
        LOG_E << "invalid grounding check zone: angle " << angle << ", "
              << (settings.distanceByLength ? "length " : "time ") << reach;
        return fail(why, Stop::InvalidZoneSettings), false;
    }
    const QGeoCoordinate position = ship->position();
    if (!position.isValid())
        return fail(why, Stop::NoPosition), false;
    const double course = parameters->course;
    if (!std::isfinite(course))
        return fail(why, Stop::NoCourseOrSpeed), false;
    const double a = ship->ccrpA(), b = ship->ccrpB(), c = ship->ccrpC(), d = ship->ccrpD();
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d))
        return fail(why, Stop::InvalidZoneSettings), false;

    double length = settings.distanceLength;
    if (!settings.distanceByLength) {
        // stw() is used only when sog() is NaN. A sog() of zero is not replaced and ends in
        // NoCourseOrSpeed.
        const double speed = std::isnan(ship->sog()) ? ship->stw() : ship->sog();
        if (!(speed > 0.0) || !std::isfinite(speed))
            return fail(why, Stop::NoCourseOrSpeed), false;
        // The time is in minutes: a speed of 12 and a distanceTime of 15 give 3 nautical miles.
        length = speed * settings.distanceTime / 60.0;
    }
    parameters->lengthNm = length;

    // The stern on the centre line, behind the reference point.
    const double lateral = (c + d) / 2.0 - c;
    // lateral and b are the short sides of a right triangle whose long side leads to the stern.
    // With b = 40, c = 5 and d = 15, lateral is 5 and the distance about 40.3 m.
    const double sternDistance = std::hypot(lateral, b);
    QGeoCoordinate stern = position;
    const double sternOffset = !isZero(sternDistance) && isZero(b) ? kStandInStern : b;
    if (!isZero(sternDistance)) {
        // The angle away from straight astern: 5 over 40 gives about 7.1°. On course 90 the
        // bearing is then 90 - 180 - 7.1, the same direction as 262.9°; a negative lateral turns
        // it to the other side.
        double turn = std::atan(std::abs(lateral) / sternOffset) * 180.0 / M_PI;
        if (lateral < 0.0)
            turn = -turn;
        const double bearing = ecsUtils::normalizeAngle(course - 180.0 - ecsUtils::normalizeAngle(turn));
        if (!destination(*sdk, position, bearing, sternDistance / kMetresPerNm, stern))
            return fail(why, Stop::NoPosition), false;
    }

    // An angle of 60° and a length of 3 give tan 30° × 3, about 1.73 nautical miles to each side.
    const double halfWidth = std::tan(angle / 2.0 * M_PI / 180.0) * length;
    parameters->halfWidthNm = halfWidth;

    QGeoCoordinate p1, p2, p3;
    destination(*sdk, stern, ecsUtils::normalizeAngle(course + 270.0), halfWidth, p1);
    // The side starts level with the stern, so the stern's distance is added to reach the full
    // length ahead of the reference point.
    destination(*sdk, p1, ecsUtils::normalizeAngle(course), length + sternOffset / kMetresPerNm, p2);
    destination(*sdk, p2, ecsUtils::normalizeAngle(course + 90.0), 2.0 * halfWidth, p3);
    zone.push_back(p1);
    zone.push_back(p2);
    zone.push_back(p3);
    const double back = ecsUtils::normalizeAngle(course - 180.0);
    // One point for each whole degree, from the starboard side, where p3 left off, round to port.
    // Course 10.5 gives back = 190.5 and i from 101 to 280. The sum may pass 360, so i is
    // normalised at each step.
    for (double i = std::ceil(back - 90.0); i <= std::floor(back + 90.0); i += 1.0) {
        QGeoCoordinate arc;
        destination(*sdk, stern, ecsUtils::normalizeAngle(i), halfWidth, arc);
        zone.push_back(arc);
    }
    zone.push_back(p1);
    return true;
}

// Run createCheckGeometry() on the same parameters first, since lengthNm comes from there. origin1
// and origin2 are the port and starboard corners beside own ship.
bool GroundingCheck::createAlertsGeometry(const CheckSettings& settings,
                                          std::shared_ptr<GroundingCheckParameters> parameters,
                                          std::list<QGeoCoordinate>& alertZone, QGeoCoordinate& origin1,
                                          QGeoCoordinate& origin2, Stop* why)
{
    alertZone.clear();
    const auto sdk = m_sdk.lock();
    if (!sdk || !parameters)
        return fail(why, Stop::NoChartEngine), false;
    const vessel::OwnShip* ship = settings.ownShip;
    const QGeoCoordinate position = ship ? ship->position() : QGeoCoordinate();
    if (!position.isValid())
        return fail(why, Stop::NoPosition), false;
    const double cog = ship->cog(), hdg = ship->hdg();
    if (std::isnan(hdg) && std::isnan(cog))
        return fail(why, Stop::NoCourseOrSpeed), false;
    const double length = parameters->lengthNm;

    int margin = 0;
    if (settings.useCatzoc) {
        // Starts from the last known category, which stays in use when there is no m_gcManager to
        // ask.
        int catzoc = m_catzoc;
        IChartObjectSP holder;
        if (m_gcManager)
            m_gcManager->getCatzoc(position, holder, catzoc);
        m_catzoc = catzoc;
        // The manual value counts only for categories above 2; otherwise catzocPositionError()
        // supplies the margin.
        if (catzoc > 2 && settings.useManualCatzoc) {
            const double manual = settings.manualCatzoc;
            // The range is tested before the cast, because converting NaN or a number too large
            // for int is undefined. The cast drops the fraction: 75.9 becomes 75.
            if (!(manual >= 0.0 && manual <= std::numeric_limits<int>::max())) {
                LOG_E << "invalid manual position error " << manual;
                return fail(why, Stop::InvalidZoneSettings), false;
            }
            margin = static_cast<int>(manual);
        } else {
            margin = catzocPositionError(catzoc);
        }
    }
    double width = 0.0;
    if (!ship->getManeurZoneWidth(margin, width))
        return fail(why, Stop::NoCourseOrSpeed), false;
    width /= kMetresPerNm;

    // One of the two angles is enough. If hdg() is the one missing, ccrpOffset() leaves the
    // reference point unturned.
    const double course = std::isnan(cog) ? hdg : cog;
    const double offset = ccrpOffset(*ship, course, hdg) / kMetresPerNm;
    if (!std::isfinite(width) || !std::isfinite(offset) || !std::isfinite(length))
        return fail(why, Stop::InvalidZoneSettings), false;

    QGeoCoordinate p2, p3;
    // The offset moves the strip without changing its width: a width of 0.1 and an offset of 0.02
    // put origin1 0.03 to port and origin2 0.07 to starboard.
    destination(*sdk, position, ecsUtils::normalizeAngle(course + 270.0), width / 2.0 - offset, origin1);
    destination(*sdk, origin1, ecsUtils::normalizeAngle(course), length, p2);
    destination(*sdk, p2, ecsUtils::normalizeAngle(course + 90.0), width, p3);
    destination(*sdk, position, ecsUtils::normalizeAngle(course + 90.0), width / 2.0 + offset, origin2);
    // The ring starts and ends at own ship, on the near edge; processAlertHazards() builds its
    // frame from this first point's longitude.
    alertZone = {position, origin1, p2, p3, origin2, position};
    return true;
}

double GroundingCheck::calculateCCRPoffset(double a, double b) const
{
    return m_ownShip ? ccrpOffset(*m_ownShip, a, b) : 0.0;
}

// The layer, if any, is given a list even when drawing is off or data are missing; it is then
// empty. False means only that the engine is gone.
bool GroundingCheck::drawSector(const CheckSettings& settings, IGroundingCheckGeometryLayer* layer,
                                std::shared_ptr<GroundingCheckParameters> parameters)
{
    const auto sdk = m_sdk.lock();
    if (!sdk)
        return false;
    std::list<QGeoCoordinate> sector;
    const QGeoCoordinate position = settings.ownShip ? settings.ownShip->position() : QGeoCoordinate();
    if (settings.drawSector && position.isValid() && parameters) {
        sector.push_back(position);
        const double angle = settings.guardZoneAngle;
        const double length = parameters->lengthNm;
        const double from = ecsUtils::normalizeAngle(parameters->course - angle / 2.0);
        const double to = ecsUtils::normalizeAngle(parameters->course + angle / 2.0);
        if (angle > 0.0 && length > 0.0) {
            // Counted in double: an angle from a file may be any number.
            const double steps = std::trunc(angle / 5.0);
            // Steps of about 5°, at least 3 and at most 37: 60° gives 12 steps and 13 points. The
            // upper limit is tested before the cast, so a huge value is never converted to int.
            const int n = steps > 36.0 ? 37 : steps <= 3.0 ? 3 : static_cast<int>(steps);
            for (int i = 0; i <= n; ++i) {
                const double t = double(i) / n;
                // The second form handles a sector across north: from 340 to 40 the span is 60,
                // and halfway gives 370, which is brought back to 10.
                double bearing = to >= from ? from + t * (to - from) : from + t * (360.0 - from + to);
                if (bearing >= 360.0)
                    bearing -= 360.0;
                QGeoCoordinate point;
                if (destination(*sdk, position, bearing, length, point))
                    sector.push_back(point);
            }
        }
        sector.push_back(position);
    }
    if (layer)
        layer->setSector(sector);
    return true;
}

bool GroundingCheck::drawAlertBeams(const CheckSettings& settings, IGroundingCheckGeometryLayer* layer, double course,
                                    const QGeoCoordinate& origin1, const QGeoCoordinate& origin2)
{
    const auto sdk = m_sdk.lock();
    if (!sdk)
        return false;
    const vessel::OwnShip* ship = settings.ownShip;
    const double speed = !ship ? qQNaN() : std::isnan(ship->sog()) ? ship->stw() : ship->sog();
    if (settings.drawAlertBeams && settings.velocityVectorLength != 0 && origin1.isValid() && origin2.isValid() &&
        !std::isnan(speed)) {
        // velocityVectorLength is in seconds: 360 at a speed of 10 gives a beam of 1 nautical
        // mile.
        const double beam = settings.velocityVectorLength * speed / 3600.0;
        QGeoCoordinate end1, end2;
        // Both beams or neither: if one end cannot be computed, the layer gets four invalid
        // points, as when beams are turned off.
        if (destination(*sdk, origin1, course, beam, end1) && destination(*sdk, origin2, course, beam, end2)) {
            if (layer)
                layer->setBeams(origin1, end1, origin2, end2);
            return true;
        }
    }
    if (layer)
        layer->setBeams(QGeoCoordinate(), QGeoCoordinate(), QGeoCoordinate(), QGeoCoordinate());
    return true;
}

}  // namespace korvel::ecs

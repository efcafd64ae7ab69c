/*
 * Follows own ship along a route and turns each position report into voyage values such as
 * cross-track distance, distance and time to the end, and the event marks due. The track works out
 * leg lengths, courses, turns and marks once, when it is built, and is then only read. The voyage
 * keeps the changing state: the next waypoint, whether it was chosen by the caller, and whether
 * own ship has been on its near side. Each call for parameters first advances that state, then
 * projects the ship onto the leg leading to the next waypoint, so results depend on the reports
 * that came before. Distances are metres inside and nautical miles in the values handed out.
 */
#include "ActiveVoyage.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <cmath>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Rhumb.hpp>

#include "RouteGeometry.h"
#include "Units.h"

namespace sim {

namespace {

constexpr double kMeanEarthRadius = 6371008.8;  // m, the mean radius
constexpr double kRadians = M_PI / 180.0;
// A smaller course change is steered, not turned: it has no wheel-over line.
constexpr double kSmallestTurnDegrees = 1.0;
// The corridor of a leg without a cross-track limit, when deciding which leg own ship is on.
constexpr double kCorridorWithoutLimitNm = 0.1;
// The part of the shorter adjacent leg added to a waypoint's passing radius.
constexpr double kPassingLegFraction = 0.1;
// Own ship heading more than this off a leg's course is not sailing along it.
constexpr double kAlongLegDegrees = 90.0;

const GeographicLib::Geodesic& geodesic()
{
    return GeographicLib::Geodesic::WGS84();
}

// fmod keeps the sign of its input, so -90 stays -90 there and needs the added turn to become 270.
double normalized(double degrees)
{
    const double d = std::fmod(degrees, 360.0);
    return d < 0.0 ? d + 360.0 : d;
}

// From one course to another, the short way: [-180, 180).
double courseChange(double from, double to)
{
    // Positive is a change to starboard: from 350 to 10 gives 200 - 180 = 20. An exact reversal
    // comes out as -180.
    return normalized(to - from + 180.0) - 180.0;
}

// Replaces NaN and both infinities. The callers' max with zero removes negatives but would let an
// infinite radius or distance through.
double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// Mercator's northing on a sphere of radius 1; latitude 45 gives about 0.881. onLeg() undoes it
// with atan(sinh(y)).
double unitMercatorY(double latitude)
{
    return std::asinh(std::tan(latitude * kRadians));
}

}  // namespace

// An absent code gives false and leaves `value` as it was. Callers must expect this: the time
// codes, for one, are left out while own ship has no speed.
bool FakeVoyageParameters::getAttributeValue(int code, QVariant& value) const
{
    const auto it = values.find(code);
    if (it == values.end())
        return false;
    value = it->second;
    return true;
}

// An unset std::function throws when called, so it is tested first and counts as no time known.
bool FakeVoyageParameters::timeToWaypoint(int index, int64_t& msFromNow) const
{
    return waypointTime && waypointTime(index, msFromNow);
}

void FakeVoyageParameters::activeEventMarks(std::vector<unsigned>& indices) const
{
    indices = activeMarks;
}

VoyageTrack::VoyageTrack(std::shared_ptr<const Route> route) : m_route(std::move(route))
{
    const std::vector<Waypoint>& wps = m_route->waypoints;
    const int n = static_cast<int>(wps.size());
    // m_start[i] is the distance along the route to waypoint i: legs of 1000 m and 500 m give 0,
    // 1000, 1500. At least one element is kept even without waypoints.
    m_start.assign(std::max(n, 1), 0.0);
    m_turn.assign(std::max(n, 1), 0.0);
    for (int i = 0; i + 1 < n; ++i) {
        const QGeoCoordinate a = wps[i].position, b = wps[i + 1].position;
        Leg leg;
        // The waypoint at a leg's start decides its shape. A rhumb line holds one course, so both
        // ends get the same value.
        if (wps[i].legGeometry == 0) {
            double azimuth = 0.0;
            GeographicLib::Rhumb::WGS84().Inverse(a.latitude(), a.longitude(), b.latitude(), b.longitude(), leg.length,
                                                  azimuth);
            leg.courseOut = leg.courseIn = normalized(azimuth);
        } else {
            // The course along a great circle changes on the way, so the forward azimuths at
            // departure and arrival are kept apart. Turns need the arrival course of one leg and
            // the departure course of the next.
            double out = 0.0, in = 0.0;
            geodesic().Inverse(a.latitude(), a.longitude(), b.latitude(), b.longitude(), leg.length, out, in);
            leg.courseOut = normalized(out);
            leg.courseIn = normalized(in);
        }
        m_legs.push_back(leg);
        m_start[i + 1] = m_start[i] + leg.length;
    }
    // The first and last waypoints keep a turn of 0, having no leg on one side. Arriving on 080
    // and leaving on 110 gives +30.
    for (int k = 1; k + 1 < n; ++k)
        m_turn[k] = courseChange(m_legs[k - 1].courseIn, m_legs[k].courseOut);

    // Numbers the marks in waypoint order before they are sorted by distance, so the index handed
    // out does not depend on where a mark lies.
    unsigned index = 0;
    for (int i = 0; i < n; ++i) {
        for (const RouteEventMark& mark : wps[i].eventMarks) {
            double along = m_start[i];
            // A mark with a usable position is projected onto the leg that starts at its waypoint
            // and held within that leg; the last waypoint starts none, so its marks use the leg
            // before. Other marks sit at the waypoint itself.
            if (n > 1 && isFollowable(mark.position)) {
                const int leg = std::min(i, n - 2);
                along = m_start[leg] + std::clamp(onLeg(leg, mark.position).along, 0.0, m_legs[leg].length);
            }
            const double metres = std::max(0.0, finiteOr(mark.warningDistance, 0.0)) * kMetresPerNm;
            const double seconds = std::max(0.0, static_cast<double>(mark.warningTime) * 60.0);
            m_marks.push_back({index++, along, metres, seconds});
            // These two maxima bound how far ahead any mark can be due, which lets parameters()
            // stop its search early.
            m_widestWarningMetres = std::max(m_widestWarningMetres, metres);
            m_longestWarningSeconds = std::max(m_longestWarningSeconds, seconds);
        }
    }
    // parameters() does a binary search on this order, so it must hold. Marks at the same distance
    // stay in index order.
    std::stable_sort(m_marks.begin(), m_marks.end(), [](const Mark& a, const Mark& b) { return a.along < b.along; });
}

bool VoyageTrack::turnAt(int waypoint) const
{
    return waypoint > 0 && waypoint + 1 < waypointCount() && std::abs(m_turn[waypoint]) >= kSmallestTurnDegrees;
}

// Distance before the waypoint at which a circular turn touches the leg: radius times the tangent
// of half the course change. A 90 degree turn with a radius of 0.5 NM starts 0.5 NM before. Half
// the change is capped at 89 degrees because the tangent grows without bound towards 90.
double VoyageTrack::wheelOverOffset(int waypoint) const
{
    if (!turnAt(waypoint))
        return 0.0;
    const double radius = std::max(0.0, finiteOr(m_route->waypoints[waypoint].turnRadius, 0.0)) * kMetresPerNm;
    const double half = std::min(std::abs(m_turn[waypoint]) / 2.0, 89.0);
    return radius * std::tan(half * kRadians);
}

// Projects a position onto the leg's line, not just the stretch between its waypoints: `along` is
// negative before the start and may exceed the leg's length. Cross-track is positive to starboard.
// `leg` must have a waypoint after it.
VoyageTrack::OnLeg VoyageTrack::onLeg(int leg, const QGeoCoordinate& position) const
{
    const QGeoCoordinate a = m_route->waypoints[leg].position, b = m_route->waypoints[leg + 1].position;
    OnLeg on;
    if (m_route->waypoints[leg].legGeometry != 0) {
        // Great circle: the spherical cross-track and along-track distances from the leg's start.
        double s13 = 0.0, azimuth = 0.0, back = 0.0;
        geodesic().Inverse(a.latitude(), a.longitude(), position.latitude(), position.longitude(), s13, azimuth, back);
        const double theta = (azimuth - m_legs[leg].courseOut) * kRadians;
        const double delta = s13 / kMeanEarthRadius;
        on.crossTrack = kMeanEarthRadius * std::asin(std::sin(delta) * std::sin(theta));
        // atan2 keeps the sign of cos(theta), so a position behind the leg's start gets a negative
        // distance.
        on.along = kMeanEarthRadius * std::atan2(std::sin(delta) * std::cos(theta), std::cos(delta));
        return on;
    }
    // Rhumb line: straight on Mercator's chart, which keeps right angles; the foot of the
    // perpendicular is found there.
    const auto wrapped = [](double degrees) { return (normalized(degrees + 180.0) - 180.0) * kRadians; };
    const double yA = unitMercatorY(a.latitude());
    // Wrapping the longitude difference takes a leg across the 180 degree meridian the short way:
    // from 179 to -179 is +2 degrees, not -358.
    const double dxB = wrapped(b.longitude() - a.longitude()), dyB = unitMercatorY(b.latitude()) - yA;
    const double dxP = wrapped(position.longitude() - a.longitude()), dyP = unitMercatorY(position.latitude()) - yA;
    const double squared = dxB * dxB + dyB * dyB;
    // Fraction of the leg at which the foot lies, deliberately not clamped: 1.2 is past the end. A
    // leg of no length gives 0, putting the foot on its start and avoiding a division by zero.
    const double t = squared > 0.0 ? (dxP * dxB + dyP * dyB) / squared : 0.0;
    const double footLat = std::atan(std::sinh(yA + t * dyB)) / kRadians;
    const double footLon = a.longitude() + t * dxB / kRadians;
    double across = 0.0;
    // Chart distances stretch with latitude, so the foot is turned back into latitude and
    // longitude and the offset measured on the ellipsoid.
    geodesic().Inverse(position.latitude(), position.longitude(), footLat, footLon, across);
    // East and north on the chart: a positive cross product lies to the left, to port.
    on.crossTrack = dxB * dyP - dyB * dxP > 0.0 ? -across : across;
    double along = 0.0, azimuth = 0.0;
    GeographicLib::Rhumb::WGS84().Inverse(a.latitude(), a.longitude(), footLat, footLon, along, azimuth);
    // The inverse solution gives a length without sign; t tells whether the foot lies behind the
    // start.
    on.along = t < 0.0 ? -along : along;
    return on;
}

// Distance along the route of the point nearest to the position, searched over all legs. On a tie
// the earlier leg wins, because only a strictly smaller distance replaces it.
double VoyageTrack::placeOf(const QGeoCoordinate& position) const
{
    double nearest = std::numeric_limits<double>::infinity();
    double place = 0.0;
    const std::vector<Waypoint>& wps = m_route->waypoints;
    for (int leg = 0; leg + 1 < waypointCount(); ++leg) {
        const OnLeg on = onLeg(leg, position);
        double away = 0.0, along = 0.0;
        if (on.along >= 0.0 && on.along <= m_legs[leg].length) {
            away = std::abs(on.crossTrack);
            along = on.along;
        } else {
            // Off the ends of a leg the distance to the end waypoint counts. Cross-track alone
            // would be 0 for a ship miles past the end but still on the leg's line.
            const int end = on.along < 0.0 ? leg : leg + 1;
            const QGeoCoordinate at = wps[end].position;
            geodesic().Inverse(position.latitude(), position.longitude(), at.latitude(), at.longitude(), away);
            along = end == leg ? 0.0 : m_legs[leg].length;
        }
        if (away < nearest) {
            nearest = away;
            place = m_start[leg] + along;
        }
    }
    return place;
}

// Tells whether the position lies past the line through the waypoint that halves the turn, by the
// sign of a dot product. Arriving on 000 and leaving on 090 gives the normal (1, 1); a ship 100 m
// east and 50 m south scores 50, so it is beyond. Exactly on the line is not.
bool VoyageTrack::beyond(int waypoint, const QGeoCoordinate& position) const
{
    const QGeoCoordinate at = m_route->waypoints[waypoint].position;
    double s = 0.0, azimuth = 0.0, back = 0.0;
    geodesic().Inverse(at.latitude(), at.longitude(), position.latitude(), position.longitude(), s, azimuth, back);
    const double vx = s * std::sin(azimuth * kRadians), vy = s * std::cos(azimuth * kRadians);
    const auto direction = [](double course) {
        return std::make_pair(std::sin(course * kRadians), std::cos(course * kRadians));
    };
    const int n = waypointCount();
    std::pair<double, double> normal{0.0, 0.0};
    if (waypoint > 0)
        normal = direction(m_legs[waypoint - 1].courseIn);
    if (waypoint + 1 < n) {
        // The bisector's normal: the mean of the two directions; a reversal keeps the arrival's.
        const auto out = direction(m_legs[waypoint].courseOut);
        const std::pair<double, double> mean{normal.first + out.first, normal.second + out.second};
        // For a reversal the two directions cancel out, and a zero normal could never report the
        // waypoint as passed. The first waypoint has no arrival, so its departure direction is
        // taken as is.
        if (waypoint == 0 || std::hypot(mean.first, mean.second) > 1e-6)
            normal = mean;
    }
    return vx * normal.first + vy * normal.second > 0.0;
}

// How near the waypoint own ship must be for crossing its line to count: the larger of turn radius
// and widest adjacent corridor, plus a tenth of the shorter leg. With 0.3 NM radius, 0.1 NM limits
// and a shorter leg of 2 NM that is 0.3 + 0.2 = 0.5 NM.
double VoyageTrack::passingRadius(int waypoint) const
{
    const int n = waypointCount();
    const std::vector<Waypoint>& wps = m_route->waypoints;
    double widest = 0.0;
    double shorter = std::numeric_limits<double>::infinity();
    for (int leg : {waypoint - 1, waypoint}) {
        if (leg < 0 || leg + 1 >= n)
            continue;
        // Only the sign of the second argument matters here; it picks the starboard or port limit.
        widest = std::max({widest, corridor(leg, 1.0), corridor(leg, -1.0)});
        shorter = std::min(shorter, m_legs[leg].length);
    }
    const double radius = std::max(0.0, finiteOr(wps[waypoint].turnRadius, 0.0)) * kMetresPerNm;
    return std::max(radius, widest) + (std::isfinite(shorter) ? kPassingLegFraction * shorter : 0.0);
}

double VoyageTrack::corridor(int leg, double crossTrack) const
{
    const Waypoint& from = m_route->waypoints[leg];
    const double limit = crossTrack >= 0.0 ? from.xtdStarboard : from.xtdPort;
    return (std::isfinite(limit) && limit > 0.0 ? limit : kCorridorWithoutLimitNm) * kMetresPerNm;
}

// With two or more waypoints m_next starts at 1 at least, so a leg always leads to it; 0 and 1
// both start there. Any number above 0 also marks the waypoint as chosen, which holds off the leg
// search in advance().
ActiveVoyage::ActiveVoyage(std::shared_ptr<const Route> route, unsigned firstWaypoint)
    : m_track(std::make_shared<const VoyageTrack>(std::move(route)))
{
    const int n = m_track->waypointCount();
    m_next = n <= 1 ? 0 : std::clamp(static_cast<int>(firstWaypoint), 1, n - 1);
    m_chosen = n > 1 && firstWaypoint > 0;
}

bool ActiveVoyage::onLeg(int leg, const QGeoCoordinate& here, double cog) const
{
    const VoyageTrack& track = *m_track;
    const VoyageTrack::OnLeg on = track.onLeg(leg, here);
    const bool last = leg + 2 == track.waypointCount();
    // The last leg has no far limit, so a ship past the final waypoint still counts as on it.
    if (on.along < 0.0 || (!last && on.along > track.legLength(leg)))
        return false;
    if (std::abs(on.crossTrack) > track.corridor(leg, on.crossTrack))
        return false;
    // Without a usable course over ground, position alone decides.
    return !std::isfinite(cog) || std::abs(courseChange(track.legCourse(leg), cog)) <= kAlongLegDegrees;
}

// Moves m_next by the ship's latest position. It never moves back: the leg search looks only at
// later legs and takes the first that fits, and passing a waypoint adds one.
void ActiveVoyage::advance(const QGeoCoordinate& here, double cog)
{
    const VoyageTrack& track = *m_track;
    const int n = track.waypointCount();
    // Off the current leg and on a later one: that is where own ship is.
    if (!m_chosen && !onLeg(m_next - 1, here, cog)) {
        for (int leg = m_next; leg + 1 < n; ++leg) {
            if (onLeg(leg, here, cog)) {
                m_next = leg + 1;
                break;
            }
        }
    }
    // The final waypoint is never passed, which keeps m_next a valid index.
    if (m_next >= n - 1)
        return;
    const bool past = track.beyond(m_next, here);
    if (!past)
        m_approached = true;
    // A chosen waypoint must first be seen from its near side. Otherwise one chosen when already
    // astern would be ticked off at once.
    if (m_chosen && !m_approached)
        return;
    const QGeoCoordinate at = track.route().waypoints[m_next].position;
    double distance = 0.0;
    geodesic().Inverse(here.latitude(), here.longitude(), at.latitude(), at.longitude(), distance);
    // The halving line runs on without end, so crossing it far from the waypoint must not count.
    // Passing also ends the caller's choice, so the leg search works again from the next call.
    if (past && distance <= track.passingRadius(m_next)) {
        ++m_next;
        m_chosen = false;
        m_approached = false;
    }
}

bool ActiveVoyage::insideLimits(int leg, double crossTrack, const OwnShipSnapshot& ship) const
{
    const Waypoint& from = m_track->route().waypoints[leg];
    const bool starboard = crossTrack >= 0.0;
    double limit = starboard ? from.xtdStarboard : from.xtdPort;
    // Written as a negation so that NaN also falls back to own ship's limit. Unlike corridor(), no
    // default width is put in.
    if (!(limit > 0.0))
        limit = starboard ? ship.deviationStarboard : ship.deviationPort;
    // Neither the leg nor own ship has a limit on that side: no corridor to leave.
    if (!std::isfinite(limit) || limit <= 0.0)
        return true;
    return std::abs(crossTrack) <= limit * kMetresPerNm;
}

// Returns false and leaves `out` alone when the position is unusable. It is no mere query: with
// more than one waypoint it advances the voyage.
bool ActiveVoyage::parameters(const OwnShipSnapshot& ship, const VoyagePredictParameters* predict, qint64 nowMs,
                              std::shared_ptr<FakeVoyageParameters>& out)
{
    const QGeoCoordinate& here = ship.position;
    if (!here.isValid() || !isFollowable(here))
        return false;
    const VoyageTrack& track = *m_track;
    const int n = track.waypointCount();
    auto p = std::make_shared<FakeVoyageParameters>();
    double shipAlong = 0.0;  // metres along the route
    double toNext = 0.0;  // metres to the next waypoint
    double toWheelOver = 0.0;
    double toEnd = 0.0;  // metres along the route
    if (n == 1) {
        const QGeoCoordinate only = track.route().waypoints[0].position;
        geodesic().Inverse(here.latitude(), here.longitude(), only.latitude(), only.longitude(), toNext);
        // The single waypoint lies at 0 along the route, so a negative place makes its marks
        // appear ahead by the distance still to go.
        shipAlong = -toNext;
        toWheelOver = toNext;
        toEnd = toNext;
        p->values = {{VP_NextWaypoint, 0},
                     {VP_AfterTurn, 0},
                     {VP_Turning, false},
                     {VP_InsideXtd, true},
                     {VP_PredictedInsideXtd, true}};
    } else {
        advance(here, ship.cog);
        const int leg = m_next - 1;
        const VoyageTrack::OnLeg on = track.onLeg(leg, here);
        // A chosen waypoint own ship has passed and not come back to: steering back to it, the
        // way there is straight and its turn is not ahead.
        const bool astern = m_chosen && !m_approached;
        const QGeoCoordinate target = track.route().waypoints[m_next].position;
        if (astern)
            geodesic().Inverse(here.latitude(), here.longitude(), target.latitude(), target.longitude(), toNext);
        else
            toNext = std::max(0.0, track.legLength(leg) - on.along);
        // Past the final waypoint nothing is left to sail, so the distances and times to the end
        // read zero.
        if (!astern && m_next == n - 1 && track.beyond(m_next, here))
            toNext = 0.0;
        const bool turnAhead = !astern && track.turnAt(m_next);
        const double wheelOver = turnAhead ? track.wheelOverOffset(m_next) : 0.0;
        toWheelOver = std::max(0.0, toNext - wheelOver);
        // Own ship is turning within the wheel-over distance before the next waypoint, or within
        // that distance either side of the one at the leg's start.
        const bool turning = !astern && ((turnAhead && toNext <= wheelOver) ||
                                         (track.turnAt(leg) && std::abs(on.along) <= track.wheelOverOffset(leg)));

        QGeoCoordinate predicted = here;
        // With no prediction or no run the predicted position stays at the ship's own, and both
        // limit checks agree.
        const double run = predict ? std::max(0.0, finiteOr(predict->predictedRunNm, 0.0)) * kMetresPerNm : 0.0;
        const double course = predict && std::isfinite(predict->cog) ? predict->cog : ship.cog;
        if (run > 0.0 && std::isfinite(course)) {
            double lat = 0.0, lon = 0.0;
            geodesic().Direct(here.latitude(), here.longitude(), course, run, lat, lon);
            predicted = QGeoCoordinate(lat, lon);
        }

        p->values = {{VP_NextWaypoint, m_next},
                     {VP_AfterTurn, turnAhead ? m_next + 1 : m_next},
                     {VP_CrossTrack, on.crossTrack / kMetresPerNm},
                     {VP_DistanceToWheelOver, toWheelOver / kMetresPerNm},
                     {VP_CurrentLegCourse, track.legCourse(leg)},
                     {VP_Turning, turning},
                     {VP_InsideXtd, insideLimits(leg, on.crossTrack, ship)},
                     {VP_PredictedInsideXtd, insideLimits(leg, track.onLeg(leg, predicted).crossTrack, ship)}};
        if (m_next + 1 < n) {
            p->values[VP_NextLegCourse] = track.legCourse(m_next);
            p->values[VP_NextLegLength] = track.legLength(m_next) / kMetresPerNm;
        }
        shipAlong = astern ? track.placeOf(here) : track.startOf(leg) + on.along;
        // Remaining distance to the next waypoint plus the route after it: 1500 m to a waypoint at
        // 6000 m of a 10000 m route leaves 5500 m.
        toEnd = astern ? track.length() - shipAlong : toNext + track.length() - track.startOf(m_next);
    }
    p->values[VP_DistanceToEnd] = toEnd / kMetresPerNm;

    // Knots to metres per second. Zero, negative or unknown speed becomes 0, and the time codes
    // are then left out.
    const double speed = std::isfinite(ship.sog) && ship.sog > 0.0 ? ship.sog * kMetresPerNm / 3600.0 : 0.0;
    if (speed > 0.0) {
        // An int of milliseconds holds about 24.8 days; longer times are capped, since converting
        // a larger double would be undefined.
        const auto ms = [](double seconds) { return static_cast<int>(std::min(seconds * 1000.0, double(INT_MAX))); };
        const double secondsToEnd = toEnd / speed;
        p->values[VP_TimeToWheelOverMs] = ms(toWheelOver / speed);
        p->values[VP_TimeToEndMs] = ms(secondsToEnd);
        const qint64 eta = nowMs + std::llround(secondsToEnd * 1000.0);
        p->values[VP_EtaMs] = QVariant::fromValue(static_cast<unsigned long>(eta));
        p->values[VP_EtaSeconds] = QVariant::fromValue(static_cast<qint64>(eta / 1000));
    }
    // Holds the track and copies of the current values, so it still answers for this report after
    // the voyage has advanced. With 1500 m to the next waypoint, 3000 m more to the asked one and
    // 5 m/s, it gives 900000 ms.
    p->waypointTime = [track = m_track, next = m_next, toNext, speed](int index, int64_t& msFromNow) {
        if (speed <= 0.0 || index < next || index >= track->waypointCount())
            return false;
        const double metres = toNext + track->startOf(index) - track->startOf(next);
        msFromNow = std::llround(metres / speed * 1000.0);
        return true;
    };

    // Marks not yet passed whose warning distance or time has been reached; the search ends at
    // the widest warning any mark has.
    const auto& marks = track.marks();
    const double reach = std::max(track.widestMarkWarningMetres(), speed * track.longestMarkWarningSeconds());
    // Starts at the first mark strictly ahead; one exactly at the ship's place counts as passed.
    auto mark = std::upper_bound(marks.begin(), marks.end(), shipAlong,
                                 [](double along, const VoyageTrack::Mark& m) { return along < m.along; });
    for (; mark != marks.end() && mark->along - shipAlong <= reach; ++mark) {
        const double ahead = mark->along - shipAlong;
        // Either warning is enough: a mark 900 m ahead with 500 m and 300 s is due at 5 m/s, being
        // 180 s away.
        if (ahead <= mark->warningMetres || (speed > 0.0 && ahead / speed <= mark->warningSeconds))
            p->activeMarks.push_back(mark->index);
    }
    // Marks were gathered by distance; callers get them in index order.
    std::sort(p->activeMarks.begin(), p->activeMarks.end());
    out = std::move(p);
    return true;
}

}  // namespace sim

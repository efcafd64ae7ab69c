/*
 * Computes a position from bearings, distances or both by least squares in a flat plane.
 * calculateFix drops the lines of position it cannot use, projects the rest around the first
 * usable mark and turns them into line and circle constraints. It then picks starting points by
 * calculation type, lets fixRefine improve each one, keeps the one with the smallest fixResidual
 * and projects it back to latitude and longitude. A scripted result bypasses the computation,
 * while the call is still counted and its input recorded. The mutex guards the script and those
 * records, not the computation.
 */
#include "PositionFixCalculator.h"

#include <GeographicLib/AzimuthalEquidistant.hpp>
#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Units.h"

namespace sim {

namespace {

// Metres east (x) and north (y) of the plane's origin, which is the first usable mark.
struct FixPlanePoint
{
    double x = 0.0;
    double y = 0.0;
};

// One measurement in the plane: the ship on the line through `at` with unit normal `normal`, or
// on the circle about `at` of `radius` metres.
struct FixConstraint
{
    // Selects which fields count: a line uses the normal and ignores the radius, a circle the
    // reverse.
    bool circle = false;
    FixPlanePoint at;
    FixPlanePoint normal;
    double radius = 0.0;
};

bool fixMarkPlaced(const LopPoint& lop)
{
    return std::isfinite(lop.latitude) && std::isfinite(lop.longitude) && std::abs(lop.latitude) <= 90.0 &&
           std::abs(lop.longitude) <= 180.0;
}

// Sum of squared residuals at p; NaN when a circle's centre is p itself.
double fixResidual(const std::vector<FixConstraint>& constraints, const FixPlanePoint& p)
{
    double sum = 0.0;
    for (const auto& c : constraints) {
        const double dx = p.x - c.at.x;
        const double dy = p.y - c.at.y;
        // Both kinds give a signed distance in metres from the line or circle, so they can be
        // summed with equal weight. At a circle's centre this is minus the radius.
        const double r = c.circle ? std::hypot(dx, dy) - c.radius : c.normal.x * dx + c.normal.y * dy;
        sum += r * r;
    }
    return sum;
}

// Gauss-Newton from `start`; false when the normal equations are singular.
bool fixRefine(const std::vector<FixConstraint>& constraints, FixPlanePoint& p)
{
    // Each pass linearises the constraints at p and moves p by the least squares step. p is
    // changed in place, so after a false return it may hold a half-finished position.
    for (int iteration = 0; iteration < 50; ++iteration) {
        double a11 = 0.0, a12 = 0.0, a22 = 0.0, b1 = 0.0, b2 = 0.0;
        for (const auto& c : constraints) {
            const double dx = p.x - c.at.x;
            const double dy = p.y - c.at.y;
            double jx = c.normal.x;
            double jy = c.normal.y;
            double r = jx * dx + jy * dy;
            if (c.circle) {
                const double d = std::hypot(dx, dy);
                // At its centre a circle has no outward direction, and the division below would be
                // by zero.
                if (d < 1e-6)
                    return false;
                jx = dx / d;
                jy = dy / d;
                r = d - c.radius;
            }
            a11 += jx * jx;
            a12 += jx * jy;
            a22 += jy * jy;
            b1 -= jx * r;
            b2 -= jy * r;
        }
        const double det = a11 * a22 - a12 * a12;
        // Unit gradients: a determinant this small means (nearly) parallel lines.
        if (!(std::abs(det) > 1e-6))
            return false;
        const double sx = (a22 * b1 - a12 * b2) / det;
        const double sy = (a11 * b2 - a12 * b1) / det;
        p.x += sx;
        p.y += sy;
        // A step under a tenth of a millimetre counts as converged. If 50 passes do not get there,
        // the last position is still accepted when finite.
        if (std::hypot(sx, sy) < 1e-4)
            return true;
    }
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Where the first two circles meet (none when they do not).
std::vector<FixPlanePoint> fixCircleCrossings(const FixConstraint& a, const FixConstraint& b)
{
    const double dx = b.at.x - a.at.x;
    const double dy = b.at.y - a.at.y;
    const double d = std::hypot(dx, dy);
    // One metre of slack lets circles that just miss each other still give a start; concentric
    // ones give none.
    if (d < 1e-6 || d > a.radius + b.radius + 1.0 || d < std::abs(a.radius - b.radius) - 1.0)
        return {};
    // Distance from a's centre to the chord through the crossings. Radii 5 and 5 with centres 8
    // apart give along = 4 and h = 3, so the crossings lie 3 to either side of the midpoint.
    // Clamping at zero covers the slack case, where both points coincide.
    const double along = (a.radius * a.radius - b.radius * b.radius + d * d) / (2.0 * d);
    const double h = std::sqrt(std::max(0.0, a.radius * a.radius - along * along));
    const FixPlanePoint mid{a.at.x + along * dx / d, a.at.y + along * dy / d};
    return {{mid.x - h * dy / d, mid.y + h * dx / d}, {mid.x + h * dy / d, mid.y - h * dx / d}};
}

}  // namespace

int FakePositionFixCalculator::calculateFix(int calculationType, const std::vector<LopPoint>& lops, QGeoCoordinate& fix,
                                            Observation& observation)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_calls;
        m_lastType = calculationType;
        m_lastLops = lops;
        // Returns before fix and observation are written, even when the scripted value is Fixed.
        if (m_scripted)
            return *m_scripted;
    }
    if (calculationType < 0 || calculationType > 2)
        return InternalError;
    // Type 0 uses bearings, type 1 distances, type 2 both.
    const bool bearings = calculationType != 1;
    const bool distances = calculationType != 0;

    std::vector<const LopPoint*> usable;
    for (const auto& lop : lops) {
        // Only the values the type needs are checked, so a distance without a bearing still serves
        // type 1.
        const bool bearingOk = !bearings || std::isfinite(lop.bearing);
        const bool distanceOk = !distances || (std::isfinite(lop.distance) && lop.distance > 0.0f);
        if (fixMarkPlaced(lop) && bearingOk && distanceOk)
            usable.push_back(&lop);
    }
    // With type 2 one mark is enough, since its bearing line and distance circle already cross.
    if (usable.size() < (calculationType == 2 ? 1u : 2u))
        return NotEnoughLines;

    const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
    const GeographicLib::AzimuthalEquidistant plane(earth);
    const double lat0 = usable.front()->latitude;
    const double lon0 = usable.front()->longitude;
    const auto project = [&](double lat, double lon) {
        FixPlanePoint p;
        double azimuth = 0.0, scale = 0.0;
        plane.Forward(lat0, lon0, lat, lon, p.x, p.y, azimuth, scale);
        return p;
    };

    std::vector<FixConstraint> constraints;
    for (const LopPoint* lop : usable) {
        const FixPlanePoint mark = project(lop->latitude, lop->longitude);
        if (bearings) {
            // The line's direction in the plane: towards a point a mile along the bearing.
            double lat = 0.0, lon = 0.0;
            earth.Direct(lop->latitude, lop->longitude, lop->bearing, kMetresPerNm, lat, lon);
            const FixPlanePoint ahead = project(lat, lon);
            const double length = std::hypot(ahead.x - mark.x, ahead.y - mark.y);
            if (!(length > 0.0))
                return InternalError;
            // The normal is the direction turned 90 degrees left: due east (1, 0) gives (0, 1), so
            // the residual is the offset to the north.
            constraints.push_back({false, mark, {-(ahead.y - mark.y) / length, (ahead.x - mark.x) / length}, 0.0});
        }
        if (distances)
            constraints.push_back({true, mark, {}, lop->distance * kMetresPerNm});
    }

    std::vector<FixPlanePoint> starts;
    if (calculationType == 1) {
        // Two circles usually meet twice. Both crossings are refined against the whole set, so a
        // third distance can decide between them.
        starts = fixCircleCrossings(constraints[0], constraints[1]);
    } else if (calculationType == 2) {
        // The average of the positions each mark gives by itself, close enough for the refinement
        // to start from.
        FixPlanePoint mean;
        for (const LopPoint* lop : usable) {
            double lat = 0.0, lon = 0.0;
            earth.Direct(lop->latitude, lop->longitude, lop->bearing, lop->distance * kMetresPerNm, lat, lon);
            const FixPlanePoint p = project(lat, lon);
            mean.x += p.x / usable.size();
            mean.y += p.y / usable.size();
        }
        starts.push_back(mean);
    } else {
        starts.push_back({});  // the lines are linear: one step from anywhere solves them
    }

    std::optional<FixPlanePoint> best;
    double bestResidual = std::numeric_limits<double>::infinity();
    for (FixPlanePoint p : starts) {
        if (!fixRefine(constraints, p))
            continue;
        const double residual = fixResidual(constraints, p);
        // The margin keeps the earlier start on a near tie, as with two circles alone, where both
        // crossings fit equally well.
        if (residual < bestResidual - 1e-6) {
            bestResidual = residual;
            best = p;
        }
    }
    if (!best)
        return NoIntersection;

    double lat = 0.0, lon = 0.0, azimuth = 0.0, scale = 0.0;
    plane.Reverse(lat0, lon0, best->x, best->y, lat, lon, azimuth, scale);
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return InternalError;
    // Outputs are written only from here on, so a failed computation leaves the caller's values as
    // they were. Of the observation only the time is set, to the latest among the lines used.
    fix = QGeoCoordinate(lat, lon);
    int64_t latest = 0;
    for (const LopPoint* lop : usable)
        latest = std::max(latest, lop->time);
    observation.time = latest;
    return Fixed;
}

// An empty optional switches back to computing.
void FakePositionFixCalculator::setScriptedResult(std::optional<int> result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scripted = result;
}

int FakePositionFixCalculator::callCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

int FakePositionFixCalculator::lastCalculationType() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastType;
}

// Returns a copy made under the lock, so a later call cannot change it in the caller's hands.
std::vector<LopPoint> FakePositionFixCalculator::lastLops() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastLops;
}

}  // namespace sim

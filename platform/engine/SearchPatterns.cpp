#include "SearchPatterns.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/LocalCartesian.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace sim {

namespace {

constexpr double kSearchMetresPerNm = 1852.0;

bool given(double value)
{
    return std::isfinite(value) && value > 0.0 && value < 9999.0;
}

// The first leg's bearing; north when not given.
double firstBearing(double bearing)
{
    return std::isfinite(bearing) && bearing >= 0.0 && bearing <= 360.0 ? std::fmod(bearing, 360.0) : 0.0;
}

QGeoCoordinate travel(const QGeoCoordinate& from, double bearing, double distanceNm)
{
    double lat = 0.0, lon = 0.0;
    GeographicLib::Geodesic::WGS84().Direct(from.latitude(), from.longitude(), bearing, distanceNm * kSearchMetresPerNm,
                                            lat, lon);
    return QGeoCoordinate(lat, lon);
}

// An expanding square: legs of one, one, two, two, three, … spacings, turning a right angle
// each time, until the square reaches the radius on every side of the commence point.
std::vector<QGeoCoordinate> squareSearch(const SARPatternParams& p, double turn)
{
    const int longest = std::max(1, static_cast<int>(std::ceil(2.0 * p.searchRadiusNm / p.trackSpacingNm - 1e-9)));
    std::vector<QGeoCoordinate> points{p.commencePoint};
    double bearing = firstBearing(p.legBearing);
    for (int k = 1; k <= longest; ++k) {
        for (int twice = 0; twice < (k == longest ? 1 : 2); ++twice) {
            points.push_back(travel(points.back(), bearing, k * p.trackSpacingNm));
            bearing = std::fmod(bearing + turn + 360.0, 360.0);
            if (points.size() > kMaxSearchLegs + 1)
                return {};
        }
    }
    return points;
}

// A sector search: legs of one radius turning 120°, through the commence point three times,
// covering six directions 60° apart, back at the commence point.
std::vector<QGeoCoordinate> sectorSearch(const SARPatternParams& p, double turn)
{
    const QGeoCoordinate& datum = p.commencePoint;
    const double r = p.searchRadiusNm;
    const double b = firstBearing(p.legBearing);
    const double t = turn / 90.0;  // +1 right, -1 left
    const auto at = [&](double bearing) { return travel(datum, std::fmod(b + t * bearing + 720.0, 360.0), r); };
    return {datum, at(0), at(60), datum, at(240), at(300), datum, at(120), at(180), datum};
}

// Parallel tracks over the area: tracks along the bearing (the area's longest side when not
// given), one spacing apart and half a spacing inside its edges, advancing to the side asked,
// each starting where the one before ended.
std::vector<QGeoCoordinate> parallelTracks(const SARPatternParams& p, double turn)
{
    const auto& area = p.searchArea;
    double latSum = 0.0, lonSum = 0.0;
    for (const QGeoCoordinate& c : area) {
        latSum += c.latitude();
        lonSum += c.longitude();
    }
    const GeographicLib::LocalCartesian plane(latSum / area.size(), lonSum / area.size(), 0.0);
    std::vector<std::pair<double, double>> corners;  // east, north in metres
    for (const QGeoCoordinate& c : area) {
        double e = 0.0, n = 0.0, u = 0.0;
        plane.Forward(c.latitude(), c.longitude(), 0.0, e, n, u);
        corners.emplace_back(e, n);
    }
    double bearing = p.legBearing;
    if (!(std::isfinite(bearing) && bearing >= 0.0 && bearing <= 360.0)) {
        double longest = -1.0;
        for (size_t i = 0; i < corners.size(); ++i) {
            const auto& [e1, n1] = corners[i];
            const auto& [e2, n2] = corners[(i + 1) % corners.size()];
            const double length = std::hypot(e2 - e1, n2 - n1);
            if (length > longest) {
                longest = length;
                bearing = std::atan2(e2 - e1, n2 - n1) * 180.0 / M_PI;
            }
        }
    }
    const double a = bearing * M_PI / 180.0;
    const double sinA = std::sin(a), cosA = std::cos(a);
    // u along the tracks, v across them to the right.
    std::vector<std::pair<double, double>> uv;
    double vMin = INFINITY, vMax = -INFINITY;
    for (const auto& [e, n] : corners) {
        uv.emplace_back(e * sinA + n * cosA, e * cosA - n * sinA);
        vMin = std::min(vMin, uv.back().second);
        vMax = std::max(vMax, uv.back().second);
    }
    const double spacing = p.trackSpacingNm * kSearchMetresPerNm;
    const double across = vMax - vMin;
    if (across / spacing > static_cast<double>(kMaxSearchLegs))
        return {};
    const int tracks = std::max(1, static_cast<int>(std::ceil(across / spacing - 1e-9)));
    // Centred: the tracks' band is as wide as the area's, half a spacing in from its edges.
    const double first = vMin + (across - (tracks - 1) * spacing) / 2.0;
    const bool rightwards = turn > 0;

    std::vector<QGeoCoordinate> points;
    bool forward = true;
    for (int k = 0; k < tracks; ++k) {
        const double v = rightwards ? first + k * spacing : first + (tracks - 1 - k) * spacing;
        double uMin = INFINITY, uMax = -INFINITY;
        for (size_t i = 0; i < uv.size(); ++i) {
            const auto& [u1, v1] = uv[i];
            const auto& [u2, v2] = uv[(i + 1) % uv.size()];
            if ((v1 - v) * (v2 - v) > 0.0 || v1 == v2)
                continue;
            const double u = u1 + (u2 - u1) * (v - v1) / (v2 - v1);
            uMin = std::min(uMin, u);
            uMax = std::max(uMax, u);
        }
        if (!std::isfinite(uMin))
            continue;
        if (points.empty() && p.commencePoint.isValid()) {
            // The first track starts at its end nearer the commence point.
            double e = 0.0, n = 0.0, h = 0.0;
            plane.Forward(p.commencePoint.latitude(), p.commencePoint.longitude(), 0.0, e, n, h);
            const double uc = e * sinA + n * cosA;
            forward = std::abs(uc - uMin) <= std::abs(uc - uMax);
        }
        for (const double u : forward ? std::array<double, 2>{uMin, uMax} : std::array<double, 2>{uMax, uMin}) {
            double lat = 0.0, lon = 0.0, h = 0.0;
            plane.Reverse(u * sinA + v * cosA, u * cosA - v * sinA, 0.0, lat, lon, h);
            points.emplace_back(lat, lon);
        }
        forward = !forward;
    }
    return points;
}

}  // namespace

QString searchPatternName(int pattern)
{
    switch (pattern) {
    case 0: return QStringLiteral("Square");
    case 1: return QStringLiteral("Sector");
    case 2: return QStringLiteral("Parallel track");
    default: return {};
    }
}

bool layOutSearch(const SARPatternParams& params, std::vector<Waypoint>& waypoints, QString& why)
{
    const double turn = params.side == 0 ? 90.0 : -90.0;
    std::vector<QGeoCoordinate> points;
    switch (params.pattern) {
    case 0:
    case 1:
        if (!params.commencePoint.isValid()) {
            why = QStringLiteral("no commence point");
            return false;
        }
        if (!given(params.searchRadiusNm) || (params.pattern == 0 && !given(params.trackSpacingNm))) {
            why = QStringLiteral("no radius or spacing");
            return false;
        }
        points = params.pattern == 0 ? squareSearch(params, turn) : sectorSearch(params, turn);
        break;
    case 2:
        if (params.searchArea.size() < 3 || !given(params.trackSpacingNm)) {
            why = QStringLiteral("no area or spacing");
            return false;
        }
        for (const QGeoCoordinate& corner : params.searchArea) {
            if (!corner.isValid()) {
                why = QStringLiteral("area corner is no position");
                return false;
            }
        }
        points = parallelTracks(params, turn);
        break;
    default: why = QStringLiteral("unknown pattern"); return false;
    }
    if (points.size() < 2) {
        why = QStringLiteral("too many legs");
        return false;
    }
    std::vector<Waypoint> laid;
    for (const QGeoCoordinate& point : points) {
        Waypoint w;
        w.position = point;
        w.number = static_cast<uint32_t>(laid.size());
        w.plannedSpeed = given(params.speedKn) ? params.speedKn : 0.0;
        if (laid.empty())
            w.name = L"CSP";
        laid.push_back(std::move(w));
    }
    waypoints = std::move(laid);
    return true;
}

}  // namespace sim

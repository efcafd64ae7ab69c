#include "chart/ChartKeepClear.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <list>

#include <QGeoCoordinate>
#include <QVariant>

#include "chart/ChartObjectKinds.h"
#include "sdk/IChartObject.h"
#include "sdk/ISDKScene.h"
#include "sdk/ITarget.h"
#include "sdk/PortrayalParameterScene.h"

namespace korvel::ecs::gui {

namespace {

// Pixels about a symbol's point that its picture takes: own ship's circles, a target's
// triangle, a buoy or a rock.
constexpr double kOwnShipRadius = 14.0;
constexpr double kTargetRadius = 16.0;
constexpr double kDangerRadius = 10.0;
// Vectors when the scene does not say how long they are, s.
constexpr double kDefaultVectorSeconds = 360.0;

// Rocks, wrecks and obstructions, and the aids that mark dangers (buoys, beacons, light floats
// and vessels), by their S-57 class.
bool isDanger(int classCode)
{
    static constexpr int kDangers[] = {
        5,  6,   7,   8,  9,  // beacons
        14, 15,  16,  17, 18, 19,  // buoys
        76, 77,  // light float, light vessel
        86, 153, 159,  // obstruction, underwater rock, wreck
    };
    return std::find(std::begin(kDangers), std::end(kDangers), classCode) != std::end(kDangers);
}

double number(const ITarget& target, int code)
{
    QVariant value;
    bool ok = false;
    const double n = target.getAttributeValue(code, value) ? value.toDouble(&ok) : qQNaN();
    return ok ? n : qQNaN();
}

double vectorSeconds(ISDKScene& scene, int parameter)
{
    QVariant value;
    bool ok = false;
    const double seconds = scene.getPortrayalParameter(parameter, value) ? value.toDouble(&ok) : qQNaN();
    return ok && std::isfinite(seconds) && seconds > 0 ? seconds : kDefaultVectorSeconds;
}

// The end of a vector from `at` on a true course, in pixels on the chart as it is turned.
QPointF along(const QPointF& at, double course, double rotation, double pixels)
{
    const double a = (course + rotation) * M_PI / 180.0;
    return at + QPointF(std::sin(a) * pixels, -std::cos(a) * pixels);
}

// Whether the alarm holds the target: its closest approach within both limits, ahead.
bool alarmHolds(const ITarget& target, const TargetLimits& limits)
{
    QVariant kind;
    if (target.getType() == ITarget::Ais && target.getAttributeValue(TA_AisKind, kind) && kind.toInt() == ATK_Sart)
        return true;
    const bool ais = target.getType() == ITarget::Ais;
    const double cpa = number(target, ais ? TA_AisCpa : TA_ArpaCpa);
    const double tcpa = number(target, ais ? TA_AisTcpa : TA_ArpaTcpa);
    return std::isfinite(cpa) && std::isfinite(tcpa) && cpa <= limits.cpaNm && tcpa >= 0.0 && tcpa <= limits.tcpaMin;
}

bool lineMeets(const QLineF& line, const QRectF& rect)
{
    if (rect.contains(line.p1()) || rect.contains(line.p2()))
        return true;
    const QLineF edges[] = {{rect.topLeft(), rect.topRight()},
                            {rect.topRight(), rect.bottomRight()},
                            {rect.bottomRight(), rect.bottomLeft()},
                            {rect.bottomLeft(), rect.topLeft()}};
    for (const QLineF& edge : edges)
        if (line.intersects(edge, nullptr) == QLineF::BoundedIntersection)
            return true;
    return false;
}

}  // namespace

bool KeepClear::meets(const QRectF& rect) const
{
    for (const Spot& spot : spots)
        if (rect.adjusted(-spot.radius, -spot.radius, spot.radius, spot.radius).contains(spot.at))
            return true;
    for (const QLineF& line : lines)
        if (lineMeets(line, rect))
            return true;
    return false;
}

void gatherMarks(ISDKScene& scene, const OwnShipPicture& ownShip, const std::vector<std::shared_ptr<ITarget>>& targets,
                 const TargetLimits& limits, const std::vector<QRectF>& within, KeepClear& found)
{
    double perNm = 0.0;
    if (!scene.getOneNmInPixels(perNm) || !std::isfinite(perNm) || perNm <= 0.0)
        perNm = 0.0;  // no scale: no vectors either
    const double rotation = std::isfinite(scene.getRotation()) ? scene.getRotation() : 0.0;

    if (std::isfinite(ownShip.at.x()) && std::isfinite(ownShip.at.y())) {
        const double hull = std::isfinite(ownShip.lengthM) ? ownShip.lengthM / 1852.0 * perNm : 0.0;
        found.spots.push_back({ownShip.at, std::max(kOwnShipRadius, hull)});
        // The heading line runs to the chart's edge, whatever that is.
        if (std::isfinite(ownShip.heading))
            found.lines.emplace_back(ownShip.at, along(ownShip.at, ownShip.heading, rotation, 1e5));
        if (std::isfinite(ownShip.cog) && std::isfinite(ownShip.sog) && ownShip.sog > 0.0) {
            const double length = ownShip.sog * vectorSeconds(scene, PP_OwnShipVectorLength) / 3600.0 * perNm;
            found.lines.emplace_back(ownShip.at, along(ownShip.at, ownShip.cog, rotation, length));
        }
    }

    const double targetVector = vectorSeconds(scene, PP_AisVectorLength);
    for (const auto& target : targets) {
        QGeoCoordinate position;
        QPointF at;
        if (!target || !target->getPosition(position) || !position.isValid() ||
            !scene.convertPoint(ISDKScene::GeoToItem, QPointF(position.longitude(), position.latitude()), at))
            continue;
        const double cog = number(*target, TA_Cog), sog = number(*target, TA_Sog);
        const bool moving = std::isfinite(cog) && std::isfinite(sog) && sog > 0.0;
        const double vector = moving ? sog * targetVector / 3600.0 * perNm : 0.0;
        // Whether the alarm holds it costs its closest approach: asked only of a target whose
        // symbol or vector can reach a place asked about.
        const double reach = kTargetRadius + vector;
        const auto reaches = [&](const QRectF& rect) {
            return rect.adjusted(-reach, -reach, reach, reach).contains(at);
        };
        if (std::none_of(within.begin(), within.end(), reaches) || !alarmHolds(*target, limits))
            continue;
        found.spots.push_back({at, kTargetRadius});
        if (moving)
            found.lines.emplace_back(at, along(at, cog, rotation, vector));
    }
}

void gatherDangers(ISDKScene& scene, const QRectF& rect, KeepClear& found)
{
    const QRectF near = rect.adjusted(-kDangerRadius, -kDangerRadius, kDangerRadius, kDangerRadius);
    QPointF corner1, corner2;
    std::list<IChartObjectSP> objects;
    // No chart there, no danger drawn there.
    if (!scene.convertPoint(ISDKScene::ItemToGeo, near.topLeft(), corner1) ||
        !scene.convertPoint(ISDKScene::ItemToGeo, near.bottomRight(), corner2) ||
        !scene.getObjectsInRect(QGeoCoordinate(corner1.y(), corner1.x()), QGeoCoordinate(corner2.y(), corner2.x()),
                                objects))
        return;
    for (const IChartObjectSP& object : objects) {
        int kind = 0, classCode = 0;
        if (!object || !objectpick::readKindAndClass(*object, kind, classCode) || kind != chartobjects::kChartKind ||
            !isDanger(classCode))
            continue;
        std::vector<QGeoCoordinate> points;
        if (!object->getGeometryPoints(points))
            continue;
        for (const QGeoCoordinate& point : points) {
            QPointF at;
            if (point.isValid() &&
                scene.convertPoint(ISDKScene::GeoToItem, QPointF(point.longitude(), point.latitude()), at))
                found.spots.push_back({at, kDangerRadius});
        }
    }
}

}  // namespace korvel::ecs::gui

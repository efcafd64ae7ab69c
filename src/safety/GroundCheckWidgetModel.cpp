/*
 * Turns the latest grounding check into marks on a strip of bearings relative to the course, and
 * follows the active voyage for its next course and turn notices. When a check finishes, its
 * objects are cut to a sector ahead of own ship, and the remaining pieces become hazards with a
 * start angle and a width. Own ship and the SDK must be set before that, by initialize or
 * setCollaborators. Voyage updates count while a voyage is held, and they measure the next course
 * against the course of the last check.
 */
#include "safety/GroundCheckWidgetModel.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/HandOver.h"
#include "core/utils/EcsUtils.h"
#include "korvel/routes/Route.h"
#include "routes/VoyageProcessor.h"
#include "safety/GroundingCheck.h"
#include "safety/PropertyChange.h"
#include "sdk/ISdkManager.h"
#include "sensors/OwnShip.h"
#include "settings/GroundingCheckSettings.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui {

using settings::GroundingCheckSettings;

namespace {

constexpr double kNoCourse = std::numeric_limits<double>::quiet_NaN();
constexpr int kDepthContourClass = 43;
constexpr double kApexMetres = 1.0;
// The comparison includes this value, so the notice starts just below one minute: 59999 ms gives
// it, 60000 ms does not.
constexpr int kTimeToWheelOverLimitMs = 59999;

}  // namespace

GroundCheckWidgetModel::GroundCheckWidgetModel(QObject* parent)
    : QObject(parent), m_cts(kNoCourse), m_currentCourse(kNoCourse)
{
}

GroundCheckWidgetModel::~GroundCheckWidgetModel() = default;

void GroundCheckWidgetModel::setCollaborators(vessel::OwnShip* ownShip, std::shared_ptr<ISdkManager> sdk)
{
    m_ownShip = ownShip;
    m_sdk = std::move(sdk);
}

void GroundCheckWidgetModel::initialize()
{
    if (m_initialized)
        return;
    GroundingCheckBase* check = lookup::groundingCheck("grounding check is nullptr");
    if (!check)
        return;
    // Set once the check is found: a call made too early can be repeated, while a repeat after
    // this point cannot connect the signals twice.
    m_initialized = true;
    // The check finishes on its worker: the slot runs queued on this thread.
    connect(check, &GroundingCheckBase::groundingCheckFinished, this,
            &GroundCheckWidgetModel::onGroundingCheckFinished);
    settings::Settings* s = lookup::settings("settings is nullptr");
    if (!s)
        return;
    GroundingCheckSettings* alerts = s->groundingCheckSettings();
    if (!alerts) {
        LOG_E << "alerts settings is nullptr";
        return;
    }
    if (voyage::VoyageProcessor* voyage = lookup::voyageProcessor(lookup::quiet)) {
        connect(voyage, &voyage::VoyageProcessor::voyageParametersChanged, this,
                &GroundCheckWidgetModel::onVoyageParametersChanged);
        connect(voyage, &voyage::VoyageProcessor::isVoyageActivatedChanged, this,
                &GroundCheckWidgetModel::onVoyageActivatedChanged);
    }
    setScanZoneAngle(alerts->getSetting(GroundingCheckSettings::GUARD_ZONE_ANGLE).toDouble());
    connect(alerts, &GroundingCheckSettings::settingChanged, this,
            [this](GroundingCheckSettings::E_GroundingCheckSettings key, const QVariant& value) {
                if (key == GroundingCheckSettings::GUARD_ZONE_ANGLE)
                    setScanZoneAngle(value.toDouble());
            });
    m_ownShip = lookup::ownShip("ownship is nullptr");
    m_sdk = lookup::sdkManager("sdk is nullptr");
}

void GroundCheckWidgetModel::setScanZoneAngle(double value)
{
    if (!storeProperty(m_scanZoneAngle, value))
        return;
    emit scanZoneAngleChanged(value);
    calcWidgetAngle(2 * m_scanZoneAngle);
}

void GroundCheckWidgetModel::setCts(double value)
{
    if (storeProperty(m_cts, value))
        emit ctsChanged(value);
}

void GroundCheckWidgetModel::setIsVoyaging(bool value)
{
    if (storeProperty(m_isVoyaging, value))
        emit isVoyagingChanged(value);
}

void GroundCheckWidgetModel::setCtsRelativeHdg(double value)
{
    if (!storeProperty(m_ctsRelativeHdg, value))
        return;
    emit ctsRelativeHdgChanged(value);
    // Not doubled, unlike an angle change: the strip narrows while a voyage steers.
    calcWidgetAngle(m_scanZoneAngle);
}

void GroundCheckWidgetModel::setIsTurning(bool value)
{
    if (storeProperty(m_isTurning, value))
        emit isTurningChanged(value);
}

void GroundCheckWidgetModel::setWidgetScanAngle(double value)
{
    bool changed = false;
    {
        // The inner block ends the guard's life before the signal goes out, so directly connected
        // slots run after the write is over.
        const WrittenForPaint written(this);
        changed = storeProperty(m_widgetScanAngle, value);
    }
    if (changed)
        emit widgetScanAngleChanged(value);
}

void GroundCheckWidgetModel::setCurrentCourse(double value)
{
    if (storeProperty(m_currentCourse, value))
        emit currentCourseChanged(value);
}

void GroundCheckWidgetModel::calcWidgetAngle(double angle)
{
    // The strip is a quarter wider than the angle passed in, within 120 to 180 degrees. A scan
    // angle of 60 passed doubled gives 1.25 * 120 = 150; passed as it is, it gives 75, raised to
    // 120.
    setWidgetScanAngle(std::clamp(1.25 * angle, 120.0, 180.0));
}

int GroundCheckWidgetModel::catzoc() const
{
    GroundingCheckBase* base = lookup::groundingCheck(lookup::quiet);
    if (!base)
        return 6;
    auto* check = dynamic_cast<GroundingCheck*>(base);
    if (!check) {
        LOG_E << "grounding check is nullptr";
        return 6;
    }
    return check->catzoc();
}

void GroundCheckWidgetModel::onVoyageActivatedChanged(bool isActivated)
{
    setIsVoyaging(isActivated);
    if (isActivated) {
        voyage::VoyageProcessor* voyage = lookup::voyageProcessor(lookup::quiet);
        // Taken at activation and held until deactivation; without it onVoyageParametersChanged
        // ignores its input.
        m_voyage = voyage ? voyage->getVoyage() : nullptr;
        return;
    }
    setCtsRelativeHdg(kNoCourse);
    setCts(kNoCourse);
    m_voyage.reset();
}

void GroundCheckWidgetModel::onVoyageParametersChanged(IVoyageParametersSP parameters)
{
    if (!parameters || !m_voyage)
        return;
    QVariant value;
    // The notice is repeated with each update at or below the limit, so receivers must bear
    // getting it several times for one turn.
    if (parameters->getAttributeValue(VP_TimeToWheelOverMs, value) && value.canConvert<int>()) {
        if (value.toInt() <= kTimeToWheelOverLimitMs)
            emit prepareToTurn();
    }
    value.clear();
    if (parameters->getAttributeValue(VP_Turning, value) && value.canConvert<bool>())
        setIsTurning(value.toBool());
    value.clear();
    if (parameters->getAttributeValue(VP_NextLegCourse, value) && value.canConvert<double>()) {
        double course = value.toDouble();
        // A negative course counts back from north: -10 becomes 360 - 10 = 350.
        if (course < 0)
            course = 360 - std::abs(course);
        // The plain difference can go the long way round: 350 against a current course of 10 gives
        // 340, which stands for 20 degrees to port, or -20.
        const double relative = ecsUtils::normalizeAngle180(course - m_currentCourse);
        setCts(course);
        setCtsRelativeHdg(relative);
    }
}

void GroundCheckWidgetModel::clearHazards()
{
    setHazards({});
}

void GroundCheckWidgetModel::setHazards(std::vector<Hazard> hazards)
{
    // The signal follows each write, even when the new list equals the old one, and comes after
    // the write so that receivers read the new marks.
    writeForPaint(this, m_hazards, std::move(hazards));
    emit newHazards();
}

void GroundCheckWidgetModel::onGroundingCheckFinished()
{
    GroundingCheckBase* base = lookup::groundingCheck(lookup::quiet);
    if (!base || !m_sdk || !m_ownShip)
        return;
    std::shared_ptr<GroundingCheckParameters> parameters;
    std::shared_ptr<IGroundingCheckResults> results;
    base->getLastGroundingCheckResults(parameters, results);
    auto* check = dynamic_cast<GroundingCheck*>(base);
    if (!check)
        LOG_E << "grounding check is nullptr";
    // Whatever stops the marks from being built, the strip never shows an older check's.
    if (!parameters) {
        setCurrentCourse(kNoCourse);
        clearHazards();
        return;
    }
    // Stored before the results are looked at, so the course stays current even when the check
    // brings no objects. The next voyage update measures its relative course from it.
    setCurrentCourse(parameters->course);
    std::list<IChartObjectSP> listed;
    if (!results || !results->getObjects(listed)) {
        clearHazards();
        return;
    }
    const Objects found(listed.begin(), listed.end());
    // With another kind of check this list is empty, and the hazards are then all marked as
    // outside the maneuver zone.
    const Objects maneuverZone = check ? check->maneurZoneObjects() : Objects();
    std::vector<Hazard> hazards;
    hazards.reserve(found.size());
    createHazardsFromObjects(m_ownShip->position(), parameters, found, maneuverZone, hazards);
    setHazards(std::move(hazards));
}

bool GroundCheckWidgetModel::createSectorPaths(const QGeoCoordinate& position,
                                               const GroundingCheckParameters& parameters, double angle,
                                               clipping::Paths& paths) const
{
    if (angle == 0 || parameters.lengthNm == 0 || !m_sdk)
        return false;
    // createHazardsFromObjects builds its frame from the same longitude; the two must agree, or
    // objects and sector could lie 360 degrees apart near the date line.
    const clipping::GeoFrame frame(position.longitude());
    clipping::Path sector;
    clipping::Point point;
    if (!frame.toPoint(position, point))
        return false;
    sector.push_back(point);
    const auto add = [&](double bearing) {
        double lat = 0, lon = 0;
        if (m_sdk->directGreatCircle(lat, lon, position.latitude(), position.longitude(), bearing,
                                     parameters.lengthNm) &&
            frame.toPoint(QGeoCoordinate(lat, lon), point))
            sector.push_back(point);
    };
    const double start = ecsUtils::normalizeAngle(parameters.course - angle / 2);
    // i counts tenths of a degree and moves one degree a step: an angle of 30 runs from 0 to 290
    // and gives 30 arc points, at 0 to 29 degrees from the start.
    for (int i = 0; i < int(angle * 10); i += 10)
        add(ecsUtils::normalizeAngle(start + i * 0.1));
    // The far edge is added apart because the loop stops short of it, and so a fractional angle
    // still ends exactly at half the angle from the course.
    add(ecsUtils::normalizeAngle(parameters.course + angle / 2));
    sector.push_back(sector.front());
    paths.push_back(std::move(sector));
    return true;
}

bool GroundCheckWidgetModel::createHazardsFromObjects(const QGeoCoordinate& position,
                                                      const std::shared_ptr<GroundingCheckParameters>& parameters,
                                                      const Objects& found, const Objects& maneuverZone,
                                                      std::vector<Hazard>& hazards) const
{
    if (!parameters || !position.isValid()) {
        LOG_E << "query parameters is nullptr";
        return false;
    }
    clipping::Paths sectors;
    // A zero angle or length leaves the hazards empty; the caller stores that empty list, which
    // clears the strip.
    if (!createSectorPaths(position, *parameters, m_scanZoneAngle, sectors))
        return false;
    const clipping::Path& sector = sectors.front();
    const clipping::GeoFrame frame(position.longitude());
    const double course = parameters->course;
    const double half = std::abs(m_scanZoneAngle) / 2;

    // Bearing of a point relative to the course; false for a point at own ship, which has none.
    const auto relative = [&](const QGeoCoordinate& at, double& rel) {
        // The distance comes in nautical miles, hence the factor 1852. An object covering own ship
        // leaves a piece with the sector's apex as a corner; the azimuth there is arbitrary and
        // would stretch the mark, so points nearer than a metre are left out.
        double distance = 0, azimuth = 0, back = 0;
        if (!m_sdk->inverseGreatCircle(distance, azimuth, back, position.latitude(), position.longitude(),
                                       at.latitude(), at.longitude()) ||
            distance * 1852.0 < kApexMetres)
            return false;
        if (azimuth < 0)
            azimuth += 360;
        rel = ecsUtils::normalizeAngle180(azimuth - course);
        return true;
    };

    // The check lists the same objects it found: the pointers answer nearly always.
    std::unordered_set<const IChartObject*> zonePointers;
    for (const IChartObjectSP& z : maneuverZone)
        zonePointers.insert(z.get());
    for (const IChartObjectSP& object : found) {
        if (!object)
            continue;
        // The pointer lookup spares a search through the zone for each object; isEqual catches the
        // same object held by a different instance.
        const bool inZone = zonePointers.count(object.get()) > 0 ||
                            std::any_of(maneuverZone.begin(), maneuverZone.end(),
                                        [&](const IChartObjectSP& z) { return z && z->isEqual(object); });
        std::vector<QGeoCoordinate> points;
        if (!object->getGeometryPoints(points) || points.empty())
            continue;
        clipping::Path path;
        if (!frame.toPath(points, path))
            continue;
        // A point becomes a mark of zero width. This comes before the class test, which therefore
        // applies to longer geometries.
        if (path.size() == 1) {
            double rel = 0;
            if (clipping::touchesPoint(sector, path.front()) && relative(points.front(), rel))
                hazards.push_back({rel, 0, inZone});
            continue;
        }
        int classCode = 0;
        // An object whose class cannot be read is kept, so a failed query does not hide a hazard.
        if (object->getFeatureClass(classCode) && classCode == kDepthContourClass)
            continue;
        // The closed attempt comes first, as it keeps the whole extent of an area. If the open
        // attempt fails too, pieces is empty, because the helper clears it first, and the object
        // leaves no mark.
        clipping::Paths pieces;
        // A line takes its open pieces when closing it encloses nothing of the sector.
        if (!clipping::clipTo(path, sector, false, pieces) || pieces.empty())
            clipping::clipTo(path, sector, true, pieces);
        // An object that enters the sector in two places gives two marks, leaving the clear gap
        // between them visible.
        for (const clipping::Path& piece : pieces) {
            bool any = false;
            double lo = 0, hi = 0;
            for (const clipping::Point& p : piece) {
                const QPointF lonLat = clipping::GeoFrame::toLonLat(p);
                double rel = 0;
                // The frame may place longitudes beyond ±180, which QGeoCoordinate rejects; the
                // remainder brings 181 back to -179.
                if (!relative(QGeoCoordinate(lonLat.y(), std::remainder(lonLat.x(), 360.0)), rel))
                    continue;
                lo = any ? std::min(lo, rel) : rel;
                hi = any ? std::max(hi, rel) : rel;
                any = true;
            }
            if (!any)
                continue;
            // Rounding to integer coordinates can push a bearing slightly past the sector's edge.
            // With a half angle of 15, a piece from -15.2 to -3 is stored as start -15 and width
            // 12.
            lo = std::clamp(lo, -half, half);
            hi = std::clamp(hi, -half, half);
            hazards.push_back({lo, hi - lo, inZone});
        }
    }
    return true;
}

}  // namespace korvel::ecs::gui

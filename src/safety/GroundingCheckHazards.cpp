// Which of the objects the engine found matter for own ship, and the three grounding alerts.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/Log.h"
#include "core/Lookup.h"
#include "korvel/bam/IAlertsManager.h"
#include "safety/GeoClipping.h"
#include "safety/GroundingCheck.h"

namespace korvel::ecs {

namespace {

constexpr int kDepthArea = 42;  // DEPARE
constexpr int kCategoryOfRestrictedArea = 56;  // CATREA
constexpr int kRestriction = 131;  // RESTRN
constexpr int kParticularlySensitiveArea = 28;
constexpr int kSpecialRestriction = 4;

using Conditions = std::map<int, std::set<unsigned>>;  // attribute code → accepted values

// The classes whose objects alert, with the attribute values that make them do so.
const std::map<int, Conditions>& alertingClasses()
{
    // Built once, on the first call; C++ guarantees a single construction even when several
    // threads arrive together.
    static const std::map<int, Conditions> classes = [] {
        std::map<int, Conditions> c;
        // An empty condition map means that filterAlertObject() accepts the class without reading
        // an attribute.
        for (int code : {4,  5,  6,  7,  8,   9,   11,  14,  15,  16,  17,   18,    19,    21,    23,
                         27, 30, 34, 42, 43,  45,  46,  57,  61,  67,  68,   71,    76,    79,    82,
                         83, 87, 93, 98, 112, 120, 133, 150, 153, 159, 8195, 21384, 21385, 21386, 56000})
            c[code] = {};
        c[38] = {{20, {3}}};  // dam: CATDAM
        c[66] = {{32, {5}}};  // ice area: CATICE
        c[84] = {{40, {6, 7}}};  // mooring: CATMOR
        c[86] = {{42, {4}}};  // obstruction: CATOBS
        c[89] = {{44, {2}}};  // oil barrier: CATOLB
        c[8200] = {{8196, {2}}};
        return c;
    }();
    return classes;
}

// Classes whose objects are lines and never areas (overhead cable, submarine cable, coastline,
// deep-water route centreline, depth contour, navigation line, oil barrier, overhead pipeline):
// a line however it runs, also one that ends where it began (a contour round an island).
bool isLineClass(int code)
{
    static const std::set<int> classes{21, 22, 30, 40, 43, 85, 89, 93};
    return classes.count(code) > 0;
}

// A line touches the zone only where it runs through it, not where the chord that would close
// it does. The engine gives an area's outline closed; of the classes that may be either (land
// area, obstruction, dam, ...), an object that runs open is a line.
bool isLine(const clipping::Path& path, bool classKnown, int code)
{
    // Four points are the least a closed outline can have: a triangle with its first corner
    // repeated. When the class is unknown, this test alone decides.
    const bool closed = path.size() >= 4 && path.front() == path.back();
    return (classKnown && isLineClass(code)) || !closed;
}

const std::set<int>& specialConditionClasses()
{
    // Each of these codes must also be in alertingClasses(), as all of them are now:
    // processSpecialConditionArea() only gets objects that filterAlertObject() has let through.
    static const std::set<int> classes{4, 27, 83, 82, 120, 68, 87, 133, 150, 112, 67};
    return classes;
}

// An exception counts as "no class", so one bad object cannot end the whole check. Read code only
// after a true result.
bool classOf(const IChartObject& object, int& code)
{
    try {
        return object.getFeatureClass(code);
    } catch (...) {
        return false;
    }
}

// The attribute's values as whole numbers: one for a scalar (0 when it is none), each element
// of a list attribute. False when the object has no such attribute.
bool attributeValues(const IChartObject& object, int code, std::vector<unsigned>& values)
{
    QVariant value;
    try {
        if (!object.getAttributeValue(code, value))
            return false;
    } catch (...) {
        return false;
    }
    // A value that will not convert, such as plain text, becomes 0, which none of the accepted
    // values in this file equals.
    const auto toUnsigned = [](const QVariant& v) {
        if (v.userType() == QMetaType::UInt)
            return v.toUInt();
        bool ok = false;
        const unsigned converted = v.toUInt(&ok);
        return ok ? converted : 0u;
    };
    // Cleared only once the attribute has been read, so on false the caller's vector keeps its
    // former content. An empty list attribute returns true with no values.
    values.clear();
    if (value.userType() == QMetaType::QVariantList) {
        for (const QVariant& element : value.toList())
            values.push_back(toUnsigned(element));
    } else {
        values.push_back(toUnsigned(value));
    }
    return true;
}

bool holds(const IChartObject& object, int code, unsigned wanted)
{
    std::vector<unsigned> values;
    return attributeValues(object, code, values) && std::find(values.begin(), values.end(), wanted) != values.end();
}

}  // namespace

void GroundingCheck::createAlertKey()
{
    auto alerts = m_alertsManager.lock();
    if (!alerts) {
        m_alertsManager = lookup::alertsManager(lookup::quiet);
        // lookup hands back something that may already have expired, so it is locked again and
        // tested once more.
        alerts = m_alertsManager.lock();
    }
    if (!alerts) {
        LOG_E << "bam is nullptr";
        return;
    }
    // The hazard key carries the priority's id: remade under the same lock, so that no check
    // sees it missing in between.
    std::lock_guard<std::mutex> lock(m_keyMutex);
    // The old alert is ended while its key is still held; after the reset there would be nothing
    // to name it by.
    if (m_navHazardKey)
        alerts->terminate(m_navHazardKey);
    // Only this key is dropped. The other two have fixed ids, so makeKeysLocked() keeps them if
    // they exist.
    m_navHazardKey.reset();
    makeKeysLocked(*alerts, m_settings.warningPriority);
}

void GroundingCheck::makeMissingKeys(const std::shared_ptr<korvel::bam::IAlertsManager>& alerts, bool warningPriority)
{
    std::lock_guard<std::mutex> lock(m_keyMutex);
    makeKeysLocked(*alerts, warningPriority);
}

// The caller must hold m_keyMutex, which cannot be locked twice by one thread. Only empty keys are
// filled, so repeated calls change nothing, and a changed warningPriority takes effect only after
// createAlertKey() has dropped the hazard key.
void GroundingCheck::makeKeysLocked(korvel::bam::IAlertsManager& alerts, bool warningPriority)
{
    if (!m_navHazardKey)
        m_navHazardKey =
            alerts.createKey("", "Navigational hazard", warningPriority ? kWarningHazardId : kCautionHazardId);
    if (!m_safetyContourKey)
        m_safetyContourKey = alerts.createKey("", "Crossing safety contour", kSafetyContourId);
    if (!m_specialAreaKey)
        m_specialAreaKey = alerts.createKey("", "Special area", kSpecialAreaId);
}

// The key is passed as a pointer to member, so that one routine serves all three alerts and reads
// the key only once the lock is held.
void GroundingCheck::raiseOrRectify(const CheckSettings& settings, Key GroundingCheck::*key, bool raise, int priority,
                                    int category, const char* shortText, const char* description) const
{
    const auto alerts = settings.alerts.lock();
    if (!alerts)
        return;
    // Held through the call below, so createAlertKey() cannot end or replace the key between the
    // test and its use.
    std::lock_guard<std::mutex> lock(m_keyMutex);
    const Key& held = this->*key;
    if (!held)
        return;
    // Each completed check comes here for all three alerts, raised or not, so an alert whose cause
    // has gone is rectified by the next one.
    if (raise)
        alerts->raise(held, priority, category, QString::fromLatin1(shortText).toStdWString(),
                      QString::fromLatin1(description).toStdWString(), tr(description).toStdWString());
    else
        alerts->rectify(held);
}

// Collects the objects that touch the alert zone, then shares them among three alerts. The safety
// contour and special area steps each take their objects out of the list, and whatever is left
// raises the navigational hazard, so an object counts for one alert only.
bool GroundingCheck::processAlertHazards(const CheckSettings& settings, const std::list<QGeoCoordinate>& alertZone,
                                         std::shared_ptr<IGroundingCheckResults> results, Stop* why)
{
    const auto alerts = settings.alerts.lock();
    if (!alerts) {
        if (why)
            *why = Stop::NoAlertManager;
        return false;
    }
    if (!results || alertZone.empty()) {
        if (why)
            *why = Stop::NoChartData;
        return false;
    }
    Objects alerting, inZone;
    std::list<IChartObjectSP> objects;
    if (!results->getObjects(objects)) {
        // Without readable objects the previous lists no longer hold, so all three are emptied.
        // The other failures return with the lists as they were.
        std::lock_guard<std::mutex> lock(m_listMutex);
        m_alertObjects.clear();
        m_maneurZoneObjects.clear();
        m_checkHazards.clear();
        if (why)
            *why = Stop::NoChartData;
        return false;
    }
    alerting.reserve(objects.size());
    inZone.reserve(objects.size());

    // The zone and the objects go through the same frame, so that their paths can be compared.
    const clipping::GeoFrame frame(alertZone.front().longitude());
    clipping::Path zone;
    // An unreadable zone ends the check, while an unreadable object further down is only skipped.
    if (!frame.toPath(alertZone, zone)) {
        if (why)
            *why = Stop::NoPosition;
        return false;
    }
    clipping::Path path;
    for (const IChartObjectSP& object : objects) {
        std::vector<QGeoCoordinate> points;
        if (!object || !object->getGeometryPoints(points) || points.empty())
            continue;
        if (!frame.toPath(points, path)) {
            LOG_E << "chart object with unreadable coordinates left out";
            continue;
        }
        int code = 0;
        const bool known = classOf(*object, code);
        // m_active is read again for each object, so after shutdown() no further ones are added to
        // the lists.
        if (!clipping::touches(path, zone, isLine(path, known, code)) || !m_active)
            continue;
        // Everything that touches the zone is kept here, even an object of unknown class;
        // filterAlertObject() then picks the ones that alert.
        inZone.push_back(object);
        if (filterAlertObject(object))
            alerting.push_back(object);
    }

    // This has to come before the alerts, since raiseOrRectify() quietly does nothing when its key
    // is empty.
    makeMissingKeys(alerts, settings.warningPriority);
    // Copied before the next two steps shorten the list: m_checkHazards keeps all the alerting
    // objects, m_alertObjects only those left for the navigational hazard.
    Objects behindAlerts = alerting;
    // The order decides where an object counts: a depth area that also meets a special condition
    // goes to the safety contour. Of five objects with one depth area and two special ones, two
    // remain for the navigational hazard.
    processCrosingSafetyContour(settings, alerting);
    processSpecialConditionArea(settings, alerting);
    raiseOrRectify(settings, &GroundingCheck::m_navHazardKey, !alerting.empty(),
                   settings.warningPriority ? korvel::bam::Warning : korvel::bam::Caution, korvel::bam::CategoryA,
                   "Nav. hazard", QT_TR_NOOP("Navigational hazard"));
    {
        // The three lists are replaced under one lock, so a reader holding it sees lists from a
        // single check. The slow geometry work is done before it is taken.
        std::lock_guard<std::mutex> lock(m_listMutex);
        m_alertObjects = std::move(alerting);
        m_maneurZoneObjects = std::move(inZone);
        m_checkHazards = std::move(behindAlerts);
    }
    if (why)
        *why = Stop::None;
    return true;
}

bool GroundingCheck::filterAlertObject(IChartObjectSP object) const
{
    const auto& classes = alertingClasses();
    int code = 0;
    if (!object || !classOf(*object, code))
        return false;
    const auto found = classes.find(code);
    if (found == classes.end())
        return false;
    if (found->second.empty())
        return true;
    std::vector<unsigned> values;
    // One accepted value is enough: class 84 alerts when attribute 40 holds 1 and 7, but not with
    // 1 and 2. An object without the attribute is refused.
    for (const auto& [attribute, accepted] : found->second) {
        if (!attributeValues(*object, attribute, values))
            return false;
        for (unsigned value : values)
            if (accepted.count(value))
                return true;
    }
    return false;
}

void GroundingCheck::processCrosingSafetyContour(const CheckSettings& settings, Objects& alertObjects) const
{
    // The size is kept because a shorter list afterwards is the sign that at least one depth area
    // was found.
    const auto before = alertObjects.size();
    alertObjects.erase(std::remove_if(alertObjects.begin(), alertObjects.end(),
                                      [](const IChartObjectSP& object) {
                                          // Objects are used without a null test, so the list must
                                          // hold none; processAlertHazards() has already skipped
                                          // them.
                                          int code = 0;
                                          return classOf(*object, code) && code == kDepthArea;
                                      }),
                       alertObjects.end());
    raiseOrRectify(settings, &GroundingCheck::m_safetyContourKey, alertObjects.size() != before, korvel::bam::Alarm,
                   korvel::bam::CategoryA, "Safety contour", QT_TR_NOOP("Crossing safety contour"));
}

void GroundingCheck::processSpecialConditionArea(const CheckSettings& settings, Objects& alertObjects) const
{
    const auto& special = specialConditionClasses();
    const auto before = alertObjects.size();
    alertObjects.erase(
        std::remove_if(alertObjects.begin(), alertObjects.end(),
                       [&](const IChartObjectSP& object) {
                           int code = 0;
                           if (!classOf(*object, code))
                               return false;
                           // The attributes are read for any class, so an object of class 5, which
                           // is not in the set, still counts when its restriction values include
                           // 4. The class alone is enough for those in the set.
                           return holds(*object, kCategoryOfRestrictedArea, kParticularlySensitiveArea) ||
                                  holds(*object, kRestriction, kSpecialRestriction) || special.count(code) > 0;
                       }),
        alertObjects.end());
    // The alert follows this check alone: with nothing removed, it is rectified.
    raiseOrRectify(settings, &GroundingCheck::m_specialAreaKey, alertObjects.size() != before, korvel::bam::Warning,
                   korvel::bam::CategoryB, "Special area", QT_TR_NOOP("Approaching Area in special conditions"));
}

}  // namespace korvel::ecs

#pragma once
// The engine's grounding-check services. Callable from pool threads.
#include <list>
#include <memory>

#include <QGeoCoordinate>
#include <QHash>
#include <QtGlobal>

#include "korvel/routes/Route.h"
#include "sdk/IChartObject.h"

// One check's request; made per check, then kept as the check's parameters.
struct GroundingCheckParameters
{
    std::list<QGeoCoordinate> zone;  // closed ring: the first point repeated last
    double safetyDepth = 0.0;  // m
    double safetyContour = 0.0;  // m
    double safetyHeight = 0.0;  // m
    double course = qQNaN();  // degrees
    double lengthNm = 0.0;  // ahead of own ship
    double halfWidthNm = 0.0;
};

// What one check found. The dangerous objects carry their alert priority as attribute
// HAZARD_PRIORITY (56004): 1 alarm, 2 warning, 3 caution.
class IGroundingCheckResults
{
public:
    virtual ~IGroundingCheckResults() = default;
    virtual bool getObjects(std::list<IChartObjectSP>& objects) const = 0;
    // Hazard classes switched off are left out of getObjects from then on.
    virtual void setFilters(const QHash<GroundCheckFilters, bool>& filters) = 0;
    // What a scene's grounding display marks of this result: only these objects (as getObjects
    // gave them); every object until this is called. getObjects still answers them all.
    virtual void showOnly(const std::list<IChartObjectSP>& objects) = 0;
};

class IGroundCheckManager
{
public:
    virtual ~IGroundCheckManager() = default;
    // The dangerous objects of the loaded charts within the zone, for the given safety values.
    // False when the zone is not a closed ring of numbers, or part of it has no chart data.
    virtual bool runGroundingCheck(std::shared_ptr<GroundingCheckParameters> parameters,
                                   std::shared_ptr<IGroundingCheckResults>& results) = 0;
    // The zone-of-confidence category (1 A1 ... 6 U) at the position; `holder` is the object it
    // was read from (callers drop it).
    virtual bool getCatzoc(const QGeoCoordinate& position, IChartObjectSP& holder, int& catzoc) = 0;
};

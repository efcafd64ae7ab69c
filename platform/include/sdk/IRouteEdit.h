#pragma once
// The engine's side of a route edit: the builder that mirrors every change of the edited route
// into the engine's own copy (so the chart shows it at once), and the edit layer that tells which
// route element lies under the pointer and draws the hover highlight. GUI thread.
#include <QGeoCoordinate>
#include <QRectF>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

// Attribute codes of setPointAttribute.
enum RoutePointAttribute : int {
    RPA_TurnRadius = 50704,  // NM
    RPA_RhumbLineLeg = 50710,  // bool: the leg starting here is a rhumb line
    RPA_XtdStarboard = 50711,  // NM
    RPA_XtdPort = 50712,  // NM
    RPA_PlannedSpeed = 50713,  // kn
};

// Results are ignored by the callers.
class IRouteBuilder
{
public:
    virtual ~IRouteBuilder() = default;
    virtual void insertPoint(int index, const QGeoCoordinate& position) = 0;
    virtual void removePoint(int index) = 0;
    virtual void movePoint(int index, const QGeoCoordinate& position) = 0;
    virtual void setPointAttribute(int index, int code, const QVariant& value) = 0;
    // The engine writes the new mark's id.
    virtual void addEventMark(int waypointIndex, const QGeoCoordinate& position, uint64_t& id) = 0;
    virtual void deleteEventMark(uint64_t id) = 0;
    virtual void moveEventMark(uint64_t id, const QGeoCoordinate& position) = 0;
};

// One route element under the pointer.
struct RouteElement
{
    enum Kind : int { None = 0, WaypointKind = 1, LegKind = 2, EventMarkKind = 4 };
    int kind = None;
    QGeoCoordinate position;
    unsigned number = 0;  // waypoint number; for a leg its first waypoint, for a mark its waypoint
    int markIndex = -1;  // event mark: its index among its waypoint's marks
    uint64_t eventMarkId = 0;  // event mark: its id
};

class IRouteEditLayer
{
public:
    virtual ~IRouteEditLayer() = default;
    // kindFilter: bits of RouteElement::Kind (15 all); geoRect: x west longitude, y latitude,
    // width and height in degrees.
    virtual bool pickElements(int kindFilter, const QRectF& geoRect,
                              std::vector<std::shared_ptr<RouteElement>>& elements) = 0;
    virtual void highlightPosition(const QGeoCoordinate& position) = 0;
    virtual void clearHighlight() = 0;
    virtual bool getNewWaypointIndex(unsigned& index) = 0;
};

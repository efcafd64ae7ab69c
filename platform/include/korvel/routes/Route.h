#pragma once
// The route records: what the module, the host's routes database and the chart engine read,
// fill and hand to each other. Plain copyable values; texts are UCS-4 wide strings, converted
// with QString::fromStdWString / toStdWString wherever they meet Qt.
#include <QGeoCoordinate>
#include <QHash>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IChartObject;

// Hazard classes a route check and the grounding check consider. Numbers are fixed: they are
// stored and exchanged. 2xx are members of 200, 4xx members of 400.
enum GroundCheckFilters : int {
    NAVIGATIONAL_HAZARDS = 100,
    AREAS_SPECIAL_CONDITIONS = 200,
    ANCORAGE_AREA = 201,
    CAUTION_AREA = 202,
    MILITARY_PRACTICE_AREA = 203,
    MARINE_FARM_CULTURE = 204,
    SEA_PLANE_LANDING_AREA = 205,
    INSHORE_TRAFFIC_ZONE = 206,
    OFFSHORE_PODUCTION_AREA = 207,
    RESTRICTED_AREA = 208,
    AREA_STOBEAVIODED = 209,
    PARTICULARY_SENSITIVE_SEA_AREA = 210,
    SUBMARINE_TRANSIT_LINE = 211,
    TRAFFIC_SEPARATION_ZONE = 212,
    SAFETY_CONTOUR = 300,
    USER_DEFINED_AREAS_FOR_WHICH_SPECIAL_CONDITION_EXIST = 400,
    INFORMATION_AREAS = 401,
    PROTECTED_AREAS = 402,
    SHIP_ROUTING_SYSTEMS_AND_FERRY_ROUTES = 403,
    MISCELLANEOUS = 404,
};

inline uint qHash(GroundCheckFilters filter, uint seed = 0) noexcept
{
    return ::qHash(static_cast<int>(filter), seed);
}

// Every class in the order the check settings page lists them.
inline constexpr std::array<GroundCheckFilters, 20> kGroundCheckFilters{
    NAVIGATIONAL_HAZARDS,
    AREAS_SPECIAL_CONDITIONS,
    ANCORAGE_AREA,
    CAUTION_AREA,
    MILITARY_PRACTICE_AREA,
    MARINE_FARM_CULTURE,
    SEA_PLANE_LANDING_AREA,
    INSHORE_TRAFFIC_ZONE,
    OFFSHORE_PODUCTION_AREA,
    RESTRICTED_AREA,
    AREA_STOBEAVIODED,
    PARTICULARY_SENSITIVE_SEA_AREA,
    SUBMARINE_TRANSIT_LINE,
    TRAFFIC_SEPARATION_ZONE,
    SAFETY_CONTOUR,
    USER_DEFINED_AREAS_FOR_WHICH_SPECIAL_CONDITION_EXIST,
    INFORMATION_AREAS,
    PROTECTED_AREAS,
    SHIP_ROUTING_SYSTEMS_AND_FERRY_ROUTES,
    MISCELLANEOUS,
};

struct RouteCheckSettingsParams
{
    RouteCheckSettingsParams()
    {
        for (GroundCheckFilters filter : kGroundCheckFilters)
            checkSettings.insert(filter, true);
    }

    int32_t catzoc = 0;  // m, sea-bed uncertainty used where the zone of confidence is worse than 2
    int32_t minDist = 0;  // m, minimum distance to hazards
    double skp = 0.0;  // m, expected positioning error (RMS)
    bool isBouy = true;  // safe-water buoys take part
    QHash<GroundCheckFilters, bool> checkSettings;
};

struct RouteEventMark
{
    QGeoCoordinate position;
    std::wstring description;
    double warningDistance = 0.0;  // NM before the mark
    int32_t warningTime = 0;  // minutes before the mark
    uint64_t id = 0;  // written by the engine's route builder
};

struct Waypoint
{
    QGeoCoordinate position;
    uint32_t number = 0;  // 0-based index, written by the route editor
    std::wstring name;  // empty: shown as "WP <1-based index>"
    double turnRadius = 0.0;  // NM
    double plannedSpeed = 0.0;  // kn on the leg starting here; 0 ends the chain of ETAs
    double speedScale = 5.0;  // kn; the voyage widget scales its speed bars by the largest
    double reserved7 = 2.0;  // carried for the database and the engine, read by nobody here
    double xtdPort = 0.0;  // NM
    double xtdStarboard = 0.0;  // NM
    std::array<unsigned char, 8> reserved10{};  // as reserved7
    bool isStreamUp = false;
    int32_t legGeometry = 1;  // of the leg starting here: 0 rhumb line, 1 great circle
    int32_t stayTime = 0;  // s before departing
    std::vector<RouteEventMark> eventMarks;
};

// Check status of a route and of one waypoint's result.
enum RouteCheckStatus : int32_t {
    RCS_NotChecked = 0,
    RCS_Clear = 1,
    RCS_XtdOrGeometry = 2,
    RCS_WarningOrLatitude = 3,
    RCS_Alarm = 4,
};

struct Route
{
    std::wstring uid;
    std::wstring name;
    std::wstring author;
    int64_t createdTime = 0;  // s since the epoch, 0 = not set
    int64_t changedTime = 0;
    int64_t etd = 0;
    int32_t version = 0;
    std::vector<Waypoint> waypoints;
    int32_t checkStatus = RCS_NotChecked;
    RouteCheckSettingsParams checkSettings;
};

// One waypoint's outcome of a route check: the engine fills the first two and the hazards
// (chart objects carrying their alert priority, attribute 56004), the module the rest.
struct WaypointCheckResult
{
    bool incorrectGeometry = false;
    bool beyondLatitudeLimit = false;
    bool xtdExceedsMinDistance = false;
    std::vector<std::shared_ptr<IChartObject>> hazards;
    int32_t status = RCS_NotChecked;
    // A cross-track limit of the waypoint's leg is 0 or not set: no corridor to monitor.
    bool xtdLimitMissing = false;
};

struct WaypointSchedule
{
    int64_t eta = 0;  // s since the epoch; 0 for the first waypoint
    int64_t etd = 0;
};

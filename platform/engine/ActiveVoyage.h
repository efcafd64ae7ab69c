#pragma once
// The engine's monitoring of one voyage: the route's geometry, fixed when the voyage starts, and
// the parameters it gives for own ship at each moment (sdk/IVoyageParameters.h).
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "FakeOwnShip.h"
#include "korvel/routes/Route.h"
#include "sdk/IVoyageParameters.h"

namespace sim {

// Parameters as the engine hands them out: values by code, waypoint times and active marks.
// Tests fill one to script an answer.
class FakeVoyageParameters : public IVoyageParameters
{
public:
    bool getAttributeValue(int code, QVariant& value) const override;
    bool timeToWaypoint(int index, int64_t& msFromNow) const override;
    void activeEventMarks(std::vector<unsigned>& indices) const override;

    std::map<int, QVariant> values;
    // Asked for a waypoint's time; without it every waypoint answers false.
    std::function<bool(int index, int64_t& msFromNow)> waypointTime;
    std::vector<unsigned> activeMarks;
};

// The route as the engine follows it: legs (rhumb line for geometry 0, else great circle), the
// wheel-over line of each turn and the event marks by their distance along the route.
class VoyageTrack
{
public:
    // Where a position lies against one leg, metres.
    struct OnLeg
    {
        double crossTrack = 0.0;  // positive to starboard
        double along = 0.0;  // from the leg's start, negative before it
    };
    struct Mark
    {
        unsigned index;  // counted over all marks in route order
        double along;  // metres from the first waypoint
        double warningMetres;
        double warningSeconds;
    };

    // Every waypoint position must be followable.
    explicit VoyageTrack(std::shared_ptr<const Route> route);

    const Route& route() const { return *m_route; }
    std::shared_ptr<const Route> sharedRoute() const { return m_route; }
    int waypointCount() const { return static_cast<int>(m_route->waypoints.size()); }
    // Metres along the route from the first waypoint to waypoint i.
    double startOf(int waypoint) const { return m_start[waypoint]; }
    double length() const { return m_start.empty() ? 0.0 : m_start.back(); }
    double legLength(int leg) const { return m_legs[leg].length; }
    double legCourse(int leg) const { return m_legs[leg].courseOut; }
    // A course change at the waypoint (not the first or the last).
    bool turnAt(int waypoint) const;
    // How far before (and after) the waypoint its turn begins (and ends), metres.
    double wheelOverOffset(int waypoint) const;
    OnLeg onLeg(int leg, const QGeoCoordinate& position) const;
    // Metres along the route to the point of it nearest the position: own ship's place on it,
    // whichever waypoint it steers to.
    double placeOf(const QGeoCoordinate& position) const;
    // The position lies beyond the bisector of the turn at the waypoint (for the last one: beyond
    // the line across the last leg there).
    bool beyond(int waypoint, const QGeoCoordinate& position) const;
    // How near the waypoint a ship must be for crossing its bisector to count as passing it: the
    // larger of its turn radius and the widest cross-track limit of its legs, plus a tenth of the
    // shorter of them. A sharp turn's bisector runs close along the legs: far from the waypoint,
    // being past it says nothing.
    double passingRadius(int waypoint) const;
    // A leg's corridor on the side of the cross-track distance: its limit there, or 0.1 NM for a
    // leg without one.
    double corridor(int leg, double crossTrack) const;
    // The marks ordered by their distance along the route.
    const std::vector<Mark>& marks() const { return m_marks; }
    double widestMarkWarningMetres() const { return m_widestWarningMetres; }
    double longestMarkWarningSeconds() const { return m_longestWarningSeconds; }

private:
    struct Leg
    {
        double length = 0.0;
        double courseOut = 0.0;  // at its start
        double courseIn = 0.0;  // at its end
    };

    std::shared_ptr<const Route> m_route;
    std::vector<Leg> m_legs;
    std::vector<double> m_start;
    std::vector<double> m_turn;  // course change at each waypoint, degrees
    std::vector<Mark> m_marks;
    double m_widestWarningMetres = 0.0;
    double m_longestWarningSeconds = 0.0;
};

// One voyage from its start to its stop: follows own ship from waypoint to waypoint. The next
// waypoint advances by one when own ship passes the one steered to (past its bisector, within
// its passing radius), or jumps to a later leg own ship is demonstrably on (within its corridor
// and between its ends, not sailing against it) once it has left the current one. A start at
// waypoint 0 takes up the route wherever own ship is; a start at a later waypoint is the
// officer's choice and holds until own ship passes that waypoint, having first been before it.
// While a chosen waypoint lies astern (own ship is past it and has not come back), the figures
// are those of steering back to it: its distance and time are the straight way there, no turn
// at it lies ahead, and the distance to the end is counted from own ship's place on the route.
class ActiveVoyage
{
public:
    ActiveVoyage(std::shared_ptr<const Route> route, unsigned firstWaypoint);

    // The parameters for own ship now; false without a position. Advances the next waypoint.
    bool parameters(const OwnShipSnapshot& ship, const VoyagePredictParameters* predict, qint64 nowMs,
                    std::shared_ptr<FakeVoyageParameters>& out);
    int nextWaypoint() const { return m_next; }
    const VoyageTrack& track() const { return *m_track; }

private:
    // Within the leg's limit on that side; a leg without one keeps own ship within its allowed
    // deviation there.
    bool insideLimits(int leg, double crossTrack, const OwnShipSnapshot& ship) const;
    // Own ship within the leg's corridor, between its ends (past the end for the last leg) and
    // not heading against it.
    bool onLeg(int leg, const QGeoCoordinate& here, double cog) const;
    void advance(const QGeoCoordinate& here, double cog);

    std::shared_ptr<const VoyageTrack> m_track;
    int m_next = 0;
    // The officer's choice of the waypoint steered to, and whether own ship has been before it
    // since.
    bool m_chosen = false;
    bool m_approached = false;
};

}  // namespace sim

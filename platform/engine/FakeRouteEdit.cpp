/*
 * Simulates editing a route on the chart. A session owns a copy of the route; the builder's
 * methods hand it small functions that alter this copy under the session's lock, after which the
 * session reports the change. The edit layer finds the current session through its slot, works on
 * a copy of the route to pick waypoints, event marks and legs, and passes highlights on.
 * pickElements also remembers the centre of its rectangle, which getNewWaypointIndex needs to
 * place a new waypoint, so a pick has to come first. Once stopped, a session ignores edits and
 * highlights but its route can still be read.
 */
#include "FakeRouteEdit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "RouteGeometry.h"

namespace sim {

namespace {

constexpr int kLegPieces = 32;

// Planar distance in degrees of latitude, longitudes shrunk by the cosine of the latitude.
double planeDistance(const QPointF& p, const QPointF& a, const QPointF& b, double& along)
{
    // At latitude 60 the cosine is 0.5, so a degree of longitude counts as half a degree of
    // latitude.
    const double k = std::cos(p.y() * M_PI / 180.0);
    const QPointF pa((p.x() - a.x()) * k, p.y() - a.y());
    const QPointF ab((b.x() - a.x()) * k, b.y() - a.y());
    const double length2 = ab.x() * ab.x() + ab.y() * ab.y();
    // The share of the way from a to b at which p is nearest, held to the ends. For p (1, 1), a
    // (0, 0) and b (4, 0) it is 0.25 and the distance is 1. Coinciding ends give 0, which makes
    // the result the distance to a.
    along = length2 > 0.0 ? std::clamp((pa.x() * ab.x() + pa.y() * ab.y()) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(pa.x() - ab.x() * along, pa.y() - ab.y() * along);
}

QPointF editPoint(const QGeoCoordinate& position)
{
    // Longitude is x and latitude is y throughout this code, the reverse of QGeoCoordinate's
    // argument order.
    return {position.longitude(), position.latitude()};
}

bool rectHolds(const QRectF& rect, const QGeoCoordinate& position)
{
    if (!position.isValid())
        return false;
    const double lon = position.longitude(), lat = position.latitude();
    // Edges count as inside, so a rectangle without size still holds a point exactly on it. As y
    // is latitude, top() is the southern edge; the rectangle must be normalized.
    return lon >= rect.left() && lon <= rect.right() && lat >= rect.top() && lat <= rect.bottom();
}

bool legMeets(const Waypoint& from, const Waypoint& to, const QRectF& rect)
{
    if (!isFollowable(from.position) || !isFollowable(to.position))
        return false;
    // Quick refusal: a leg bulges little beyond its ends' box at the scales the chart edits on.
    QRectF box = QRectF(editPoint(from.position), editPoint(to.position)).normalized();
    // The larger side sets the margin for both directions. A leg of 2 by 1 degrees grows by 0.2 on
    // each side, and a leg due north, whose box has no width, gets one.
    const double margin = std::max(box.width(), box.height()) * 0.1;
    box.adjust(-margin, -margin, margin, margin);
    // QRectF::intersects is false for a rectangle without width or height, so a pick at a single
    // point needs the test of its corner.
    if (!box.intersects(rect) && !box.contains(rect.topLeft()))
        return false;
    const double length = legLength(from, to);
    if (!std::isfinite(length))
        return false;
    // The step grows with the leg, length / 32, but is at least 1.0: a length of 6400 gives 200,
    // one of 10 gives 1.
    const std::vector<QPointF> track = legTrack(from, to, std::max(1.0, length / kLegPieces), kLegPieces + 2);
    if (track.size() == 1)
        return rect.contains(track.front());
    // Written as i + 1 < size so that an empty track does not wrap around below zero.
    for (size_t i = 0; i + 1 < track.size(); ++i) {
        if (segmentMeetsRect(track[i], track[i + 1], rect))
            return true;
    }
    return false;
}

}  // namespace

// The route is taken by value: edits stay in the session until someone reads them with route().
RouteEditSession::RouteEditSession(Route route, uint64_t& nextMarkId, std::function<void()> changed)
    : m_route(std::move(route)), m_nextMarkId(nextMarkId), m_changed(std::move(changed))
{
}

Route RouteEditSession::route() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_route;
}

std::optional<QGeoCoordinate> RouteEditSession::highlight() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_highlight;
}

bool RouteEditSession::open() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

void RouteEditSession::stop()
{
    // Waits for a running edit to finish. The change callback is not called here, so whoever stops
    // the session must see to any redraw.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = false;
    m_highlight.reset();
}

void RouteEditSession::change(const std::function<void(Route&)>& change)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open)
            return;
        // Runs with the mutex held, so the function passed in must not call this session's locking
        // methods, or it deadlocks.
        change(m_route);
    }
    // Called after the lock is released, so the callback can read route(). It also runs when the
    // function left the route as it was, for example for an index out of range.
    if (m_changed)
        m_changed();
}

uint64_t RouteEditSession::takeMarkId()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // 0 stands for no id, as the session is closed. An id taken is used up even if no mark is then
    // added.
    return m_open ? m_nextMarkId++ : 0;
}

void RouteEditSession::setHighlight(std::optional<QGeoCoordinate> position)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Setting the same highlight again, or clearing one already cleared, causes no callback.
        if (!m_open || m_highlight == position)
            return;
        m_highlight = position;
    }
    if (m_changed)
        m_changed();
}

// Builder: indices outside the copy are ignored, as the engine ignores them.

void FakeRouteBuilder::insertPoint(int index, const QGeoCoordinate& position)
{
    m_session->change([&](Route& route) {
        // An index equal to the size is allowed and appends: with 3 waypoints, 0 to 3 are
        // accepted.
        if (index < 0 || static_cast<size_t>(index) > route.waypoints.size())
            return;
        Waypoint wp;
        wp.position = position;
        route.waypoints.insert(route.waypoints.begin() + index, wp);
    });
}

void FakeRouteBuilder::removePoint(int index)
{
    m_session->change([&](Route& route) {
        // The waypoint's event marks go with it.
        if (index >= 0 && static_cast<size_t>(index) < route.waypoints.size())
            route.waypoints.erase(route.waypoints.begin() + index);
    });
}

void FakeRouteBuilder::movePoint(int index, const QGeoCoordinate& position)
{
    m_session->change([&](Route& route) {
        if (index >= 0 && static_cast<size_t>(index) < route.waypoints.size())
            route.waypoints[static_cast<size_t>(index)].position = position;
    });
}

void FakeRouteBuilder::setPointAttribute(int index, int code, const QVariant& value)
{
    m_session->change([&](Route& route) {
        if (index < 0 || static_cast<size_t>(index) >= route.waypoints.size())
            return;
        Waypoint& wp = route.waypoints[static_cast<size_t>(index)];
        switch (code) {
        case RPA_TurnRadius: wp.turnRadius = value.toDouble(); break;
        // The flag is inverted on storing: true becomes geometry 0, false 1.
        case RPA_RhumbLineLeg: wp.legGeometry = value.toBool() ? 0 : 1; break;
        case RPA_XtdStarboard: wp.xtdStarboard = value.toDouble(); break;
        case RPA_XtdPort: wp.xtdPort = value.toDouble(); break;
        case RPA_PlannedSpeed: wp.plannedSpeed = value.toDouble(); break;
        default: break;
        }
    });
}

void FakeRouteBuilder::addEventMark(int waypointIndex, const QGeoCoordinate& position, uint64_t& id)
{
    if (!m_session->open())
        return;
    // Taken before change() because takeMarkId locks the same mutex and would deadlock inside the
    // function below.
    const uint64_t newId = m_session->takeMarkId();
    bool added = false;
    m_session->change([&](Route& route) {
        if (waypointIndex < 0 || static_cast<size_t>(waypointIndex) >= route.waypoints.size())
            return;
        RouteEventMark mark;
        mark.position = position;
        mark.id = newId;
        route.waypoints[static_cast<size_t>(waypointIndex)].eventMarks.push_back(mark);
        added = true;
    });
    // The caller's id is left untouched when the index was out of range or the session closed in
    // between.
    if (added)
        id = newId;
}

void FakeRouteBuilder::deleteEventMark(uint64_t id)
{
    m_session->change([&](Route& route) {
        for (Waypoint& wp : route.waypoints) {
            auto& marks = wp.eventMarks;
            const auto it =
                std::find_if(marks.begin(), marks.end(), [&](const RouteEventMark& m) { return m.id == id; });
            if (it != marks.end()) {
                marks.erase(it);
                // Leaves at once: the first match is the only one removed.
                return;
            }
        }
    });
}

void FakeRouteBuilder::moveEventMark(uint64_t id, const QGeoCoordinate& position)
{
    m_session->change([&](Route& route) {
        for (Waypoint& wp : route.waypoints) {
            for (RouteEventMark& mark : wp.eventMarks) {
                if (mark.id == id) {
                    // The mark stays with its waypoint, however far it is moved.
                    mark.position = position;
                    return;
                }
            }
        }
    });
}

bool FakeRouteEditLayer::pickElements(int kindFilter, const QRectF& geoRect,
                                      std::vector<std::shared_ptr<RouteElement>>& elements)
{
    elements.clear();
    const QRectF rect = geoRect.normalized();
    // A rectangle that is not finite leaves the remembered pick position as it was.
    if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(rect.width()) ||
        !std::isfinite(rect.height()))
        return false;
    const QPointF centre = rect.center();
    // Kept before the session check and whatever the pick finds, since a click on empty chart is
    // also a place for a new waypoint.
    m_lastPick = QGeoCoordinate(centre.y(), centre.x());
    const auto session = m_slot->current();
    if (!session)
        return false;
    // One copy serves the whole pick, so the indices agree with each other even if the route is
    // edited meanwhile.
    const Route route = session->route();
    const auto& wps = route.waypoints;
    // The number is the waypoint's index; for an event mark that of its waypoint, for a leg that
    // of the waypoint it starts from.
    auto add = [&](int kind, const QGeoCoordinate& position, size_t number) {
        auto element = std::make_shared<RouteElement>();
        element->kind = kind;
        element->position = position;
        element->number = static_cast<unsigned>(number);
        elements.push_back(element);
        return element;
    };
    if (kindFilter & RouteElement::WaypointKind) {
        for (size_t i = 0; i < wps.size(); ++i) {
            if (rectHolds(rect, wps[i].position))
                add(RouteElement::WaypointKind, wps[i].position, i);
        }
    }
    if (kindFilter & RouteElement::EventMarkKind) {
        for (size_t i = 0; i < wps.size(); ++i) {
            for (size_t m = 0; m < wps[i].eventMarks.size(); ++m) {
                const RouteEventMark& mark = wps[i].eventMarks[m];
                if (!rectHolds(rect, mark.position))
                    continue;
                auto element = add(RouteElement::EventMarkKind, mark.position, i);
                element->markIndex = static_cast<int>(m);
                element->eventMarkId = mark.id;
            }
        }
    }
    if (kindFilter & RouteElement::LegKind) {
        for (size_t i = 0; i + 1 < wps.size(); ++i) {
            if (legMeets(wps[i], wps[i + 1], rect))
                add(RouteElement::LegKind, QGeoCoordinate(centre.y(), centre.x()), i);
        }
    }
    return !elements.empty();
}

void FakeRouteEditLayer::highlightPosition(const QGeoCoordinate& position)
{
    if (const auto session = m_slot->current())
        session->setHighlight(position);
}

void FakeRouteEditLayer::clearHighlight()
{
    if (const auto session = m_slot->current())
        session->setHighlight(std::nullopt);
}

bool FakeRouteEditLayer::getNewWaypointIndex(unsigned& index)
{
    const auto session = m_slot->current();
    if (!m_lastPick || !session)
        return false;
    const Route route = session->route();
    const auto& wps = route.waypoints;
    // Without a leg to split, the new waypoint goes at the end: index 0 or 1.
    if (wps.size() < 2) {
        index = static_cast<unsigned>(wps.size());
        return true;
    }
    const QPointF p = editPoint(*m_lastPick);
    double best = std::numeric_limits<double>::infinity();
    unsigned chosen = static_cast<unsigned>(wps.size());
    for (size_t i = 0; i + 1 < wps.size(); ++i) {
        double along = 0.0;
        const double d = planeDistance(p, editPoint(wps[i].position), editPoint(wps[i + 1].position), along);
        // On a tie the earlier leg wins, so a pick nearest to a middle waypoint goes in before it.
        // The negated test also skips NaN distances; if every leg is skipped, the new waypoint is
        // appended.
        if (!(d < best))
            continue;
        best = d;
        // With waypoints at longitudes 0, 1 and 2 on the equator, a pick at 1.4 is nearest to the
        // second leg and gives index 2. One at 2.5 lies past the end, along is held at 1.0, and
        // index 3 extends the route. A pick before the first waypoint gives 1, not 0.
        const bool atLastWaypoint = i + 2 == wps.size() && along >= 1.0;
        chosen = atLastWaypoint ? static_cast<unsigned>(wps.size()) : static_cast<unsigned>(i + 1);
    }
    index = chosen;
    return true;
}

}  // namespace sim

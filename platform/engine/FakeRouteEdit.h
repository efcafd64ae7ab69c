#pragma once
// Stand-in for the engine's route edit: its own copy of the edited route, changed only through
// the builder, and the edit layer that picks the copy's elements under a geographic rectangle.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "korvel/routes/Route.h"
#include "sdk/IRouteEdit.h"

namespace sim {

// The engine's copy of the route under edit, shared by the builder, the layer and the manager.
// After stop() the builder's calls change nothing.
class RouteEditSession
{
public:
    // `changed` runs after every change of the copy or the highlight, outside the lock.
    RouteEditSession(Route route, uint64_t& nextMarkId, std::function<void()> changed);

    Route route() const;
    std::optional<QGeoCoordinate> highlight() const;
    bool open() const;
    void stop();

    // Applies `change` to the copy under the lock while the edit is open.
    void change(const std::function<void(Route&)>& change);
    uint64_t takeMarkId();
    void setHighlight(std::optional<QGeoCoordinate> position);

private:
    mutable std::mutex m_mutex;
    Route m_route;
    uint64_t& m_nextMarkId;  // the manager's counter, guarded by this lock while the edit is open
    std::optional<QGeoCoordinate> m_highlight;
    bool m_open = true;
    std::function<void()> m_changed;
};

// The edit the engine has open, if any: the edit layer always works on the current one.
class RouteEditSlot
{
public:
    std::shared_ptr<RouteEditSession> current() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_session;
    }
    void set(std::shared_ptr<RouteEditSession> session)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_session = std::move(session);
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<RouteEditSession> m_session;
};

class FakeRouteBuilder : public IRouteBuilder
{
public:
    explicit FakeRouteBuilder(std::shared_ptr<RouteEditSession> session) : m_session(std::move(session)) {}
    void insertPoint(int index, const QGeoCoordinate& position) override;
    void removePoint(int index) override;
    void movePoint(int index, const QGeoCoordinate& position) override;
    void setPointAttribute(int index, int code, const QVariant& value) override;
    void addEventMark(int waypointIndex, const QGeoCoordinate& position, uint64_t& id) override;
    void deleteEventMark(uint64_t id) override;
    void moveEventMark(uint64_t id, const QGeoCoordinate& position) override;

private:
    std::shared_ptr<RouteEditSession> m_session;
};

// Picks over the copy of the edit open at the time of the call. The index of a new waypoint follows the last pick's centre:
// after the first waypoint of the nearest leg, or the waypoint count when the nearest point of
// the route is its last waypoint (0 on an empty route); false before any pick.
class FakeRouteEditLayer : public IRouteEditLayer
{
public:
    explicit FakeRouteEditLayer(std::shared_ptr<RouteEditSlot> slot) : m_slot(std::move(slot)) {}
    bool pickElements(int kindFilter, const QRectF& geoRect,
                      std::vector<std::shared_ptr<RouteElement>>& elements) override;
    void highlightPosition(const QGeoCoordinate& position) override;
    void clearHighlight() override;
    bool getNewWaypointIndex(unsigned& index) override;

private:
    std::shared_ptr<RouteEditSlot> m_slot;
    std::optional<QGeoCoordinate> m_lastPick;  // the centre of the last pick rectangle
};

}  // namespace sim

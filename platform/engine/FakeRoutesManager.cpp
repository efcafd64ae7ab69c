/*
 * Answers the engine's route calls from local chart data: shown routes, one open edit, one active
 * voyage, depths, chart coverage, ground checks and search patterns. Shown, edited and followed
 * routes are copies of the caller's, pushed to scenes that are held weakly. m_mutex guards routes,
 * scenes, checks and failure switches, m_voyageMutex the voyage and its sources, m_postMutex the
 * event queue. These locks are not recursive, so scenes and the event sink are called after the
 * locks are released. Voyage events reach the sink on a thread of their own, in the order they
 * were posted.
 */
#include "FakeRoutesManager.h"

#include <pthread.h>
#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QJsonArray>

#include "FakeSDKScene.h"
#include "FakeSdkManager.h"
#include "Hazards.h"
#include "RouteGeometry.h"
#include "SearchPatterns.h"
#include "korvel/event_dispatch/Events.h"
#include "sdk/StartVoyageResult.h"
#include "Units.h"

namespace sim {

namespace {

constexpr double kSampleMetres = 1000.0;  // legs are followed in steps of at most this
// Degrees north or south; a point at exactly 85.0 still passes, since the comparison is strict.
constexpr double kLatitudeLimit = 85.0;
// A leg shorter than this is reported as incorrect geometry.
constexpr double kShortestLegMetres = 1.0;

// Turns NaN and infinities into 0, so that one unset distance cannot spoil a whole sum.
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// How far from a leg (or the last waypoint) hazards count, metres.
double reach(double minDistanceNm, const Waypoint& wp)
{
    // The wider of the two cross-track limits is used on both sides. With a minimum distance of
    // 0.5 nm, 0.1 to port and 0.2 to starboard, the reach is 0.7 nm, converted to metres.
    return (finiteOrZero(minDistanceNm) + std::max(finiteOrZero(wp.xtdPort), finiteOrZero(wp.xtdStarboard))) *
           kMetresPerNm;
}

// Track points carry longitude in x and latitude in y. An empty track is never beyond the limit.
bool beyondLatitudeLimit(const std::vector<QPointF>& track)
{
    return std::any_of(track.begin(), track.end(), [](const QPointF& p) { return std::abs(p.y()) > kLatitudeLimit; });
}

// The track meets the cell's extent (which may cross 180°).
bool trackMeetsCell(const std::vector<QPointF>& track, const FakeChartCell& cell)
{
    const QRectF extent = cell.extent();
    // The extent is tried as it stands and shifted a full turn each way, because a track unrolled
    // past 180° may have longitudes on another turn than the cell's.
    for (const QRectF& rect : {extent, extent.translated(-360.0, 0.0), extent.translated(360.0, 0.0)}) {
        // A lone point has no segments, so the loop below would miss it.
        if (track.size() == 1 && rect.contains(track.front()))
            return true;
        for (size_t i = 0; i + 1 < track.size(); ++i) {
            // The short way round: the second point may lie beyond ±180°.
            QPointF b = track[i + 1];
            // From 179° to -179° the difference is -358, so the second point becomes 181° and the
            // segment spans 2° instead of running round the globe. A cell from -180° to -178°,
            // shifted to 180° to 182°, is then met.
            const double dLon = b.x() - track[i].x();
            if (dLon > 180.0)
                b.rx() -= 360.0;
            else if (dLon < -180.0)
                b.rx() += 360.0;
            if (segmentMeetsRect(track[i], b, rect))
                return true;
        }
    }
    return false;
}

// Gives "-" when there is no name, the same mark the journal entries use for a null route.
QString sceneName(ISDKScene* scene)
{
    const QVariantList names = sceneNames({scene});
    return names.isEmpty() ? QStringLiteral("-") : names.front().toString();
}

}  // namespace

FakeRoutesManager::FakeRoutesManager(CallJournal& journal) : m_journal(journal)
{
    // Both defaults can be replaced: the chart store through setChartStoreSource(), the clock, in
    // milliseconds since the epoch, through setClock().
    m_storeSource = [] { return ChartStore::shared(); };
    m_clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

FakeRoutesManager::~FakeRoutesManager()
{
    // A builder the module still holds must not call back into a manager that is gone.
    if (const auto session = m_edit->current())
        session->stop();
    {
        // The flag is set under the lock, so the poster cannot miss it between testing its
        // condition and going to sleep. Events queued before this point are still delivered before
        // the join returns; later ones are dropped by post().
        std::lock_guard<std::mutex> lock(m_postMutex);
        m_stopPoster = true;
    }
    m_postChanged.notify_all();
    if (m_poster.joinable())
        m_poster.join();
}

// Takes m_mutex itself, so it must not be called with that lock held; checkRoute() reads m_failing
// directly for that reason.
bool FakeRoutesManager::failing(const char* operation) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failing.count(operation) > 0;
}

// The operation is the bare method name, such as "showRoute", and keeps failing until it is
// switched off again.
void FakeRoutesManager::setFailing(const std::string& operation, bool fail)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (fail)
        m_failing.insert(operation);
    else
        m_failing.erase(operation);
}

void FakeRoutesManager::setChartStoreSource(std::function<std::shared_ptr<const ChartStore>()> source)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_storeSource = std::move(source);
}

// A FakeSDKScene answers with its own store. Any other scene, and a null one, falls back to the
// configured source, so the result may be null.
std::shared_ptr<const ChartStore> FakeRoutesManager::storeFor(ISDKScene* scene) const
{
    if (auto* fake = dynamic_cast<FakeSDKScene*>(scene))
        return fake->chartStore();
    std::function<std::shared_ptr<const ChartStore>()> source;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied so that the source runs without the lock and may call back into the manager.
        source = m_storeSource;
    }
    return source ? source() : nullptr;
}

// Replaces the whole list, then brings the new scenes up to date with the shown routes, the edit
// and any active voyage, so that a scene set late misses nothing.
void FakeRoutesManager::setScenes(const std::vector<ISDKScene*>& scenes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_scenes.clear();
        for (ISDKScene* scene : scenes) {
            // Scenes of other types, and null ones, are left out here but still passed to the
            // journal. The weak pointer lets a scene be destroyed without telling the manager.
            if (auto* fake = dynamic_cast<FakeSDKScene*>(scene))
                m_scenes.push_back(fake->weak_from_this());
        }
    }
    m_journal.record(QStringLiteral("IRoutesManager::setScenes"), sceneNames(scenes));
    showOnScenes();
    showEditOnScenes();
    if (const auto voyage = activeVoyage())
        showVoyage(voyage, voyageNextWaypoint());
}

void FakeRoutesManager::showOnScenes()
{
    std::vector<std::weak_ptr<FakeSDKScene>> scenes;
    std::vector<std::shared_ptr<const Route>> shown;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Snapshots of both lists let the scenes be called without m_mutex, which they may need if
        // they call back.
        scenes = m_scenes;
        shown = m_shown;
    }
    for (const auto& weak : scenes) {
        if (const auto scene = weak.lock())
            scene->setShownRoutes(shown);
    }
}

// The uid is the identity: showing a route with a known uid replaces its copy in place, and a new
// uid goes to the end. The scenes then get the full list.
bool FakeRoutesManager::showRoute(std::shared_ptr<Route> route)
{
    m_journal.record(QStringLiteral("IRoutesManager::showRoute"),
                     {route ? QString::fromStdWString(route->uid) : QStringLiteral("-")});
    if (!route || failing("showRoute"))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Changes the caller makes to its waypoints afterwards stay out of the scenes until the
        // route is shown again.
        auto copy = std::make_shared<const Route>(*route);
        const auto same = std::find_if(m_shown.begin(), m_shown.end(),
                                       [&](const std::shared_ptr<const Route>& r) { return r->uid == route->uid; });
        if (same != m_shown.end())
            *same = copy;
        else
            m_shown.push_back(copy);
    }
    showOnScenes();
    return true;
}

// Matches by uid alone, so the passed route need not be the object that was shown. Returns false,
// and leaves the scenes untouched, when that uid is not shown.
bool FakeRoutesManager::hideRoute(const Route& route)
{
    m_journal.record(QStringLiteral("IRoutesManager::hideRoute"), {QString::fromStdWString(route.uid)});
    bool hidden = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto same = std::find_if(m_shown.begin(), m_shown.end(),
                                       [&](const std::shared_ptr<const Route>& r) { return r->uid == route.uid; });
        if (same != m_shown.end()) {
            m_shown.erase(same);
            hidden = true;
        }
    }
    if (hidden)
        showOnScenes();
    return hidden;
}

std::vector<std::shared_ptr<const Route>> FakeRoutesManager::shownRoutes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown;
}

// Opens an edit on a copy of the route and returns the builder that changes it. Opening a second
// edit ends the first, whose builder then has no effect. When editing is set to fail, the answer
// is null and an edit already open carries on.
std::shared_ptr<IRouteBuilder> FakeRoutesManager::editRoute(std::shared_ptr<Route> route)
{
    m_journal.record(QStringLiteral("IRoutesManager::editRoute"),
                     {route ? QString::fromStdWString(route->uid) : QStringLiteral("-")});
    if (!route)
        return nullptr;
    std::shared_ptr<RouteEditSession> session;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_editFailing)
            return nullptr;
        // The old session shares m_nextMarkId and guards it with its own lock while open, so it
        // has to be stopped before the counter is touched here.
        if (const auto previous = m_edit->current())
            previous->stop();
        // Marks keep their ids; a mark without one, or with one taken, gets the next. The ids
        // are written into the caller's route too: from now on they name the same marks.
        std::set<uint64_t> taken;
        // The counter must pass every id in the route before any is handed out, or a new id could
        // equal one met later. With ids 5, 0, 5 and the counter at 1, it rises to 6 here; below,
        // the first mark keeps 5, the others get 6 and 7, and the counter ends at 8.
        for (const Waypoint& wp : route->waypoints) {
            for (const RouteEventMark& mark : wp.eventMarks)
                m_nextMarkId = std::max(m_nextMarkId, mark.id + 1);
        }
        for (Waypoint& wp : route->waypoints) {
            for (RouteEventMark& mark : wp.eventMarks) {
                if (mark.id == 0 || !taken.insert(mark.id).second) {
                    mark.id = m_nextMarkId++;
                    taken.insert(mark.id);
                }
            }
        }
        // The session copies the route only now, with the ids already filled in, so the copy and
        // the caller's route agree on them. The callback holds a bare this, which is why the
        // destructor stops the session.
        session = std::make_shared<RouteEditSession>(*route, m_nextMarkId, [this] { showEditOnScenes(); });
        m_edit->set(session);
    }
    // Called after the block because it takes m_mutex again.
    showEditOnScenes();
    return std::make_shared<FakeRouteBuilder>(session);
}

// Returns true even when no edit is open. When it is set to fail, the edit stays open and the
// builder keeps working.
bool FakeRoutesManager::stopRouteEdit()
{
    m_journal.record(QStringLiteral("IRoutesManager::stopRouteEdit"), {});
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopEditFailing)
            return false;
        // A builder may still hold the session after the slot is emptied, so the session has to be
        // closed as well as dropped.
        if (const auto session = m_edit->current())
            session->stop();
        m_edit->set(nullptr);
    }
    showEditOnScenes();
    return true;
}

std::shared_ptr<IRouteEditLayer> FakeRoutesManager::getRouteEditLayer()
{
    m_journal.record(QStringLiteral("IRoutesManager::getRouteEditLayer"), {});
    // Without an edit the layer picks nothing; it follows the edits opened later.
    return std::make_shared<FakeRouteEditLayer>(m_edit);
}

// Returns a snapshot of the edited copy, not the live one; null when no edit is open.
std::shared_ptr<const Route> FakeRoutesManager::editedRoute() const
{
    const auto session = m_edit->current();
    return session ? std::make_shared<const Route>(session->route()) : nullptr;
}

void FakeRoutesManager::setEditFailing(bool failing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_editFailing = failing;
}

void FakeRoutesManager::setStopEditFailing(bool failing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopEditFailing = failing;
}

// Also runs as the session's change callback, on whichever thread used the builder or the
// highlight. With no edit open the scenes get a null route and no highlight.
void FakeRoutesManager::showEditOnScenes()
{
    std::vector<std::weak_ptr<FakeSDKScene>> scenes;
    const auto edit = m_edit->current();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        scenes = m_scenes;
    }
    const auto route = edit ? std::make_shared<const Route>(edit->route()) : nullptr;
    const auto highlight = edit ? edit->highlight() : std::nullopt;
    for (const auto& weak : scenes) {
        if (const auto scene = weak.lock())
            scene->setEditedRoute(route, highlight);
    }
}

// Gives one depth per waypoint, in route order: the smallest DRVAL1 among the depth areas that
// contain it, over all cells, or 0.0 when none is found. On failure the caller's vector is left as
// it was.
bool FakeRoutesManager::routeDepths(std::shared_ptr<Route> route, std::vector<double>& depths)
{
    m_journal.record(QStringLiteral("IRoutesManager::routeDepths"),
                     {route ? QString::fromStdWString(route->uid) : QStringLiteral("-")});
    const auto store = storeFor(nullptr);
    if (!route || failing("routeDepths"))
        return false;
    // Looked up once, on the first call that gets this far.
    static const int depthArea = classCodeOf(QStringLiteral("DEPARE"));
    static const int shallowEnd = attributeCodeOf(QStringLiteral("DRVAL1"));
    std::vector<double> found;
    for (const Waypoint& wp : route->waypoints) {
        double shallowest = qQNaN();
        const double lat = wp.position.latitude(), lon = wp.position.longitude();
        if (store && isFollowable(wp.position)) {
            for (const auto& cell : store->cellsByScale()) {
                if (!cell->contains(lat, lon))
                    continue;
                for (const auto& object : cell->features) {
                    if (object->classCode != depthArea || !areaContains(object->geometry, QPointF(lon, lat)))
                        continue;
                    const double depth = numberAttribute(*object, shallowEnd);
                    // The negated comparison lets the first depth in, since comparing with the
                    // initial NaN is false. Depths of 10, 5 and 20 leave 10, then 5, then 5.
                    if (std::isfinite(depth) && !(depth >= shallowest))
                        shallowest = depth;
                }
            }
        }
        // Pushed for each waypoint, also one that cannot be placed, so that index i in the result
        // stays waypoint i.
        found.push_back(std::isfinite(shallowest) ? shallowest : 0.0);
    }
    depths = std::move(found);
    return true;
}

// The source runs with m_voyageMutex held, so it must not call the manager's voyage methods.
void FakeRoutesManager::setOwnShipSource(std::function<OwnShipSnapshot()> source)
{
    std::lock_guard<std::mutex> lock(m_voyageMutex);
    m_ownShipSource = std::move(source);
}

// Like the ship source, the clock runs under m_voyageMutex and must not call back into voyage
// methods.
void FakeRoutesManager::setClock(std::function<qint64()> clock)
{
    std::lock_guard<std::mutex> lock(m_voyageMutex);
    m_clock = std::move(clock);
}

void FakeRoutesManager::setEventSink(EventSink sink)
{
    std::lock_guard<std::mutex> lock(m_postMutex);
    m_sink = std::move(sink);
}

// Returns the voyage's own copy of the route, or null when none is active.
std::shared_ptr<const Route> FakeRoutesManager::activeVoyage() const
{
    std::lock_guard<std::mutex> lock(m_voyageMutex);
    return m_voyage ? m_voyage->track().sharedRoute() : nullptr;
}

int FakeRoutesManager::voyageNextWaypoint() const
{
    std::lock_guard<std::mutex> lock(m_voyageMutex);
    return m_voyage ? m_voyage->nextWaypoint() : -1;
}

// The scripted code answers each later start until it is cleared with an empty optional.
void FakeRoutesManager::scriptStartResult(std::optional<int> result)
{
    std::lock_guard<std::mutex> lock(m_voyageMutex);
    m_scriptedStart = result;
}

void FakeRoutesManager::setStopAnswer(bool answer)
{
    std::lock_guard<std::mutex> lock(m_voyageMutex);
    m_stopAnswer = answer;
}

// Queues one answer; each voyageParameters() call uses up one, oldest first, before real values
// are computed again.
void FakeRoutesManager::scriptVoyageParameters(bool answer, std::shared_ptr<FakeVoyageParameters> parameters)
{
    std::lock_guard<std::mutex> lock(m_voyageMutex);
    m_scriptedParameters.emplace_back(answer, std::move(parameters));
}

// Under the voyage lock.
int FakeRoutesManager::startResult(const std::shared_ptr<Route>& route, unsigned firstWaypoint) const
{
    if (m_scriptedStart)
        return *m_scriptedStart;
    if (!route)
        return SVR_InvalidArguments;
    if (route->waypoints.empty())
        return SVR_EmptyRoute;
    if (m_voyage)
        return SVR_AnotherRouteActivated;
    // Waypoints count from 0: with 3 waypoints, 2 is the last one accepted.
    if (firstWaypoint >= route->waypoints.size())
        return SVR_InvalidArguments;
    if (std::any_of(route->waypoints.begin(), route->waypoints.end(),
                    [](const Waypoint& wp) { return !isFollowable(wp.position); }))
        return SVR_IncorrectRouteGeometry;
    const OwnShipSnapshot ship = m_ownShipSource ? m_ownShipSource() : OwnShipSnapshot();
    if (!ship.position.isValid() || !isFollowable(ship.position))
        return SVR_NoShipPosition;
    if (!std::isfinite(ship.sog))
        return SVR_NoOwnShipSpeed;
    if (!std::isfinite(ship.cog))
        return SVR_NoOwnShipCourse;
    return SVR_Started;
}

// The outcome is reported only through the VoyageActivated event, which is posted for refusals as
// well, with the result code as payload. Scenes are updated before the event is queued.
void FakeRoutesManager::startVoyage(std::shared_ptr<Route> route, unsigned firstWaypoint)
{
    m_journal.record(QStringLiteral("IRoutesManager::startVoyage"),
                     {route ? QString::fromStdWString(route->uid) : QStringLiteral("-"), firstWaypoint});
    std::shared_ptr<const Route> shown;
    int next = -1;
    int result = SVR_Started;
    {
        std::lock_guard<std::mutex> lock(m_voyageMutex);
        result = startResult(route, firstWaypoint);
        // A scripted success still needs a route to follow.
        if (result == SVR_Started && route && !route->waypoints.empty() && !m_voyage) {
            m_voyage = std::make_unique<ActiveVoyage>(std::make_shared<const Route>(*route), firstWaypoint);
            shown = m_voyage->track().sharedRoute();
            next = m_voyage->nextWaypoint();
        }
    }
    if (shown)
        showVoyage(shown, next);
    post(static_cast<int>(Events::VoyageActivated), static_cast<StartVoyageResult>(result));
}

// When the answer is set to false, the voyage goes on and no event is posted. Otherwise the scenes
// are cleared and VoyageDeactivated is posted, even if no voyage was active.
bool FakeRoutesManager::stopVoyage()
{
    m_journal.record(QStringLiteral("IRoutesManager::stopVoyage"), {});
    {
        std::lock_guard<std::mutex> lock(m_voyageMutex);
        if (!m_stopAnswer)
            return false;
        m_voyage.reset();
    }
    showVoyage(nullptr, -1);
    post(static_cast<int>(Events::VoyageDeactivated), std::any());
    return true;
}

// Scripted answers come first and need no active voyage. Otherwise the values are computed from
// the current ship and clock. The output is left alone whenever the answer is false.
bool FakeRoutesManager::voyageParameters(std::shared_ptr<VoyagePredictParameters> predict,
                                         IVoyageParametersSP& parameters)
{
    m_journal.record(QStringLiteral("IRoutesManager::voyageParameters"),
                     predict ? QVariantList{predict->predictedRunNm, predict->zoneWidthM, predict->zoneLengthM,
                                            predict->cog, predict->hdg, predict->position.latitude(),
                                            predict->position.longitude()}
                             : QVariantList{QStringLiteral("-")});
    std::shared_ptr<FakeVoyageParameters> computed;
    std::shared_ptr<const Route> route;
    int next = -1;
    bool moved = false;
    {
        std::lock_guard<std::mutex> lock(m_voyageMutex);
        if (!m_scriptedParameters.empty()) {
            const auto scripted = m_scriptedParameters.front();
            m_scriptedParameters.pop_front();
            if (scripted.first)
                parameters = scripted.second;
            return scripted.first;
        }
        if (!m_voyage)
            return false;
        const OwnShipSnapshot ship = m_ownShipSource ? m_ownShipSource() : OwnShipSnapshot();
        // Computing the parameters can move the voyage on to another waypoint. The number before
        // and after is compared so that the scenes are updated only on a change.
        const int before = m_voyage->nextWaypoint();
        if (!m_voyage->parameters(ship, predict.get(), m_clock(), computed))
            return false;
        next = m_voyage->nextWaypoint();
        moved = next != before;
        route = m_voyage->track().sharedRoute();
    }
    // Runs after the voyage lock is released, because it calls into the scenes.
    if (moved)
        showVoyage(route, next);
    parameters = computed;
    return true;
}

// A null route with -1 tells the scenes that no voyage is active.
void FakeRoutesManager::showVoyage(std::shared_ptr<const Route> route, int next)
{
    std::vector<std::weak_ptr<FakeSDKScene>> scenes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        scenes = m_scenes;
    }
    for (const auto& weak : scenes) {
        if (const auto scene = weak.lock())
            scene->setActiveVoyage(route, next);
    }
}

// Queues an event and returns without waiting for the sink. The thread is started by the first
// event, so a manager that posts none has no thread.
void FakeRoutesManager::post(int id, std::any payload)
{
    {
        std::lock_guard<std::mutex> lock(m_postMutex);
        if (m_stopPoster)
            return;
        m_posts.emplace_back(id, std::move(payload));
        if (!m_poster.joinable())
            m_poster = std::thread([this] {
                // Linux limits thread names to 15 characters; this one has 14.
                pthread_setname_np(pthread_self(), "sim route post");
                runPoster();
            });
    }
    m_postChanged.notify_all();
}

void FakeRoutesManager::runPoster()
{
    std::unique_lock<std::mutex> lock(m_postMutex);
    for (;;) {
        m_postChanged.wait(lock, [this] { return m_stopPoster || !m_posts.empty(); });
        // An empty queue here means the wait ended because of the stop flag. Testing the queue
        // rather than the flag is what delivers the remaining events before the thread ends.
        if (m_posts.empty())
            return;
        auto event = std::move(m_posts.front());
        m_posts.pop_front();
        // Copied for each event, so a sink set later applies from the next one. An event taken
        // while no sink is set is discarded.
        const EventSink sink = m_sink;
        // The event has left the queue but is not yet delivered; without this flag
        // waitEventsPosted() would return too early.
        m_posting = true;
        // The sink runs unlocked, so it may post further events or call the manager.
        lock.unlock();
        if (sink)
            sink(event.first, event.second, korvel::event_dispatch::EventIdentity::empty());
        lock.lock();
        m_posting = false;
        m_postChanged.notify_all();
    }
}

// True once the queue is empty and the sink has returned, false on timeout. Called from within the
// sink it can only time out, since m_posting stays set until the sink returns.
bool FakeRoutesManager::waitEventsPosted(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_postMutex);
    return m_postChanged.wait_for(lock, timeout, [this] { return m_posts.empty() && !m_posting; });
}

// Before the first event this is the default id, which belongs to no thread.
std::thread::id FakeRoutesManager::eventThreadId() const
{
    std::lock_guard<std::mutex> lock(m_postMutex);
    return m_poster.get_id();
}

// Lays the pattern out in a local vector first, so a failed call leaves the route unchanged.
// Success replaces only its waypoints and name; the uid and other fields stay.
bool FakeRoutesManager::generateSearchRoute(const SARPatternParams& params, Route& route)
{
    m_journal.record(QStringLiteral("IRoutesManager::generateSearchRoute"),
                     {params.pattern, params.side, params.commencePoint.latitude(), params.commencePoint.longitude(),
                      params.legBearing, params.speedKn, params.searchRadiusNm, params.trackSpacingNm, params.flag,
                      static_cast<int>(params.searchArea.size())});
    std::vector<Waypoint> waypoints;
    QString why;
    const bool laid = !failing("generateSearchRoute") && layOutSearch(params, waypoints, why);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Refused calls are kept too, with their answer, for searchCalls().
        m_searchCalls.emplace_back(params, laid);
    }
    if (!laid)
        return false;
    route.waypoints = std::move(waypoints);
    route.name = (QStringLiteral("SAR %1 %2")
                      .arg(searchPatternName(params.pattern).toLower(),
                           QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))))
                     .toStdWString();
    return true;
}

std::vector<std::pair<SARPatternParams, bool>> FakeRoutesManager::searchCalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_searchCalls;
}

// Either manager may be null: the calls are then an empty list, or the mark is reported as
// inactive. Coordinates appear only when there is a mark.
QJsonObject searchSection(const FakeRoutesManager* routes, const FakeOwnShipManager* ownShip)
{
    QJsonArray calls;
    if (routes) {
        for (const auto& [params, answer] : routes->searchCalls())
            calls.append(QJsonObject{{"pattern", params.pattern}, {"answer", answer}});
    }
    const std::optional<QGeoCoordinate> mark = ownShip ? ownShip->mobMark() : std::nullopt;
    QJsonObject mob{{"active", mark.has_value()}};
    if (mark) {
        mob.insert("latitude", mark->latitude());
        mob.insert("longitude", mark->longitude());
    }
    return QJsonObject{{"mob", mob}, {"routes", calls}};
}

// Gives one list of cells per dataset, in the store's order, holding the cells that a leg of the
// route meets. Datasets without a match keep an empty list, so positions still line up with the
// store. The date goes only to the journal and does not filter.
bool FakeRoutesManager::getRouteCoverageDatasets(std::shared_ptr<Route> route, int64_t dateSec,
                                                 std::vector<std::vector<IChartCellSP>>& datasets)
{
    m_journal.record(QStringLiteral("IRoutesManager::getRouteCoverageDatasets"),
                     {route ? QString::fromStdWString(route->uid) : QStringLiteral("-"), qint64(dateSec)});
    const auto store = storeFor(nullptr);
    if (!route || !store || failing("getRouteCoverageDatasets"))
        return false;
    std::vector<std::vector<QPointF>> tracks;
    const auto& wps = route->waypoints;
    for (size_t i = 0; i + 1 < wps.size(); ++i)
        tracks.push_back(legTrack(wps[i], wps[i + 1], kSampleMetres));
    // A single waypoint has no leg, so it is tested as a point.
    if (wps.size() == 1 && isFollowable(wps[0].position))
        tracks.push_back({QPointF(wps[0].position.longitude(), wps[0].position.latitude())});
    std::vector<std::vector<IChartCellSP>> found;
    for (const auto& dataset : store->datasets()) {
        std::vector<IChartCellSP> cells;
        for (const auto& cell : dataset->cells) {
            if (std::any_of(tracks.begin(), tracks.end(),
                            [&](const std::vector<QPointF>& track) { return trackMeetsCell(track, *cell); }))
                cells.push_back(cell);
        }
        found.push_back(std::move(cells));
    }
    datasets = std::move(found);
    return true;
}

std::vector<FakeRoutesManager::CheckCall> FakeRoutesManager::checkCalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_checkCalls;
}

// Unlike the scripted voyage parameters, this answer is not used up; it serves each check until
// clearScriptedCheck().
void FakeRoutesManager::scriptCheck(bool answer, std::vector<WaypointCheckResult> results)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script = std::make_pair(answer, std::move(results));
}

void FakeRoutesManager::clearScriptedCheck()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script.reset();
}

// While closed, checkRoute() calls block at the gate; opening it wakes all of them.
void FakeRoutesManager::setCheckGateClosed(bool closed)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateClosed = closed;
    }
    m_gateOpened.notify_all();
}

int FakeRoutesManager::checksWaiting() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waiting;
}

// Fills one result per waypoint: each covers the leg that starts there, and the last covers its
// own position. A forced failure or a null route returns false without touching the results.
bool FakeRoutesManager::checkRoute(ISDKScene* mainScene, std::shared_ptr<Route> route,
                                   const QHash<GroundCheckFilters, bool>& filters,
                                   const std::vector<int>& excludedClasses, bool flag, double safetyDepth,
                                   double safetyContour, double safetyHeight, double minDistanceNm,
                                   std::vector<std::shared_ptr<WaypointCheckResult>>& results)
{
    const QString scene = sceneName(mainScene);
    QVariantList excluded;
    for (int code : excludedClasses)
        excluded.append(code);
    m_journal.record(QStringLiteral("IRoutesManager::checkRoute"),
                     {scene, route ? QString::fromStdWString(route->uid) : QStringLiteral("-"), excluded, flag,
                      safetyDepth, safetyContour, safetyHeight, minDistanceNm});
    std::optional<std::pair<bool, std::vector<WaypointCheckResult>>> script;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Recorded before the gate, so checkCalls() already shows a check that is still held. A
        // null route is stored as an empty one.
        m_checkCalls.push_back({scene, route ? *route : Route(), filters, excludedClasses, flag, safetyDepth,
                                safetyContour, safetyHeight, minDistanceNm, std::this_thread::get_id()});
        ++m_waiting;
        // Waiting releases m_mutex, so other calls go on meanwhile. Failure and script are read
        // afterwards, which lets them be changed while a check is held.
        m_gateOpened.wait(lock, [this] { return !m_gateClosed; });
        --m_waiting;
        if (m_failing.count("checkRoute") || !route)
            return false;
        script = m_script;
    }
    if (script) {
        // The results are replaced even when the scripted answer is false.
        results.clear();
        for (const WaypointCheckResult& result : script->second)
            results.push_back(std::make_shared<WaypointCheckResult>(result));
        return script->first;
    }

    const auto index = HazardIndex::of(storeFor(mainScene));
    HazardRules rules;
    rules.safetyDepth = safetyDepth;
    rules.safetyContour = safetyContour;
    rules.safetyHeight = safetyHeight;
    rules.filters = filters;
    rules.excludedClasses.insert(excludedClasses.begin(), excludedClasses.end());
    std::optional<HazardIndex::Search> search;
    // Without an index no hazards are looked up, but geometry and latitude are still reported.
    if (index)
        search.emplace(*index, rules);

    std::vector<std::shared_ptr<WaypointCheckResult>> checked;
    const auto& wps = route->waypoints;
    std::vector<HazardIndex::Found> found;
    for (size_t i = 0; i < wps.size(); ++i) {
        auto result = std::make_shared<WaypointCheckResult>();
        std::vector<QPointF> track;
        if (i + 1 < wps.size()) {
            // The leg that starts at waypoint i; a turn at either end needs room on it.
            const double length = legLength(wps[i], wps[i + 1]);
            // The route's first and last waypoints have no turn, hence the index tests. A turn may
            // use up to half the leg: on a 2 nm leg a radius of 1.2 nm is too wide and 1.0 nm
            // still fits.
            const bool turnTooWide = (i > 0 && wps[i].turnRadius * kMetresPerNm > length / 2.0) ||
                                     (i + 2 < wps.size() && wps[i + 1].turnRadius * kMetresPerNm > length / 2.0);
            // Written as a negated comparison so that a NaN length counts as incorrect too.
            result->incorrectGeometry = !(length >= kShortestLegMetres) || turnTooWide;
            track = legTrack(wps[i], wps[i + 1], kSampleMetres);
        } else if (isFollowable(wps[i].position)) {
            track = {QPointF(wps[i].position.longitude(), wps[i].position.latitude())};
        }
        result->beyondLatitudeLimit = beyondLatitudeLimit(track);
        if (search && !track.empty()) {
            // The vector is reused between waypoints, so it is cleared to keep one leg's hazards
            // out of the next result.
            found.clear();
            search->near(track, reach(minDistanceNm, wps[i]), found);
            for (const HazardIndex::Found& hazard : found)
                result->hazards.push_back(std::make_shared<HazardObject>(hazard.object, hazard.priority));
        }
        checked.push_back(std::move(result));
    }
    // Handed over only when complete, so the caller does not see a half-filled list.
    results = std::move(checked);
    return true;
}

// With no manager or no voyage it reports inactive and an empty name.
QJsonObject voyageSection(const FakeRoutesManager* routes)
{
    const auto route = routes ? routes->activeVoyage() : nullptr;
    return {{QStringLiteral("active"), route != nullptr},
            {QStringLiteral("route"), route ? QString::fromStdWString(route->name) : QString()}};
}

// Works on one snapshot of the edited copy, so the counts belong together. With no edit open the
// counts are 0 and the uid is empty.
QJsonObject routeEditSection(const FakeRoutesManager* routes)
{
    const auto route = routes ? routes->editedRoute() : nullptr;
    int marks = 0;
    if (route) {
        for (const Waypoint& wp : route->waypoints)
            marks += static_cast<int>(wp.eventMarks.size());
    }
    return {{QStringLiteral("open"), route != nullptr},
            {QStringLiteral("route"), route ? QString::fromStdWString(route->uid) : QString()},
            {QStringLiteral("waypoints"), route ? static_cast<int>(route->waypoints.size()) : 0},
            {QStringLiteral("eventMarks"), marks}};
}

}  // namespace sim

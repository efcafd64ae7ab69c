/*
 * Simulates own ship and the manager that hands out its two objects. A fix given to setPosition
 * becomes the current position and a point of the time-stamped wake; jumps are marked as fixes
 * arrive, so that pastTrack can later cut the wake into thinned segments. A new position,
 * attribute or man-overboard mark, or a wake reset, runs a callback that setScenes ties to the
 * repainting of its scenes. Both classes guard their state with a non-recursive mutex and let go
 * of it before that callback runs, so the callback can read the same object again.
 */
#include "FakeOwnShip.h"

#include <algorithm>
#include <cmath>

#include <GeographicLib/Geodesic.hpp>
#include <QDateTime>

#include "FakeSDKScene.h"

namespace sim {

namespace {

// Faster than a displacement ship sails when its speed is unknown or low, and the scatter of
// two fixes of a receiver at rest: what a step of the wake may cover without being a jump.
constexpr double kSlowestLimitKn = 50.0;
constexpr double kFixScatterMetres = 50.0;

// Compares the geodesic distance with what the speed limit allows in the elapsed time, plus the
// scatter. Two fixes 10 s apart at unknown speed may differ by 50 kn * 10/3600 h * 1852 + 50,
// about 307 m; at 30 kn the limit is 60 kn, and about 359 m pass.
bool isJump(const std::pair<qint64, QGeoCoordinate>& from, qint64 at, const QGeoCoordinate& to, double sogKn)
{
    // A clock set back counts as no time passed, which leaves only the scatter as allowance.
    const double hours = std::max<qint64>(0, at - from.first) / 3600000.0;
    const double knots = std::isfinite(sogKn) ? std::max(kSlowestLimitKn, 2.0 * sogKn) : kSlowestLimitKn;
    double metres = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(from.second.latitude(), from.second.longitude(), to.latitude(),
                                             to.longitude(), metres);
    return metres > knots * hours * 1852.0 + kFixScatterMetres;
}

}  // namespace

FakeSdkOwnShip::FakeSdkOwnShip(int index, CallJournal& journal) : m_index(index), m_journal(journal) {}

bool FakeSdkOwnShip::getAttribute(int code, QVariant& value) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_attributes.find(code);
    if (it == m_attributes.end())
        return false;
    value = it->second;
    return true;
}

bool FakeSdkOwnShip::setAttribute(int code, const QVariant& value)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A refused code keeps the value it had before; refusing does not erase it.
        if (m_refused.count(code) || !value.isValid())
            return false;
        m_attributes[code] = value;
    }
    // Must stay outside the block above: changed() locks the same mutex.
    changed();
    return true;
}

void FakeSdkOwnShip::setPosition(const QGeoCoordinate& position)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An invalid position clears the current one but adds nothing to the wake; the next valid
        // fix is compared with the last point kept there.
        m_position = position.isValid() ? position : QGeoCoordinate();
        if (m_position.isValid()) {
            const qint64 now = m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
            // Let go of the oldest hour at once rather than one point per fix; the jumps are
            // counted from the new front.
            if (!m_track.empty() && m_track.front().first < now - kTrackKeptMs - 3600 * 1000) {
                // After a pause longer than the kept time no point qualifies, the whole wake goes
                // and the new fix starts afresh without a jump check.
                const auto kept = std::find_if(m_track.begin(), m_track.end(),
                                               [now](const auto& point) { return point.first >= now - kTrackKeptMs; });
                const auto dropped = static_cast<size_t>(std::distance(m_track.begin(), kept));
                m_track.erase(m_track.begin(), kept);
                std::set<size_t> jumps;
                // Indices shift down with the erased points. With 100 dropped, jumps at 40, 100
                // and 130 become just 30: the one at 100 is now the front, which starts a segment
                // anyway.
                for (const size_t at : m_jumps)
                    if (at > dropped)
                        jumps.insert(at - dropped);
                m_jumps.swap(jumps);
            }
            const auto sog = m_attributes.find(VAC_SpeedOverGround);
            const double knots = sog == m_attributes.end() ? qQNaN() : sog->second.toDouble();
            // Runs before the point is appended, so that back() is still the previous fix and
            // size() is the index the new one will get.
            if (!m_track.empty() && isJump(m_track.back(), now, m_position, knots))
                m_jumps.insert(m_track.size());
            m_track.emplace_back(now, m_position);
        }
    }
    // The journal gets the position as it was passed in, even an invalid one.
    m_journal.record(QStringLiteral("ISdkOwnShip::setPosition"), {m_index, QVariant::fromValue(position)});
    changed();
}

void FakeSdkOwnShip::position(QGeoCoordinate& position) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    position = m_position;
}

void FakeSdkOwnShip::resetTrack()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_track.clear();
        m_jumps.clear();
    }
    m_journal.record(QStringLiteral("ISdkOwnShip::resetTrack"), {m_index});
    changed();
}

bool FakeSdkOwnShip::isAnchorWatchAlarm() const
{
    QGeoCoordinate position;
    std::shared_ptr<FakeSDKScene> scene;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A value set by a test wins over position and scene; nullopt returns to the computed
        // answer.
        if (m_alarm)
            return *m_alarm;
        position = m_position;
        // The locked pointer keeps the scene alive while its parameters are read below, after this
        // object's mutex is released.
        scene = m_anchorScene.lock();
    }
    if (!scene || !position.isValid())
        return false;
    const auto on = scene->portrayalParameter(PP_AnchorWatchOn);
    const auto radius = scene->portrayalParameter(PP_AnchorWatchRadius);
    const auto lon = scene->portrayalParameter(PP_AnchorWatchLongitude);
    const auto lat = scene->portrayalParameter(PP_AnchorWatchLatitude);
    // A watch that is off or has any parameter missing raises no alarm.
    if (!on || !on->toBool() || !radius || !lon || !lat)
        return false;
    double metres = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(lat->toDouble(), lon->toDouble(), position.latitude(),
                                             position.longitude(), metres);
    // Strictly greater: with a radius of 200 m, a ship exactly 200 m away is still inside.
    return metres > radius->toDouble();
}

void FakeSdkOwnShip::refuseAttribute(int code, bool refuse)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (refuse)
        m_refused.insert(code);
    else
        m_refused.erase(code);
}

void FakeSdkOwnShip::setAnchorWatchAlarm(std::optional<bool> alarm)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_alarm = alarm;
}

void FakeSdkOwnShip::setAnchorWatchScene(std::weak_ptr<FakeSDKScene> scene)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_anchorScene = std::move(scene);
}

void FakeSdkOwnShip::setClock(std::function<qint64()> clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

void FakeSdkOwnShip::setChangedCallback(std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changed = std::move(callback);
}

std::vector<std::pair<qint64, QGeoCoordinate>> FakeSdkOwnShip::track() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_track;
}

std::vector<TrackSegment> FakeSdkOwnShip::pastTrack(double seconds, qint64 stepMs) const
{
    std::vector<TrackSegment> segments;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // lengths.
    if (m_track.empty() || !(seconds > 0.0))
        return segments;
    const qint64 newest = m_track.back().first;
    // The cap keeps the conversion to an integer in range for huge or infinite lengths: 1e9 s is
    // 1e12 ms.
    const qint64 from = newest - static_cast<qint64>(std::min(seconds, 1e9) * 1000.0);
    // From the newest back: a clock set back leaves older times after newer ones.
    size_t first = m_track.size();
    // Stops at the first point outside the window, so only an unbroken run up to the newest is
    // drawn. For times 100, 200, 150, 160 s and a length of 60 s, the window is 100 to 160: 160
    // and 150 are taken, 200 stops the walk, and the 100 before it stays out.
    while (first > 0 && m_track[first - 1].first >= from && m_track[first - 1].first <= newest)
        --first;
    for (size_t i = first; i < m_track.size(); ++i) {
        const bool starts = segments.empty() || m_jumps.count(i) > 0;
        // The last point before a jump ends its segment, just as the newest point does.
        const bool ends = i + 1 == m_track.size() || m_jumps.count(i + 1) > 0;
        if (starts)
            segments.emplace_back();
        TrackSegment& segment = segments.back();
        // The step is measured from the last point kept, not from the previous fix. With a step of
        // 60 s, fixes at 0, 30, 60 and 80 s give 0, 60 and 80, the last one as the end. Testing
        // starts first matters: a new segment is empty and has no back().
        if (starts || ends || m_track[i].first - segment.back().first >= stepMs)
            segment.push_back(m_track[i]);
    }
    return segments;
}

std::optional<QVariant> FakeSdkOwnShip::attribute(int code) const
{
    QVariant value;
    if (!getAttribute(code, value))
        return std::nullopt;
    return value;
}

OwnShipSnapshot FakeSdkOwnShip::snapshot() const
{
    // Held for the whole copy, so position, attributes and mark belong to the same moment.
    std::lock_guard<std::mutex> lock(m_mutex);
    OwnShipSnapshot s;
    s.position = m_position;
    // Reads the map directly because getAttribute would lock the mutex a second time. A missing
    // value or one that does not convert to a number becomes NaN, not 0.
    const auto number = [this](int code) {
        const auto it = m_attributes.find(code);
        bool ok = false;
        const double value = it == m_attributes.end() ? qQNaN() : it->second.toDouble(&ok);
        return ok ? value : qQNaN();
    };
    s.heading = number(VAC_Heading);
    s.cog = number(VAC_CourseOverGround);
    s.sog = number(VAC_SpeedOverGround);
    s.bow = number(VAC_CcrpBow);
    s.stern = number(VAC_CcrpStern);
    s.port = number(VAC_CcrpPort);
    s.starboard = number(VAC_CcrpStarboard);
    s.deviationPort = number(VAC_DeviationPort);
    s.deviationStarboard = number(VAC_DeviationStarboard);
    s.mobMark = m_mobMark;
    return s;
}

void FakeSdkOwnShip::setMobMark(const QGeoCoordinate& mark)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mobMark = mark;
    }
    changed();
}

void FakeSdkOwnShip::changed()
{
    std::function<void()> callback;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied under the lock and called without it, so the callback may replace itself or call
        // this object's locking methods.
        callback = m_changed;
    }
    if (callback)
        callback();
}

FakeOwnShipManager::FakeOwnShipManager(CallJournal& journal)
    : m_journal(journal), m_ownShips{std::make_shared<FakeSdkOwnShip>(0, journal),
                                     std::make_shared<FakeSdkOwnShip>(1, journal)}
{
}

FakeOwnShipManager::~FakeOwnShipManager()
{
    // A ship can outlive the manager through a pointer from fakeOwnShip; with its callback
    // emptied, later changes no longer reach the scenes.
    for (auto& ownShip : m_ownShips) {
        if (ownShip)
            ownShip->setChangedCallback({});
    }
}

void FakeOwnShipManager::setScenes(const std::vector<ISDKScene*>& scenes)
{
    std::vector<std::weak_ptr<FakeSDKScene>> kept;
    std::shared_ptr<FakeSdkOwnShip> ships[2];
    {
        // Copies the pointers so that the ships and scenes are called without the manager's lock;
        // a destroyed ship is null here.
        std::lock_guard<std::mutex> lock(m_mutex);
        ships[0] = m_ownShips[0];
        ships[1] = m_ownShips[1];
    }
    for (ISDKScene* scene : scenes) {
        auto* fake = dynamic_cast<FakeSDKScene*>(scene);
        if (!fake)
            continue;
        fake->setOwnShips(ships[0], ships[1]);
        // The callback below holds weak pointers only, so it neither keeps a scene alive nor
        // touches one that is gone.
        kept.push_back(fake->weak_from_this());
    }
    // Own ship changes repaint every scene that shows it.
    const auto repaint = [kept] {
        for (const auto& weak : kept) {
            if (auto scene = weak.lock())
                scene->contentChanged(FakeSDKScene::OwnShipChanged);
        }
    };
    for (auto& ship : ships) {
        if (ship) {
            ship->setChangedCallback(repaint);
            ship->setAnchorWatchScene(kept.empty() ? std::weak_ptr<FakeSDKScene>() : kept.front());
        }
    }
    // Counts the scenes passed in, including those skipped above.
    m_journal.record(QStringLiteral("IOwnShipManager::setScenes"), {static_cast<int>(scenes.size())});
}

std::weak_ptr<ISdkOwnShip> FakeOwnShipManager::ownShip(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || index > 1)
        return {};
    // The caller gets no ownership: the pointer expires once destroyOwnShip has run and no other
    // owner is left.
    return m_ownShips[index];
}

bool FakeOwnShipManager::addMobMark(const QGeoCoordinate& position)
{
    m_journal.record(QStringLiteral("IOwnShipManager::addMobMark"), {QVariant::fromValue(position)});
    // mobFails takes the manager's mutex itself, so it has to be asked before the lock below. On
    // refusal an earlier mark stays.
    if (!position.isValid() || mobFails("addMobMark"))
        return false;
    std::shared_ptr<FakeSdkOwnShip> ship;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mob = position;
        ship = m_ownShips[0];
    }
    // Only ship 0 draws the mark. If it was destroyed, the manager still keeps the mark and
    // answers true.
    if (ship)
        ship->setMobMark(position);
    return true;
}

bool FakeOwnShipManager::removeMobMark(int which)
{
    m_journal.record(QStringLiteral("IOwnShipManager::removeMobMark"), {which});
    if (mobFails("removeMobMark"))
        return false;
    std::shared_ptr<FakeSdkOwnShip> ship;
    bool had = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        had = m_mob.has_value();
        m_mob.reset();
        ship = m_ownShips[0];
    }
    // An invalid coordinate is how the ship is told that there is no mark.
    if (ship)
        ship->setMobMark(QGeoCoordinate());
    // False when there was nothing to remove; the ship is told to clear its mark even then.
    return had;
}

void FakeOwnShipManager::setMobFailing(const std::string& operation, bool failing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (failing)
        m_mobFailing.insert(operation);
    else
        m_mobFailing.erase(operation);
}

bool FakeOwnShipManager::mobFails(const char* operation) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mobFailing.count(operation) > 0;
}

std::shared_ptr<FakeSdkOwnShip> FakeOwnShipManager::fakeOwnShip(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return index < 0 || index > 1 ? nullptr : m_ownShips[index];
}

void FakeOwnShipManager::destroyOwnShip(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index >= 0 && index <= 1)
        m_ownShips[index].reset();
}

std::optional<QGeoCoordinate> FakeOwnShipManager::mobMark() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mob;
}

}  // namespace sim

#pragma once
// Stand-in for the engine's own-ship objects and their manager.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QGeoCoordinate>

#include "CallJournal.h"
#include "sdk/IOwnShipManager.h"

namespace sim {

class FakeSDKScene;

// What the drawing needs of own ship, taken at one moment.
struct OwnShipSnapshot
{
    QGeoCoordinate position;
    double heading = qQNaN();
    double cog = qQNaN();
    double sog = qQNaN();  // kn
    double bow = qQNaN();  // CCRP distances A, B, C, D, m
    double stern = qQNaN();
    double port = qQNaN();
    double starboard = qQNaN();
    // The allowed cross-track deviation to each side, NM.
    double deviationPort = qQNaN();
    double deviationStarboard = qQNaN();
    QGeoCoordinate mobMark;  // the man-overboard mark; invalid: none
};

// A stretch of own ship's wake without a jump in it: time-stamped positions, oldest first.
using TrackSegment = std::vector<std::pair<qint64, QGeoCoordinate>>;

class FakeSdkOwnShip : public ISdkOwnShip
{
public:
    FakeSdkOwnShip(int index, CallJournal& journal);

    bool getAttribute(int code, QVariant& value) const override;
    // False (nothing kept) for a refused code or an empty value.
    bool setAttribute(int code, const QVariant& value) override;
    void setPosition(const QGeoCoordinate& position) override;
    void position(QGeoCoordinate& position) const override;
    void resetTrack() override;
    // The set value when one is set; else computed from the anchor-watch parameters
    // (1041 on, 1042 radius m, 1043 lon, 1044 lat) of the main scene.
    bool isAnchorWatchAlarm() const override;

    // Test controls.
    void refuseAttribute(int code, bool refuse);
    void setAnchorWatchAlarm(std::optional<bool> alarm);
    void setAnchorWatchScene(std::weak_ptr<FakeSDKScene> scene);
    void setClock(std::function<qint64()> clock);
    // The man-overboard mark drawn with own ship (set by the manager); invalid: none.
    void setMobMark(const QGeoCoordinate& mark);
    // Called after each change that shows on the chart.
    void setChangedCallback(std::function<void()> callback);
    // The longest past track drawn (the track length setting's largest choice): older positions go.
    static constexpr qint64 kTrackKeptMs = 12 * 3600 * 1000;
    // Time-stamped positions since the last resetTrack, none older than kTrackKeptMs before the
    // newest.
    std::vector<std::pair<qint64, QGeoCoordinate>> track() const;
    // The positions of the last `seconds` before the newest, at least `stepMs` apart (the ends
    // of each segment always kept): what the past track draws. A position farther from the one
    // before than own ship could have sailed in between starts a new segment: a jump (a stored
    // position, then the first fix; a receiver's glitch) is no way the ship went.
    std::vector<TrackSegment> pastTrack(double seconds, qint64 stepMs) const;
    std::optional<QVariant> attribute(int code) const;
    OwnShipSnapshot snapshot() const;
    int index() const { return m_index; }

private:
    void changed();

    const int m_index;
    CallJournal& m_journal;
    mutable std::mutex m_mutex;
    std::map<int, QVariant> m_attributes;
    std::set<int> m_refused;
    QGeoCoordinate m_position;
    std::vector<std::pair<qint64, QGeoCoordinate>> m_track;
    // Indices into m_track where a segment starts after a jump.
    std::set<size_t> m_jumps;
    std::optional<bool> m_alarm;
    QGeoCoordinate m_mobMark;
    std::weak_ptr<FakeSDKScene> m_anchorScene;
    std::function<qint64()> m_clock;
    std::function<void()> m_changed;
};

class FakeOwnShipManager : public IOwnShipManager
{
public:
    explicit FakeOwnShipManager(CallJournal& journal);
    ~FakeOwnShipManager() override;

    // Scenes that are stand-in scenes draw both own-ship objects from now on.
    void setScenes(const std::vector<ISDKScene*>& scenes) override;
    // Empty for an index other than 0 and 1, or after destroyOwnShip.
    std::weak_ptr<ISdkOwnShip> ownShip(int index) override;
    bool addMobMark(const QGeoCoordinate& position) override;
    bool removeMobMark(int which) override;

    // Test controls.
    std::shared_ptr<FakeSdkOwnShip> fakeOwnShip(int index) const;
    void destroyOwnShip(int index);
    std::optional<QGeoCoordinate> mobMark() const;
    // "addMobMark" or "removeMobMark" answers false and changes nothing (still journalled).
    void setMobFailing(const std::string& operation, bool failing);

private:
    bool mobFails(const char* operation) const;

    CallJournal& m_journal;
    mutable std::mutex m_mutex;
    std::shared_ptr<FakeSdkOwnShip> m_ownShips[2];
    std::optional<QGeoCoordinate> m_mob;
    std::set<std::string> m_mobFailing;
};

}  // namespace sim

#pragma once
// Another station of the bridge network for the demo: its own sensor manager on the station
// bus, its own routes database in its own directory. Every route sent to it is stored and
// answered 'P' at once and 'A' `acceptDelay` later; `sendAfter` after start it sends one route
// file (with its information sentence once the file is out) to the module's station. It acts on
// its own thread; nothing of the module's.
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "FakeSensorManager.h"
#include "StationBus.h"
#include "routes/FakeRoutesDatabaseManager.h"

namespace sim {

class PeerStation
{
public:
    struct Options
    {
        std::string sfi = "EI0002";
        QString directory;  // its database, spool and inbox
        std::string moduleSfi = "EI0001";
        QString routeFile;  // RTZ sent to the module; none when empty
        std::chrono::milliseconds acceptDelay{5000};
        std::chrono::milliseconds sendAfter{20000};
    };

    PeerStation(std::shared_ptr<StationBus> bus, Options options);
    ~PeerStation();
    PeerStation(const PeerStation&) = delete;
    PeerStation& operator=(const PeerStation&) = delete;

    void start();

    std::shared_ptr<FakeSensorManager> sensorManager() const { return m_sensorManager; }
    std::shared_ptr<FakeRoutesDatabaseManager> database() const { return m_database; }
    // Routes stored from the module, answers the module gave to its route ('P', 'A', ...).
    size_t routesStored() const;
    std::string lastAnswer() const;

private:
    void onEvent(int id, const std::any& payload);
    void at(std::chrono::steady_clock::time_point due, std::function<void()> task);
    void run();
    void answer(const std::string& name, const std::string& version, const std::string& to, char letter);
    void sendRoute();

    const Options m_options;
    std::shared_ptr<StationBus> m_bus;
    std::shared_ptr<FakeSensorManager> m_sensorManager = std::make_shared<FakeSensorManager>();
    std::shared_ptr<FakeRoutesDatabaseManager> m_database;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> m_tasks;
    std::map<std::string, std::pair<std::string, bool>> m_files;  // block id → path, zipped
    uint64_t m_sentFile = 0;  // the message number of its route file
    QString m_sentUid;  // that route in its own store
    size_t m_stored = 0;
    std::string m_lastAnswer;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace sim

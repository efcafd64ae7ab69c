#pragma once
// The host's water-level data source: it watches what the module posts (events 1 to 4) and
// answers through the dispatcher (events 6 to 10), from the Qt main thread, after the module's
// call has returned. Three gauge posts on the demo waterway with 48 hourly, tide-like marks each.
#include <QJsonValue>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "korvel/payloads/Waterposts.h"

namespace sim {

class FakeEventDispatcher;

class WaterLevelSource
{
public:
    explicit WaterLevelSource(std::shared_ptr<FakeEventDispatcher> dispatcher);
    ~WaterLevelSource();

    // Starts watching the dispatcher.
    void start();

    // The credentials it gives on event 2 and accepts on event 1.
    Credentials credentials() const;
    void setCredentials(const Credentials& credentials);
    // The answer to the next connection requests with matching credentials instead of 0.
    void setConnectStatus(std::optional<Status> status);
    // Answers wait this long (0: on the next loop pass).
    void setReplyDelay(std::chrono::milliseconds delay);
    // Seconds since the epoch; the marks end at the last whole hour before it.
    void setClock(std::function<int64_t()> clock);

    std::vector<WaterPost> posts() const;
    // The 48 marks of a post, oldest first; empty for an unknown id.
    std::vector<WaterMark> marksOf(const std::wstring& postId) const;
    // Whether the last status it sent was 0.
    bool connected() const;
    // How many requests of each id (1 to 4) it answered.
    int answered(int id) const;

    static constexpr int kMarks = 48;

private:
    void onPosted(int id, const std::any& payload);
    void deliver(int id, std::any payload);

    std::weak_ptr<FakeEventDispatcher> m_dispatcher;
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    mutable std::mutex m_mutex;
    Credentials m_credentials;
    std::optional<Status> m_connectStatus;
    std::chrono::milliseconds m_delay{0};
    std::function<int64_t()> m_clock;
    bool m_connected = false;
    int m_answered[5] = {};
};

// {"posts": posts it offers, "connected": the last status it sent was 0}; zeros without a source.
QJsonValue waterpostsSection(const WaterLevelSource* source);

}  // namespace sim

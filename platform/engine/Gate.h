#pragma once
// A gate a stand-in operation passes through: closed, it holds every caller until a test opens
// it, so that "while the engine is busy" can be staged without timing.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace sim {

class Gate
{
public:
    // Called inside the operation: returns at once while the gate is open.
    void pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_held;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
        --m_held;
    }
    // Test side: waits until a caller is held; false after the timeout.
    bool waitHeld(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [this] { return m_held > 0; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    int held() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_held = 0;
};

}  // namespace sim

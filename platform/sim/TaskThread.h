#pragma once
// Runs tasks one after the other on a thread of its own; each caller waits for its task. The
// stand-ins that keep a Qt SQL connection use it: a connection serves only its opening thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace sim {

class TaskThread
{
public:
    // The thread's name in the process (at most 15 characters).
    explicit TaskThread(const char* name) : m_name(name) {}
    TaskThread(const TaskThread&) = delete;
    TaskThread& operator=(const TaskThread&) = delete;

    ~TaskThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void run(const std::function<void()>& task)
    {
        // The thread is made by the first caller, so it is read under the lock: callers on
        // several threads may come first at once.
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_thread.joinable() && std::this_thread::get_id() == m_thread.get_id()) {
            lock.unlock();
            task();
            return;
        }
        bool done = false;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { loop(); });
        m_tasks.push_back([&] {
            task();
            std::lock_guard<std::mutex> finished(m_mutex);
            done = true;
            m_done.notify_all();
        });
        m_wake.notify_all();
        m_done.wait(lock, [&] { return done; });
    }

private:
    void loop()
    {
        pthread_setname_np(pthread_self(), m_name);
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
            if (m_tasks.empty())
                return;
            auto task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    const char* const m_name;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::function<void()>> m_tasks;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace sim

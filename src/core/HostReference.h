#pragma once
// A reference to a host service: the host (or a test) sets it on its thread while workers read
// it on theirs, so every access is under the reference's own lock. A read gives a strong
// reference for the caller's use, or null once the host has dropped the service.
#include <memory>
#include <mutex>

namespace korvel::ecs {

template<class T> class HostReference
{
public:
    void set(const std::weak_ptr<T>& service)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_service = service;
    }
    std::shared_ptr<T> lock() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_service.lock();
    }
    std::weak_ptr<T> weak() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_service;
    }

private:
    mutable std::mutex m_mutex;
    std::weak_ptr<T> m_service;
};

}  // namespace korvel::ecs

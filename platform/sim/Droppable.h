#pragma once
#include <memory>
#include <mutex>

namespace sim {

// The object a plug-in stand-in hands out by weak reference. drop() lets go of the plug-in's
// reference, so what was handed out expires unless someone else still holds the object.
template<class T> class Droppable
{
public:
    Droppable() = default;
    explicit Droppable(std::shared_ptr<T> object) : m_object(std::move(object)) {}

    std::shared_ptr<T> get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_object;
    }

    void drop()
    {
        std::shared_ptr<T> gone;  // dies after the lock is released: its destructor may call back
        std::lock_guard<std::mutex> lock(m_mutex);
        gone.swap(m_object);
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<T> m_object = std::make_shared<T>();
};

}  // namespace sim

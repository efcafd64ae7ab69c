/*
 * Owns the root object and lends the host weak references, so that a drop can expire them.
 */
#include "FakeSdkWrapper.h"

namespace sim {

FakeSdkWrapper::FakeSdkWrapper() : m_manager(std::make_shared<FakeSdkManager>()) {}

InterfaceInfo FakeSdkWrapper::interfaceInfo() const
{
    return {"1", korvel::ids::kSdkWrapper, "ISdkWrapper", "v0.0.1", "Chart engine shared interface", {}};
}

std::weak_ptr<ISdkManager> FakeSdkWrapper::getSdkManager()
{
    ++m_calls;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_manager;
}

std::shared_ptr<FakeSdkManager> FakeSdkWrapper::manager() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_manager;
}

void FakeSdkWrapper::dropManager()
{
    // This reference is released after the lock, so the manager is not destroyed while m_mutex is
    // held.
    std::shared_ptr<FakeSdkManager> gone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        gone.swap(m_manager);
    }
}

}  // namespace sim

#pragma once
// Host service stand-in that owns the engine's root object.
#include <atomic>
#include <memory>
#include <mutex>

#include "FakeSdkManager.h"
#include "sdk/ISdkWrapper.h"

namespace sim {

class FakeSdkWrapper : public ISdkWrapper
{
public:
    FakeSdkWrapper();

    InterfaceInfo interfaceInfo() const override;
    std::weak_ptr<ISdkManager> getSdkManager() override;

    // Null after dropManager().
    std::shared_ptr<FakeSdkManager> manager() const;
    // Destroys the root object: weak references handed out expire.
    void dropManager();
    int getSdkManagerCalls() const { return m_calls; }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<FakeSdkManager> m_manager;
    std::atomic<int> m_calls{0};
};

}  // namespace sim

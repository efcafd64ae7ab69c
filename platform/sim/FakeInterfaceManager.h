#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "korvel/interface_manager/IInterfaceManager.h"

namespace sim {

// The host's registry stand-in: identifier → service. Holds the one strong reference to
// each service it was given, so dropping a service expires every weak reference handed out
// (unless a test keeps its own strong reference).
class FakeInterfaceManager : public korvel::interface_manager::IInterfaceManager
{
public:
    struct Lookup
    {
        std::string target;
        std::string requester;
    };

    std::weak_ptr<IBaseInterface> findInterface(const std::string& target, const std::string& requester) override;

    // Any object may be registered under any identifier, also one of the wrong type.
    void registerInterface(const std::string& id, std::shared_ptr<IBaseInterface> service);
    // Forgets the service: later lookups find nothing.
    void unregisterInterface(const std::string& id);
    // Resets the registry's reference; returns whether one was held.
    bool drop(const std::string& id);
    bool contains(const std::string& id) const;
    // The registered object itself, without a journal entry (for tests and set-up).
    std::shared_ptr<IBaseInterface> service(const std::string& id) const;
    std::vector<std::string> ids() const;  // in identifier order

    std::vector<Lookup> lookups() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<IBaseInterface>> m_services;
    std::vector<Lookup> m_lookups;
};

}  // namespace sim

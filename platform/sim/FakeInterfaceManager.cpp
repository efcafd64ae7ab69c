/*
 * Maps identifiers to services and journals the lookups made through findInterface. The map holds
 * strong references and lookups return weak ones, so releasing an entry expires them unless
 * someone else owns the service. An entry can be erased or stay with a null pointer after drop;
 * both read as absent in every query.
 */
#include "FakeInterfaceManager.h"

namespace sim {

std::weak_ptr<IBaseInterface> FakeInterfaceManager::findInterface(const std::string& target,
                                                                  const std::string& requester)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Journalled before the search, so a lookup that finds nothing is recorded too.
    m_lookups.push_back({target, requester});
    const auto it = m_services.find(target);
    if (it == m_services.end())
        return {};
    return it->second;
}

void FakeInterfaceManager::registerInterface(const std::string& id, std::shared_ptr<IBaseInterface> service)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_services[id] = std::move(service);
}

void FakeInterfaceManager::unregisterInterface(const std::string& id)
{
    std::shared_ptr<IBaseInterface> gone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_services.find(id);
        if (it == m_services.end())
            return;
        gone = std::move(it->second);
        m_services.erase(it);
    }
    // `gone` dies here, outside the lock: a service's destructor may call back.
}

// Leaves the identifier in the map with a null pointer, so a second drop returns false. The
// service is released after the lock, as in unregisterInterface.
bool FakeInterfaceManager::drop(const std::string& id)
{
    std::shared_ptr<IBaseInterface> gone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_services.find(id);
        if (it == m_services.end() || !it->second)
            return false;
        gone = std::move(it->second);
    }
    return true;
}

bool FakeInterfaceManager::contains(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_services.find(id);
    // A dropped entry is still found in the map, hence the second test.
    return it != m_services.end() && it->second;
}

std::shared_ptr<IBaseInterface> FakeInterfaceManager::service(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_services.find(id);
    return it == m_services.end() ? nullptr : it->second;
}

std::vector<std::string> FakeInterfaceManager::ids() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> out;
    for (const auto& [id, service] : m_services)
        if (service)
            out.push_back(id);
    return out;
}

std::vector<FakeInterfaceManager::Lookup> FakeInterfaceManager::lookups() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lookups;
}

}  // namespace sim

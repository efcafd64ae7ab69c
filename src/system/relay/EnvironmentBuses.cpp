#include "system/relay/EnvironmentBuses.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace korvel::ecs {

namespace {

std::optional<std::string> environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// The session bus libdbus would find: the variable, else the user's bus socket in the runtime
// directory. Empty: none (libdbus would autolaunch one).
std::string sessionBusAddress()
{
    const std::optional<std::string> named = environmentValue("DBUS_SESSION_BUS_ADDRESS");
    if (named && !named->empty())
        return *named;
    const std::optional<std::string> runtime = environmentValue("XDG_RUNTIME_DIR");
    if (!runtime || runtime->empty())
        return {};
    const std::string path = *runtime + "/bus";
    struct stat found
    {
    };
    if (::stat(path.c_str(), &found) != 0 || !S_ISSOCK(found.st_mode) || found.st_uid != ::geteuid())
        return {};
    return "unix:path=" + path;
}

}  // namespace

BusRelayLimits EnvironmentBuses::windowLimits()
{
    BusRelayLimits limits;
    limits.answerMs = 2000;
    limits.callMs = 1000;
    limits.holdMs = 1000;
    return limits;
}

EnvironmentBuses::EnvironmentBuses(SetVariable setVariable, BusRelayLimits limits)
    : m_setVariable(std::move(setVariable)), m_relay("Session relay", limits)
{
}

EnvironmentBuses::~EnvironmentBuses()
{
    uninstall();
}

bool EnvironmentBuses::install()
{
    const std::string self = std::to_string(::getpid());
    if (environmentValue(kMarkVariable) == self)
        return false;
    struct Bus
    {
        const char* variable;
        std::string address;
        // Relayed even when the process names none, so that Qt meets no other.
        bool always;
    };
    const Bus buses[] = {
        {"DBUS_SESSION_BUS_ADDRESS", sessionBusAddress(), true},
        {"DBUS_STARTER_ADDRESS", environmentValue("DBUS_STARTER_ADDRESS").value_or(std::string()), false},
    };
    for (const Bus& bus : buses) {
        if (bus.address.empty() && !bus.always)
            continue;
        const BusRelay::Served served = m_relay.serve(bus.address);
        // No endpoint (no socket to be had): an address that fails at once, never the bus itself.
        const std::string endpoint = served.address.empty() ? std::string("unix:path=/nonexistent") : served.address;
        m_saved.emplace_back(bus.variable, environmentValue(bus.variable));
        set(bus.variable, endpoint);
        m_installed.push_back({bus.variable, endpoint, bus.address});
    }
    m_saved.emplace_back(kMarkVariable, environmentValue(kMarkVariable));
    set(kMarkVariable, self);
    return true;
}

void EnvironmentBuses::uninstall()
{
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
        set(it->first.c_str(), it->second);
    m_saved.clear();
    m_installed.clear();
    m_byAddress.clear();
    m_relay.stop();
}

std::string EnvironmentBuses::relayed(const std::string& address)
{
    for (const auto& [bus, endpoint] : m_byAddress) {
        if (bus == address)
            return endpoint;
    }
    const BusRelay::Served served = m_relay.serve(address);
    if (!served.address.empty())
        m_byAddress.emplace_back(address, served.address);
    return served.address;
}

void EnvironmentBuses::set(const char* name, const std::optional<std::string>& value)
{
    if (m_setVariable) {
        m_setVariable(name, value);
        return;
    }
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

}  // namespace korvel::ecs

#pragma once
// The buses Qt finds by this process's environment, each pointed at a standing endpoint of a
// relay before anything connects to it, so that Qt meets only endpoints whose every step is
// bounded: the session bus (DBUS_SESSION_BUS_ADDRESS, else libdbus's own $XDG_RUNTIME_DIR/bus;
// libdbus's autolaunch, which runs dbus-launch and waits for it, is not followed) and the
// activation bus (DBUS_STARTER_ADDRESS). Qt's accessibility bridge reaches the session bus on the
// window's thread at the first control and waits there for each answer; the accessibility bus
// whose address the session bus hands out is relayed too (BusRelay.h).
//
// libdbus reads these variables once, at the first bus it is asked for by type: install before
// anything in the process connects to a bus. The system bus is left alone: the module reaches it
// through its own link (SystemBusLink.h), and nothing in the process asks Qt for it.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "system/relay/BusRelay.h"

namespace korvel::ecs {

class EnvironmentBuses
{
public:
    // Sets a variable (none: unsets it). The module sets them through Qt, whose readers take its
    // lock; the default is setenv(3).
    using SetVariable = std::function<void(const char* name, const std::optional<std::string>& value)>;

    // The bounds where Qt waits on the window's thread: each call and each Hello at most a second;
    // a daemon that answers each step of a new connection within 2 s is used.
    static BusRelayLimits windowLimits();

    explicit EnvironmentBuses(SetVariable setVariable = {}, BusRelayLimits limits = windowLimits());
    ~EnvironmentBuses();
    EnvironmentBuses(const EnvironmentBuses&) = delete;
    EnvironmentBuses& operator=(const EnvironmentBuses&) = delete;

    // Points the variables at relays; false when this process's buses are relayed already (by
    // whoever installed first: the demo host before the module), and then does nothing.
    bool install();
    // Puts the variables back as they were and ends the relays. Harmless twice.
    void uninstall();

    // A relay's endpoint for the bus at `address` (the accessibility bus an X property names),
    // made once per address; empty when none could be made.
    std::string relayed(const std::string& address);

    // The variables installed: name, the address Qt finds there now, the bus it stood for.
    struct Relayed
    {
        std::string variable;
        std::string endpoint;
        std::string bus;
    };
    const std::vector<Relayed>& installed() const { return m_installed; }
    // The longest any caller of these buses waited for an answer (BusRelay::longestWaitMs), and
    // the calls the relays answered themselves.
    long long longestWaitMs() const { return m_relay.longestWaitMs(); }
    size_t callsAnswered() const { return m_relay.callsAnswered(); }
    // Connections of the process relayed to a bus so far (the accessibility bus's among them).
    size_t peersServed() const { return m_relay.peersServed(); }
    // Connections to these buses' daemons that answered Hello, made for a peer or ahead of one.
    size_t daemonsGreeted() const { return m_relay.daemonsGreeted(); }

    // The variable that marks a process whose buses are relayed (its value: the process id).
    static constexpr const char* kMarkVariable = "ECS_BUSES_RELAYED";

private:
    void set(const char* name, const std::optional<std::string>& value);

    SetVariable m_setVariable;
    BusRelay m_relay;
    std::vector<Relayed> m_installed;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
    std::vector<std::pair<std::string, std::string>> m_byAddress;
};

}  // namespace korvel::ecs

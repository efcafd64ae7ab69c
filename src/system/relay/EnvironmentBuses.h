#pragma once
// The buses Qt finds by this process's environment, each pointed at a standing endpoint of a
// relay before anything connects to it, so that Qt meets only endpoints whose every step is
// bounded: the session bus (DBUS_SESSION_BUS_ADDRESS, else libdbus's own $XDG_RUNTIME_DIR/bus;
// libdbus's autolaunch, which runs dbus-launch and waits for it, is not followed) and the
// activation bus (DBUS_STARTER_ADDRESS). Qt's accessibility bridge reaches the session bus on the
// window's thread at the first control and waits there for each answer; the accessibility bus
// whose address the session bus hands out is relayed too (BusRelay.h).
//
// The input method's bus (IBus), which Qt's input context connects to inside the application
// object's constructor when QT_IM_MODULE names it, is found by an address file (IBUS_ADDRESS_FILE,
// else <config>/ibus/bus/<machine id>-<host>-<display>) whose daemon runs. Given a way to store a
// file (`StoreFile`), the variable is pointed at a file of this process's naming a relay's
// endpoint for that bus, or, with no bus to relay or no file stored, at none (empty): Qt then
// connects to no input method, nor later to a daemon that starts meanwhile. Only whoever installs before the application object
// is made can do this.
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
    // Stores `content` as a file of this process's own; its path, empty when it could not.
    using StoreFile = std::function<std::string(const std::string& content)>;

    // The bounds where Qt waits on the window's thread: each call and each Hello at most a second;
    // a daemon that answers each step of a new connection within 2 s is used.
    static BusRelayLimits windowLimits();

    // Without `storeFile` the input method's bus is left alone. `threadName` names the relays'
    // thread (at most 15 characters).
    explicit EnvironmentBuses(SetVariable setVariable = {}, BusRelayLimits limits = windowLimits(),
                              StoreFile storeFile = {}, std::string threadName = "Session relay");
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

    // The variables installed: name, the address (or the address file) Qt finds there now, the
    // bus it stood for (empty: none).
    struct Relayed
    {
        std::string variable;
        std::string endpoint;
        std::string bus;
    };
    const std::vector<Relayed>& installed() const { return m_installed; }
    // Every endpoint of these relays open now (BusRelay::endpoints).
    std::vector<BusRelay::Endpoint> endpoints() const { return m_relay.endpoints(); }
    // The longest any caller of these buses waited for an answer (BusRelay::longestWaitMs), and
    // the calls the relays answered themselves.
    long long longestWaitMs() const { return m_relay.longestWaitMs(); }
    size_t callsAnswered() const { return m_relay.callsAnswered(); }
    // Connections of the process relayed to a bus so far (the accessibility bus's among them).
    size_t peersServed() const { return m_relay.peersServed(); }
    // Connections to these buses' daemons that answered Hello, made for a peer or ahead of one.
    size_t daemonsGreeted() const { return m_relay.daemonsGreeted(); }

    // The input method's address file Qt's input context reads: IBUS_ADDRESS_FILE, else the one
    // under Qt's configuration location named by the machine and the display.
    static std::string inputMethodBusFile();

    // The variable that marks a process whose buses are relayed (its value: the process id).
    static constexpr const char* kMarkVariable = "ECS_BUSES_RELAYED";

    // The input method Qt is asked for, and the file that names the input method's bus.
    static constexpr const char* kInputMethodVariable = "QT_IM_MODULE";
    static constexpr const char* kInputMethodBusFileVariable = "IBUS_ADDRESS_FILE";

private:
    void set(const char* name, const std::optional<std::string>& value);
    void relayInputMethodBus();

    SetVariable m_setVariable;
    StoreFile m_storeFile;
    BusRelay m_relay;
    std::vector<Relayed> m_installed;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
    std::vector<std::pair<std::string, std::string>> m_byAddress;
};

}  // namespace korvel::ecs

#pragma once
// The buses Qt reaches by itself in this process, each through a relay, made before the module's
// first control: Qt's accessibility bridge connects on the window's thread there and waits on
// every answer. The buses it finds by the environment are relayed by EnvironmentBuses (the
// session bus, and through it the accessibility bus it names); the accessibility bus the X
// server names (the root window's AT_SPI_BUS, which the bridge also connects to) is connected
// here, through a relay, under the name the bridge asks for, so that the bridge takes this
// connection. Owned by the composition root for the module's life.
#include "system/relay/EnvironmentBuses.h"

namespace korvel::ecs {

class ProcessBuses
{
public:
    ProcessBuses();
    ~ProcessBuses();
    ProcessBuses(const ProcessBuses&) = delete;
    ProcessBuses& operator=(const ProcessBuses&) = delete;

    // The name under which Qt's accessibility bridge keeps its connection to the accessibility bus.
    static constexpr const char* kAccessibilityConnection = "a11y";

private:
    void connectAccessibilityBus();

    EnvironmentBuses m_buses;
};

}  // namespace korvel::ecs

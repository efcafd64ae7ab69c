#pragma once
// The accessibility bus the X server names: the root window's AT_SPI_BUS, which Qt's accessibility
// bridge reads on the xcb platform and connects to. Empty where none is named or no display is
// reached.
#include <string>

namespace korvel::ecs {

std::string displayAccessibilityBus();

}  // namespace korvel::ecs

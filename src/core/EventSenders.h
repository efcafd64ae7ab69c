#pragma once
// Sender names with which the module's own events come back from the host's bus.

namespace korvel::ecs {

inline constexpr const char* kBridgeSenderName = "master_slave_handler";

}  // namespace korvel::ecs

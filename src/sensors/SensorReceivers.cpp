/*
 * Answers whether the GUI root exists by looking it up afresh at every call, caching nothing.
 */
#include "sensors/SensorReceivers.h"

#include "core/Lookup.h"

namespace korvel::ecs::sensorsProc {

SensorReceivers::SensorReceivers() = default;

SensorReceivers::~SensorReceivers() = default;

bool SensorReceivers::hasGui() const
{
    return lookup::guiRoot(lookup::quiet) != nullptr;
}

}  // namespace korvel::ecs::sensorsProc

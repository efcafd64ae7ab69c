#pragma once
// A sensor event from the console's DSC receiver, as the host hands it over.
#include <memory>
#include <utility>

#include "korvel/sensors/SensorData.h"

namespace targetstest {

inline korvel::sensors::SensorDataEvent dscEvent(korvel::sensors::SensorDatatype type,
                                                 std::shared_ptr<korvel::sensors::SensorData> data)
{
    korvel::sensors::SensorDataEvent event;
    event.dataType = type;
    event.data = std::move(data);
    event.source = "dsc-1";
    return event;
}

}  // namespace targetstest

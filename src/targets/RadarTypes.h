#pragma once
#include "korvel/radar/RadarValues.h"

namespace korvel::ecs::gui {

using ::MonitoringRecord;
using ::MonitoringTable;
using ::NumericParamPresentation;

// Registers the value types under their names ("MonitoringTable" for the table) and the QML
// type of the radar parameters; once per process.
void registerRadarTypes();

}  // namespace korvel::ecs::gui

#pragma once
// Pieces of the settings record that need no live component: the order of the sensors, the
// display-group lists, the UTF-8 form of engine names and the daily schedule.
#include <string>
#include <vector>

#include <QDateTime>

#include "korvel/sensors/SensorEvents.h"
#include "sdk/DisplayGroup.h"

namespace korvel::ecs::settings::record {

// The sensors of one type, active first, then by ascending priority.
std::vector<korvel::sensors::SensorConfig> sensorsByRank(const std::vector<korvel::sensors::SensorConfig>& all,
                                                         int type);

struct DisplayGroupLists
{
    std::vector<std::string> excluded;  // hidden groups of the first and the fourth tree
    std::vector<std::string> added;  // shown groups of the second tree
};
DisplayGroupLists displayGroupLists(const std::vector<DisplayGroupsTree>& trees);

// Engine names are UTF-32 on this platform; a value that is no Unicode scalar becomes U+FFFD.
std::string toUtf8(const std::wstring& text);

// Equal when the difference is negligible against the smaller magnitude.
bool fuzzyEqual(double a, double b);

// 3 s after the next midnight in `now`'s own time zone, so that daylight-saving days and zone
// changes move it with the local day.
QDateTime nextPlannedRecord(const QDateTime& now);

}  // namespace korvel::ecs::settings::record

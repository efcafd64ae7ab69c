#pragma once
// The search patterns the engine's routes manager lays out (GeographicLib on WGS-84): an
// expanding square and a sector search about the commence point, and parallel tracks over an
// area.
#include <QString>

#include "korvel/routes/Route.h"
#include "sdk/IRoutesManager.h"

namespace sim {

// More legs than this are refused as no practicable search.
inline constexpr size_t kMaxSearchLegs = 500;

// The pattern's waypoints (speed on every leg, the first named "CSP"); false, with `why` set and
// nothing written, when the parameters give no pattern.
bool layOutSearch(const SARPatternParams& params, std::vector<Waypoint>& waypoints, QString& why);

// "Square", "Sector", "Parallel track"; "" for an unknown pattern.
QString searchPatternName(int pattern);

}  // namespace sim

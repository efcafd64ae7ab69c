#pragma once
// The radar component's parameter catalogue: numbers as events carry them, names as the
// settings map keys them.
#include <QString>

namespace sim {

// The name of a parameter number; empty for a number that names none.
QString radarParameterName(int number);
// The number of a parameter name; 0 for a name that is none.
int radarParameterNumber(const QString& name);

}  // namespace sim

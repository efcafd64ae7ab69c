#pragma once
#include <QString>

namespace host {

// Moves the module's fixed system paths under one root: ECS_SYSTEM_ROOT when set, else
// "system" under the configuration directory. Lays out there what a platform installs and
// leaves the root in ECS_SYSTEM_ROOT for the module to find. Returns the root, empty when it
// cannot be made.
QString setUpSystemRoot(const QString& configDir);

}  // namespace host

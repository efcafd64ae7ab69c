#pragma once
#include <QString>

namespace host {

// Moves the module's fixed system paths under one root: ECS_SYSTEM_ROOT when set, else
// "system" under the configuration directory. Lays out there what a platform installs and
// leaves the root in ECS_SYSTEM_ROOT for the module to find. Returns the root, empty when it
// cannot be made.
QString setUpSystemRoot(const QString& configDir);

// Installs what a platform ships and the module reads: the standard display presets "Base",
// "Standard" and "Full" in the presets folder of the shared-data directory (made for the
// display-group trees of the installed charts), the licence texts of the libraries the module
// uses, in the licences directory of the module, the volume tool (the demo's script) and the
// project's sample manual (data/help) in the help folder.
// What is there already is kept.
// False when a file cannot be written.
bool seedPlatformFiles(const QString& systemRoot, const QString& sharedDataDir, const QString& moduleName);

}  // namespace host

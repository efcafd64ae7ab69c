#pragma once
// The demo's chart data: the engine's writable chart root and the demo medium with the shipped
// exchange set.
#include <QString>

namespace host {

// The engine's chart root: `named` when given (taken as it is, an empty one included), else the
// system root's engine data directory, seeded on its first use with the repository's charts.
// Empty, with the reason, when it cannot be made.
QString prepareChartsRoot(const QString& named, const QString& systemRoot, QString* error);

// The demo medium "DEMO_USB" under the system root's media root, given a copy of the shipped
// exchange set ("skarvel") on its first use. False, with the reason, when it cannot be made.
bool prepareDemoMedium(const QString& systemRoot, QString* error);

}  // namespace host

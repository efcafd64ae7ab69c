#pragma once
// What the backup page needs of the console in the demo: the chart engine's data trees and the
// users' directory to back up, a removable medium mounted under the media root (as the mocked
// removable-media service reports it), and, where PostgreSQL 15 is installed, a private server
// with a small "routes_db", owned by the module's role (no superuser), whose port the module is
// told (ECS_ROUTES_DB_PORT).
#include <QString>
#include <memory>

#include "PostgresCluster.h"
#include "bus/MockSystemBus.h"

namespace host {

// The demo's medium, "mounted" at <system root>/media/usb0.
QString demoUsbStick(const QString& systemRoot);
// The removable-media service's mock, reporting that medium.
sim::MockService removableMediaMock(const QString& systemRoot);
// Seeds the engine's data trees and <data dir>/Users when missing.
bool seedBackupData(const QString& systemRoot, const QString& dataDir, QString* error);
// The routes database server under <root>/postgres, started afresh; null (with the reason in
// `why`) when PostgreSQL is not installed or does not start.
std::unique_ptr<sim::PostgresCluster> startRoutesDatabase(const QString& root, QString* why);

}  // namespace host

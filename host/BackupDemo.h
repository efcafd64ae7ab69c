#pragma once
// What the backup page needs of the console in the demo: the chart engine's data trees and the
// users' directory to back up, a removable medium mounted under the media root (as the mocked
// removable-media service reports it), and, where PostgreSQL 15 is installed, a private server
// with a small "routes_db", owned by the module's role (no superuser), whose port and password
// file the module is told (ECS_ROUTES_DB_PORT, ECS_ROUTES_DB_PASSFILE).
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <atomic>
#include <thread>

#include "PostgresCluster.h"
#include "bus/MockSystemBus.h"

namespace host {

// The demo's medium, "mounted" at <system root>/media/usb0.
QString demoUsbStick(const QString& systemRoot);
// The removable-media service's mock, reporting that medium.
sim::MockService removableMediaMock(const QString& systemRoot);
// Seeds the engine's data trees and <data dir>/Users when missing.
bool seedBackupData(const QString& systemRoot, const QString& dataDir, QString* error);

// The routes database server under <root>/postgres: made at the first start with a random
// password for the module's role, kept beside it in a password file only its owner reads, and
// reused by every later start. A server that a killed run left serving the cluster is taken over.
// Nothing the chart needs waits for it: it starts on a thread of its own once the main window has
// drawn its first frame, and stops with the object, after the module.
class RoutesDatabase : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kPassFileName = "routes_db.pgpass";

    // Before the module loads: names the server's port and password file to the module. Null, with
    // one line saying why and what still works, when PostgreSQL is missing or cannot reach the
    // folder.
    static std::unique_ptr<RoutesDatabase> prepare(const QString& root);
    ~RoutesDatabase() override;

    // Starts the server once the main window has drawn a frame (at once when there is none).
    void startAfterFirstFrame();
    // Runs `then` once the server answers or has failed, at once when no server was prepared.
    static void whenSettled(QObject* context, std::function<void()> then);

signals:
    void settled();

private:
    RoutesDatabase(const QString& dir, int port);
    void startServer();
    // On the server's thread: takes over, starts or makes the cluster.
    bool bringUp(QString* why);
    void finished(bool ok, const QString& why);

    sim::PostgresCluster m_cluster;
    const int m_port;
    QMetaObject::Connection m_firstFrame;
    bool m_started = false;
    bool m_settled = false;
    // Set when the host ends: the bring-up's programs stop instead of running to their end.
    std::atomic<bool> m_abandon{false};
    std::thread m_thread;
};

}  // namespace host

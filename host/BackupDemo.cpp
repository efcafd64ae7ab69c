/*
 * Sets up what the demo's backups work on: directories, a mocked USB stick and a private
 * PostgreSQL server. prepare settles the port and password file and puts both in the environment,
 * which has to happen before the module loads. The server itself comes up later on a worker
 * thread, which hands its outcome back to the object through postTo. From then on the object
 * counts as settled, whether the server runs or not, and callers waiting in whenSettled are
 * released. A file-wide pointer to the current object lets that static call find it.
 */
#include "BackupDemo.h"

#include <pthread.h>
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTimer>

#include "core/utils/AtomicWriter.h"
#include "core/utils/HandOver.h"
#include "core/utils/SystemPaths.h"

namespace host {

QString demoUsbStick(const QString& systemRoot)
{
    return QDir::cleanPath(korvel::ecs::SystemPaths::under(systemRoot).mediaRoot) + QStringLiteral("/usb0");
}

// The stick's directory is made here because the mock reports it as a mount point. "devices" and
// "points" must name the same path for "sdb1", so both take it from `stick`.
sim::MockService removableMediaMock(const QString& systemRoot)
{
    const QString stick = demoUsbStick(systemRoot);
    QDir().mkpath(stick);
    const QJsonObject parameters{
        {"devices", QJsonObject{{"sdb1", QJsonArray{true, false, stick, "Generic", "USB stick", "DEMO0001", 7634}},
                                {"mmcblk0p1", QJsonArray{false, false, "", "Generic", "SD card", "DEMO0002", 512}}}},
        {"points", QJsonObject{{"sdb1", stick}}}};
    sim::MockService mock = sim::platformTemplate(QStringLiteral("velmora"), QStringLiteral("com.korvel.Velmora"));
    mock.arguments << QStringLiteral("-p")
                   << QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact));
    return mock;
}

// Only a directory that cannot be made counts as failure. A catalogue that cannot be written is
// reported on stderr and the result is still true; one that exists is left untouched.
bool seedBackupData(const QString& systemRoot, const QString& dataDir, QString* error)
{
    const QString sdk = QDir::cleanPath(korvel::ecs::SystemPaths::under(systemRoot).chartEngineDataDir);
    for (const QString& dir : {sdk + "/geodatabase", sdk + "/enc_storage", sdk + "/mariner_objects",
                               sdk + "/manual_updates", dataDir + "/Users"}) {
        if (!QDir().mkpath(dir)) {
            if (error)
                *error = QStringLiteral("cannot make ") + dir;
            return false;
        }
    }
    // Through the writer: a link at the name that leads to nothing is refused, never written through.
    const QString catalogue = sdk + "/geodatabase/catalogue.json";
    if (!QFileInfo::exists(catalogue)) {
        const auto written = korvel::ecs::AtomicWriter().write(catalogue, "{\"cells\": []}\n");
        if (!written)
            std::fprintf(stderr, "ecs-host: cannot write %s: %s\n", qPrintable(catalogue), qPrintable(written.error));
    }
    return true;
}

namespace {

RoutesDatabase* g_routesDatabase = nullptr;

void noDatabase(const QString& why)
{
    std::fprintf(stderr, "ecs-host: no routes database: %s; backups and restores fail, everything else works\n",
                 qPrintable(why));
}

// Random letters and digits for the role's password.
QString randomPassword()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString password;
    // sizeof counts the closing zero as well: 63 - 1 = 62, so bounded gives 0 to 61 and never
    // picks the terminator. Letters and digits alone also need no escaping in a password file,
    // where ":" and "\" would.
    for (int i = 0; i < 32; ++i)
        password += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(int(sizeof(kLetters)) - 1)]);
    return password;
}

}  // namespace

std::unique_ptr<RoutesDatabase> RoutesDatabase::prepare(const QString& root)
{
    QString why;
    if (!sim::PostgresCluster::available(&why)) {
        noDatabase(QStringLiteral("PostgreSQL 15 is not installed (%1 missing)").arg(why));
        return nullptr;
    }
    const QString dir = QDir(root).absoluteFilePath(QStringLiteral("postgres"));
    if (!sim::PostgresCluster::reachable(root, &why) || !QDir().mkpath(dir)) {
        noDatabase(why.isEmpty() ? QStringLiteral("cannot make ") + dir : why);
        return nullptr;
    }
    // A server an earlier run left serving the cluster keeps its port.
    const int serving = sim::PostgresCluster(dir).servingPort();
    // freePort answers 0 when it finds none, which ends the preparation below.
    const int port = serving > 0 ? serving : sim::PostgresCluster::freePort();
    if (port == 0) {
        noDatabase(QStringLiteral("no free port"));
        return nullptr;
    }
    qputenv(korvel::ecs::LocalServices::kRoutesDbPortVariable, QByteArray::number(port));
    qputenv(korvel::ecs::LocalServices::kRoutesDbPassFileVariable,
            QFile::encodeName(dir + QLatin1Char('/') + QLatin1String(kPassFileName)));
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<RoutesDatabase>(new RoutesDatabase(dir, port));
}

RoutesDatabase::RoutesDatabase(const QString& dir, int port) : m_cluster(dir), m_port(port)
{
    m_cluster.setAbandon(&m_abandon);
    g_routesDatabase = this;
}

RoutesDatabase::~RoutesDatabase()
{
    // A host asked to end during the first start's initdb does not wait for the cluster: what is
    // cut short has no password file and is made again at the next start.
    m_abandon = true;
    // The thread uses this object's members, and destroying a std::thread that is still joinable
    // would end the process. After finished has run it is already joined and this is skipped.
    if (m_thread.joinable())
        m_thread.join();
    // The cluster holds a pointer to this flag, so it is lowered again before the server is
    // stopped.
    m_abandon = false;
    // Covers a server on our port that this object has not taken over, for instance when the host
    // ends before startServer ran; once adopted, it is stopped with the cluster.
    if (m_cluster.servingPort() == m_port)
        m_cluster.adopt(m_port);
    if (g_routesDatabase == this)
        g_routesDatabase = nullptr;
    // m_cluster stops the server.
}

void RoutesDatabase::startAfterFirstFrame()
{
    // Once the event loop runs, the module's window is there.
    QTimer::singleShot(0, this, [this] {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            auto* quick = qobject_cast<QQuickWindow*>(window);
            if (quick && quick->isVisible()) {
                // frameSwapped may be emitted on the render thread; the queued connection brings
                // the call to this object's thread.
                m_firstFrame = connect(quick, &QQuickWindow::frameSwapped, this, &RoutesDatabase::startServer,
                                       Qt::QueuedConnection);
                return;
            }
        }
        startServer();
    });
}

void RoutesDatabase::startServer()
{
    // The signal comes with every frame, and calls already queued can still arrive after the
    // disconnect. m_started turns those away, since assigning to a running std::thread would end
    // the process.
    disconnect(m_firstFrame);
    if (m_started)
        return;
    m_started = true;
    m_thread = std::thread([this] {
        // Linux allows 15 characters for a thread name; this one has 13.
        pthread_setname_np(pthread_self(), "host postgres");
        QString why;
        const bool ok = bringUp(&why);
        korvel::ecs::postTo(this, [this, ok, why] { finished(ok, why); });
    });
}

// Takes the cheapest way that works: keep a server that already answers, start a complete cluster,
// or clear the folder and build a new one. It blocks, so it runs on the worker thread and touches
// no GUI state.
bool RoutesDatabase::bringUp(QString* why)
{
    const QString passFile = m_cluster.dir() + QLatin1Char('/') + QLatin1String(kPassFileName);
    // The password file is written last: a cluster without it was cut short and is made again.
    const bool whole =
        QFileInfo::exists(m_cluster.dir() + QStringLiteral("/data/PG_VERSION")) && QFileInfo::exists(passFile);
    if (m_cluster.servingPort() == m_port) {
        m_cluster.adopt(m_port);
        if (whole && m_cluster.answers())
            return true;
        // Either the cluster is incomplete or its server does not answer. It must be down before
        // it is started again or its files are deleted.
        m_cluster.stop();
    }
    if (whole)
        return m_cluster.startServer(m_port, why);
    const QDir dir(m_cluster.dir());
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(entry);
        // isDir follows links, so a link to a directory is singled out and removed as a link; its
        // target keeps its contents.
        if (!(QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? QDir(path).removeRecursively()
                                                                      : QFile::remove(path))) {
            *why = QStringLiteral("cannot clear ") + path;
            return false;
        }
    }
    // As on the console: the module's role owns the database and its tables and is no superuser.
    const korvel::ecs::LocalServices services;
    const QString password = randomPassword();
    // Each step runs only if the one before succeeded. A failure anywhere leaves no password file,
    // so the next start clears the folder and begins again. SET ROLE comes before CREATE TABLE so
    // that the role owns the table.
    return m_cluster.initialize(why) && m_cluster.startServer(m_port, why) &&
           m_cluster.createOwnedDatabase(services.routesDbName, services.routesDbRole, password, why) &&
           m_cluster.sql(services.routesDbName,
                         QStringLiteral("SET ROLE \"%1\";"
                                        "CREATE TABLE routes (id int PRIMARY KEY, name text);"
                                        "INSERT INTO routes VALUES (1, 'Harbour approach'), (2, 'Coastal passage');")
                             .arg(services.routesDbRole),
                         nullptr, why) &&
           sim::PostgresCluster::writePassFile(passFile, services.routesDbName, services.routesDbRole, password, why);
}

void RoutesDatabase::finished(bool ok, const QString& why)
{
    // Posting the outcome was the thread's last step, so this hardly waits.
    m_thread.join();
    if (ok)
        std::fprintf(stderr, "ecs-host: routes database on port %d\n", m_port);
    else
        noDatabase(why);
    // Set before the signal, so a callback that calls whenSettled again runs at once instead of
    // waiting for a signal that has passed.
    m_settled = true;
    emit settled();
}

// A failed start counts as settled too, so `then` must not assume a working database. If `context`
// is destroyed first, `then` is not run.
void RoutesDatabase::whenSettled(QObject* context, std::function<void()> then)
{
    RoutesDatabase* database = g_routesDatabase;
    if (!database || database->m_settled) {
        then();
        return;
    }
    // The handle exists only once connect has returned, yet the lambda needs it to disconnect
    // itself; the shared pointer lets it read the value filled in afterwards.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(database, &RoutesDatabase::settled, context, [connection, then = std::move(then)] {
        QObject::disconnect(*connection);
        then();
    });
}

}  // namespace host

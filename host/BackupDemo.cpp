#include "BackupDemo.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/utils/SystemPaths.h"

namespace host {

QString demoUsbStick(const QString& systemRoot)
{
    return QDir::cleanPath(korvel::ecs::SystemPaths::under(systemRoot).mediaRoot) + QStringLiteral("/usb0");
}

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
    QFile catalogue(sdk + "/geodatabase/catalogue.json");
    if (!catalogue.exists() && catalogue.open(QIODevice::WriteOnly))
        catalogue.write("{\"cells\": []}\n");
    return true;
}

std::unique_ptr<sim::PostgresCluster> startRoutesDatabase(const QString& root, QString* why)
{
    QString missing;
    if (!sim::PostgresCluster::available(&missing)) {
        *why = QStringLiteral("PostgreSQL 15 is not installed (") + missing + QStringLiteral(" missing)");
        return nullptr;
    }
    const QString dir = QDir(root).absoluteFilePath(QStringLiteral("postgres"));
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    auto cluster = std::make_unique<sim::PostgresCluster>(dir);
    // As on the console: the module's role owns the database and its tables and is no superuser.
    const korvel::ecs::LocalServices services;
    if (!cluster->start(why) ||
        !cluster->createOwnedDatabase(services.routesDbName, services.routesDbRole, services.routesDbPassword, why) ||
        !cluster->sql(services.routesDbName,
                      QStringLiteral("SET ROLE \"%1\";"
                                     "CREATE TABLE routes (id int PRIMARY KEY, name text);"
                                     "INSERT INTO routes VALUES (1, 'Harbour approach'), (2, 'Coastal passage');")
                          .arg(services.routesDbRole),
                      nullptr, why))
        return nullptr;
    qputenv(korvel::ecs::LocalServices::kRoutesDbPortVariable, QByteArray::number(cluster->port()));
    return cluster;
}

}  // namespace host

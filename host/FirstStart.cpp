#include "FirstStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/utils/AtomicWriter.h"

namespace host {

bool seedFirstStartSettings(const QString& configRoot, QString* error)
{
    const QString dir = configRoot + QStringLiteral("/application-ecs/current_config");
    const QString path = dir + QStringLiteral("/ecs.json");
    // Anything in its place (even a broken file) is the module's to read or keep aside.
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
        return true;
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(dir);
        return false;
    }
    // The module's own defaults with what this console's installation sets: a file with keys
    // missing would make the module report its settings as restored. The demo's interface is
    // English, and its language setting says so.
    QFile defaults(QStringLiteral(ECS_DEFAULT_ECS_SETTINGS));
    const QJsonDocument document =
        defaults.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(defaults.readAll()) : QJsonDocument();
    if (!document.isObject())
        return true;
    QJsonObject settings = document.object();
    settings.insert(QStringLiteral("OWNSHIP_TRACKING_ENABLED"), true);
    settings.insert(QStringLiteral("SYSTEM_LANGUAGE"), QStringLiteral("en-EN"));
    const auto written =
        korvel::ecs::AtomicWriter().write(path, QJsonDocument(settings).toJson(QJsonDocument::Indented));
    if (!written && error)
        *error = written.error;
    return static_cast<bool>(written);
}

}  // namespace host

#include "FirstStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/utils/AtomicWriter.h"

namespace host {

namespace {

// The module's defaults of one settings file with the installer's changes, unless the file (or
// anything in its place, even a broken file, which is the module's to read or keep aside) is
// there. A file with keys missing would make the module report its settings as restored, so
// the whole default file is written.
bool seedDefaults(const QString& dir, const QString& name, const QString& defaultsPath, const QJsonObject& changes,
                  QString* error)
{
    const QString path = dir + QLatin1Char('/') + name;
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
        return true;
    QFile defaults(defaultsPath);
    const QJsonDocument document =
        defaults.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(defaults.readAll()) : QJsonDocument();
    if (!document.isObject())
        return true;
    QJsonObject settings = document.object();
    for (auto it = changes.begin(); it != changes.end(); ++it)
        settings.insert(it.key(), it.value());
    const auto written =
        korvel::ecs::AtomicWriter().write(path, QJsonDocument(settings).toJson(QJsonDocument::Indented));
    if (!written && error)
        *error = written.error;
    return static_cast<bool>(written);
}

}  // namespace

bool seedFirstStartSettings(const QString& configRoot, QString* error)
{
    const QString dir = configRoot + QStringLiteral("/application-ecs/current_config");
    // A configuration there already is the module's own: nothing is added to it.
    const QString ecs = dir + QStringLiteral("/ecs.json");
    if (QFileInfo(ecs).exists() || QFileInfo(ecs).isSymLink())
        return true;
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(dir);
        return false;
    }
    return seedDefaults(dir, QStringLiteral("vessel.json"), QStringLiteral(ECS_DEFAULT_VESSEL_SETTINGS),
                        {{QStringLiteral("VESSEL_IS_INITIALIZED"), true}}, error) &&
           seedDefaults(dir, QStringLiteral("ecs.json"), QStringLiteral(ECS_DEFAULT_ECS_SETTINGS),
                        {{QStringLiteral("OWNSHIP_TRACKING_ENABLED"), true},
                         {QStringLiteral("SYSTEM_LANGUAGE"), QStringLiteral("en-EN")}},
                        error);
}

}  // namespace host

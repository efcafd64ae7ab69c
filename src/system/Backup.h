#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

#include "korvel/application_settings/IApplicationSettings.h"

namespace korvel::ecs {

// Backup and restore of the application's data; knows the host's paths once they are set.
// LATER(backup and restore): the backups themselves.
class Backup : public QObject
{
    Q_OBJECT
public:
    explicit Backup(QObject* parent = nullptr);

    void setApplicationPaths(const korvel::application_settings::ApplicationPaths& paths);

    bool arePathsSet() const { return m_pathsSet; }
    // The eight host paths in the host's order; empty until set.
    const QStringList& applicationPaths() const { return m_paths; }

private:
    QStringList m_paths;
    bool m_pathsSet = false;
};

}  // namespace korvel::ecs

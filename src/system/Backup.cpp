#include "system/Backup.h"

namespace korvel::ecs {

Backup::Backup(QObject* parent) : QObject(parent) {}

void Backup::setApplicationPaths(const korvel::application_settings::ApplicationPaths& paths)
{
    m_paths.clear();
    for (const std::string* path : {&paths.path1, &paths.path2, &paths.path3, &paths.passwordsDir, &paths.configRoot,
                                    &paths.sharedDataDir, &paths.dataDir, &paths.path8})
        m_paths.append(QString::fromStdString(*path));
    m_pathsSet = true;
}

}  // namespace korvel::ecs

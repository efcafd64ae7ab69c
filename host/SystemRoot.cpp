#include "SystemRoot.h"

#include <QDir>
#include <QFileInfo>

#include "core/utils/SystemPaths.h"

namespace host {

QString setUpSystemRoot(const QString& configDir)
{
    using korvel::ecs::SystemPaths;
    const QString named = qEnvironmentVariable(SystemPaths::kRootVariable);
    const QString root = QDir(named.isEmpty() ? configDir + "/system" : named).absolutePath();
    const SystemPaths paths = SystemPaths::under(root);
    // What the platform has in place before the module starts; the module makes the rest.
    const QString installed[] = {
        root,
        QFileInfo(paths.screenFile).path(),
        paths.licensesRoot,
        paths.systemPresetsDir,
        paths.helpDir,
        paths.shortcutsDir,
        paths.sentRoutesSpool,
        paths.receivedRoutesSpool,
        paths.mediaRoot,
        paths.chartEngineDataDir,
        paths.tempDir,
    };
    for (const QString& dir : installed) {
        if (!QDir().mkpath(dir))
            return {};
    }
    qputenv(SystemPaths::kRootVariable, QFile::encodeName(root));
    return root;
}

}  // namespace host

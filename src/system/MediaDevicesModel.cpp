#include "system/MediaDevicesModel.h"

#include <QDirIterator>
#include <QStorageInfo>

namespace korvel::ecs::gui {

MediaDevicesModel::MediaDevicesModel(QObject* parent, const QString& mediaRoot)
    : RowListModel({"name", "path"}, parent), m_root(QDir::cleanPath(mediaRoot))
{
    refresh();
}

void MediaDevicesModel::refresh()
{
    QVector<QVariantMap> rows;
    const QString prefix = m_root + '/';
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || !volume.rootPath().startsWith(prefix))
            continue;
        rows.append({{"name", volume.displayName()}, {"path", volume.rootPath()}});
    }
    setRows(rows);
}

}  // namespace korvel::ecs::gui

#include "system/Licenses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvel::ecs::gui {

Licenses::Licenses(QObject* parent) : RowListModel({"title", "path"}, parent) {}

bool Licenses::loadLicenses(const QString& directory)
{
    const QDir dir(directory);
    if (directory.isEmpty() || !dir.exists())
        return false;
    QVector<QVariantMap> rows;
    const auto files = dir.entryInfoList({"*.txt"}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files) {
        QString title = file.completeBaseName();
        title.replace('_', ' ');
        rows.append({{"title", title}, {"path", file.absoluteFilePath()}});
    }
    setRows(rows);
    m_loaded = true;
    emit licensesLoaded();
    return true;
}

QString Licenses::text(int row) const
{
    if (row < 0 || row >= rows().size())
        return {};
    QFile file(rows().at(row).value("path").toString());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace korvel::ecs::gui

/*
 * Keeps the column widths of tables as JSON files and hands them back to QML. Loading and saving
 * both start with folderFor, which vets the identifier and finds the user's folder; an empty
 * result from it ends either operation. Problems are logged rather than returned, so a caller sees
 * just an empty list or no effect.
 */
#include "shell/TableViewManager.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/Log.h"
#include "core/Lookup.h"
#include "settings/Settings.h"
#include "core/utils/FileReader.h"

namespace korvel::ecs::gui {

const QString TableViewManager::kTableViewSettingsFolder = QStringLiteral("TableViewConfig");

QString TableViewManager::folderFor(const QString& tableIdentifier, const char* operation) const
{
    // The identifier comes from QML and becomes a file name: it must stay one name in the folder.
    if (tableIdentifier.isEmpty() || tableIdentifier.contains('/') || tableIdentifier.contains('\\') ||
        tableIdentifier.contains(QLatin1String(".."))) {
        LOG_E << operation << " refused table identifier: \"" << tableIdentifier << "\"";
        return {};
    }
    settings::Settings* settings = lookup::settings();
    if (!settings)
        return {};
    const QString user = settings->getCurrentUserDir();
    // Without a user directory the widths live only in the table (never beside the process).
    if (user.isEmpty()) {
        LOG_E << operation << " no current user directory: column widths are not kept";
        return {};
    }
    // No separator is put between the first two parts, so the folder lies inside the user
    // directory only if that path ends with one.
    return user + kTableViewSettingsFolder + QDir::separator();
}

QVector<int> TableViewManager::getColumnsWidth(const QString& tableIdentifier)
{
    const QString folder = folderFor(tableIdentifier, "getColumnsWidth");
    // Before the first save there is no folder, and that case returns without logging an error.
    if (folder.isEmpty() || !QDir(folder).exists())
        return {};
    const QString path = folder + tableIdentifier + ".json";
    const FileRead read = readFile(path, filekinds::tableWidths);
    if (!read.ok()) {
        LOG_E << "Не удалось открыть файл для чтения:" << path;
        if (!read.missing())
            LOG_W << read.told();
        return {};
    }
    const QJsonDocument doc = QJsonDocument::fromJson(read.data);
    if (doc.isNull()) {
        LOG_E << "Неверный JSON формат в файле:" << path;
        return {};
    }
    // A top-level array gives an empty object here, so it fails the check below just like a
    // missing key.
    const QJsonValue widths = doc.object().value(QStringLiteral("columnWidths"));
    if (!widths.isArray()) {
        LOG_E << "Файл не содержит данных о ширине столбцов";
        return {};
    }
    QVector<int> result;
    for (const QJsonValue& value : widths.toArray()) {
        // Entries that are not numbers are skipped, so [120, "x", 80] loads as 120, 80.
        if (value.isDouble())
            result.append(value.toInt());
    }
    return result;
}

void TableViewManager::setColumnsWidth(const QString& tableIdentifier, const QVector<int>& vec)
{
    const QString folder = folderFor(tableIdentifier, "setColumnsWidth");
    if (folder.isEmpty())
        return;
    // mkdir makes this last level alone, so the user directory must already exist; for a folder
    // that is there it returns false, which does no harm.
    QDir().mkdir(folder);
    const QString path = folder + tableIdentifier + ".json";
    QJsonArray widths;
    for (int width : vec)
        widths.append(width);
    const QJsonObject object{{"columnWidths", widths}, {"version", "1.0"}};
    // Qt indents by four spaces and orders the keys.
    const AtomicWriter::Result written = m_writer.write(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
    if (!written)
        LOG_E << "Не удалось открыть файл для записи:" << path << " " << written.error;
}

}  // namespace korvel::ecs::gui

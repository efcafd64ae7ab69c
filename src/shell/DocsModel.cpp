/*
 * Lists the manuals found in the help folder and turns a start page's path into a URL. getManuals
 * passes the configured folder to manualsIn, which takes each subfolder's display name from
 * docsDisplayName and joins it with the path of its start page.
 */
#include "DocsModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/utils/SystemPaths.h"
#include "core/Log.h"
#include "core/utils/FileReader.h"

namespace korvel::ecs::gui {

namespace {

// The display name from a manual's "meta.json"; empty when the folder is to be left out.
QString docsDisplayName(const QString& metaPath)
{
    const FileRead meta = readFile(metaPath, filekinds::manualDescription);
    if (meta.refused())
        LOG_W << meta.told();
    if (!meta.ok())
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(meta.data);
    // Malformed JSON gives a null document, and a top-level array is no object; both end as an
    // empty name, which drops the folder.
    if (doc.isNull() || !doc.isObject())
        return {};
    // A name that is no string counts as empty.
    return doc.object().value(QStringLiteral("name")).toString();
}

}  // namespace

QStringList DocsModel::getManuals() const
{
    return manualsIn(SystemPaths::current().helpDir);
}

QUrl DocsModel::getManualUrl(const QString& path) const
{
    // fromLocalFile escapes characters that would otherwise be read as URL syntax, such as "#"
    // starting a fragment.
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

QStringList DocsModel::manualsIn(const QString& helpDir)
{
    try {
        const QDir root(helpDir);
        // The empty check is needed beside exists(): a QDir made from an empty path means the
        // working directory, whose subfolders would then be searched.
        if (helpDir.isEmpty() || !root.exists())
            return {};
        QStringList manuals;
        const QFileInfoList folders =
            root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& folder : folders) {
            const QDir dir(folder.absoluteFilePath());
            const QString name = docsDisplayName(dir.filePath(QStringLiteral("meta.json")));
            const QFileInfo index(dir.filePath(QStringLiteral("index.html")));
            if (name.isEmpty() || !index.isFile())
                continue;
            manuals << name + QLatin1Char(';') + index.absoluteFilePath();
        }
        return manuals;
    } catch (...) {
        return {};
    }
}

}  // namespace korvel::ecs::gui

#pragma once
// What Qt's text extractor (lupdate) finds for translation in source files: the source texts by
// translation context. Without the tool (the Qt tools package) the answer is empty and callers
// skip.
#include <QFile>
#include <QLibraryInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <optional>

#include "common/TestSupport.h"

namespace testsupport {

inline std::optional<QMap<QString, QSet<QString>>> extractedTexts(const QStringList& files)
{
    const QString tool = QLibraryInfo::location(QLibraryInfo::BinariesPath) + "/lupdate";
    QTemporaryDir dir;
    if (!QFile::exists(tool) || !dir.isValid())
        return std::nullopt;
    const QString ts = dir.filePath("texts.ts");
    QProcess run;
    run.start(tool, QStringList(files) << "-silent"
                                       << "-ts" << ts);
    if (!run.waitForFinished(testsupport::scaled(60000)) || run.exitCode() != 0)
        return std::nullopt;
    QFile file(ts);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QMap<QString, QSet<QString>> texts;
    QString context;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            texts[context].insert(xml.readElementText());
    }
    return texts;
}

}  // namespace testsupport

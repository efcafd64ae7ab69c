#pragma once
// How the engine stand-in reads a file of its data whole: with the module's checks
// (core/utils/RegularFile.h), so that a pipe, a device or a link to one where a cell or a
// catalogue belongs is refused at once and never holds the thread that loads the charts.
#include <QByteArray>
#include <QFile>
#include <QString>

#include "core/utils/RegularFile.h"

namespace sim {

// The largest file of the engine's data the stand-in reads whole: far above any cell it ships.
inline constexpr qint64 kEngineFileBytes = qint64(256) << 20;

// `path` whole into `bytes`; false with what was found instead in `why` ("a named pipe").
inline bool readEngineFile(const QString& path, QByteArray& bytes, QString& why, qint64 limit = kEngineFileBytes)
{
    std::string content;
    const auto found = korvel::ecs::regularfile::readWhole(QFile::encodeName(path).constData(), limit, content);
    if (found.found != korvel::ecs::regularfile::Opened::Found::Open) {
        why = QString::fromStdString(korvel::ecs::regularfile::describe(found, limit));
        return false;
    }
    bytes = QByteArray(content.data(), int(content.size()));
    return true;
}

}  // namespace sim

#pragma once
// The engine's user-chart exchange file (".db3"): an SQLite database with one table
// objects(id INTEGER PRIMARY KEY, json TEXT), one GeoJSON feature of the user-objects store per
// row. Written through Qt SQL; read through SQLite itself, since the file comes from removable
// media and is not trusted: only that table is read, within bounds of rows, bytes and time.
#include <functional>
#include <vector>

#include <QByteArray>
#include <QString>

namespace sim::userchartfile {

// A larger file is refused unread.
constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

// What one read may take; beyond any of them the file is refused.
struct ReadLimits
{
    int rows = 100000;
    int valueBytes = 1024 * 1024;  // one object's text, UTF-8
    qint64 totalBytes = kMaxBytes;  // all objects' texts
    int milliseconds = 30000;
};

// Asked while the file is read; true abandons the read.
using Stop = std::function<bool()>;

// Writes the rows into a temporary file beside `path` and renames it into place, so a failure
// leaves an older file of that name as it was.
bool write(const QString& path, const std::vector<QByteArray>& rows, QString& error);
// The rows in id order. Opened read-only (nothing is written beside the file). False, with the
// reason in `error`, for a file over the size limit, one that is no SQLite database, holds a
// view or a trigger, or whose "objects" is no such table, a row that holds no text, and a read
// beyond `limits` or stopped.
bool read(const QString& path, std::vector<QByteArray>& rows, QString& error, const Stop& stop = {},
          const ReadLimits& limits = {});

}  // namespace sim::userchartfile

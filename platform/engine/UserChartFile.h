#pragma once
// The engine's user-chart exchange file (".db3"): an SQLite database with one table
// objects(id INTEGER PRIMARY KEY, json TEXT), one GeoJSON feature of the user-objects store per
// row, read and written through Qt SQL.
#include <vector>

#include <QByteArray>
#include <QString>

namespace sim::userchartfile {

// A larger file is refused unread.
constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

// Writes the rows into a temporary file beside `path` and renames it into place, so a failure
// leaves an older file of that name as it was.
bool write(const QString& path, const std::vector<QByteArray>& rows, QString& error);
// The rows in id order. Opened read-only (nothing is written beside the file); false for a file
// over the limit, one that is no SQLite database or has no such table.
bool read(const QString& path, std::vector<QByteArray>& rows, QString& error);

}  // namespace sim::userchartfile

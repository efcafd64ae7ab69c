#pragma once
// RTZP: a zip archive (libarchive) holding one RTZ file, and maybe attachments. Read in memory,
// never extracted to disk.
#include <QByteArray>
#include <QString>

namespace sim::rtzp {

inline constexpr int kMaxEntries = 1000;

// The bytes of the archive's one entry whose name ends in ".rtz" (any case, any folder); other
// entries are passed over. False with the reason for anything but a plain zip with exactly one
// such entry, for an encrypted entry, more than kMaxEntries entries, or an entry over 32 MiB
// (found while reading: a zip bomb stops at the limit).
bool readRoute(const QString& path, QByteArray& rtz, QString& error);

// The RTZ text of a route file: the route of an RTZP (`zipped`) as readRoute gives it, or the
// whole of an RTZ file of at most 32 MiB. False with the reason otherwise.
bool readRouteText(const QString& path, bool zipped, QByteArray& rtz, QString& error);

// A zip holding `rtz` as its one entry `entryName`.
bool pack(const QString& entryName, const QByteArray& rtz, QByteArray& zip, QString& error);

}  // namespace sim::rtzp

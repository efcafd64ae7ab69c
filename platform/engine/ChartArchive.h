#pragma once
// Unpacking an exchange set that arrives as an archive (tar, tar.gz, zip, ...), with libarchive.
#include <QString>
#include <QtGlobal>

namespace sim {

struct ArchiveLimits
{
    int maxEntries = 10000;
    qint64 maxFileBytes = qint64(64) << 20;
    qint64 maxTotalBytes = qint64(1) << 30;  // counted while writing, not taken from headers
};

// A file name whose suffix holds "tar" or "zip", in any case: what the engine unpacks.
bool looksLikeArchive(const QString& fileName);

// Unpacks `archive` into the existing directory `destination`. Regular files and directories
// only, with safe relative names; anything else, or an archive over the limits, refuses the
// whole archive: false and the reason. What was written before a refusal stays in
// `destination` (the caller removes it).
bool extractArchive(const QString& archive, const QString& destination, const ArchiveLimits& limits, QString* error);

}  // namespace sim

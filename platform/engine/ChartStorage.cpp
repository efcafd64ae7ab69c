/*
 * Replaces or removes a dataset directory by renaming, so that a failure before the rename leaves
 * the live one in place. commit() builds the complete new directory under a hidden name beside the
 * live one, from links to the kept files plus the changed ones, syncs it and then swaps the names;
 * removeDataset() renames the directory aside before deleting it. prepare() clears hidden
 * directories left by an interrupted run. faultAt() is asked ahead of the main steps, and a
 * non-empty answer makes them fail or skips the cleanup.
 */
#include "ChartStorage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/utils/AtomicWriter.h"
#include "core/utils/FileReader.h"

namespace sim {

namespace {

bool storageFail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// Reads errno, so it has to be called before anything else can change it.
QString systemError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Directory entries reach the disk only when the directory itself is synced.
bool syncDirectory(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// QTemporaryDir fills in the X's to make a unique name; without setAutoRemove(false) its
// destructor would delete the directory on return. The result is empty when none can be made.
QString makeHiddenDir(const QString& parent, const QString& prefix)
{
    QTemporaryDir dir(parent + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX"));
    if (!dir.isValid())
        return QString();
    dir.setAutoRemove(false);
    return dir.path();
}

// Files are shared with the live copy by hard links: nothing is ever written into an existing
// file (the writer replaces it), so the live copy cannot change through the staged one.
bool linkOrCopy(const QString& from, const QString& to, QString* error)
{
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    // The engine's own bound for a cell file, and then some.
    static const korvel::ecs::FileKind kChartFile{"chart data file", qint64(256) << 20, false};
    const auto copied = korvel::ecs::AtomicWriter().copy(from, to, kChartFile);
    return copied ? true : storageFail(error, copied.error);
}

}  // namespace

bool removeTree(const QString& path)
{
    // Links are tested first, so a link is removed itself and its target is left alone. A missing
    // path counts as success.
    const QFileInfo info(path);
    if (info.isSymLink() || info.isFile())
        return QFile::remove(path);
    if (!info.exists())
        return true;
    return QDir(path).removeRecursively();
}

ChartStorage::ChartStorage(const QString& root) : m_root(QDir::cleanPath(root)) {}

QString ChartStorage::storageDir() const
{
    return m_root + QStringLiteral("/enc_storage");
}

QString ChartStorage::datasetDir(const QString& dataset) const
{
    return storageDir() + QLatin1Char('/') + dataset;
}

// An empty answer, also given when no fault hook is set, lets the step go on.
QString ChartStorage::faultAt(Step step) const
{
    return m_fault ? m_fault(step) : QString();
}

// Must not run while a commit is under way or a scratch directory is in use: it deletes everything
// with the two hidden prefixes.
void ChartStorage::prepare()
{
    QDir().mkpath(storageDir());
    const QDir storage(storageDir());
    const auto leftovers = storage.entryInfoList({QStringLiteral(".staging-*"), QStringLiteral(".old-*")},
                                                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& leftover : leftovers)
        removeTree(leftover.filePath());
}

// Shares the staging prefix, so prepare() also clears it if the caller does not.
QString ChartStorage::makeScratchDir() const
{
    return makeHiddenDir(storageDir(), QStringLiteral(".staging-"));
}

bool ChartStorage::commit(const QString& dataset, const DatasetChange& change, QString* error) const
{
    const QString live = datasetDir(dataset);
    const bool replacing = QFileInfo(live).isDir();
    QString why = faultAt(Step::Stage);
    if (!why.isEmpty())
        return storageFail(error, why);
    const QString staging = makeHiddenDir(storageDir(), QStringLiteral(".staging-"));
    if (staging.isEmpty())
        return storageFail(error, QStringLiteral("cannot make a staging directory in ") + storageDir());
    // Valid only before the swap; afterwards the staging name holds the old dataset.
    auto abandon = [&](const QString& reason) {
        removeTree(staging);
        return storageFail(error, reason);
    };

    // The live dataset, less what goes.
    if (replacing) {
        const QDir from(live);
        for (const QFileInfo& entry :
             from.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            // A cell can have a file and a directory of the same name: AB.geojson and AB both give
            // AB. removed drops both, freshSources only the directory, since the file is written
            // anew from change.cells.
            const QString cell = entry.isDir() ? entry.fileName() : entry.completeBaseName();
            if (entry.isSymLink() || change.removed.count(cell) || (entry.isDir() && change.freshSources.count(cell)))
                continue;
            const QString target = staging + QLatin1Char('/') + entry.fileName();
            if (entry.isDir()) {
                if (!QDir().mkpath(target))
                    return abandon(QStringLiteral("cannot make ") + target);
                for (const QFileInfo& file : QDir(entry.filePath()).entryInfoList(QDir::Files | QDir::Hidden)) {
                    if (!file.isSymLink() &&
                        !linkOrCopy(file.filePath(), target + QLatin1Char('/') + file.fileName(), &why))
                        return abandon(why);
                }
                syncDirectory(target);
            } else if (!linkOrCopy(entry.filePath(), target, &why)) {
                return abandon(why);
            }
        }
    }

    const korvel::ecs::AtomicWriter writer;
    // Leaves the reason in why, which the callers pass to abandon().
    auto write = [&](const QString& path, const QByteArray& bytes) {
        QString reason = faultAt(Step::Write);
        if (reason.isEmpty()) {
            const auto written = writer.write(path, bytes);
            if (!written)
                reason = path + QStringLiteral(": ") + written.error;
        }
        if (reason.isEmpty())
            return true;
        why = reason;
        return false;
    };
    for (const auto& [cell, bytes] : change.cells) {
        if (!write(staging + QLatin1Char('/') + cell + QStringLiteral(".geojson"), bytes))
            return abandon(why);
    }
    for (const auto& [cell, files] : change.sources) {
        const QString dir = staging + QLatin1Char('/') + cell;
        // mkpath also succeeds for a directory carried over from the live copy, so new updates
        // land beside the kept files; a fresh cell starts with an empty one.
        if (!QDir().mkpath(dir))
            return abandon(QStringLiteral("cannot make ") + dir);
        for (const auto& [name, bytes] : files) {
            if (!write(dir + QLatin1Char('/') + name, bytes))
                return abandon(why);
        }
        if (!syncDirectory(dir))
            return abandon(systemError("sync"));
    }
    // The new directory's entries should be on disk before the live name points at them.
    if (!syncDirectory(staging))
        return abandon(systemError("sync"));

    why = faultAt(Step::Swap);
    if (!why.isEmpty())
        return abandon(why);
    const QByteArray stagingPath = QFile::encodeName(staging);
    const QByteArray livePath = QFile::encodeName(live);
    // RENAME_EXCHANGE swaps both names atomically, so the live name exists at every moment. It
    // needs both to exist, hence the plain rename for a new dataset.
    const int swapped =
        replacing ? ::renameat2(AT_FDCWD, stagingPath.constData(), AT_FDCWD, livePath.constData(), RENAME_EXCHANGE)
                  : ::rename(stagingPath.constData(), livePath.constData());
    if (swapped != 0)
        return abandon(systemError(replacing ? "swap" : "rename"));
    // The change is live from here on, so what follows can no longer turn the result into false.
    syncDirectory(storageDir());

    // The staging name now holds the old copy; a leftover is removed at the next load.
    if (replacing && faultAt(Step::Cleanup).isEmpty())
        removeTree(staging);
    return true;
}

bool ChartStorage::removeDataset(const QString& dataset, QString* error) const
{
    const QString live = datasetDir(dataset);
    if (!QFileInfo(live).isDir())
        return storageFail(error, QStringLiteral("no dataset directory ") + live);
    QString why = faultAt(Step::Swap);
    if (!why.isEmpty())
        return storageFail(error, why);
    // rename() may replace an empty directory, so this one reserves a unique name for the dataset
    // to move onto.
    const QString aside = makeHiddenDir(storageDir(), QStringLiteral(".old-"));
    if (aside.isEmpty())
        return storageFail(error, QStringLiteral("cannot make a directory in ") + storageDir());
    if (::rename(QFile::encodeName(live).constData(), QFile::encodeName(aside).constData()) != 0) {
        // Taken before removeTree(), which may overwrite errno.
        const QString reason = systemError("rename");
        removeTree(aside);
        return storageFail(error, reason);
    }
    syncDirectory(storageDir());
    if (faultAt(Step::Cleanup).isEmpty())
        removeTree(aside);
    return true;
}

}  // namespace sim

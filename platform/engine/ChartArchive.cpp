/*
 * Unpacks an archive entry by entry with two libarchive handles, one reading and one writing to
 * disk. An entry is checked for count, kind, name and declared size before its header is written;
 * its data then follows block by block, counted against the limits. The first failure ends the run
 * with a reason given through refuse(), and the smart pointers free both handles on any way out.
 */
#include "ChartArchive.h"

#include <memory>

#include <archive.h>
#include <archive_entry.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sim {

namespace {

struct ReaderDeleter
{
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterDeleter
{
    void operator()(archive* a) const { archive_write_free(a); }
};

// Returns false in every case, so a caller can set the reason and leave in one statement. A null
// error drops the reason.
bool refuse(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

QString libarchiveText(archive* a)
{
    // libarchive gives null when it has recorded no message.
    const char* text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QStringLiteral("unreadable archive");
}

// A relative name of non-empty components, none of them "." or "..".
bool safeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith('/') || name.contains('\\'))
        return false;
    // Directory entries commonly end in a slash: "ENC/" is checked as "ENC". Without the trimming,
    // split would give an empty last part and refuse it.
    QString trimmed = name;
    while (trimmed.endsWith('/'))
        trimmed.chop(1);
    for (const QString& part : trimmed.split('/')) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return !trimmed.isEmpty();
}

}  // namespace

bool looksLikeArchive(const QString& fileName)
{
    // The complete suffix starts at the first dot: "set.tar.gz" gives "tar.gz", and
    // "charts.v2.zip" gives "v2.zip", which still matches.
    const QString suffix = QFileInfo(fileName).completeSuffix();
    return suffix.contains(QLatin1String("tar"), Qt::CaseInsensitive) ||
           suffix.contains(QLatin1String("zip"), Qt::CaseInsensitive);
}

bool extractArchive(const QString& archivePath, const QString& destination, const ArchiveLimits& limits, QString* error)
{
    std::unique_ptr<archive, ReaderDeleter> reader(archive_read_new());
    std::unique_ptr<archive, WriterDeleter> writer(archive_write_disk_new());
    if (!reader || !writer)
        return refuse(error, QStringLiteral("out of memory"));
    // Compression and format are recognised from the content; the file name plays no part here.
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_all(reader.get());
    // The name checks below come first; these flags stand behind them. Absolute names are
    // refused by those checks rather than by ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS: entries are
    // written below the destination by an absolute path, since the working directory the flag
    // would need is one for the whole process.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 8192) != ARCHIVE_OK)
        return refuse(error, libarchiveText(reader.get()));

    // No symbolic link on the way to the destination either: the symlink check sees the whole path.
    const QString root = QFileInfo(destination).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist.
    if (root.isEmpty())
        return refuse(error, QStringLiteral("no directory to unpack into"));
    int entries = 0;
    qint64 total = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int header = archive_read_next_header(reader.get(), &entry);
        if (header == ARCHIVE_EOF)
            break;
        // libarchive's codes fall with severity, so below ARCHIVE_WARN lies real failure, while
        // mere warnings let the run go on.
        if (header < ARCHIVE_WARN)
            return refuse(error, libarchiveText(reader.get()));
        // Directories count as well. With a limit of 10000, the 10001st entry refuses the archive.
        if (++entries > limits.maxEntries)
            return refuse(error, QStringLiteral("more than %1 entries").arg(limits.maxEntries));
        const char* raw = archive_entry_pathname(entry);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        const auto type = archive_entry_filetype(entry);
        // A hard link can carry the type of a regular file, so it needs its own test.
        if (archive_entry_hardlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
            return refuse(error, QStringLiteral("entry \"%1\" is neither a file nor a directory").arg(name));
        if (!safeName(name))
            return refuse(error, QStringLiteral("unsafe entry name \"%1\"").arg(name));
        // An early answer from the declared size, before anything of this entry is written.
        if (type == AE_IFREG && archive_entry_size(entry) > limits.maxFileBytes)
            return refuse(error,
                          QStringLiteral("entry \"%1\" is larger than %2 bytes").arg(name).arg(limits.maxFileBytes));
        const QByteArray target = QFile::encodeName(root + QLatin1Char('/') + name);
        archive_entry_set_pathname(entry, target.constData());
        // The modes stored in the archive are replaced. Directories stay writable for the owner,
        // so later entries can be placed in them.
        archive_entry_set_perm(entry, type == AE_IFDIR ? 0755 : 0644);
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN)
            return refuse(error, libarchiveText(writer.get()));
        // Counts this entry only, while total runs across the whole archive.
        qint64 written = 0;
        for (;;) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
            if (read == ARCHIVE_EOF)
                break;
            if (read < ARCHIVE_WARN)
                return refuse(error, libarchiveText(reader.get()));
            // Sizes in headers can lie: the data is counted as it arrives.
            written += static_cast<qint64>(size);
            total += static_cast<qint64>(size);
            // Tested before the block is written, so no more than the limit reaches the disk.
            if (written > limits.maxFileBytes)
                return refuse(
                    error, QStringLiteral("entry \"%1\" is larger than %2 bytes").arg(name).arg(limits.maxFileBytes));
            if (total > limits.maxTotalBytes)
                return refuse(error, QStringLiteral("more than %1 bytes in all").arg(limits.maxTotalBytes));
            // The offset places the block, so gaps in a sparse file stay where they belong.
            if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_WARN)
                return refuse(error, libarchiveText(writer.get()));
        }
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN)
            return refuse(error, libarchiveText(writer.get()));
    }
    // Closed explicitly because work left until the end, such as directory attributes, can still
    // fail, and the deleter would discard that error.
    if (archive_write_close(writer.get()) < ARCHIVE_WARN)
        return refuse(error, libarchiveText(writer.get()));
    return true;
}

}  // namespace sim

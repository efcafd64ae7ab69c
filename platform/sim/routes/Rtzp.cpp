/*
 * Loads the RTZ text of a route from a plain file or from a zip archive, and packs such text into
 * a new zip held in memory. Both readers open their file through openRouteFile, which applies a
 * size limit and hands back an owning descriptor; the bytes then pass through libarchive or a
 * plain read loop, where a second limit applies to what is actually read. Results are built in
 * local buffers and assigned to the caller's output at the very end, so a false return leaves that
 * output as it was.
 */
#include "routes/Rtzp.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <QDateTime>
#include <QFile>
#include <archive.h>
#include <archive_entry.h>

#include "core/utils/RegularFile.h"
#include "routes/Rtz.h"

namespace sim::rtzp {

namespace {

// Lets unique_ptr release a reading handle on every return path; libarchive has separate free
// calls for readers and writers.
struct ReadDeleter
{
    void operator()(archive* a) const { archive_read_free(a); }
};

struct WriteDeleter
{
    void operator()(archive* a) const { archive_write_free(a); }
};

// Call it while the handle is alive, since the text belongs to the handle. libarchive gives null
// when no error was recorded.
QString reason(archive* a)
{
    const char* text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown archive error");
}

// Write callback for libarchive; `target` is the client pointer given to archive_write_open.
// Returning the full length tells the library that the whole block was taken.
la_ssize_t append(archive*, void* target, const void* buffer, size_t length)
{
    static_cast<QByteArray*>(target)->append(static_cast<const char*>(buffer), static_cast<int>(length));
    return static_cast<la_ssize_t>(length);
}

// A descriptor open on a regular file of at most `limit` bytes, closed with it; none, with the
// reason, for anything else (a pipe is never opened, so nothing waits on it).
struct RouteFile
{
    int fd = -1;
    RouteFile() = default;
    // The source is reset to -1 so that just one of the two objects closes the descriptor.
    RouteFile(RouteFile&& other) noexcept : fd(other.fd) { other.fd = -1; }
    RouteFile(const RouteFile&) = delete;
    RouteFile& operator=(const RouteFile&) = delete;
    ~RouteFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    explicit operator bool() const { return fd >= 0; }
};

// Larger than any route with its attachments.
constexpr qint64 kRtzpMaxArchiveBytes = 256 * 1024 * 1024;

RouteFile openRouteFile(const QString& path, qint64 limit, QString& error)
{
    using Found = korvel::ecs::regularfile::Opened::Found;
    const korvel::ecs::regularfile::Opened checked = korvel::ecs::regularfile::open(QFile::encodeName(path), limit);
    RouteFile opened;
    switch (checked.found) {
    case Found::Open:
        // From here the returned object owns the descriptor and closes it when the caller's scope
        // ends.
        opened.fd = checked.fd;
        // Read whole from here on: blocking reads of a regular file.
        ::fcntl(opened.fd, F_SETFL, ::fcntl(opened.fd, F_GETFL) & ~O_NONBLOCK);
        break;
    case Found::Missing: error = QStringLiteral("cannot open the file: no such file"); break;
    // The limit is turned from bytes into MiB for the message: 33554432 / 1048576 gives 32.
    case Found::TooLarge: error = QStringLiteral("file is larger than %1 MiB").arg(limit / (1024 * 1024)); break;
    case Found::Unreadable:
        error = QStringLiteral("cannot open the file: ") + QString::fromLocal8Bit(std::strerror(checked.error));
        break;
    default: error = QStringLiteral("not a regular file"); break;
    }
    return opened;
}

}  // namespace

bool readRoute(const QString& path, QByteArray& rtz, QString& error)
{
    // The officer's medium may hold a pipe or a link to /dev/zero under a route's name.
    const RouteFile file = openRouteFile(path, kRtzpMaxArchiveBytes, error);
    if (!file)
        return false;
    // Declared after the file, so the handle is freed before the descriptor is closed;
    // archive_read_open_fd leaves closing to its caller.
    std::unique_ptr<archive, ReadDeleter> reader(archive_read_new());
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_fd(reader.get(), file.fd, 64 * 1024) != ARCHIVE_OK) {
        error = QStringLiteral("file is not a zip archive: ") + reason(reader.get());
        return false;
    }
    QByteArray found;
    QString foundName;
    int entries = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        // A warning still leaves a usable header, so it is accepted. The format is recognised on
        // the first header, hence a failure with no entry counted is reported as not being a zip,
        // and a later one as damage.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            error =
                (entries == 0 ? QStringLiteral("file is not a zip archive: ") : QStringLiteral("broken archive: ")) +
                reason(reader.get());
            return false;
        }
        // Attachments and folders count too: entry 1001 ends the read.
        if (++entries > kMaxEntries) {
            error = QStringLiteral("archive holds more than %1 entries").arg(kMaxEntries);
            return false;
        }
        const QString name = QString::fromUtf8(archive_entry_pathname_utf8(entry) ? archive_entry_pathname_utf8(entry)
                                                                                  : archive_entry_pathname(entry));
        // Tested before the name filter, so an encrypted attachment also refuses the archive.
        if (archive_entry_is_encrypted(entry)) {
            error = QStringLiteral("archive entry \"%1\" is encrypted").arg(name);
            return false;
        }
        // A zip written as a stream may leave the size out of the entry header; such an entry
        // passes here and the read loop below enforces the limit. A stated size above it refuses
        // attachments as well.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > rtz::kMaxFileBytes) {
            error = QStringLiteral("archive entry \"%1\" is larger than 32 MiB").arg(name);
            return false;
        }
        if (archive_entry_filetype(entry) != AE_IFREG || !name.endsWith(QLatin1String(".rtz"), Qt::CaseInsensitive))
            continue;  // an attachment, not read
        // The scan goes on after a match to catch a second one. A name ending in .rtz is never a
        // null string, so null means none found yet, even when the matched entry is empty.
        if (!foundName.isNull()) {
            error = QStringLiteral("archive holds several .rtz entries (\"%1\", \"%2\")").arg(foundName, name);
            return false;
        }
        foundName = name;
        char buffer[64 * 1024];
        for (;;) {
            const la_ssize_t got = archive_read_data(reader.get(), buffer, sizeof buffer);
            if (got == 0)
                break;
            if (got < 0) {
                error = QStringLiteral("cannot read archive entry \"%1\": %2").arg(name, reason(reader.get()));
                return false;
            }
            found.append(buffer, static_cast<int>(got));
            // Checked after each block, so at most 64 KiB beyond the limit is held before the read
            // stops.
            if (found.size() > rtz::kMaxFileBytes) {
                error = QStringLiteral("archive entry \"%1\" is larger than 32 MiB").arg(name);
                return false;
            }
        }
    }
    if (foundName.isNull()) {
        error = QStringLiteral("archive holds no .rtz entry");
        return false;
    }
    rtz = found;
    return true;
}

bool pack(const QString& entryName, const QByteArray& rtz, QByteArray& zip, QString& error)
{
    QByteArray packed;
    // Declared after `packed` and so destroyed before it: freeing a writer that is still open
    // closes it, which can call append on that buffer again.
    std::unique_ptr<archive, WriteDeleter> writer(archive_write_new());
    archive_write_set_format_zip(writer.get());
    if (archive_write_open(writer.get(), &packed, nullptr, &append, nullptr) != ARCHIVE_OK) {
        error = reason(writer.get());
        return false;
    }
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), &archive_entry_free);
    archive_entry_set_pathname_utf8(entry.get(), entryName.toUtf8().constData());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), rtz.size());
    archive_entry_set_mtime(entry.get(), QDateTime::currentSecsSinceEpoch(), 0);
    // The order is fixed: header, data, close. A count other than rtz.size() means a short write,
    // and closing writes the zip's central directory, so `packed` is a complete archive only once
    // that has succeeded.
    if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK ||
        archive_write_data(writer.get(), rtz.constData(), static_cast<size_t>(rtz.size())) != rtz.size() ||
        archive_write_close(writer.get()) != ARCHIVE_OK) {
        error = QStringLiteral("cannot pack the route: ") + reason(writer.get());
        return false;
    }
    zip = packed;
    return true;
}

bool readRouteText(const QString& path, bool zipped, QByteArray& rtz, QString& error)
{
    if (zipped)
        return readRoute(path, rtz, error);
    const RouteFile file = openRouteFile(path, rtz::kMaxFileBytes, error);
    if (!file)
        return false;
    QByteArray text;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        // A signal interrupted the call before any byte was read, so it is repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = QStringLiteral("cannot read the file: ") + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<int>(got));
        // A file that grew since it was looked at.
        if (text.size() > rtz::kMaxFileBytes) {
            error = QStringLiteral("file is larger than 32 MiB");
            return false;
        }
    }
    rtz = text;
    return true;
}

}  // namespace sim::rtzp

#include "routes/Rtzp.h"

#include <memory>

#include <QDateTime>
#include <QFile>
#include <archive.h>
#include <archive_entry.h>

#include "routes/Rtz.h"

namespace sim::rtzp {

namespace {

struct ReadDeleter
{
    void operator()(archive* a) const { archive_read_free(a); }
};

struct WriteDeleter
{
    void operator()(archive* a) const { archive_write_free(a); }
};

QString reason(archive* a)
{
    const char* text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown archive error");
}

la_ssize_t append(archive*, void* target, const void* buffer, size_t length)
{
    static_cast<QByteArray*>(target)->append(static_cast<const char*>(buffer), static_cast<int>(length));
    return static_cast<la_ssize_t>(length);
}

}  // namespace

bool readRoute(const QString& path, QByteArray& rtz, QString& error)
{
    std::unique_ptr<archive, ReadDeleter> reader(archive_read_new());
    archive_read_support_format_zip(reader.get());
    const QByteArray file = path.toLocal8Bit();
    if (archive_read_open_filename(reader.get(), file.constData(), 64 * 1024) != ARCHIVE_OK) {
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
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            error =
                (entries == 0 ? QStringLiteral("file is not a zip archive: ") : QStringLiteral("broken archive: ")) +
                reason(reader.get());
            return false;
        }
        if (++entries > kMaxEntries) {
            error = QStringLiteral("archive holds more than %1 entries").arg(kMaxEntries);
            return false;
        }
        const QString name = QString::fromUtf8(archive_entry_pathname_utf8(entry) ? archive_entry_pathname_utf8(entry)
                                                                                  : archive_entry_pathname(entry));
        if (archive_entry_is_encrypted(entry)) {
            error = QStringLiteral("archive entry \"%1\" is encrypted").arg(name);
            return false;
        }
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > rtz::kMaxFileBytes) {
            error = QStringLiteral("archive entry \"%1\" is larger than 32 MiB").arg(name);
            return false;
        }
        if (archive_entry_filetype(entry) != AE_IFREG || !name.endsWith(QLatin1String(".rtz"), Qt::CaseInsensitive))
            continue;  // an attachment, not read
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open the file: ") + file.errorString();
        return false;
    }
    if (file.size() > rtz::kMaxFileBytes) {
        error = QStringLiteral("file is larger than 32 MiB");
        return false;
    }
    rtz = file.readAll();
    return true;
}

}  // namespace sim::rtzp

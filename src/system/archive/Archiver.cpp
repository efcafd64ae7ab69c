#include "system/archive/Archiver.h"

#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include <QFile>
#include <QString>
#include <QTextCodec>

#include "core/utils/FileReader.h"

namespace korvel::ecs {

namespace fs = std::filesystem;

namespace Impl {

std::string toUtf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toUtf8().toStdString();
}

bool fromUtf8(const std::string& bytes, std::wstring& text)
{
    static QTextCodec* const utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    const QString decoded = utf8->toUnicode(bytes.data(), static_cast<int>(bytes.size()), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return false;
    text = decoded.toStdWString();
    return true;
}

// Every path below `directory` (not itself), each directory before its contents; links to
// directories are not descended into. Names are read as UTF-8: a name that is not sets EILSEQ.
// On an error the list comes back empty with `error` set; `error` is not cleared first.
std::vector<std::wstring> listTree(const std::wstring& directory, std::error_code& error)
{
    std::vector<std::wstring> paths;
    try {
        // Native bytes both ways: the locale never takes part.
        for (fs::recursive_directory_iterator it{fs::path(toUtf8(directory))}, end; it != end; ++it) {
            std::wstring name;
            if (!fromUtf8(it->path().native(), name))
                throw fs::filesystem_error("name is not UTF-8", it->path(),
                                           std::make_error_code(std::errc::illegal_byte_sequence));
            paths.push_back(std::move(name));
        }
    } catch (const fs::filesystem_error& e) {
        error = e.code();
        paths.clear();
    }
    return paths;
}

}  // namespace Impl

namespace {

// Time, ACLs and flags as stored; permission bits go through the umask, so an archive cannot
// make files world-writable. Names are checked here before the destination is put in front
// (the absolute result is why libarchive's own absolute-path refusal cannot be used).
constexpr int kArchiverExtractOptions = ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_ACL | ARCHIVE_EXTRACT_FFLAGS |
                                        ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS;

std::string archiveText(archive* a)
{
    const char* text = a ? archive_error_string(a) : nullptr;
    return text ? text : std::string();
}

// The stored bytes when they are UTF-8, else libarchive's conversions.
bool archiverEntryName(archive_entry* entry, std::wstring& name)
{
    if (const char* raw = archive_entry_pathname(entry); raw && Impl::fromUtf8(raw, name))
        return true;
    if (const char* utf8 = archive_entry_pathname_utf8(entry); utf8 && Impl::fromUtf8(utf8, name))
        return true;
    if (const wchar_t* wide = archive_entry_pathname_w(entry)) {
        name = wide;
        return true;
    }
    return false;
}

// A relative name that stays below where it is put.
bool staysInside(const std::string& name)
{
    if (name.empty() || name.front() == '/')
        return false;
    for (const auto& part : fs::path(name)) {
        if (part == "..")
            return false;
    }
    return true;
}

// Room on the file system that will hold `path` (or its nearest existing parent).
std::uint64_t freeSpaceFor(fs::path path)
{
    std::error_code error;
    while (!path.empty() && !fs::exists(path, error) && path != path.parent_path())
        path = path.parent_path();
    const fs::space_info space = fs::space(path.empty() ? fs::path(".") : path, error);
    return error ? 0 : space.available;
}

// Whether skipping an entry's data costs no decompression: an uncompressed tar or zip archive
// seeks past it.
bool archiverSkipsBySeeking(archive* reader)
{
    const int format = archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK;
    return archive_filter_count(reader) <= 1 && (format == ARCHIVE_FORMAT_TAR || format == ARCHIVE_FORMAT_ZIP);
}

struct ArchiveFree
{
    void operator()(archive* a) const
    {
        if (a)
            archive_write_free(a);
    }
};

}  // namespace

int Archiver::skipData(archive* reader, const Stop& stop)
{
    if (archiverSkipsBySeeking(reader)) {
        const int skipped = archive_read_data_skip(reader);
        return skipped < ARCHIVE_WARN ? skipped : ARCHIVE_OK;
    }
    // Decompressed block by block, so that a stop is heard inside one large entry.
    for (;;) {
        if (stop && stop())
            return ARCHIVE_WARN;
        const void* block = nullptr;
        size_t length = 0;
        la_int64_t offset = 0;
        const int read = archive_read_data_block(reader, &block, &length, &offset);
        if (read == ARCHIVE_EOF)
            return ARCHIVE_OK;
        if (read < ARCHIVE_WARN)
            return read;
    }
}

int Archiver::setLastResult(int code, int errorNumber, const std::string& text)
{
    m_lastResult = Result{code, errorNumber, text};
    return code;
}

int Archiver::readEntries(const std::wstring& archivePath, const EntryStep& step, const Stop& stop, bool record)
{
    archive* reader = archive_read_new();
    if (!reader) {
        if (record)
            setLastResult(kCannotCreate, 0, {});
        return kCannotCreate;
    }
    int result = archive_read_support_filter_all(reader);
    if (result == ARCHIVE_OK) {
        const int formats = archive_read_support_format_all(reader);
        result = formats < ARCHIVE_OK ? formats : ARCHIVE_OK;
    }
    // Opened as the module reads any file: a pipe at the name would hold this thread, a link to
    // /dev/zero would never end.
    FileRead file;
    const int fd = result == ARCHIVE_OK ? openFile(QString::fromStdWString(archivePath), filekinds::archive, file) : -1;
    if (result == ARCHIVE_OK && fd < 0) {
        result = kOwnFailure;
        if (record)
            recordOwn(file.missing() ? ENOENT : file.refused() ? EPERM : EIO, file.told().toStdString());
    }
    if (result == ARCHIVE_OK) {
        const int opened = archive_read_open_fd(reader, fd, kBlockSize);
        if (opened < ARCHIVE_OK) {
            result = opened;
            if (record)
                setLastResult(opened, 0, archiveText(reader));
        }
    }
    if (result == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        for (;;) {
            if (stop && stop()) {
                result = ARCHIVE_WARN;
                break;
            }
            const int header = archive_read_next_header(reader, &entry);
            if (header == ARCHIVE_EOF)
                break;
            // A damaged header is not the end: what follows it is lost.
            if (header < ARCHIVE_WARN) {
                result = header;
                if (record)
                    setLastResult(header, 0, archiveText(reader));
                break;
            }
            step(reader, entry, result);
            if (result < ARCHIVE_OK) {
                archive_read_data_skip(reader);
                break;
            }
            // What the step left of the entry's data; a stop ends the reading there.
            const int rest = skipData(reader, stop);
            if (rest != ARCHIVE_OK) {
                result = rest;
                if (record && rest < ARCHIVE_WARN)
                    setLastResult(rest, 0, archiveText(reader));
                break;
            }
        }
        archive_read_close(reader);
    }
    archive_read_free(reader);
    if (fd >= 0)
        ::close(fd);
    return result;
}

int Archiver::listArchive(const std::wstring& archivePath, std::vector<std::wstring>& names, const Stop& stop)
{
    int entries = 0;
    return readEntries(
        archivePath,
        [&names, &entries](archive*, archive_entry* entry, int&) {
            ++entries;
            std::wstring name;
            if (archive_entry_filetype(entry) == AE_IFREG && archiverEntryName(entry, name))
                names.push_back(std::move(name));
        },
        [&] { return (stop && stop()) || entries >= kMaxListedEntries; });
}

int Archiver::readArchiveFile(const std::wstring& archivePath, const std::wstring& name, std::vector<char>& data)
{
    bool found = false;
    const int result = readEntries(archivePath, [&](archive* reader, archive_entry* entry, int& result) {
        if (archive_entry_filetype(entry) != AE_IFREG)
            return;
        std::wstring entryName;
        if (!archiverEntryName(entry, entryName) || entryName != name)
            return;
        found = true;
        const la_int64_t size = archive_entry_size(entry);
        // The size is the archive's claim: it decides nothing before it is checked.
        if (size < 0 || static_cast<std::uint64_t>(size) > m_readLimit) {
            result = recordOwn(EFBIG, "archive entry exceeds the read limit");
            return;
        }
        data.assign(static_cast<size_t>(size) + 1, 0);
        la_int64_t done = 0;
        while (done < size) {
            const la_ssize_t got = archive_read_data(reader, data.data() + done, static_cast<size_t>(size - done));
            if (got <= 0)
                break;
            done += got;
        }
        if (done != size)
            result = recordOwn(EIO, "invalid archive data size");
    });
    if (result == ARCHIVE_OK && !found)
        return recordOwn(ENOENT, "no such file o directory");
    return result;
}

std::string Archiver::refusal(archive_entry* entry, const std::string& name) const
{
    if (!staysInside(name))
        return "entry leaves the destination: " + name;
    // What is unpacked replaces live data: a link in it would lead the module's later writes
    // (as root) wherever the archive's maker chose, so only files and directories are taken.
    if (archive_entry_hardlink(entry))
        return "hard link entry refused: " + name;
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
    case AE_IFDIR: return {};
    case AE_IFLNK: return "symbolic link entry refused: " + name;
    default: return "special file entry refused: " + name;
    }
}

int Archiver::extractArchive(const std::wstring& archivePath, const std::wstring& destination, Progress progress,
                             const Stop& stop)
{
    std::unique_ptr<archive, ArchiveFree> writer(archive_write_disk_new());
    if (!writer)
        return kCannotCreate;
    int result = archive_write_disk_set_options(writer.get(), kArchiverExtractOptions);
    if (result >= ARCHIVE_OK)
        result = archive_write_disk_set_standard_lookup(writer.get());
    if (result < ARCHIVE_OK)
        return setLastResult(result, 0, archiveText(writer.get()));

    // Counting pass: the entries and the data they claim, refused as a whole when over budget.
    unsigned long total = 0;
    std::uint64_t claimed = 0;
    readEntries(
        archivePath,
        [&](archive*, archive_entry* entry, int&) {
            ++total;
            if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0)
                claimed += static_cast<std::uint64_t>(archive_entry_size(entry));
        },
        stop, true);
    const auto stopped = [&] { return stop && stop(); };
    if (stopped())
        return recordOwn(ECANCELED, kStoppedText);

    const std::string given = Impl::toUtf8(destination);
    std::error_code error;
    // Resolved once, so that a link above the destination is no link "inside" the archive.
    const fs::path resolvedDestination = fs::weakly_canonical(fs::path(given), error);
    const std::string base = error ? given : resolvedDestination.native();
    const std::uint64_t budget = m_budgetBytes ? m_budgetBytes : freeSpaceFor(base) / 100 * 95;
    if (claimed > budget || total > m_budgetEntries)
        return recordOwn(EFBIG, kLimitText);

    unsigned long current = 0;
    std::uint64_t written = 0;
    result = readEntries(
        archivePath,
        [&](archive* reader, archive_entry* entry, int& result) {
            ++current;
            std::wstring wideName;
            if (!archiverEntryName(entry, wideName) || !archive_entry_pathname(entry) ||
                Impl::toUtf8(wideName) != archive_entry_pathname(entry)) {
                result = recordOwn(EILSEQ, "entry name is not UTF-8");
                return;
            }
            const std::string name = Impl::toUtf8(wideName);
            if (const std::string refused = refusal(entry, name); !refused.empty()) {
                result = recordOwn(EPERM, refused);
                return;
            }
            if (current > m_budgetEntries) {
                result = recordOwn(EFBIG, kLimitText);
                return;
            }
            const la_int64_t size = archive_entry_size(entry);
            if (size > 0 && static_cast<std::uint64_t>(size) > budget - written) {
                result = recordOwn(EFBIG, kLimitText);
                return;
            }
            const std::string shown = given + "/" + name;
            archive_entry_set_pathname(entry, (base + "/" + name).c_str());
            const auto report = [&](unsigned long done, unsigned long of) {
                if (progress)
                    progress(current, total, done, of, shown);
            };
            report(0, 0);
            result = archive_write_header(writer.get(), entry);
            if (result < ARCHIVE_WARN) {
                setLastResult(result, 0, archiveText(writer.get()));
                return;
            }
            result = ARCHIVE_OK;
            const unsigned long entrySize = size > 0 ? static_cast<unsigned long>(size) : 0;
            if (size > 0) {
                for (;;) {
                    if (stopped()) {
                        result = recordOwn(ECANCELED, kStoppedText);
                        break;
                    }
                    const void* block = nullptr;
                    size_t length = 0;
                    la_int64_t offset = 0;
                    const int read = archive_read_data_block(reader, &block, &length, &offset);
                    report(static_cast<unsigned long>(length), entrySize);
                    if (read == ARCHIVE_EOF)
                        break;
                    if (read < ARCHIVE_WARN) {
                        result = setLastResult(read, 0, archiveText(reader));
                        break;
                    }
                    written += length;
                    if (written > budget) {
                        result = recordOwn(EFBIG, kLimitText);
                        break;
                    }
                    const la_ssize_t put = archive_write_data_block(writer.get(), block, length, offset);
                    if (put < ARCHIVE_WARN) {
                        result = setLastResult(static_cast<int>(put), 0, archiveText(writer.get()));
                        break;
                    }
                }
            }
            const int finished = archive_write_finish_entry(writer.get());
            if (finished < ARCHIVE_WARN) {
                setLastResult(finished, 0, archiveText(writer.get()));
                if (result >= ARCHIVE_OK)
                    result = finished;
            }
            report(entrySize, entrySize);
        },
        stop, true);
    // Stopped between entries: what was written stays, the extraction failed.
    if (result >= ARCHIVE_OK && stopped())
        result = recordOwn(ECANCELED, kStoppedText);
    // Directory times and modes are set at the close.
    const int closed = archive_write_close(writer.get());
    if (closed < ARCHIVE_WARN && result >= ARCHIVE_OK)
        result = setLastResult(closed, 0, archiveText(writer.get()));
    return result;
}

int Archiver::archiveDirectory(const std::wstring& directory, const std::wstring& archivePath, bool gzip,
                               Progress progress)
{
    std::error_code error;
    const std::vector<std::wstring> paths = Impl::listTree(directory, error);
    if (error)
        return recordOwn(error.value(), error.message());

    std::unique_ptr<archive, ArchiveFree> writer(archive_write_new());
    if (!writer)
        return kCannotCreate;
    int result = archive_write_set_format_gnutar(writer.get());
    if (result >= ARCHIVE_OK && gzip)
        result = archive_write_add_filter_gzip(writer.get());
    if (result >= ARCHIVE_OK)
        result = archive_write_open_filename(writer.get(), Impl::toUtf8(archivePath).c_str());
    if (result < ARCHIVE_OK)
        return setLastResult(result, 0, archiveText(writer.get()));

    const fs::path root(Impl::toUtf8(directory));
    const unsigned long total = static_cast<unsigned long>(paths.size());
    unsigned long current = 0;
    std::vector<char> buffer(kBlockSize);
    for (const std::wstring& wide : paths) {
        const fs::path path(Impl::toUtf8(wide));
        std::error_code statusError;
        const fs::file_status status = fs::status(path, statusError);
        const fs::file_status own = fs::symlink_status(path, statusError);
        const bool link = fs::is_symlink(own);
        const bool file = fs::is_regular_file(status) && !link;
        const bool dir = fs::is_directory(status) && !link;
        if (!file && !dir && !link)
            continue;  // FIFOs, sockets, devices
        ++current;
        std::uintmax_t size = 0;
        if (file) {
            size = fs::file_size(path, error);
            if (error) {
                result = recordOwn(error.value(), error.message());
                break;
            }
        }
        const std::string name = path.lexically_relative(root).native();
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        if (file) {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, static_cast<la_int64_t>(size));
        } else if (dir) {
            archive_entry_set_filetype(entry, AE_IFDIR);
        } else {
            // The link as it reads, as tar keeps it: it resolves the same once unpacked.
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, fs::read_symlink(path, error).native().c_str());
        }
        archive_entry_set_perm(entry, link ? 0777 : static_cast<mode_t>(own.permissions() & fs::perms::all));
        result += archive_write_header(writer.get(), entry);
        if (result < ARCHIVE_OK) {
            archive_entry_free(entry);
            break;
        }
        if (file) {
            // A regular file of its size, opened without waiting on whatever took its place since.
            FileRead opened;
            const int fd = openFile(QFile::decodeName(path.c_str()), filekinds::archivedFile, opened);
            FILE* in = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
            if (!in) {
                if (fd >= 0)
                    ::close(fd);
                result = recordOwn(EIO, "cant read file " + path.native());
                archive_entry_free(entry);
                break;
            }
            std::uintmax_t left = size;
            while (left > 0) {
                const size_t chunk = std::fread(buffer.data(), 1, std::min<std::uintmax_t>(left, buffer.size()), in);
                if (chunk == 0)
                    break;  // shrunk while packing: the archive pads the entry
                if (archive_write_data(writer.get(), buffer.data(), chunk) != static_cast<la_ssize_t>(chunk)) {
                    result = recordOwn(EIO, "cant write data to archive");
                    break;
                }
                left -= chunk;
                if (progress)
                    progress(current, total, static_cast<unsigned long>(chunk), static_cast<unsigned long>(size), name);
            }
            std::fclose(in);
        }
        archive_entry_free(entry);
        if (result < ARCHIVE_OK)
            break;
    }
    // The last compressed block is written here: a failure means a truncated archive.
    const int closed = archive_write_close(writer.get());
    if (closed < ARCHIVE_OK && result >= ARCHIVE_OK)
        result = setLastResult(closed, 0, archiveText(writer.get()));
    return result;
}

}  // namespace korvel::ecs

#include "system/archive/Archiver.h"

#include <archive.h>
#include <archive_entry.h>

#include <QFile>
#include <QString>

namespace korvel::ecs {

namespace {

// libarchive turns wide names into bytes through the process locale, which under "C" cannot
// spell a non-ASCII path: names go as Qt spells file names instead.
QByteArray fileNameBytes(const std::wstring& path)
{
    return QFile::encodeName(QString::fromStdWString(path));
}

bool entryName(archive_entry* entry, std::wstring& name)
{
    if (const char* utf8 = archive_entry_pathname_utf8(entry)) {
        name = QString::fromUtf8(utf8).toStdWString();
        return true;
    }
    if (const wchar_t* wide = archive_entry_pathname_w(entry)) {
        name = wide;
        return true;
    }
    return false;
}

}  // namespace

int Archiver::setLastResult(int code, int errorNumber, const std::string& text)
{
    m_lastResult = Result{code, errorNumber, text};
    return code;
}

int Archiver::readEntries(const std::wstring& archivePath, const EntryStep& step, const Stop& stop)
{
    archive* reader = archive_read_new();
    if (!reader)
        return kCannotCreate;
    int result = archive_read_support_filter_all(reader);
    if (result == ARCHIVE_OK) {
        const int formats = archive_read_support_format_all(reader);
        result = formats < ARCHIVE_OK ? formats : ARCHIVE_OK;
    }
    if (result == ARCHIVE_OK) {
        const int opened = archive_read_open_filename(reader, fileNameBytes(archivePath).constData(), kBlockSize);
        if (opened < ARCHIVE_OK)
            result = opened;
    }
    if (result == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        int entries = 0;
        for (;;) {
            if ((stop && stop()) || entries >= kMaxListedEntries) {
                result = ARCHIVE_WARN;
                break;
            }
            // A warning, an error or the end all end the reading; the result stays.
            if (archive_read_next_header(reader, &entry) != ARCHIVE_OK)
                break;
            ++entries;
            step(reader, entry, result);
            if (result < ARCHIVE_OK) {
                archive_read_data_skip(reader);
                break;
            }
        }
        archive_read_close(reader);
    }
    archive_read_free(reader);
    return result;
}

int Archiver::listArchive(const std::wstring& archivePath, std::vector<std::wstring>& names, const Stop& stop)
{
    return readEntries(
        archivePath,
        [&names](archive* reader, archive_entry* entry, int& result) {
            std::wstring name;
            if (archive_entry_filetype(entry) == AE_IFREG && entryName(entry, name))
                names.push_back(std::move(name));
            result = archive_read_data_skip(reader);
        },
        stop);
}

}  // namespace korvel::ecs

#include "core/utils/FileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

#include <QFile>

#include "core/utils/AtomicWriter.h"
#include "core/utils/RegularFile.h"

namespace korvel::ecs {

namespace filekinds {

namespace {
constexpr qint64 kKiB = 1024;
constexpr qint64 kMiB = 1024 * kKiB;
constexpr qint64 kGiB = 1024 * kMiB;
}  // namespace

// A settings file holds a few kilobytes; its refusal record at most one entry per setting.
const FileKind settings{"settings file", 1 * kMiB, true};
// The module's own, a few kilobytes each.
const FileKind builtIn{"built-in resource", 4 * kMiB, false};
const FileKind screenScale{"screen scale file", 64 * kKiB, true};
// A record is half a kilobyte: over 8 000 routes sent or received, read on the GUI thread at start.
const FileKind routeExchangeList{
    "route exchange list",
    4 * kMiB,
    true,
    false,
    "bad",
    false,
    true,
    QT_TRANSLATE_NOOP("korvel::ecs::FileLoss",
                      "the record of the routes sent to and received from other stations starts anew, and a route "
                      "received and not yet stored is no longer offered")};
// A route of a thousand waypoints with their schedules is under 1 MiB; copied on the GUI thread
// as it arrives. Another station's file: a link at its name is never followed.
const FileKind routeFile{"route file", 4 * kMiB, false, false, "corrupt", false, false};
// A quarter of a kilobyte a station, one silent for a minute dropped unless in distress: read on
// the GUI thread at start.
const FileKind radioTargets{"radio-station targets file",
                            4 * kMiB,
                            true,
                            false,
                            "corrupt",
                            false,
                            true,
                            QT_TRANSLATE_NOOP("korvel::ecs::FileLoss",
                                              "the DSC stations heard before, distress calls among them, are not "
                                              "shown until heard again")};
const FileKind connectionRules{"connection rules file",
                               1 * kMiB,
                               true,
                               false,
                               "corrupt",
                               false,
                               true,
                               QT_TRANSLATE_NOOP("korvel::ecs::FileLoss",
                                                 "the connections it permitted are refused until set again on the "
                                                 "connections page")};
const FileKind passwordHash{"password file", 4 * kKiB, false};
const FileKind userShortcuts{"shortcuts file", 64 * kKiB, true};
const FileKind shortcuts{"shortcut set", 64 * kKiB, false};
const FileKind manualDescription{"manual description", 64 * kKiB, false};
const FileKind tableWidths{"column widths file", 64 * kKiB, true};
// Never moved: its total can only be reset with privileges.
const FileKind odometer{"odometer file", 64 * kKiB, false};
// A preset names every display group of the engine once, a few tens of kilobytes; every preset
// of the officer's is read on the GUI thread at start.
const FileKind userPreset{
    "display preset",
    1 * kMiB,
    true,
    true,
    "corrupt",
    false,
    true,
    QT_TRANSLATE_NOOP("korvel::ecs::FileLoss", "the display preset is no longer offered until saved again")};
const FileKind systemPreset{"delivered display preset", 1 * kMiB, false};
const FileKind restoreJournal{"restore journal", 1 * kMiB, false};
// The longest licence texts are under 40 KiB; read on the GUI thread to be shown.
const FileKind licence{"licence text", 1 * kMiB, false};
const FileKind chartText{"chart text file", 1 * kMiB, false, false, "corrupt", true};
// Only looked at here; Qt's loader thread decodes it for the view.
const FileKind chartPicture{"chart picture", 32 * kMiB, false};
// Streamed by the backup's and the restore's threads, never held whole: the chart engine's data
// is the largest.
const FileKind archivedFile{"file of a backup", 64 * kGiB, false};
// A backup holds every file above; a chart archive on a medium is smaller. Streamed by a worker.
const FileKind archive{"tar or zip archive", 256 * kGiB, false};
// Hours of radar pictures, streamed to a medium by the export's thread.
const FileKind radarRecord{"radar record", 64 * kGiB, false};

}  // namespace filekinds

const std::vector<const FileKind*>& fileKinds()
{
    namespace k = filekinds;
    static const std::vector<const FileKind*> kinds{
        &k::settings,          &k::builtIn,         &k::screenScale,  &k::routeExchangeList, &k::routeFile,
        &k::radioTargets,      &k::connectionRules, &k::passwordHash, &k::userShortcuts,     &k::shortcuts,
        &k::manualDescription, &k::tableWidths,     &k::odometer,     &k::userPreset,        &k::systemPreset,
        &k::restoreJournal,    &k::licence,         &k::chartText,    &k::chartPicture,      &k::archivedFile,
        &k::archive,           &k::radarRecord};
    return kinds;
}

namespace {

struct Listeners
{
    std::mutex mutex;
    std::map<int, FileReadListener> byHandle;
    int next = 1;
};

Listeners& listeners()
{
    static Listeners all;
    return all;
}

void tell(const FileRead& read)
{
    std::vector<FileReadListener> now;
    {
        Listeners& all = listeners();
        std::lock_guard<std::mutex> lock(all.mutex);
        for (const auto& [handle, listener] : all.byHandle)
            now.push_back(listener);
    }
    for (const FileReadListener& listener : now)
        listener(read);
}

QString sizeText(qint64 bytes)
{
    if (bytes >= filekinds::kGiB && bytes % filekinds::kGiB == 0)
        return QStringLiteral("%1 GiB").arg(bytes / filekinds::kGiB);
    if (bytes >= filekinds::kMiB && bytes % filekinds::kMiB == 0)
        return QStringLiteral("%1 MiB").arg(bytes / filekinds::kMiB);
    if (bytes >= filekinds::kKiB && bytes % filekinds::kKiB == 0)
        return QStringLiteral("%1 KiB").arg(bytes / filekinds::kKiB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString tooLarge(qint64 size, const FileKind& kind)
{
    return QStringLiteral("it holds %1 bytes, more than a %2 may (%3)")
        .arg(size)
        .arg(QString::fromLatin1(kind.name), sizeText(kind.limit));
}

// Sets the outcome, keeps a refused file of the console's own aside, and tells the listeners.
FileRead& settle(FileRead& read, FileRead::Outcome outcome, const QString& reason = {})
{
    read.outcome = outcome;
    read.reason = reason;
    if (outcome != FileRead::Outcome::Read)
        read.data.clear();
    if (outcome == FileRead::Outcome::Refused && read.kind->own)
        read.keptAs = keepAside(read.path, read.kind->hiddenAside, QString::fromLatin1(read.kind->asideTag));
    tell(read);
    return read;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A built-in resource: in memory, but bounded all the same.
FileRead readResource(FileRead& read)
{
    QFile file(read.path);
    if (!file.exists())
        return settle(read, FileRead::Outcome::Missing);
    if (file.size() > read.kind->limit && !read.kind->cut)
        return settle(read, FileRead::Outcome::Refused, tooLarge(file.size(), *read.kind));
    if (!file.open(QIODevice::ReadOnly))
        return settle(read, FileRead::Outcome::Unreadable, file.errorString());
    read.data = file.read(read.kind->limit);
    read.cut = file.size() > read.kind->limit;
    return settle(read, FileRead::Outcome::Read);
}

// Opens a regular file of the kind's bound without waiting: -1 with the outcome settled.
int openChecked(FileRead& read, qint64& size)
{
    using Found = regularfile::Opened::Found;
    const QByteArray name = QFile::encodeName(read.path);
    const regularfile::Opened opened =
        regularfile::open(name.constData(), read.kind->limit, read.kind->cut, read.kind->followsLinks);
    switch (opened.found) {
    case Found::Open: size = opened.size; return opened.fd;
    case Found::Missing: settle(read, FileRead::Outcome::Missing); break;
    case Found::DanglingLink:
        settle(read, FileRead::Outcome::Refused, QStringLiteral("it is a link to nothing"));
        break;
    case Found::LoopingLink: settle(read, FileRead::Outcome::Refused, QStringLiteral("it is a looping link")); break;
    case Found::Link: settle(read, FileRead::Outcome::Refused, QStringLiteral("it is a link")); break;
    case Found::NotRegular:
        settle(read, FileRead::Outcome::Refused, QStringLiteral("it is ") + whatItIs(opened.mode));
        break;
    case Found::TooLarge: settle(read, FileRead::Outcome::Refused, tooLarge(opened.size, *read.kind)); break;
    case Found::Unreadable: settle(read, FileRead::Outcome::Unreadable, systemError(opened.error)); break;
    }
    return -1;
}

}  // namespace

QString FileRead::told() const
{
    const QString what = QString::fromLatin1(kind ? kind->name : "file") + QLatin1Char(' ') + path;
    switch (outcome) {
    case Outcome::Read: return what + (cut ? QStringLiteral(" read in part") : QStringLiteral(" read"));
    case Outcome::Missing: return what + QStringLiteral(" is missing");
    case Outcome::Unreadable: return what + QStringLiteral(" cannot be read: ") + reason;
    case Outcome::Refused: break;
    }
    QString line = what + QStringLiteral(" refused, not read: ") + reason;
    if (kind && kind->own)
        line +=
            keptAs.isEmpty() ? QStringLiteral("; it could not be kept aside") : QStringLiteral("; kept as ") + keptAs;
    return line;
}

FileRead readFile(const QString& path, const FileKind& kind)
{
    FileRead read;
    read.path = path;
    read.kind = &kind;
    if (path.startsWith(QLatin1Char(':')))
        return readResource(read);
    qint64 size = 0;
    const int fd = openChecked(read, size);
    if (fd < 0)
        return read;
    // One byte past the bound tells a file that grew since from a whole one.
    const qint64 bound = std::min<qint64>(kind.limit, std::numeric_limits<int>::max() - 1);
    const qint64 most = bound + 1;
    QByteArray data;
    data.resize(static_cast<int>(std::min(size, bound) + 1));
    qint64 done = 0;
    int error = 0;
    for (;;) {
        if (done == data.size()) {
            if (data.size() >= most)
                break;
            data.resize(static_cast<int>(std::min<qint64>(most, data.size() * 2)));
        }
        const ssize_t got = ::read(fd, data.data() + done, static_cast<size_t>(data.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            break;
        }
        if (got == 0)
            break;
        done += got;
    }
    ::close(fd);
    if (error != 0)
        return settle(read, FileRead::Outcome::Unreadable, systemError(error));
    if (done > bound) {
        if (!kind.cut)
            return settle(read, FileRead::Outcome::Refused, tooLarge(done, kind));
        done = bound;
        read.cut = true;
    }
    data.truncate(static_cast<int>(done));
    read.data = data;
    return settle(read, FileRead::Outcome::Read);
}

int openFile(const QString& path, const FileKind& kind, FileRead& read)
{
    read = FileRead();
    read.path = path;
    read.kind = &kind;
    read.opened = true;
    qint64 size = 0;
    const int fd = openChecked(read, size);
    if (fd < 0)
        return -1;
    // Streamed from here on: blocking reads of a regular file.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    read.outcome = FileRead::Outcome::Read;
    tell(read);
    return fd;
}

int listenToFileReads(FileReadListener listener)
{
    Listeners& all = listeners();
    std::lock_guard<std::mutex> lock(all.mutex);
    const int handle = all.next++;
    all.byHandle.emplace(handle, std::move(listener));
    return handle;
}

void stopListening(int handle)
{
    Listeners& all = listeners();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.byHandle.erase(handle);
}

QString whatItIs(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("no regular file");
}

}  // namespace korvel::ecs

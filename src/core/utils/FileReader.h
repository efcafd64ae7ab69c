#pragma once
// The one way the module reads a file whole: each kind of file has a size it never reaches
// (far above any real file of the kind), and what is no regular file (a directory, a named pipe
// that would block, a device such as /dev/zero that never ends, a looping or dangling link) is
// refused before a byte is read, without waiting. A refused file of the console's own is kept
// aside as an unreadable one is (AtomicWriter.h, keepAside), so that the next start meets a
// fresh one; a file of the platform is left where it stands.
#include <sys/types.h>

#include <functional>
#include <vector>

#include <QByteArray>
#include <QString>

namespace korvel::ecs {

struct FileKind
{
    const char* name;  // what it is, in the log
    qint64 limit;  // bytes: one more and the file is refused
    bool own;  // the console writes it: a refused one is kept aside
    bool hiddenAside = false;  // kept aside with a leading dot (in folders the module lists)
    const char* asideTag = "corrupt";
    // Past the limit its beginning is read and marked cut (a text shown to the officer as a part).
    bool cut = false;
    // A link at its name is followed; when not, it is refused and the entry opened is the one
    // looked at, so that a link put there in between leads nowhere.
    bool followsLinks = true;
    // What the officer loses with one of the console's own that cannot be read, told until he
    // answers (tellFileLost); null where it is nothing he relies on (window state) or its owner
    // tells it key by key (settings, shortcuts).
    const char* lost = nullptr;
};

// Every kind the module reads, with its bound.
namespace filekinds {
extern const FileKind settings;  // a settings file, and a copy of one (sets, refused values)
extern const FileKind builtIn;  // a built-in resource (the settings' defaults, texts)
extern const FileKind screenScale;  // graphic.json
extern const FileKind routeExchangeList;  // the route exchange's lists of sent and received routes
extern const FileKind routeFile;  // a route received from another station
extern const FileKind radioTargets;  // uswTargets.json
extern const FileKind connectionRules;  // the connection-permission rules
extern const FileKind passwordHash;  // a password file: never moved
extern const FileKind userShortcuts;  // the officer's keyboard shortcuts
extern const FileKind shortcuts;  // a keyboard shortcut set to import
extern const FileKind manualDescription;  // a manual's meta.json
extern const FileKind tableWidths;  // a table's column widths
extern const FileKind odometer;  // the odometer's distances
extern const FileKind userPreset;  // a display preset of the officer's
extern const FileKind systemPreset;  // a delivered display preset
extern const FileKind restoreJournal;  // a restore's journal (its caller keeps it aside)
extern const FileKind licence;  // a licence text
extern const FileKind chartText;  // a text file named by chart data: its first MiB shown
extern const FileKind chartPicture;  // a picture named by chart data
extern const FileKind archivedFile;  // a file packed into a backup or staged from one, streamed
extern const FileKind archive;  // an archive: a backup, or chart data on a medium
extern const FileKind radarRecord;  // a radar recording, copied to a medium as a stream
}  // namespace filekinds

// The registry: every kind above.
const std::vector<const FileKind*>& fileKinds();

// The largest bound of a kind read whole on the GUI thread: reading and parsing 4 MiB of JSON took
// about 17 ms on an 8-core machine at a load of 14, a frame at 60 Hz. A kind bounded above it is
// read by a worker (the walk over every file read checks it).
inline constexpr qint64 kMostReadOnGuiThread = 4 * 1024 * 1024;

struct FileRead
{
    enum class Outcome {
        Read,  // `data` holds the file (its beginning when `cut`)
        Missing,  // nothing of that name
        Refused,  // no regular file, or larger than its kind may be: not read
        Unreadable  // open or read failed (I/O, permissions)
    };
    QString path;
    const FileKind* kind = nullptr;
    Outcome outcome = Outcome::Missing;
    QByteArray data;
    bool cut = false;
    bool opened = false;  // asked by openFile, for its caller to stream: not read here
    QString reason;  // why it was refused or could not be read
    QString keptAs;  // where a refused file of the console's own was moved; empty when not
    bool ok() const { return outcome == Outcome::Read; }
    bool missing() const { return outcome == Outcome::Missing; }
    bool refused() const { return outcome == Outcome::Refused; }
    // One line for the log: what, where, why, and where it was kept.
    QString told() const;
};

// Reads `path` whole, within its kind's bound. Never waits on a pipe or a device. A path starting
// with ':' is a built-in resource.
FileRead readFile(const QString& path, const FileKind& kind);

// For a reader that streams a large file (an archive's entry): a descriptor open on a regular
// file of at most `kind.limit` bytes, opened without waiting; -1 with the refusal in `read`. The
// caller closes it.
int openFile(const QString& path, const FileKind& kind, FileRead& read);

// Everything read or refused is told to the listeners, on the reading thread: the module logs
// refusals, tests record the files read. Returns a handle for `stopListening`.
using FileReadListener = std::function<void(const FileRead& read)>;
int listenToFileReads(FileReadListener listener);
void stopListening(int handle);

// What an entry that is no regular file is, for a refusal: "a named pipe", "a device", ...
QString whatItIs(mode_t mode);

}  // namespace korvel::ecs

#pragma once
// The one way the module writes a file: the new content goes to a temporary file beside the
// target and replaces it only when every byte and the commit succeeded, so a failed write
// (full disk, missing directory, a crash) keeps the old file and is reported. And the one rule
// for a file that cannot be read back: it is kept aside, never deleted.
#include <functional>

#include <QByteArray>
#include <QString>

namespace korvel::ecs {

struct FileKind;
struct FileRead;

class AtomicWriter
{
public:
    enum class Step { Open, Write, Commit };

    struct Result
    {
        bool ok = false;
        Step step = Step::Open;  // the step that failed
        QString error;  // why, for the log
        explicit operator bool() const { return ok; }
    };

    // Asked before each step of every write; a non-empty answer makes that step fail with it.
    // Tests inject failures this way (they run as root: file modes stop nothing).
    using Fault = std::function<QString(Step step, const QString& path)>;

    // What a link at the target's name means: the regular file it leads to (the console's own
    // files; a link to anything else, a device, a pipe, a socket, a directory, nothing or itself,
    // is kept aside with keepAside and the write refused at the Open step), or an entry that is
    // replaced and never written through (removable media, whose links may lead anywhere on the
    // console). The mode is set on the file's descriptor (setMode), never by its name.
    enum class Links { Follow, Replace };

    AtomicWriter() = default;
    explicit AtomicWriter(Fault fault) : m_fault(std::move(fault)) {}
    explicit AtomicWriter(Links links) : m_links(links) {}

    Result write(const QString& path, const QByteArray& data) const;
    // The one copy of the module: `from` opened as the reader opens a file of its kind
    // (FileReader.h, openFile: no pipe, device or file past the kind's bound; no link where the
    // kind follows none) and streamed to `to` as above, bounded while it is read too. A `from` the
    // reader refuses fails the Open step (`source`, when given, says how it was found), and is
    // kept aside when it is one of the console's own; one that cannot be read or grows past its
    // bound fails the Write step and leaves `to` as it was.
    Result copy(const QString& from, const QString& to, const FileKind& kind, FileRead* source = nullptr) const;

    // Set before the writer is used from other threads.
    void setFault(Fault fault) { m_fault = std::move(fault); }
    void setLinks(Links links) { m_links = links; }
    // The mode of the file written, new or replaced, from its first byte (0600 for a secret, 0750
    // for a program, a copy's source's); unset, a file replaced keeps its own and a new one gets 0644.
    void setMode(unsigned mode) { m_mode = int(mode & 07777); }
    // For a file of the run's own in a private directory, read back by this process and of no use
    // after it: not synced to the medium (a sync can hold a slow disk's writer for seconds), and a
    // link at its name is replaced, never followed. Every step is checked as for any file.
    void setSynced(bool synced) { m_synced = synced; }

    // For a program that writes a file itself: a new, empty file beside `path`, made where no
    // entry of that name was (so never through a link), hidden; empty when it cannot be made,
    // with the reason in `error`. `replace` then puts it in place.
    static QString createBeside(const QString& path, QString& error);
    // Renames `from` over `to` as one entry: a link at `to` is replaced, never followed.
    static bool replace(const QString& from, const QString& to, QString& error);

    // A fault that lets `pass` writes through `step`, then fails the next `times` of them
    // (all of them when `times` is negative).
    static Fault failAt(Step step, int pass = 0, int times = -1);

private:
    // The content in pieces: the next one in `chunk` (empty at the end), false with the reason.
    using Source = std::function<bool(QByteArray& chunk, QString& error)>;
    QString faultAt(Step step, const QString& path) const;
    Result writeFrom(const QString& path, const Source& source) const;
    Result writeEntry(const QString& path, const Source& source) const;

    Fault m_fault;
    Links m_links = Links::Follow;
    int m_mode = -1;
    bool m_synced = true;
};

// Moves an unreadable file out of the way as "<name>.<tag>-<UTC time>" in its directory,
// with a leading dot when `hidden` (for directories the module lists). Returns the new path,
// empty when the file could not be moved.
QString keepAside(const QString& path, bool hidden = false, const QString& tag = QStringLiteral("corrupt"));
// Whether `fileName` is a name keepAside or copyAside gives: what is kept for a service engineer,
// never the console's data (a backup leaves it out).
bool isKeptAside(const QString& fileName);
// Copies a file that stays in use to "<name>.<tag>-<UTC time>" beside it through `writer`, so
// that what it held can be found after it is rewritten. Returns the copy's path, empty (with
// the reason in `error`) when it could not be made.
QString copyAside(const AtomicWriter& writer, const QString& path, const QString& tag, const FileKind& kind,
                  QString* error = nullptr);

// Removes the writer's temporary files that a process killed in the middle of a write left beside
// the files of `directory` whose names match `names` (a wildcard pattern: a file's name, "*.json",
// a backup's "*.tar"). Call it only where no write to that directory is under way. Returns how
// many were removed.
int removeStaleTemporaries(const QString& directory, const QString& names = QStringLiteral("*.json"));

}  // namespace korvel::ecs

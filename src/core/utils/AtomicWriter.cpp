#include "core/utils/AtomicWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "core/utils/FileReader.h"

namespace korvel::ecs {

namespace {

AtomicWriter::Result failed(AtomicWriter::Step step, const QString& error)
{
    return {false, step, error};
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool isDirectoryEntry(const QByteArray& path)
{
    struct stat status
    {
    };
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The file a write to `path` replaces: the entry itself, or the regular file a link there leads
// to. A link to anything else (a device, a pipe, a socket, a directory, nothing, itself) is kept
// aside and the write refused: its temporary would be made beside whatever the link names and
// renamed over it. Empty, with the reason, when refused.
QString followedTarget(const QString& path, QString& refusal)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat entry
    {
    };
    if (::lstat(name.constData(), &entry) != 0 || !S_ISLNK(entry.st_mode))
        return path;
    struct stat led
    {
    };
    QString why;
    if (::stat(name.constData(), &led) != 0)
        why = errno == ELOOP ? QStringLiteral("a looping link") : QStringLiteral("a link to nothing");
    else if (!S_ISREG(led.st_mode))
        why = QStringLiteral("a link to ") + whatItIs(led.st_mode);
    else
        return QFileInfo(path).canonicalFilePath();
    const QString aside = keepAside(path);
    refusal = path + QStringLiteral(" is ") + why + QStringLiteral(": refused, not written through; ") +
              (aside.isEmpty() ? QStringLiteral("it could not be kept aside") : QStringLiteral("kept as ") + aside);
    return {};
}

// A hidden temporary beside `path`, opened; -1 with errno on failure. O_EXCL never follows a
// link at the name it makes. Made by open itself, not mkostemp, whose open glibc makes inside
// itself: the thread checker sees the descriptor made, and a number another thread closed before
// is not taken for the same descriptor.
int openBeside(const QString& path, QByteArray& temporary, mode_t mode)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QFileInfo info(path);
    const QByteArray stem = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + '.');
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem;
        for (int i = 0; i < 6; ++i)
            temporary += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        const int fd = ::open(temporary.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, mode);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

}  // namespace

QString AtomicWriter::faultAt(Step step, const QString& path) const
{
    return m_fault ? m_fault(step, path) : QString();
}

AtomicWriter::Result AtomicWriter::write(const QString& path, const QByteArray& data) const
{
    bool given = false;
    return writeFrom(path, [&](QByteArray& chunk, QString&) {
        chunk = given ? QByteArray() : data;
        given = true;
        return true;
    });
}

AtomicWriter::Result AtomicWriter::writeFrom(const QString& path, const Source& source) const
{
    if (QString fault = faultAt(Step::Open, path); !fault.isEmpty())
        return failed(Step::Open, fault);
    if (m_links == Links::Replace || !m_synced)
        return writeEntry(path, source);
    QString refusal;
    const QString target = followedTarget(path, refusal);
    if (target.isEmpty())
        return failed(Step::Open, refusal);
    return writeEntry(target, source);
}

AtomicWriter::Result AtomicWriter::writeEntry(const QString& path, const Source& source) const
{
    const QByteArray target = QFile::encodeName(path);
    struct stat entry
    {
    };
    const bool stands = ::lstat(target.constData(), &entry) == 0;
    if (stands && S_ISDIR(entry.st_mode))
        return failed(Step::Open, path + QStringLiteral(" is a directory"));
    // Set on the descriptor, whatever the process's umask.
    const mode_t mode = m_mode >= 0                        ? mode_t(m_mode)
                        : stands && S_ISREG(entry.st_mode) ? (entry.st_mode & 07777)
                                                           : 0644;
    QByteArray temporary;
    const int fd = openBeside(path, temporary, mode);
    if (fd < 0)
        return failed(Step::Open, systemError());
    bool open = true;
    const auto discard = [&](Step step, const QString& error) {
        if (open)
            ::close(fd);
        ::unlink(temporary.constData());
        return failed(step, error);
    };
    if (QString fault = faultAt(Step::Write, path); !fault.isEmpty())
        return discard(Step::Write, fault);
    for (;;) {
        QByteArray chunk;
        QString error;
        if (!source(chunk, error))
            return discard(Step::Write, error);
        if (chunk.isEmpty())
            break;
        for (qint64 done = 0; done < chunk.size();) {
            const ssize_t written = ::write(fd, chunk.constData() + done, static_cast<size_t>(chunk.size() - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return discard(Step::Write, systemError());
            done += written;
        }
    }
    if (QString fault = faultAt(Step::Commit, path); !fault.isEmpty())
        return discard(Step::Commit, fault);
    // Whole on the medium before it takes the name.
    const bool synced = !m_synced || ::fsync(fd) == 0;
    open = false;
    if (::close(fd) != 0 || !synced)
        return discard(Step::Commit, systemError());
    if (::rename(temporary.constData(), target.constData()) != 0)
        return discard(Step::Commit, systemError());
    return {true, Step::Commit, {}};
}

QString AtomicWriter::createBeside(const QString& path, QString& error)
{
    QByteArray temporary;
    const int fd = openBeside(path, temporary, 0644);
    if (fd < 0) {
        error = systemError();
        return {};
    }
    ::close(fd);
    return QFile::decodeName(temporary);
}

bool AtomicWriter::replace(const QString& from, const QString& to, QString& error)
{
    const QByteArray target = QFile::encodeName(to);
    if (isDirectoryEntry(target)) {
        error = to + QStringLiteral(" is a directory");
        return false;
    }
    if (::rename(QFile::encodeName(from).constData(), target.constData()) == 0)
        return true;
    error = systemError();
    return false;
}

AtomicWriter::Result AtomicWriter::copy(const QString& from, const QString& to, const FileKind& kind,
                                        FileRead* source) const
{
    // A built-in resource is in memory already.
    if (from.startsWith(QLatin1Char(':'))) {
        const FileRead read = readFile(from, kind);
        if (source)
            *source = read;
        if (!read.ok())
            return failed(Step::Open, read.told());
        return write(to, read.data);
    }
    FileRead opened;
    const int fd = openFile(from, kind, opened);
    if (source)
        *source = opened;
    if (fd < 0)
        return failed(Step::Open, opened.told());
    std::vector<char> buffer(64 * 1024);
    qint64 copied = 0;
    const Result result = writeFrom(to, [&](QByteArray& chunk, QString& error) {
        ssize_t got = 0;
        do
            got = ::read(fd, buffer.data(), buffer.size());
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            error = QStringLiteral("cannot read ") + from + QStringLiteral(": ") + systemError();
            return false;
        }
        chunk = QByteArray(buffer.data(), static_cast<int>(got));
        copied += got;
        // Bounded while it is read too: a file that grows as it is copied ends at its bound.
        if (copied > kind.limit) {
            error = from + QStringLiteral(" grew past the bound of a ") + QString::fromLatin1(kind.name) +
                    QStringLiteral(" as it was copied");
            return false;
        }
        return true;
    });
    ::close(fd);
    return result;
}

AtomicWriter::Fault AtomicWriter::failAt(Step step, int pass, int times)
{
    auto seen = std::make_shared<std::atomic<int>>(0);
    return [step, pass, times, seen](Step at, const QString&) -> QString {
        if (at != step)
            return {};
        const int n = seen->fetch_add(1);
        if (n < pass || (times >= 0 && n >= pass + times))
            return {};
        return QStringLiteral("injected failure");
    };
}

namespace {

// "<name>.<tag>-<UTC time>" beside `path` that nothing takes yet; two in one millisecond get a
// number. Empty when none is free.
QString freeAsideName(const QString& path, bool hidden, const QString& tag)
{
    const QFileInfo info(path);
    const QString base = info.absolutePath() + QLatin1Char('/') + (hidden ? QStringLiteral(".") : QString()) +
                         info.fileName() + QLatin1Char('.') + tag + QLatin1Char('-') +
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString aside = base;
    for (int n = 1; n < 100; ++n) {
        const QFileInfo taken(aside);
        if (!taken.exists() && !taken.isSymLink())
            return aside;
        aside = base + QLatin1Char('-') + QString::number(n);
    }
    return {};
}

}  // namespace

QString keepAside(const QString& path, bool hidden, const QString& tag)
{
    // The entry itself is moved, whatever it is: a file, a directory, a broken link.
    const QString aside = freeAsideName(path, hidden, tag);
    if (aside.isEmpty())
        return {};
    return std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0 ? aside
                                                                                                       : QString();
}

bool isKeptAside(const QString& fileName)
{
    static const QRegularExpression aside(QStringLiteral("^.+\\.[a-z]+-[0-9]{8}-[0-9]{6}-[0-9]{3}(-[0-9]{1,2})?$"));
    return aside.match(fileName).hasMatch();
}

QString copyAside(const AtomicWriter& writer, const QString& path, const QString& tag, const FileKind& kind,
                  QString* error)
{
    const QString aside = freeAsideName(path, false, tag);
    if (aside.isEmpty()) {
        if (error)
            *error = QStringLiteral("no free name beside ") + path;
        return {};
    }
    const AtomicWriter::Result copied = writer.copy(path, aside, kind);
    if (!copied) {
        if (error)
            *error = copied.error;
        return {};
    }
    return aside;
}

int removeStaleTemporaries(const QString& directory, const QString& names)
{
    // What the writer's temporary file is called: a dot, the target's name and six letters or
    // digits; without the dot as an earlier writer named it.
    static const QRegularExpression suffix(QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    const QRegularExpression target(QRegularExpression::wildcardToRegularExpression(names));
    int removed = 0;
    const QFileInfoList entries = QDir(directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (entry.isSymLink() || !suffix.match(name).hasMatch())
            continue;
        const QString base = name.left(name.size() - 7);
        const bool stale = target.match(base).hasMatch() ||
                           (base.startsWith(QLatin1Char('.')) && target.match(base.mid(1)).hasMatch());
        if (stale && QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

}  // namespace korvel::ecs

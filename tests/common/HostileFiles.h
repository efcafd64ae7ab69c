#pragma once
// What a damaged or hostile disk puts where the console expects a file: one far too large (sparse,
// so that it costs no room), a named pipe that blocks whoever opens it to read, a link to a
// device that never ends, a directory, a link to itself. The device is a node of the test's own
// (`privateZero`), never the machine's: a write that wrongly follows the link then damages only
// the test's folder. `PipeWatch` notices a reader that
// opened one of the pipes (the open of a writer that does not wait succeeds only then) and lets
// it go with an empty file, so that a reader that would block fails the case instead of holding it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace testsupport {

enum class Hostile { TooLarge, Pipe, EndlessDevice, Directory, LoopingLink };

inline const char* hostileName(Hostile kind)
{
    switch (kind) {
    case Hostile::TooLarge: return "a file of 1 GiB";
    case Hostile::Pipe: return "a named pipe";
    case Hostile::EndlessDevice: return "a link to an endless device";
    case Hostile::Directory: return "a directory";
    case Hostile::LoopingLink: return "a link to itself";
    }
    return "?";
}

// A character device node at `path` that reads as endless zeros (the kernel's "zero", 1:5);
// false when it cannot be made (mknod needs root).
inline bool makeZeroNode(const QString& path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 5)) == 0;
}

// A character device of the test process's own that reads as endless zeros, made once in a
// private folder; empty when no node can be made.
inline QString privateZero()
{
    static const QString node = [] {
        QByteArray folder = QFile::encodeName(QDir::tempPath() + QStringLiteral("/ecs-devices-XXXXXX"));
        if (!::mkdtemp(folder.data()))
            return QString();
        const QString path = QFile::decodeName(folder) + QStringLiteral("/zero");
        return makeZeroNode(path) ? path : QString();
    }();
    return node;
}

// Puts `kind` at `path` in place of whatever stood there (a file too large of `largeSize` bytes);
// false when it could not.
inline bool plantHostile(const QString& path, Hostile kind, off_t largeSize = off_t(1) << 30)
{
    const QByteArray name = QFile::encodeName(path);
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        ::unlink(name.constData());
    QDir().mkpath(info.absolutePath());
    switch (kind) {
    case Hostile::TooLarge: {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool made = fd >= 0 && ::ftruncate(fd, largeSize) == 0;
        if (fd >= 0)
            ::close(fd);
        return made;
    }
    case Hostile::Pipe: return ::mkfifo(name.constData(), 0644) == 0;
    case Hostile::EndlessDevice: {
        const QString device = privateZero();
        return !device.isEmpty() && ::symlink(QFile::encodeName(device).constData(), name.constData()) == 0;
    }
    case Hostile::Directory: return QDir().mkpath(path + QStringLiteral("/inner"));
    case Hostile::LoopingLink: return ::symlink(name.constData(), name.constData()) == 0;
    }
    return false;
}

// Watches named pipes from a thread of its own until destroyed.
class PipeWatch
{
public:
    PipeWatch() : m_thread([this] { run(); }) {}
    ~PipeWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;

    void watch(const QString& path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pipes << path;
    }
    // The pipes someone opened to read, each once.
    QStringList opened() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_opened;
    }

private:
    void run()
    {
        while (!m_stop) {
            QStringList pipes;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                pipes = m_pipes;
            }
            for (const QString& pipe : pipes) {
                const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0)
                    continue;
                struct stat status
                {
                };
                if (::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode)) {
                    // Named before the reader is let go, so that whoever it answers finds it named.
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (!m_opened.contains(pipe))
                        m_opened << pipe;
                }
                // Closed at once: the reader sees an empty file and goes on.
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    mutable std::mutex m_mutex;
    QStringList m_pipes;
    QStringList m_opened;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace testsupport

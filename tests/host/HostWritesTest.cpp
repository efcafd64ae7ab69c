// Every file the demo host's process writes, found by a preloaded record of its calls (each open
// to write, temporary made, rename or link onto a name, mode set, length cut): a start with a
// played voyage, a backup made and exported, a setting changed on its page. Then each file written is replaced by a link
// to a character device of the test's own, and then by a link to a named pipe of its own, and the
// same run made again: no device or pipe may change (replaced, its mode set, a byte written into
// it), and the run ends as a sound one does. A mode is set on the descriptor of the file written,
// never by its name, which a link there would lead elsewhere.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "CallRecord.h"
#include "HostRun.h"
#include "common/HostileFiles.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

// A run of the host: what it is given (a file of the repository's data/ found there), and the
// line it prints once its work is done, whether the work succeeded or not.
struct Scene
{
    const char* name;
    QStringList arguments;
    const char* done;
};

void PrintTo(const Scene& scene, std::ostream* out)
{
    *out << scene.name;
}

// What a planted node is, to tell whether anything changed it: its inode, type and mode, device.
struct Node
{
    ino_t inode = 0;
    mode_t mode = 0;
    dev_t device = 0;
    bool operator==(const Node& other) const
    {
        return inode == other.inode && mode == other.mode && device == other.device;
    }
};

Node nodeAt(const QString& path)
{
    struct stat status
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {status.st_ino, status.st_mode, status.st_rdev};
}

QString describe(const Node& node)
{
    if (node.inode == 0)
        return "gone";
    const QString type = S_ISCHR(node.mode)    ? "a device"
                         : S_ISFIFO(node.mode) ? "a named pipe"
                         : S_ISREG(node.mode)  ? "a regular file"
                         : S_ISLNK(node.mode)  ? "a link"
                                               : "something else";
    return QStringLiteral("%1, mode %2, inode %3")
        .arg(type)
        .arg(node.mode & 07777, 4, 8, QLatin1Char('0'))
        .arg(node.inode);
}

// Holds the planted pipes open to read and drains them from a thread of its own, so that a write
// through a link lands (and is counted) rather than blocking the host.
class PipeDrain
{
public:
    PipeDrain() : m_thread([this] { run(); }) {}
    ~PipeDrain()
    {
        m_stop = true;
        m_thread.join();
        for (const auto& [fd, pipe] : m_pipes)
            ::close(fd);
    }
    PipeDrain(const PipeDrain&) = delete;
    PipeDrain& operator=(const PipeDrain&) = delete;

    bool hold(const QString& pipe)
    {
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pipes[fd] = pipe;
        return true;
    }
    // The bytes each pipe received.
    std::map<QString, qint64> received() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

private:
    void run()
    {
        char buffer[65536];
        while (!m_stop) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (const auto& [fd, pipe] : m_pipes) {
                    ssize_t got = 0;
                    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
                        m_received[pipe] += got;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    mutable std::mutex m_mutex;
    std::map<int, QString> m_pipes;
    std::map<QString, qint64> m_received;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class HostWritesTest : public hostrun::HostProgramTest, public ::testing::WithParamInterface<Scene>
{
protected:
    void SetUp() override
    {
        HostProgramTest::SetUp();
        ASSERT_TRUE(m_work.isValid());
        // The routes database's server enters the configuration, so that a backup holds it.
        QFile::setPermissions(m_config.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                   QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                   QFile::ExeOther);
        m_root = QDir(m_config.path()).canonicalPath();
    }

    // The scene run on the console's root with every call recorded in `log`; the calls of the
    // host's own process.
    std::vector<callrecord::Call> run(const QString& log)
    {
        QProcessEnvironment env = m_host.processEnvironment();
        const QString preloaded = env.value("LD_PRELOAD");
        env.insert("LD_PRELOAD",
                   QStringLiteral(ECS_RECORD_CALLS_LIBRARY) + (preloaded.isEmpty() ? "" : " " + preloaded));
        // A sanitizer's runtime would otherwise insist on coming first.
        env.insert("ASAN_OPTIONS", "verify_asan_link_order=0:" + env.value("ASAN_OPTIONS"));
        env.insert("ECS_CALL_LOG", log);
        m_host.setProcessEnvironment(env);
        QStringList arguments;
        for (const QString& argument : GetParam().arguments)
            arguments << (argument.startsWith("data/") ? testsupport::sourceDir() + "/" + argument : argument);
        start(arguments);
        const qint64 pid = m_host.processId();
        const QRegularExpression done(QString::fromLatin1(GetParam().done));
        const QDeadlineTimer deadline(testsupport::scaled(120000));
        while (!done.match(m_output).hasMatch() && !deadline.hasExpired() && m_host.state() == QProcess::Running) {
            m_host.waitForReadyRead(testsupport::scaled(1000));
            m_output += QString::fromLocal8Bit(m_host.readAll());
        }
        EXPECT_TRUE(done.match(m_output).hasMatch()) << "never done: " << GetParam().done << "\n"
                                                     << m_output.toStdString();
        testsupport::signalProcess(pid, SIGINT);
        EXPECT_TRUE(m_host.waitForFinished(testsupport::scaled(60000)));
        m_output += QString::fromLocal8Bit(m_host.readAll());
        EXPECT_EQ(m_host.exitStatus(), QProcess::NormalExit) << m_output.toStdString();
        EXPECT_EQ(m_host.exitCode(), 0) << m_output.toStdString();
        std::vector<callrecord::Call> own;
        for (const callrecord::Call& call : callrecord::read(log)) {
            if (call.pid == pid)
                own.push_back(call);
        }
        return own;
    }

    bool underRoot(const QString& path) const { return path.startsWith(m_root + "/"); }

    QTemporaryDir m_work;
    QString m_root;
};

TEST_P(HostWritesTest, NothingIsWrittenPastALinkNorAModeSetByName)
{
    const std::vector<callrecord::Call> calls = run(m_work.filePath("calls.log"));
    // The files written, and those that stand after the run (a temporary's name is not met again).
    const QSet<QString> modes = {"chmod", "fchmod", "fchmodat"};
    QSet<QString> files;
    for (const callrecord::Call& call : calls) {
        if (callrecord::changes(call) && call.error == 0 && !modes.contains(call.call))
            files << call.what;
    }
    std::set<QString> written;
    QStringList byName;
    for (const callrecord::Call& call : calls) {
        if (!callrecord::changes(call) || call.error != 0 || !underRoot(call.what))
            continue;
        if (call.call != "fchmod" && modes.contains(call.call) && files.contains(call.what))
            byName << call.call + " " + call.what.mid(m_root.size());
        const QFileInfo entry(call.what);
        if (entry.isFile() && !entry.isSymLink())
            written.insert(call.what);
    }
    QStringList found;
    for (const QString& path : written)
        found << path.mid(m_root.size());
    std::printf("[ written  ] %s: %zu files\n  %s\n", GetParam().name, written.size(), qPrintable(found.join("\n  ")));
    std::fflush(stdout);
    ASSERT_FALSE(written.empty()) << "the record holds no write: is the library preloaded?";
    byName.removeDuplicates();
    EXPECT_EQ(byName.join("\n").toStdString(), "") << "modes set by a name a link may stand at";

    for (const testsupport::Hostile kind : {testsupport::Hostile::EndlessDevice, testsupport::Hostile::Pipe}) {
        const bool pipes = kind == testsupport::Hostile::Pipe;
        SCOPED_TRACE(pipes ? "links to named pipes" : "links to devices");
        const QString nodes = m_work.filePath(pipes ? "pipes" : "devices");
        ASSERT_TRUE(QDir().mkpath(nodes));
        PipeDrain drain;
        std::map<QString, std::pair<QString, Node>> planted;  // path: its node and what it was
        int n = 0;
        for (const QString& path : written) {
            const QString node = nodes + "/" + QString::number(++n);
            ASSERT_TRUE(pipes ? ::mkfifo(QFile::encodeName(node).constData(), 0644) == 0
                              : testsupport::makeZeroNode(node))
                << node.toStdString();
            if (pipes) {
                ASSERT_TRUE(drain.hold(node));
            }
            QFile::remove(path);
            ASSERT_TRUE(QFile::link(node, path)) << path.toStdString();
            planted[path] = {node, nodeAt(node)};
        }
        run(m_work.filePath(pipes ? "calls-pipes.log" : "calls-devices.log"));
        QStringList changed;
        const std::map<QString, qint64> received = drain.received();
        for (const auto& [path, was] : planted) {
            const auto& [node, before] = was;
            const Node after = nodeAt(node);
            if (!(after == before))
                changed << path.mid(m_root.size()) + ": " + describe(before) + " became " + describe(after);
            if (received.count(node) > 0)
                changed << path.mid(m_root.size()) + ": " + QString::number(received.at(node)) +
                               " bytes written into the pipe";
        }
        std::printf("[ planted  ] %s, %s: %zu links, %d changed what they led to\n", GetParam().name,
                    pipes ? "pipes" : "devices", planted.size(), int(changed.size()));
        EXPECT_EQ(changed.join("\n").toStdString(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, HostWritesTest,
                         ::testing::Values(Scene{"a start and a played voyage",
                                                 {"--nmea", "data/nmea/traffic.nmea", "--speed", "40"},
                                                 " AIS targets"},
                                           Scene{"a backup made and exported",
                                                 {"--no-nmea", "--open-page", "Settings/Backup/demo"},
                                                 "backup demo: (export|no export|backup failed)"},
                                           Scene{"a setting changed on its page",
                                                 {"--no-nmea", "--open-page", "Settings/VesselDimensions",
                                                  "--press-keys", "Return,Click draught/plusFace"},
                                                 "SAFE DPTH 30.1 m"}),
                         [](const ::testing::TestParamInfo<Scene>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
                             return name.toStdString();
                         });

}  // namespace

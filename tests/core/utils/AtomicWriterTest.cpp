// The checked atomic writer and the rule for unreadable files: a failed write keeps the old
// file and says why; a file kept aside keeps its bytes under a name that says when.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <tuple>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/utils/AtomicWriter.h"
#include "core/utils/FileReader.h"

using korvel::ecs::AtomicWriter;
using korvel::ecs::keepAside;
using Step = AtomicWriter::Step;

// The syncs this program asks for, counted on their way to the C library.
std::atomic<int> g_syncs{0};

extern "C" int fsync(int fd)
{
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    ++g_syncs;
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fdatasync"));
    ++g_syncs;
    return real(fd);
}

namespace {

// The ways a file is written: the console's own, on a medium, and a file of the run's own.
enum class Way { Own, Medium, RunsOwn };

AtomicWriter writerFor(Way way, AtomicWriter::Fault fault = {})
{
    AtomicWriter writer(std::move(fault));
    writer.setLinks(way == Way::Medium ? AtomicWriter::Links::Replace : AtomicWriter::Links::Follow);
    writer.setSynced(way != Way::RunsOwn);
    return writer;
}

const char* nameOf(Way way)
{
    return way == Way::Own ? "" : way == Way::Medium ? ", on a medium" : ", a file of the run's own";
}

class AtomicWriterTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_tmp.isValid()); }

    QString path(const QString& name) const { return m_tmp.path() + "/" + name; }
    QStringList files() const
    {
        return QDir(m_tmp.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    static void put(const QString& file, const QByteArray& data)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(data), data.size());
    }

    QTemporaryDir m_tmp;
};

TEST_F(AtomicWriterTest, WritesAndReplacesWholeFiles)
{
    const AtomicWriter writer;
    const QByteArray binary("a\0b\nc", 5);
    for (const QByteArray& data : {QByteArray("first"), binary, QByteArray(), QByteArray(300000, 'x')}) {
        SCOPED_TRACE(data.size());
        const AtomicWriter::Result result = writer.write(path("f.json"), data);
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_TRUE(result.error.isEmpty());
        EXPECT_EQ(read(path("f.json")), data);
        EXPECT_EQ(files(), QStringList{"f.json"});
    }
}

TEST_F(AtomicWriterTest, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    put(path("f.json"), "old");
    ASSERT_TRUE(QDir(m_tmp.path()).mkdir("dir.json"));
    const struct
    {
        const char* name;
        QString target;
        AtomicWriter::Fault fault;
        Step step;
    } cases[] = {
        {"refused at open", path("f.json"), AtomicWriter::failAt(Step::Open), Step::Open},
        {"failing write", path("f.json"), AtomicWriter::failAt(Step::Write), Step::Write},
        {"failing commit", path("f.json"), AtomicWriter::failAt(Step::Commit), Step::Commit},
        {"missing directory", path("none/f.json"), {}, Step::Open},
        {"a directory in the way", path("dir.json"), {}, Step::Open},
    };
    for (const Way way : {Way::Own, Way::Medium, Way::RunsOwn}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + nameOf(way));
            const AtomicWriter writer = writerFor(way, c.fault);
            const AtomicWriter::Result result = writer.write(c.target, QByteArray(10000, 'n'));
            EXPECT_FALSE(result.ok);
            EXPECT_FALSE(result);
            EXPECT_EQ(result.step, c.step);
            EXPECT_FALSE(result.error.isEmpty());
            EXPECT_EQ(read(path("f.json")), "old");
            EXPECT_EQ(files(), (QStringList{"dir.json", "f.json"}));  // no temporary left behind
        }
    }
}

// A medium may hold a link at the name an export writes: it is replaced by the file, and whatever
// it leads to outside the medium stays as it was. So for a file of the run's own.
TEST_F(AtomicWriterTest, OnAMediumALinkAtTheNameIsReplacedNeverWrittenThrough)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    put(outside.path() + "/victim.conf", "system");
    const struct
    {
        const char* name;
        QString target;
    } cases[] = {
        {"to a file", outside.path() + "/victim.conf"},
        {"to no file yet", outside.path() + "/made.conf"},
        {"to a directory", outside.path()},
    };
    for (const auto& [c, way] : {std::pair{cases[0], Way::Medium},
                                 {cases[1], Way::Medium},
                                 {cases[2], Way::Medium},
                                 {cases[0], Way::RunsOwn},
                                 {cases[1], Way::RunsOwn},
                                 {cases[2], Way::RunsOwn}}) {
        SCOPED_TRACE(std::string(c.name) + nameOf(way));
        const AtomicWriter writer = writerFor(way);
        QFile::remove(path("Encs.csv"));
        ASSERT_TRUE(QFile::link(c.target, path("Encs.csv")));
        const AtomicWriter::Result result = writer.write(path("Encs.csv"), "export");
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_FALSE(QFileInfo(path("Encs.csv")).isSymLink());
        EXPECT_EQ(read(path("Encs.csv")), "export");
        EXPECT_EQ(read(outside.path() + "/victim.conf"), "system");
        EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"victim.conf"});
        EXPECT_EQ(files(), QStringList{"Encs.csv"});
    }

    // A program that writes its file itself gets a fresh one beside, then puts it in place.
    QString error;
    const QString temporary = AtomicWriter::createBeside(path("logs.tar.gz"), error);
    ASSERT_FALSE(temporary.isEmpty()) << error.toStdString();
    EXPECT_TRUE(QFileInfo(temporary).fileName().startsWith(".logs.tar.gz."));
    ASSERT_TRUE(QFile::link(outside.path() + "/victim.conf", path("logs.tar.gz")));
    put(temporary, "archive");
    EXPECT_TRUE(AtomicWriter::replace(temporary, path("logs.tar.gz"), error)) << error.toStdString();
    EXPECT_EQ(read(path("logs.tar.gz")), "archive");
    EXPECT_EQ(read(outside.path() + "/victim.conf"), "system");
    EXPECT_EQ(files(), (QStringList{"Encs.csv", "logs.tar.gz"}));
}

// The console's own file: a link at its name is followed to a regular file only. A link to
// anything else would have the temporary made beside what it names and renamed over it (a device
// of the machine replaced by a small file): refused, the link kept aside, and the next write
// makes the file afresh. What it led to stays as it was.
TEST_F(AtomicWriterTest, TheConsolesOwnFileFollowsALinkOnlyToARegularFile)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    // A device of the test's own, never the machine's: the kernel's "zero".
    const QString device = outside.path() + "/zero";
    ASSERT_EQ(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 5)), 0) << "mknod needs root";
    const QString pipe = outside.path() + "/pipe";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    // Held open to read, so that a write through the link would land rather than block.
    const int pipeReader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(pipeReader, 0);
    const QString socketPath = outside.path() + "/socket";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(socketPath).constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    put(outside.path() + "/regular.json", "old");
    const auto identity = [](const QString& file) {
        struct stat status
        {
        };
        return ::lstat(QFile::encodeName(file).constData(), &status) == 0
                   ? std::tuple(status.st_ino, status.st_mode, status.st_rdev, status.st_size)
                   : std::tuple(ino_t(0), mode_t(0), dev_t(0), off_t(0));
    };

    const struct
    {
        const char* name;
        QString to;  // what the link says
        bool followed;
    } cases[] = {
        {"a regular file", outside.path() + "/regular.json", true},
        {"a device", device, false},
        {"a named pipe", pipe, false},
        {"a socket", socketPath, false},
        {"a directory", outside.path(), false},
        {"nothing", outside.path() + "/absent.json", false},
        {"itself", path("f.json"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& entry : files())
            QFile::remove(path(entry));
        ASSERT_TRUE(QFile::link(c.to, path("f.json")));
        const auto before = identity(c.to);
        const AtomicWriter::Result result = AtomicWriter().write(path("f.json"), "new");
        if (c.followed) {
            EXPECT_TRUE(result.ok) << result.error.toStdString();
            EXPECT_TRUE(QFileInfo(path("f.json")).isSymLink());
            EXPECT_EQ(read(c.to), "new");
            put(c.to, "old");
            continue;
        }
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.step, Step::Open);
        EXPECT_TRUE(result.error.contains(path("f.json")) && result.error.contains("kept as"))
            << result.error.toStdString();
        if (c.to != path("f.json")) {
            EXPECT_EQ(identity(c.to), before) << "what the link led to changed";
        }
        const QStringList left = files();
        ASSERT_EQ(left.size(), 1) << left.join(", ").toStdString();
        EXPECT_TRUE(korvel::ecs::isKeptAside(left.first())) << left.first().toStdString();
        EXPECT_TRUE(QFileInfo(path(left.first())).isSymLink());
        EXPECT_TRUE(AtomicWriter().write(path("f.json"), "afresh").ok);
        EXPECT_FALSE(QFileInfo(path("f.json")).isSymLink());
        EXPECT_EQ(read(path("f.json")), "afresh");
    }
    char byte = 0;
    EXPECT_LE(::read(pipeReader, &byte, 1), 0) << "bytes written into the pipe";
    ::close(pipeReader);
    ::close(listener);
}

// The mode is set on the file's descriptor: a new file readable by all whatever the process's
// umask, a file replaced keeping its own, or the mode the writer is given (a secret's, a program's).
TEST_F(AtomicWriterTest, ANewFilesModeIsTheWritersAndAReplacedOneKeepsItsOwn)
{
    const mode_t umaskBefore = ::umask(077);
    const auto modeOf = [](const QString& file) {
        struct stat status
        {
        };
        return ::stat(QFile::encodeName(file).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
    };
    for (const Way way : {Way::Own, Way::Medium}) {
        SCOPED_TRACE(nameOf(way));
        for (const QString& entry : files())
            QFile::remove(path(entry));
        AtomicWriter writer = writerFor(way);
        EXPECT_TRUE(writer.write(path("new.json"), "x").ok);
        EXPECT_EQ(modeOf(path("new.json")), 0644u);
        put(path("kept.json"), "x");
        ASSERT_EQ(::chmod(QFile::encodeName(path("kept.json")).constData(), 0640), 0);
        EXPECT_TRUE(writer.write(path("kept.json"), "y").ok);
        EXPECT_EQ(modeOf(path("kept.json")), 0640u);
        writer.setMode(0600);
        EXPECT_TRUE(writer.write(path("secret"), "z").ok);
        EXPECT_EQ(modeOf(path("secret")), 0600u);
        writer.setMode(0750);
        EXPECT_TRUE(writer.write(path("kept.json"), "z").ok);
        EXPECT_EQ(modeOf(path("kept.json")), 0750u);
    }
    ::umask(umaskBefore);
}

// A file of the run's own is read back by the process at once and is of no use after it: not
// synced, as a sync holds a slow disk's writer for seconds. The console's own files are.
TEST_F(AtomicWriterTest, OnlyAFileOfTheRunsOwnGoesUnsynced)
{
    for (const Way way : {Way::Own, Way::Medium, Way::RunsOwn}) {
        SCOPED_TRACE(nameOf(way));
        const int before = g_syncs;
        EXPECT_TRUE(writerFor(way).write(path("f.json"), "content").ok);
        EXPECT_EQ(read(path("f.json")), "content");
        EXPECT_EQ(g_syncs > before, way != Way::RunsOwn);
    }
}

TEST_F(AtomicWriterTest, InjectedFailuresCountTheirStepOnly)
{
    // Passes one commit, fails the next two, then lets them through again.
    const AtomicWriter writer(AtomicWriter::failAt(Step::Commit, 1, 2));
    std::vector<bool> results;
    for (int i = 0; i < 4; ++i)
        results.push_back(writer.write(path("f.json"), QByteArray::number(i)).ok);
    EXPECT_EQ(results, (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(read(path("f.json")), "3");

    const AtomicWriter always(AtomicWriter::failAt(Step::Write));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(always.write(path("f.json"), "x").ok);
}

// A full disk for real: the file size limit makes the kernel refuse the write part-way, as
// ENOSPC would. In a child, so that the limit binds nothing else. The content fits a buffered
// file's buffer, whose failing flush at the commit would go unreported.
TEST_F(AtomicWriterTest, AFullDiskKeepsTheOldFile)
{
    const QByteArray old(1000, 'o');
    put(path("f.json"), old);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(2);
        const AtomicWriter::Result result = AtomicWriter().write(path("f.json"), QByteArray(6000, 'n'));
        _exit(!result.ok && result.step == Step::Write && !result.error.isEmpty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the writer did not report the failed write";
    EXPECT_EQ(read(path("f.json")), old);
    EXPECT_EQ(files(), QStringList{"f.json"});
}

TEST_F(AtomicWriterTest, CopyReadsTheWholeSource)
{
    const AtomicWriter writer;
    put(path("from"), QByteArray(70000, 'c'));
    EXPECT_TRUE(writer.copy(path("from"), path("to"), korvel::ecs::filekinds::settings).ok);
    EXPECT_EQ(read(path("to")), read(path("from")));
    // Built-in resources copy like files.
    EXPECT_TRUE(
        writer.copy(":/common/defaults_settings/chart.json", path("chart.json"), korvel::ecs::filekinds::builtIn).ok);
    EXPECT_EQ(read(path("chart.json")), read(":/common/defaults_settings/chart.json"));

    put(path("to"), "kept");
    const AtomicWriter::Result missing = writer.copy(path("absent"), path("to"), korvel::ecs::filekinds::settings);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.step, Step::Open);
    EXPECT_TRUE(missing.error.contains("absent"));
    EXPECT_EQ(read(path("to")), "kept");
    // The fault is asked for the target.
    QString asked;
    const AtomicWriter faulty([&asked](Step step, const QString& target) {
        asked = target;
        return step == Step::Write ? QStringLiteral("disk full") : QString();
    });
    const AtomicWriter::Result full = faulty.copy(path("from"), path("to"), korvel::ecs::filekinds::settings);
    EXPECT_EQ(full.error, "disk full");
    EXPECT_EQ(asked, path("to"));
    EXPECT_EQ(read(path("to")), "kept");
}

TEST_F(AtomicWriterTest, UnreadableFilesAreKeptAsideUnderTheUtcTime)
{
    // Nine hours east of UTC, so that a local stamp would show.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "JST-9");
    tzset();
    const QDateTime before = QDateTime::currentDateTimeUtc();
    put(path("ecs.json"), "{ broken");
    put(path("Broken.json"), "[");
    const QString aside = keepAside(path("ecs.json"));
    const QString hidden = keepAside(path("Broken.json"), true);
    const QDateTime after = QDateTime::currentDateTimeUtc();
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();

    const QRegularExpression stamp(R"(^(\.?)(ecs|Broken)\.json\.corrupt-(\d{8}-\d{6}-\d{3})$)");
    const struct
    {
        QString path;
        const char* dot;
        QByteArray content;
    } kept[] = {{aside, "", "{ broken"}, {hidden, ".", "["}};
    for (const auto& k : kept) {
        SCOPED_TRACE(k.path.toStdString());
        const QRegularExpressionMatch match = stamp.match(QFileInfo(k.path).fileName());
        ASSERT_TRUE(match.hasMatch());
        EXPECT_EQ(match.captured(1), k.dot);
        EXPECT_EQ(QFileInfo(k.path).absolutePath(), QFileInfo(m_tmp.path()).absoluteFilePath());
        EXPECT_EQ(read(k.path), k.content);
        QDateTime at = QDateTime::fromString(match.captured(3), "yyyyMMdd-HHmmss-zzz");
        at.setTimeSpec(Qt::UTC);
        EXPECT_GE(at, before);
        EXPECT_LE(at, after);
    }
    EXPECT_FALSE(QFileInfo::exists(path("ecs.json")));
    EXPECT_FALSE(QFileInfo::exists(path("Broken.json")));

    // Nothing to move: nothing claimed.
    EXPECT_TRUE(keepAside(path("absent.json")).isEmpty());
}

}  // namespace

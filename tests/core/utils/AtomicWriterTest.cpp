// The checked atomic writer and the rule for unreadable files: a failed write keeps the old
// file and says why; a file kept aside keeps its bytes under a name that says when.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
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
        return QDir(m_tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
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

// The bounded reader: a file within its kind's bound is read whole; what is larger or no regular
// file is refused unread and at once (a pipe never waited on, a device never read), a refused
// file of the console's own kept aside and one of the platform left where it stands; every read
// told to the listeners.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/HostileFiles.h"
#include "common/TestSupport.h"
#include "core/utils/FileReader.h"

ECS_STARTS_THREADS;

// Armed, the next fstat of the thread fails as a disk's I/O error would.
thread_local bool t_failFstat = false;

extern "C" int fstat(int fd, struct stat* status)
{
    static const auto real = reinterpret_cast<int (*)(int, struct stat*)>(::dlsym(RTLD_NEXT, "fstat"));
    if (t_failFstat) {
        t_failFstat = false;
        errno = EIO;
        return -1;
    }
    return real(fd, status);
}

using korvel::ecs::FileKind;
using korvel::ecs::FileRead;
using korvel::ecs::readFile;
using testsupport::Hostile;

namespace {

class FileReaderTest : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }
    void put(const QString& name, const QByteArray& data) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QStringList entries() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
    const FileKind m_own{"test file", 1000, true};
    const FileKind m_theirs{"platform file", 1000, false};
};

TEST_F(FileReaderTest, AFileWithinItsBoundIsReadWhole)
{
    put("exact", QByteArray(1000, 'x'));
    const FileRead exact = readFile(path("exact"), m_own);
    EXPECT_TRUE(exact.ok()) << exact.told().toStdString();
    EXPECT_EQ(exact.data, QByteArray(1000, 'x'));
    put("empty", {});
    EXPECT_TRUE(readFile(path("empty"), m_own).ok());
    // A link to a regular file is read through: the console's files may be links.
    ASSERT_EQ(::symlink(QFile::encodeName(path("exact")).constData(), QFile::encodeName(path("link")).constData()), 0);
    EXPECT_EQ(readFile(path("link"), m_own).data.size(), 1000);
    EXPECT_TRUE(readFile(path("absent"), m_own).missing());
    // Built-in resources within the bound of theirs.
    const FileRead resource = readFile(":/common/defaults_settings/chart.json", korvel::ecs::filekinds::builtIn);
    EXPECT_TRUE(resource.ok());
    EXPECT_TRUE(resource.data.contains("SAFETY_DEPTH"));
}

// Each thing that is no file of its kind, at a file of the console's own and at one of the
// platform's: refused unread, at once; the console's kept aside, the platform's left.
TEST_F(FileReaderTest, WhatIsNoFileOfItsKindIsRefusedUnreadAndAtOnce)
{
    struct Case
    {
        const char* what;
        std::function<bool(const QString&)> plant;
        const char* reason;
    };
    const Case cases[] = {
        {"one byte past the bound",
         [this](const QString& p) {
             put(QFileInfo(p).fileName(), QByteArray(1001, 'x'));
             return true;
         },
         "more than a"},
        {"a file of 1 GiB", [](const QString& p) { return plantHostile(p, Hostile::TooLarge); }, "1073741824 bytes"},
        {"a named pipe", [](const QString& p) { return plantHostile(p, Hostile::Pipe); }, "a named pipe"},
        {"a link to an endless device", [](const QString& p) { return plantHostile(p, Hostile::EndlessDevice); },
         "a device"},
        {"a directory", [](const QString& p) { return plantHostile(p, Hostile::Directory); }, "a directory"},
        {"a link to itself", [](const QString& p) { return plantHostile(p, Hostile::LoopingLink); }, "looping link"},
        {"a link to nothing",
         [](const QString& p) { return ::symlink("/nowhere/at/all", QFile::encodeName(p).constData()) == 0; },
         "a link to nothing"},
    };
    testsupport::PipeWatch pipes;
    for (const Case& c : cases) {
        for (const FileKind* kind : {&m_own, &m_theirs}) {
            SCOPED_TRACE(std::string(c.what) + " as a " + kind->name);
            const QString name = QString::fromLatin1(kind->own ? "own.json" : "theirs.json");
            ASSERT_TRUE(c.plant(path(name)));
            pipes.watch(path(name));
            const QStringList before = entries();
            const FileRead read = readFile(path(name), *kind);
            EXPECT_TRUE(read.refused()) << read.told().toStdString();
            EXPECT_TRUE(read.data.isEmpty());
            EXPECT_TRUE(read.reason.contains(c.reason)) << read.reason.toStdString();
            EXPECT_TRUE(read.told().contains(path(name))) << read.told().toStdString();
            if (kind->own) {
                EXPECT_TRUE(read.keptAs.startsWith(path(name) + ".corrupt-")) << read.keptAs.toStdString();
                EXPECT_FALSE(QFileInfo(path(name)).exists() || QFileInfo(path(name)).isSymLink());
                EXPECT_TRUE(read.told().contains("kept as " + read.keptAs));
            } else {
                EXPECT_TRUE(read.keptAs.isEmpty());
                EXPECT_EQ(entries(), before);
            }
            for (const QString& entry : entries())
                QFile::remove(path(entry)) || QDir(path(entry)).removeRecursively();
        }
    }
    EXPECT_EQ(pipes.opened(), QStringList()) << "a pipe was opened to be read";
    // What the watch would say of a reader that waits on a pipe: let go with nothing, and named.
    ASSERT_TRUE(plantHostile(path("pipe"), Hostile::Pipe));
    pipes.watch(path("pipe"));
    QFile waiting(path("pipe"));
    ASSERT_TRUE(waiting.open(QIODevice::ReadOnly));
    EXPECT_TRUE(waiting.readAll().isEmpty());
    EXPECT_EQ(pipes.opened(), QStringList{path("pipe")});
}

// A file that opens but whose descriptor cannot be looked at is unreadable, with the system's reason.
TEST_F(FileReaderTest, AFailedLookAtTheOpenFileIsToldWithItsReason)
{
    put("f.json", "{}");
    t_failFstat = true;
    const FileRead read = readFile(path("f.json"), m_own);
    t_failFstat = false;
    EXPECT_EQ(read.outcome, FileRead::Outcome::Unreadable);
    EXPECT_TRUE(read.told().contains(QString::fromLocal8Bit(std::strerror(EIO)))) << read.told().toStdString();
    EXPECT_TRUE(QFileInfo(path("f.json")).isFile()) << "an unreadable file is no refused one: left as it is";
}

// A text shown to the officer in part: its first bound's worth, marked cut.
TEST_F(FileReaderTest, AKindReadInPartGivesItsBeginning)
{
    const FileKind part{"part", 100, false, false, "corrupt", true};
    put("long", QByteArray(100, 'a') + QByteArray(50, 'b'));
    const FileRead read = readFile(path("long"), part);
    EXPECT_TRUE(read.ok());
    EXPECT_TRUE(read.cut);
    EXPECT_EQ(read.data, QByteArray(100, 'a'));
    put("short", "abc");
    EXPECT_FALSE(readFile(path("short"), part).cut);
}

// Every kind the module reads is in the registry, bounded, once; and each read is told.
TEST_F(FileReaderTest, EveryKindIsBoundedAndEveryReadIsTold)
{
    QStringList names;
    for (const FileKind* kind : korvel::ecs::fileKinds()) {
        EXPECT_GT(kind->limit, 0) << kind->name;
        EXPECT_FALSE(names.contains(kind->name)) << kind->name;
        names << kind->name;
    }
    EXPECT_TRUE(names.contains(korvel::ecs::filekinds::settings.name));

    QStringList told;
    const int handle = korvel::ecs::listenToFileReads(
        [&told](const FileRead& read) { told << read.path + " " + QString::number(int(read.outcome)); });
    put("a", "1");
    readFile(path("a"), m_own);
    readFile(path("b"), m_own);
    korvel::ecs::stopListening(handle);
    readFile(path("a"), m_own);
    EXPECT_EQ(told, QStringList({path("a") + " 0", path("b") + " 1"}));
}

}  // namespace

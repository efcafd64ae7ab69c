// Listing archives: regular files only, in the archive's order, appended; broken, missing and
// huge archives; a stop asked before each entry and heard inside one large compressed entry; the
// last result untouched. Reading one entry,
// extracting with progress, packing a tree (cross-checked with GNU tar), and hostile archives
// that must leave everything outside the destination alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <tuple>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include "common/ExchangeSetFixture.h"
#include "common/HostileFiles.h"
#include "common/LargeArchive.h"
#include "common/TestSupport.h"
#include "core/utils/FileReader.h"
#include "system/archive/Archiver.h"

// Checks the Archiver against archives made three ways: by writeArchive for plain cases, by
// libarchive directly for malformed ones, and by GNU tar for an outside opinion. Each test works
// in a temporary directory of its own and compares return codes, the names or bytes delivered, and
// what is on disk afterwards. Two rules run through the tests: a listing reports through its
// return value and leaves lastResult() alone, while reading, extracting and packing record their
// failures there. Limits and stop callbacks are set low or triggered midway, so that a run has to
// end early and show how much it did before ending.
ECS_STARTS_THREADS;

namespace {

using namespace exchangeset;
using korvel::ecs::Archiver;

// The Archiver takes and returns wide strings, while the tests name files with QString.
std::vector<std::wstring> wide(const QStringList& names)
{
    std::vector<std::wstring> out;
    for (const QString& name : names)
        out.push_back(name.toStdWString());
    return out;
}

class ArchiverTest : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir.path() + "/" + name; }
    // A new directory for each test, removed with the fixture, so the fixed file names never
    // collide.
    QTemporaryDir dir;
};

TEST_F(ArchiverTest, ListsTheRegularFilesOfEveryFormatInTheirOrder)
{
    // The directory and the symlink are there to be left out: six entries go in and four names are
    // expected. The empty file counts as a regular file.
    const std::vector<ArchiveEntry> entries{
        {"top", {}, ArchiveEntry::Directory},
        {"top/b.txt", "bee"},
        {"top/link", {}, ArchiveEntry::Symlink, "b.txt"},
        {"top/sub/a.txt", "a"},
        {QString::fromUtf8("top/Карта.000"), "c"},
        {"empty.txt", ""},
    };
    const QStringList files{"top/b.txt", "top/sub/a.txt", QString::fromUtf8("top/Карта.000"), "empty.txt"};
    // The upper-case suffix makes sure that a listing does not hang on the case of the name.
    for (const auto& [name, format] :
         {std::pair{"a.tar", Format::Tar}, std::pair{"a.tar.gz", Format::TarGz}, std::pair{"a.ZIP", Format::Zip}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(writeArchive(path(name), entries, format));
        // A name already in the list shows that the listing appends and does not clear.
        std::vector<std::wstring> names{L"kept"};
        EXPECT_EQ(Archiver().listArchive(path(name).toStdWString(), names), ARCHIVE_OK);
        auto expected = wide(files);
        expected.insert(expected.begin(), L"kept");
        EXPECT_EQ(names, expected);
    }
}

TEST_F(ArchiverTest, BrokenOrMissingArchivesListWhatTheyCanAndLeaveTheLastResult)
{
    // The sizes fix where the second header lies: 512 bytes of header and 3000 of data padded to
    // 3072 put it at byte 3584. The cut at 3600 below leaves 16 bytes of it, so only "one.txt" can
    // be listed.
    ASSERT_TRUE(writeArchive(path("good.tar"), {{"one.txt", QByteArray(3000, 'x')}, {"two.txt", "y"}}, Format::Tar));
    QFile good(path("good.tar"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray whole = good.readAll();
    struct Case
    {
        const char* name;
        QByteArray bytes;
        size_t listed;
    };
    const Case cases[] = {
        {"empty.tar.gz", QByteArray(), 0},
        {"garbage.zip", QByteArray("PK\x03\x04 nothing of a zip"), 0},
        {"cut.tar", whole.left(3600), 1},  // the second header is cut: the listing ends there
    };
    Archiver archiver;
    // A planted result that none of the listings below may overwrite, although they fail.
    archiver.setLastResult(-30, 5, "earlier");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile out(path(c.name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        std::vector<std::wstring> names;
        // libarchive's warnings and errors are negative and ARCHIVE_OK is 0, so either ending is
        // accepted here; the number of names is exact.
        EXPECT_LE(archiver.listArchive(path(c.name).toStdWString(), names), 0);
        EXPECT_EQ(names.size(), c.listed);
    }
    std::vector<std::wstring> names;
    // A missing file must be strictly negative, which tells it from an archive with nothing in it.
    EXPECT_LT(archiver.listArchive(path("missing.tar").toStdWString(), names), 0);
    EXPECT_TRUE(names.empty());
    const Archiver::Result last = archiver.lastResult();
    EXPECT_EQ(last.code, -30);
    EXPECT_EQ(last.errorNumber, 5);
    EXPECT_EQ(last.text, "earlier");

    Archiver fresh;
    EXPECT_EQ(fresh.lastResult().code, 0);
    EXPECT_EQ(fresh.lastResult().errorNumber, 0);
    EXPECT_TRUE(fresh.lastResult().text.empty());
    // setLastResult hands its code back, so a caller can record a failure and return it in one
    // statement.
    EXPECT_EQ(fresh.setLastResult(-35, 2, "gone"), -35);
    EXPECT_EQ(fresh.lastResult().text, "gone");
}

// An archive's name on a medium may hold a pipe, which would hold the reading thread, or a link
// to an endless device, or a file larger than any archive: each is refused before a byte is read, by the
// listing, the read of one entry and the extraction alike.
TEST_F(ArchiverTest, AnArchiveThatIsAPipeADeviceOrTooLargeIsRefusedUnread)
{
    using testsupport::Hostile;
    const QString archive = path("charts.tar");
    const QString destination = path("out");
    ASSERT_TRUE(QDir().mkpath(destination));
    for (const Hostile hostile : {Hostile::Pipe, Hostile::EndlessDevice, Hostile::TooLarge}) {
        SCOPED_TRACE(testsupport::hostileName(hostile));
        // One byte over the limit is the smallest size that has to be refused.
        ASSERT_TRUE(testsupport::plantHostile(archive, hostile, korvel::ecs::filekinds::archive.limit + 1));
        testsupport::PipeWatch pipes;
        // Watched before the first call, so an opening by any of the three would show in opened().
        pipes.watch(archive);
        Archiver archiver;
        std::vector<std::wstring> names;
        EXPECT_LT(archiver.listArchive(archive.toStdWString(), names), 0);
        std::vector<char> data;
        EXPECT_LT(archiver.readArchiveFile(archive.toStdWString(), L"a.txt", data), 0);
        EXPECT_LT(archiver.extractArchive(archive.toStdWString(), destination.toStdWString(), {}), 0);
        // The listing does not touch the last result, so this text comes from the read or the
        // extraction.
        EXPECT_THAT(archiver.lastResult().text, testing::HasSubstr("refused, not read"));
        // Hidden entries count too; a leftover with a leading dot would otherwise pass unnoticed.
        EXPECT_TRUE(QDir(destination).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        EXPECT_TRUE(pipes.opened().isEmpty());
    }
}

TEST_F(ArchiverTest, AStopOrTheEntryLimitCutsTheListing)
{
    ASSERT_TRUE(
        writeArchive(path("five.tar.gz"), {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}, {"5", "e"}}, Format::TarGz));
    std::vector<std::wstring> names;
    // The stop is asked before an entry is taken: with "1" and "2" listed it turns true ahead of
    // "3". The names gathered so far stay, and the warning code tells the caller that the list is
    // incomplete.
    EXPECT_EQ(Archiver().listArchive(path("five.tar.gz").toStdWString(), names, [&] { return names.size() >= 2; }),
              ARCHIVE_WARN);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"1", L"2"}));

    std::vector<ArchiveEntry> many;
    // Five entries more than the limit, named from "0", so the last one kept is named
    // kMaxListedEntries - 1.
    for (int i = 0; i < Archiver::kMaxListedEntries + 5; ++i)
        many.push_back({QString::number(i), {}});
    ASSERT_TRUE(writeArchive(path("many.tar.gz"), many, Format::TarGz));
    names.clear();
    EXPECT_EQ(Archiver().listArchive(path("many.tar.gz").toStdWString(), names), ARCHIVE_WARN);
    EXPECT_EQ(names.size(), static_cast<size_t>(Archiver::kMaxListedEntries));
    EXPECT_EQ(names.back(), std::to_wstring(Archiver::kMaxListedEntries - 1));
}

// A stop turning true while the listing is inside one entry whose data takes the better part of a
// minute to decompress: the listing ends at the next block, and the stop is not asked again.
TEST_F(ArchiverTest, AStopIsHeardInsideALargeCompressedEntry)
{
    const QString backup = path("backup.tar.gz");
    ASSERT_TRUE(largearchive::writeZerosTarGz(backup, "zeros", 20 * 1024));  // 20 GiB
    // Makes sure the zeros really were compressed: the point is a small file with a very long
    // entry.
    ASSERT_LT(QFileInfo(backup).size(), 32 * 1024 * 1024);
    // The stop holds from the moment the reading has passed a point of the file (a quarter of a
    // mebibyte of it is a quarter of a gibibyte of the entry); where the reading was when the
    // listing heard it tells how much it read on. Three points, three moments of a reader's
    // own rhythm.
    for (const qint64 stopsAt : {256 * 1024, 512 * 1024, 768 * 1024}) {
        SCOPED_TRACE(stopsAt);
        std::vector<std::wstring> names;
        // The listing opens the archive itself, so its descriptor can only be looked up from
        // inside the callback.
        int reader = -1;
        qint64 heardAt = -1;
        int askedAgain = 0;
        const auto stop = [&] {
            // Once true has been given, any further call is counted, and the answer stays true so
            // that the listing still ends.
            if (heardAt >= 0) {
                ++askedAgain;
                return true;
            }
            if (reader < 0)
                reader = largearchive::descriptorOn(backup);
            const qint64 offset = largearchive::offsetOf(reader);
            if (offset < stopsAt)
                return false;
            // The offset may already be past the mark, since the reader takes the file in blocks;
            // the distance between the two is what gets measured.
            heardAt = offset;
            return true;
        };
        EXPECT_EQ(Archiver().listArchive(backup.toStdWString(), names, stop), ARCHIVE_WARN);
        // The entry's name is listed from its header, before its data is passed over, so it stays
        // although the stop came inside it.
        EXPECT_EQ(names, std::vector<std::wstring>{L"zeros"});
        // Asserted first: with heardAt still at -1 the difference below would be negative and
        // pass.
        ASSERT_GE(heardAt, stopsAt) << "the stop was never heard";
        EXPECT_LT(heardAt - stopsAt, largearchive::kReadAfterAStop) << "bytes of the file read after the stop";
        EXPECT_EQ(askedAgain, 0);
    }

    // An extraction stopped once it has begun the entry: it fails, with little of it written.
    const QString smaller = path("smaller.tar.gz");
    ASSERT_TRUE(largearchive::writeZerosTarGz(smaller, "zeros", 256));
    Archiver extracting;
    // A budget of 1 TiB against an entry of 256 MiB, so that only the stop can end this
    // extraction.
    extracting.setExtractionBudget(std::uint64_t(1) << 40);
    // The file's appearance is the signal: the callback says no until the extraction has created
    // it, which puts the stop inside the entry.
    const QString written = path("out/zeros");
    EXPECT_EQ(extracting.extractArchive(smaller.toStdWString(), path("out").toStdWString(), {},
                                        [&written] { return QFileInfo::exists(written); }),
              -35);
    EXPECT_EQ(extracting.lastResult().text, Archiver::kStoppedText);
    struct stat held = {};
    // st_blocks counts units of 512 bytes, so a file sized in advance but not filled does not look
    // large. The bound is a sixteenth of the entry.
    ASSERT_EQ(::stat(QFile::encodeName(written).constData(), &held), 0);
    EXPECT_LT(held.st_blocks * 512, 16 * 1024 * 1024);  // what was written, not the size declared
}

// A file that cannot be opened reads as empty, so comparing with empty content would not prove
// that it exists.
QByteArray readAll(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Makes the missing parent directories, and reports a short write as failure.
bool writeFile(const QString& file, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// Every file, link and directory below `dir`, by relative path (a file's digest, a link's target).
QMap<QString, QString> treeOf(const QString& dir)
{
    QMap<QString, QString> tree;
    // System brings in FIFOs and dangling links. Links to directories are listed but not entered,
    // as FollowSymlinks is not given.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QString value = "dir";
        // The link test comes first because isFile() follows links and would digest the target.
        // What is neither a link nor a regular file, a FIFO included, keeps the value "dir" and is
        // never opened, which for a FIFO could block.
        if (info.isSymLink())
            value = "-> " + QString::fromStdString(std::filesystem::read_symlink(path.toStdString()).native());
        else if (info.isFile())
            value = QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha1).toHex();
        tree.insert(QDir(dir).relativeFilePath(path), value);
    }
    return tree;
}

using Call = std::tuple<unsigned long, unsigned long, unsigned long, unsigned long, std::string>;

// The callback holds a reference, so `calls` has to outlive each operation it is passed to.
Archiver::Progress recordInto(std::vector<Call>& calls)
{
    return [&calls](unsigned long current, unsigned long total, unsigned long done, unsigned long size,
                    const std::string& path) { calls.emplace_back(current, total, done, size, path); };
}

TEST_F(ArchiverTest, ReadsOneEntryWithATrailingZeroAndTheLastOfItsName)
{
    // "dir/one.txt" is stored twice, as in a tar file that was appended to; the later copy is the
    // one to be returned.
    ASSERT_TRUE(writeArchive(
        path("a.tar.gz"),
        {{"dir", {}, ArchiveEntry::Directory}, {"dir/one.txt", "first"}, {"empty", ""}, {"dir/one.txt", "second"}},
        Format::TarGz));
    ASSERT_TRUE(writeArchive(path("dirs.tar"), {{"a", {}, ArchiveEntry::Directory}}, Format::Tar));
    struct Case
    {
        const char* archive;
        std::wstring name;
        int code;
        QByteArray data;
        int errorNumber;
    };
    // The expected data includes the added zero: "second" with length 7 takes in the literal's own
    // terminator, and the empty entry yields a single zero byte. Failures yield no bytes and error
    // number 2, and "Dir/one.txt" shows that names are matched by case.
    const Case cases[] = {
        {"a.tar.gz", L"dir/one.txt", 0, QByteArray("second", 7), 0},
        {"a.tar.gz", L"empty", 0, QByteArray(1, '\0'), 0},
        {"a.tar.gz", L"dir", -35, {}, 2},  // a directory is no file
        {"a.tar.gz", L"Dir/one.txt", -35, {}, 2},
        {"dirs.tar", L"a", -35, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + " " + QString::fromStdWString(c.name).toStdString());
        Archiver archiver;
        std::vector<char> data;
        EXPECT_EQ(archiver.readArchiveFile(path(c.archive).toStdWString(), c.name, data), c.code);
        EXPECT_EQ(QByteArray(data.data(), static_cast<int>(data.size())), c.data);
        EXPECT_EQ(archiver.lastResult().errorNumber, c.errorNumber);
        if (c.code) {
            EXPECT_EQ(archiver.lastResult().text, "no such file o directory");
        }
    }

    // The archive's claimed size decides nothing before the read limit has looked at it.
    ASSERT_TRUE(writeArchive(path("big.tar"), {{"big", QByteArray(5000, 'b')}}, Format::Tar));
    Archiver limited;
    // 4096 is below the entry's 5000 bytes: the read has to fail with nothing delivered, not with
    // the first 4096 bytes.
    limited.setReadLimit(4096);
    std::vector<char> data;
    EXPECT_EQ(limited.readArchiveFile(path("big.tar").toStdWString(), L"big", data), -35);
    EXPECT_TRUE(data.empty());
    EXPECT_NE(limited.lastResult().text, "");
}

TEST_F(ArchiverTest, ExtractsWithTheProgressOfEachEntryAndBlock)
{
    const QByteArray content(20000, 'z');
    ASSERT_TRUE(writeArchive(path("two.tar"), {{"d", {}, ArchiveEntry::Directory}, {"d/f.bin", content}}, Format::Tar));
    const QString dest = path("out");
    std::vector<Call> calls;
    Archiver archiver;
    ASSERT_EQ(archiver.extractArchive(path("two.tar").toStdWString(), dest.toStdWString(), recordInto(calls)), 0);
    EXPECT_EQ(readAll(dest + "/d/f.bin"), content);
    const std::string dirPath = (dest + "/d/").toStdString(), filePath = (dest + "/d/f.bin").toStdString();
    // Two calls for the directory, one at the start of the file, at least one block and two at its
    // end make six. Checked first, so the indexes below are in range.
    ASSERT_GE(calls.size(), 6u);
    // The arguments are current, total, done, size and path. Entries count from 1, the total is
    // known from the first call, and a directory's path ends in a slash.
    EXPECT_EQ(calls[0], Call(1, 2, 0, 0, dirPath));
    EXPECT_EQ(calls[1], Call(1, 2, 0, 0, dirPath));
    EXPECT_EQ(calls[2], Call(2, 2, 0, 0, filePath));
    unsigned long copied = 0;
    // The number of blocks is not fixed, so the sizes of the calls between the first three and the
    // last two are added up instead. Writing i + 2 keeps the unsigned comparison from wrapping.
    for (size_t i = 3; i + 2 < calls.size(); ++i) {
        EXPECT_EQ(std::get<3>(calls[i]), 20000u);
        copied += std::get<2>(calls[i]);
    }
    EXPECT_EQ(copied, 20000u);
    EXPECT_EQ(calls[calls.size() - 2], Call(2, 2, 0, 20000, filePath));  // the end of the data
    // In this closing call `done` is the whole file, whereas in the block calls it is the size of
    // one block.
    EXPECT_EQ(calls.back(), Call(2, 2, 20000, 20000, filePath));

    // A missing archive: the counting pass's failure is recorded and nothing is made.
    Archiver missing;
    // The destination must not be created when the archive cannot be read.
    EXPECT_LT(missing.extractArchive(path("none.tar").toStdWString(), path("never").toStdWString(), {}), 0);
    EXPECT_LT(missing.lastResult().code, 0);
    EXPECT_FALSE(QFileInfo::exists(path("never")));
}

TEST_F(ArchiverTest, PacksATreeThatTarAndTheArchiverReadBack)
{
    const QString tree = path("tree");
    ASSERT_TRUE(writeFile(tree + "/a/b.txt", "bee"));
    // One byte more than 8192, so that packing needs a second chunk.
    ASSERT_TRUE(writeFile(tree + "/big.bin", QByteArray(8193, 'x')));
    ASSERT_TRUE(writeFile(tree + "/empty", ""));
    ASSERT_TRUE(writeFile(tree + QString::fromUtf8("/Карта.000"), "c"));
    ASSERT_TRUE(QDir().mkpath(tree + "/a/empty-dir"));
    ASSERT_TRUE(QFile::link("b.txt", tree + "/a/link"));
    // Opening a FIFO that has no writer would block, so a packer that tried to read it would hang
    // here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree + "/fifo").constData(), 0600), 0);
    // Permissions that differ from the usual defaults, so the listing below shows that they were
    // carried over and not made up.
    ASSERT_EQ(::chmod(QFile::encodeName(tree + "/a/b.txt").constData(), 0640), 0);

    std::vector<Call> calls;
    Archiver archiver;
    ASSERT_EQ(archiver.archiveDirectory(tree.toStdWString(), path("t.tar.gz").toStdWString(), true, recordInto(calls)),
              0);
    // 8193 bytes go in two chunks; the FIFO is passed over but counted in the total.
    std::vector<unsigned long> bigChunks;
    unsigned long lastCurrent = 0;
    for (const Call& call : calls) {
        // The total covers everything below the tree: a, a/b.txt, a/empty-dir, a/link, big.bin,
        // empty, Карта.000 and fifo make 8.
        EXPECT_EQ(std::get<1>(call), 8u);
        lastCurrent = std::max(lastCurrent, std::get<0>(call));
        // Packing reports paths relative to the tree, unlike extraction, which reports the full
        // destination path.
        if (std::get<4>(call) == "big.bin")
            bigChunks.push_back(std::get<2>(call));
    }
    EXPECT_EQ(bigChunks, (std::vector<unsigned long>{8192, 1}));
    // The FIFO takes up a place in the total but gets no call with the number 8.
    EXPECT_LT(lastCurrent, 8u);

    QProcess tar;
    // A separate program reads the archive, so an error shared by the Archiver's packing and
    // unpacking cannot hide.
    tar.start("tar", {"-tvzf", path("t.tar.gz")});
    ASSERT_TRUE(tar.waitForFinished(testsupport::scaled(60000)));
    const QString listing = QString::fromUtf8(tar.readAllStandardOutput());
    EXPECT_EQ(tar.exitCode(), 0) << listing.toStdString();
    // The fields are mode, owner, size, date, time and name: 0640 shows as -rw-r-----, and "bee"
    // has size 3.
    EXPECT_TRUE(listing.contains(QRegularExpression(R"(-rw-r----- \S+ +3 \S+ \S+ a/b\.txt)"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains("a/link -> b.txt")) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QString::fromUtf8("Карта.000"))) << listing.toStdString();
    EXPECT_FALSE(listing.contains("fifo"));
    // tar shows symlinks as lrwxrwxrwx, so only files and directories are matched here.
    EXPECT_FALSE(listing.contains("-rwxrwxrwx") || listing.contains("drwxrwxrwx")) << "nothing is open to all";

    // Unpacking takes no links: a tree without them comes back whole.
    Archiver withLink;
    // The same archive that tar listed without complaint is refused because of a/link.
    EXPECT_LT(withLink.extractArchive(path("t.tar.gz").toStdWString(), path("refused").toStdWString(), {}), 0);
    EXPECT_EQ(withLink.lastResult().text, "symbolic link entry refused: a/link");
    // The link has to go before the tree is packed again, or the round trip below would be refused
    // too.
    ASSERT_TRUE(QFile::remove(tree + "/a/link"));
    ASSERT_EQ(Archiver().archiveDirectory(tree.toStdWString(), path("t2.tar.gz").toStdWString(), true, {}), 0);
    const QString back = path("back");
    ASSERT_EQ(Archiver().extractArchive(path("t2.tar.gz").toStdWString(), back.toStdWString(), {}), 0);
    QMap<QString, QString> expected = treeOf(tree);
    // The FIFO was never packed, so it is taken out of the expectation; the empty directory has to
    // come back.
    expected.remove("fifo");
    EXPECT_EQ(treeOf(back), expected);

    // What tar packs, the archiver unpacks.
    QProcess pack;
    // The opposite direction: here GNU tar is the writer and the Archiver the reader.
    pack.start("tar", {"-czf", path("by-tar.tar.gz"), "-C", tree, "a", "big.bin"});
    ASSERT_TRUE(pack.waitForFinished(testsupport::scaled(60000)));
    ASSERT_EQ(pack.exitCode(), 0);
    ASSERT_EQ(Archiver().extractArchive(path("by-tar.tar.gz").toStdWString(), path("from-tar").toStdWString(), {}), 0);
    EXPECT_EQ(readAll(path("from-tar/big.bin")), QByteArray(8193, 'x'));
    EXPECT_EQ(readAll(path("from-tar/a/b.txt")), "bee");
}

TEST_F(ArchiverTest, PackingEdgesAndTheLastResult)
{
    ASSERT_TRUE(QDir().mkpath(path("empty")));
    Archiver archiver;
    // An empty directory still gives a valid archive, which then lists as successful with no
    // names.
    ASSERT_EQ(archiver.archiveDirectory(path("empty").toStdWString(), path("e.tar.gz").toStdWString(), true, {}), 0);
    std::vector<std::wstring> names;
    EXPECT_EQ(archiver.listArchive(path("e.tar.gz").toStdWString(), names), 0);
    EXPECT_TRUE(names.empty());

    EXPECT_EQ(archiver.archiveDirectory(path("missing").toStdWString(), path("m.tar").toStdWString(), false, {}), -35);
    EXPECT_EQ(archiver.lastResult().errorNumber, ENOENT);
    EXPECT_FALSE(archiver.lastResult().text.empty());
    // The failure must not leave an archive file behind.
    EXPECT_FALSE(QFileInfo::exists(path("m.tar")));

    // A name that is not UTF-8 fails the listing with EILSEQ, whatever the locale.
    ASSERT_TRUE(QDir().mkpath(path("bad")));
    // Built as raw bytes for fopen, because 0xff and 0xfe never occur in UTF-8 and a QString could
    // not carry them unchanged.
    const std::string badName = (path("bad") + "/").toStdString() + "\xff\xfe.txt";
    std::FILE* bad = std::fopen(badName.c_str(), "w");
    ASSERT_NE(bad, nullptr);
    std::fclose(bad);
    EXPECT_EQ(archiver.archiveDirectory(path("bad").toStdWString(), path("b.tar").toStdWString(), false, {}), -35);
    EXPECT_EQ(archiver.lastResult().errorNumber, EILSEQ);
    std::remove(badName.c_str());  // Qt cannot name it to clean up

    // A later success leaves the last failure in place.
    EXPECT_EQ(archiver.archiveDirectory(path("empty").toStdWString(), path("e2.tar").toStdWString(), false, {}), 0);
    // So lastResult() describes the latest recorded failure, not the latest call; success has to
    // be read from the return code.
    EXPECT_EQ(archiver.lastResult().errorNumber, EILSEQ);
}

// Raw archives for the hostile cases: entries libarchive writes as asked, and bytes cut off.
struct RawEntry
{
    std::string name;
    // A regular file unless a case asks for something else, so a hard link is given as AE_IFREG
    // with `hardlink` filled in.
    mode_t type = AE_IFREG;
    QByteArray data = {};
    std::string link = {};  // symlink target
    std::string hardlink = {};
    // Negative means that the header gets the true length of `data`.
    la_int64_t claimedSize = -1;  // a size the data does not have
};

// Builds the archive in memory through a libarchive write callback. A `keep` above zero cuts the
// result to that many bytes; zero keeps all of it.
QByteArray rawArchive(const std::vector<RawEntry>& entries, bool gzip, size_t keep = 0)
{
    QByteArray out;
    archive* writer = archive_write_new();
    archive_write_set_format_gnutar(writer);
    if (gzip)
        archive_write_add_filter_gzip(writer);
    // Blocks of 512 bytes and an unpadded last one hand the output over in small pieces, so `keep`
    // takes effect close to its mark and not after a default block of 10240.
    archive_write_set_bytes_per_block(writer, 512);
    archive_write_set_bytes_in_last_block(writer, 1);
    struct Sink
    {
        QByteArray* out;
        size_t keep;
    } sink{&out, keep};
    archive_write_open(
        writer, &sink, nullptr,
        [](archive*, void* data, const void* buffer, size_t length) -> la_ssize_t {
            auto* s = static_cast<Sink*>(data);
            // This also ends the entry that claims a terabyte: libarchive fills up missing data
            // with zeros, and without the refusal it would try to produce all of them.
            if (s->keep && static_cast<size_t>(s->out->size()) >= s->keep)
                return -1;  // the medium was pulled: what is written is all there is
            s->out->append(static_cast<const char*>(buffer), static_cast<int>(length));
            return static_cast<la_ssize_t>(length);
        },
        nullptr);
    for (const RawEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, 0644);
        if (!e.link.empty())
            archive_entry_set_symlink(entry, e.link.c_str());
        if (!e.hardlink.empty())
            archive_entry_set_hardlink(entry, e.hardlink.c_str());
        // The size is set only for files with content of their own; a hard link refers to another
        // entry's data.
        if (e.type == AE_IFREG && e.hardlink.empty())
            archive_entry_set_size(entry, e.claimedSize >= 0 ? e.claimedSize : e.data.size());
        // A character device is described by its major and minor numbers; on Linux 1 and 3 are
        // /dev/null.
        if (e.type == AE_IFCHR)
            archive_entry_set_rdev(entry, makedev(1, 3));
        // Data follows only an accepted header, since otherwise there is no entry for it to belong
        // to.
        if (archive_write_header(writer, entry) == ARCHIVE_OK && !e.data.isEmpty())
            archive_write_data(writer, e.data.constData(), static_cast<size_t>(e.data.size()));
        archive_entry_free(entry);
    }
    // Closing writes out what is still buffered through the callback, so `sink` and `out` must be
    // alive until here.
    archive_write_close(writer);
    archive_write_free(writer);
    // The sink refuses only once `keep` has been reached, so the last accepted piece can run past
    // it and is trimmed.
    return keep ? out.left(static_cast<int>(keep)) : out;
}

TEST_F(ArchiverTest, HostileArchivesWriteNothingOutsideTheDestinationAndFail)
{
    // A sibling of the destinations made below, so "../outside/escaped" seen from any of them
    // would land here.
    const QString outside = path("outside");
    const QString sentinel = outside + "/sentinel";
    ASSERT_TRUE(writeFile(sentinel, "keep me"));
    const std::string outsideDir = outside.toStdString();
    const QByteArray good = rawArchive({{"ok.txt", AE_IFREG, "fine"}, {"more.txt", AE_IFREG, "more"}}, true);
    QByteArray bogus = rawArchive({{"ok.txt", AE_IFREG, "fine"}, {"more.txt", AE_IFREG, "more"}}, false);
    // "ok.txt" takes a header of 512 bytes and 4 of data padded to 512, so the second header
    // starts at byte 1024. Overwriting its first 100 bytes, the name field, makes its checksum
    // wrong.
    bogus.replace(512 * 2, 100, QByteArray(100, '\x7f'));  // the second header is garbage

    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const std::string escape = "../outside/escaped";
    // The initializers follow RawEntry: name, type, data, symlink target, hard link target,
    // claimed size. Several cases put a good entry first, so a failure is also required when
    // extraction had already begun well.
    const Case cases[] = {
        {"dotdot", rawArchive({{escape, AE_IFREG, "x"}}, false)},
        {"absolute", rawArchive({{outsideDir + "/absolute", AE_IFREG, "x"}}, false)},
        {"through a symlink", rawArchive({{"link", AE_IFLNK, {}, outsideDir}, {"link/through", AE_IFREG, "x"}}, false)},
        {"hardlink to an absolute path", rawArchive({{"hard", AE_IFREG, {}, {}, sentinel.toStdString()}}, false)},
        {"hardlink through a symlink",
         rawArchive({{"link", AE_IFLNK, {}, outsideDir}, {"hard", AE_IFREG, {}, {}, "link/sentinel"}}, false)},
        // Links that stay inside are refused as well: unpacked data replaces live data.
        {"symlink inside", rawArchive({{"ok.txt", AE_IFREG, "fine"}, {"link", AE_IFLNK, {}, "ok.txt"}}, false)},
        {"symlink to outside", rawArchive({{"passwd", AE_IFLNK, {}, sentinel.toStdString()}}, false)},
        {"hardlink inside", rawArchive({{"ok.txt", AE_IFREG, "fine"}, {"hard", AE_IFREG, {}, {}, "ok.txt"}}, false)},
        {"device", rawArchive({{"null", AE_IFCHR}}, false)},
        {"fifo", rawArchive({{"pipe", AE_IFIFO}}, false)},
        {"truncated gzip", good.left(good.size() / 2)},
        {"bogus header", bogus},
        {"claims a terabyte", rawArchive({{"huge", AE_IFREG, {}, {}, {}, la_int64_t(1) << 40}}, false, 4096)},
        {"name not UTF-8", rawArchive({{"bad\xff\xfe", AE_IFREG, "x"}}, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString("hostile-%1.tar").arg(c.name).replace(' ', '-'));
        ASSERT_TRUE(writeFile(file, c.bytes));
        // A destination for each case, so that nothing left by one can help or hinder the next.
        const QString dest = path("dest-" + QString(c.name).replace(' ', '-'));
        Archiver archiver;
        // 64 MiB is ample for the small entries and far below the claimed terabyte.
        archiver.setExtractionBudget(64 * 1024 * 1024);
        EXPECT_LT(archiver.extractArchive(file.toStdWString(), dest.toStdWString(), {}), 0);
        EXPECT_FALSE(archiver.lastResult().text.empty());
        // The sentinel's digest is taken from the same tree, so this line checks that no other
        // name has appeared; the next one checks the content.
        EXPECT_EQ(treeOf(outside), (QMap<QString, QString>{{"sentinel", treeOf(outside).value("sentinel")}}));
        EXPECT_EQ(readAll(sentinel), "keep me");
        // Catches an entry that climbed out of the destination by one level and landed beside it.
        EXPECT_FALSE(QFileInfo::exists(path("escaped")));
    }
}

TEST_F(ArchiverTest, AGzipBombStopsAtTheBudget)
{
    // 1 GiB of zeros packs into about a megabyte.
    const QString bomb = path("bomb.tar.gz");
    {
        archive* writer = archive_write_new();
        archive_write_set_format_gnutar(writer);
        archive_write_add_filter_gzip(writer);
        ASSERT_EQ(archive_write_open_filename(writer, QFile::encodeName(bomb).constData()), ARCHIVE_OK);
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, "zeros");
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The size has to be in the header before the data, and the loop below supplies exactly
        // that much: 1024 writes of 1 MiB from a single buffer.
        const la_int64_t size = la_int64_t(1) << 30;
        archive_entry_set_size(entry, size);
        ASSERT_EQ(archive_write_header(writer, entry), ARCHIVE_OK);
        const std::vector<char> zeros(1 << 20, 0);
        for (la_int64_t done = 0; done < size; done += static_cast<la_int64_t>(zeros.size()))
            archive_write_data(writer, zeros.data(), zeros.size());
        archive_entry_free(entry);
        archive_write_close(writer);
        archive_write_free(writer);
    }
    // Confirms that the file is tiny beside its content, so its size on disk would give no
    // warning.
    ASSERT_LT(QFileInfo(bomb).size(), 8 * 1024 * 1024);
    Archiver archiver;
    // 4 MiB against 1 GiB of content: the extraction has to count what comes out of the
    // decompressor.
    archiver.setExtractionBudget(4 * 1024 * 1024);
    EXPECT_EQ(archiver.extractArchive(bomb.toStdWString(), path("bombed").toStdWString(), {}), -35);
    EXPECT_EQ(archiver.lastResult().text, Archiver::kLimitText);
    // A partial file may remain, but not one larger than the budget.
    EXPECT_LE(QFileInfo(path("bombed/zeros")).size(), 4 * 1024 * 1024);

    // The entry budget holds the same way.
    ASSERT_TRUE(writeArchive(path("three.tar"), {{"1", "a"}, {"2", "b"}, {"3", "c"}}, Format::Tar));
    Archiver few;
    // The second argument limits the entries: three one-byte files stay well under 1024 bytes, so
    // only the third entry can exceed a limit.
    few.setExtractionBudget(1024, 2);
    EXPECT_EQ(few.extractArchive(path("three.tar").toStdWString(), path("few").toStdWString(), {}), -35);
    EXPECT_EQ(few.lastResult().text, Archiver::kLimitText);
}

}  // namespace

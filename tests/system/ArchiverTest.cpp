// Listing archives: regular files only, in the archive's order, appended; broken, missing and
// huge archives; a stop asked before each entry; the last result untouched.
#include <gtest/gtest.h>

#include <archive.h>

#include <QTemporaryDir>

#include "common/ExchangeSetFixture.h"
#include "system/archive/Archiver.h"

namespace {

using namespace exchangeset;
using korvel::ecs::Archiver;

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
    QTemporaryDir dir;
};

TEST_F(ArchiverTest, ListsTheRegularFilesOfEveryFormatInTheirOrder)
{
    const std::vector<ArchiveEntry> entries{
        {"top", {}, ArchiveEntry::Directory},
        {"top/b.txt", "bee"},
        {"top/link", {}, ArchiveEntry::Symlink, "b.txt"},
        {"top/sub/a.txt", "a"},
        {QString::fromUtf8("top/Карта.000"), "c"},
        {"empty.txt", ""},
    };
    const QStringList files{"top/b.txt", "top/sub/a.txt", QString::fromUtf8("top/Карта.000"), "empty.txt"};
    for (const auto& [name, format] :
         {std::pair{"a.tar", Format::Tar}, std::pair{"a.tar.gz", Format::TarGz}, std::pair{"a.ZIP", Format::Zip}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(writeArchive(path(name), entries, format));
        std::vector<std::wstring> names{L"kept"};
        EXPECT_EQ(Archiver().listArchive(path(name).toStdWString(), names), ARCHIVE_OK);
        auto expected = wide(files);
        expected.insert(expected.begin(), L"kept");
        EXPECT_EQ(names, expected);
    }
}

TEST_F(ArchiverTest, BrokenOrMissingArchivesListWhatTheyCanAndLeaveTheLastResult)
{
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
        {"garbage.zip", QByteArray("PK\x03\x04 nothing of a zip", 24), 0},
        {"cut.tar", whole.left(3600), 1},  // the second header is cut: the listing ends there
    };
    Archiver archiver;
    archiver.setLastResult(-30, 5, "earlier");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile out(path(c.name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        std::vector<std::wstring> names;
        EXPECT_LE(archiver.listArchive(path(c.name).toStdWString(), names), 0);
        EXPECT_EQ(names.size(), c.listed);
    }
    std::vector<std::wstring> names;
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
    EXPECT_EQ(fresh.setLastResult(-35, 2, "gone"), -35);
    EXPECT_EQ(fresh.lastResult().text, "gone");
}

TEST_F(ArchiverTest, AStopOrTheEntryLimitCutsTheListing)
{
    ASSERT_TRUE(
        writeArchive(path("five.tar.gz"), {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}, {"5", "e"}}, Format::TarGz));
    std::vector<std::wstring> names;
    int asked = 0;
    EXPECT_EQ(Archiver().listArchive(path("five.tar.gz").toStdWString(), names, [&] { return ++asked > 2; }),
              ARCHIVE_WARN);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"1", L"2"}));
    EXPECT_EQ(asked, 3);

    std::vector<ArchiveEntry> many;
    for (int i = 0; i < Archiver::kMaxListedEntries + 5; ++i)
        many.push_back({QString::number(i), {}});
    ASSERT_TRUE(writeArchive(path("many.tar.gz"), many, Format::TarGz));
    names.clear();
    EXPECT_EQ(Archiver().listArchive(path("many.tar.gz").toStdWString(), names), ARCHIVE_WARN);
    EXPECT_EQ(names.size(), static_cast<size_t>(Archiver::kMaxListedEntries));
    EXPECT_EQ(names.back(), std::to_wstring(Archiver::kMaxListedEntries - 1));
}

}  // namespace

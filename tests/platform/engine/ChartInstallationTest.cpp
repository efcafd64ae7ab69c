// The engine stand-in's chart-data services: exchange sets installed by the rules, hostile
// sets refused, archives unpacked safely, the writable storage committed whole or not at all,
// deletion, the source check and the display switch of cells.
#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FakeLayers.h"
#include "FakeSDKScene.h"
#include "FakeSdkManager.h"
#include "common/CertificateFixture.h"
#include "common/ExchangeSetFixture.h"
#include "common/KillWhenHeld.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using namespace exchangeset;
using sim::ChartStorage;

namespace {

const QString kInstallCellA = QStringLiteral("ZZ1AAAA1");
const QString kInstallCellB = QStringLiteral("ZZ1BBBB1");

SetFile installBase(const QString& cell, int edition = 1, const QString& dir = QString())
{
    const QString path = (dir.isEmpty() ? cell + QStringLiteral("/%1/0/").arg(edition) : dir) + cell + ".000";
    return {path, bytes(baseCell(cell, edition, cell == kInstallCellB ? 3.2 : 3.0))};
}

SetFile upd(const QString& cell, int edition, int number, const QJsonArray& records,
            const QString& issueDate = "2024-04-01")
{
    return {cell + QStringLiteral("/%1/%2/").arg(edition).arg(number) + cell +
                QStringLiteral(".%1").arg(number, 3, 10, QChar('0')),
            bytes(update(cell, edition, number, records, issueDate))};
}

// An update that moves buoy 2 of the cell.
SetFile move2(const QString& cell, int number, int edition = 1)
{
    return upd(cell, edition, number, {moveRecord(2, point(3.05, 54.06))});
}

std::vector<int> resultsOf(const ChartInstallationResults& results)
{
    std::vector<int> codes;
    for (const auto& cell : results.cells)
        codes.push_back(cell.result);
    return codes;
}

QString logOf(const ChartInstallationResults& results)
{
    QStringList lines;
    for (const auto& line : results.logLines)
        lines << QString::fromStdString(line);
    return lines.join('\n');
}

QStringList leftovers(const QString& storage)
{
    return QDir(storage).entryList({".staging-*", ".old-*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

class ChartInstallation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(media.isValid());
        senc().setDataRoot(root.path());
    }

    sim::FakeSencManager& senc() { return sdk.fakeSencManager(); }
    QString storage() const { return root.path() + "/enc_storage"; }

    QString writeSetNamed(const QString& name, const std::vector<SetFile>& files, const QJsonObject& flags = {})
    {
        const QString path = media.path() + "/" + name;
        EXPECT_TRUE(writeSet(path, files, flags));
        return path;
    }

    ChartInstallationResults install(const QString& path, const QString& dataset = "Test", bool* ok = nullptr)
    {
        ChartInstallationResults results;
        results.result = IR_NotInstalled;
        const bool done = senc().installChartData(path.toStdWString(), dataset.toStdWString(), results);
        if (ok)
            *ok = done;
        return results;
    }

    std::shared_ptr<sim::FakeChartCell> cell(const QString& name, const QString& dataset = "Test")
    {
        return cellIn(senc(), name, dataset);
    }

    static std::shared_ptr<sim::FakeChartCell> cellIn(sim::FakeSencManager& manager, const QString& name,
                                                      const QString& dataset = "Test")
    {
        for (const auto& d : manager.chartStore()->datasets()) {
            if (d->name != dataset)
                continue;
            for (const auto& c : d->cells) {
                if (c->name == name)
                    return c;
            }
        }
        return nullptr;
    }

    sim::FakeSdkManager sdk;
    QTemporaryDir root;
    QTemporaryDir media;
    int sets = 0;
};

struct RulesCase
{
    const char* name;
    std::vector<std::vector<SetFile>> before;  // installed first, each a set
    std::vector<SetFile> files;
    QJsonObject flags;
    std::vector<int> results;
    int overall;
    const char* logged;  // a log line holds this ("" for none expected)
    int edition;  // cell A afterwards; -1 not installed
    int update;
};

TEST_F(ChartInstallation, FilesAreInstalledByTheRules)
{
    const QJsonObject truncated{{"note", "cut"}};
    const RulesCase cases[] = {
        {"clean base and two updates",
         {},
         {installBase(kInstallCellA), move2(kInstallCellA, 1),
          upd(kInstallCellA, 1, 2, {insertRecord(buoy(9, 3.07, 54.07, "new"))})},
         {},
         {27, 27, 27},
         27,
         "",
         1,
         2},
        {"gap",
         {},
         {installBase(kInstallCellA), move2(kInstallCellA, 2)},
         {},
         {27, 22},
         22,
         "ZZ1AAAA1.002: non-sequential update, expected 1",
         1,
         0},
        {"update of another edition",
         {},
         {installBase(kInstallCellA), move2(kInstallCellA, 1, 2)},
         {},
         {27, 31},
         31,
         "ZZ1AAAA1.001: update of edition 2, the installed edition is 1",
         1,
         0},
        {"replay",
         {{installBase(kInstallCellA), move2(kInstallCellA, 1)}},
         {installBase(kInstallCellA), move2(kInstallCellA, 1)},
         {},
         {33, 33},
         33,
         "ZZ1AAAA1.001: update 1 is installed already",
         1,
         1},
        {"replayed base then a new update",
         {{installBase(kInstallCellA)}},
         {installBase(kInstallCellA), move2(kInstallCellA, 1)},
         {},
         {33, 27},
         33,
         "ZZ1AAAA1.000: edition 1 is installed already",
         1,
         1},
        {"cancellation",
         {},
         {installBase(kInstallCellA), upd(kInstallCellA, 0, 1, {})},
         {},
         {27, 32},
         32,
         "ZZ1AAAA1.001: the cell is cancelled",
         1,
         0},
        {"encrypted without a certificate",
         {},
         {installBase(kInstallCellA), move2(kInstallCellA, 1)},
         {{"encrypted", true}},
         {4, 22},
         4,
         "encrypted, and no SA certificate is installed",
         -1,
         0},
        {"bad signature",
         {},
         {installBase(kInstallCellA)},
         {{"signatureOk", false}},
         {8},
         8,
         "the signature is invalid",
         -1,
         0},
        {"bad CRC flag", {}, {installBase(kInstallCellA)}, {{"crcOk", false}}, {15}, 15, "the CRC is incorrect", -1, 0},
        {"CRC mismatch",
         {},
         {installBase(kInstallCellA)},
         {{"crc32", QJsonObject{{installBase(kInstallCellA).path, "00000000"}}}},
         {15},
         15,
         "ZZ1AAAA1.000: CRC mismatch",
         -1,
         0},
        {"not authenticated by the IHO",
         {},
         {installBase(kInstallCellA), move2(kInstallCellA, 1)},
         {{"iho", false}},
         {25, 25},
         25,
         "not authenticated by the IHO",
         1,
         1},
        {"truncated cell beside a good one",
         {},
         {installBase(kInstallCellA), {installBase(kInstallCellB).path, installBase(kInstallCellB).data.left(40)}},
         {},
         {27, 15},
         15,
         "ZZ1BBBB1.000: not read:",
         1,
         0},
        {"record naming a feature the cell lacks",
         {},
         {installBase(kInstallCellA), upd(kInstallCellA, 1, 1, {deleteRecord(99)}), move2(kInstallCellA, 2)},
         {},
         {27, 15, 22},
         15,
         "DELETE names feature 99, which the cell lacks",
         1,
         0},
        {"a cell's files by number",
         {},
         {move2(kInstallCellA, 1), installBase(kInstallCellB), installBase(kInstallCellA)},
         {},
         {27, 27, 27},
         27,
         "",
         1,
         1},
        {"a new edition replaces the cell",
         {{installBase(kInstallCellA), move2(kInstallCellA, 1)}},
         {installBase(kInstallCellA, 2)},
         {},
         {27},
         27,
         "",
         2,
         0},
        {"a lower edition",
         {{installBase(kInstallCellA, 2)}},
         {installBase(kInstallCellA, 1)},
         {},
         {33},
         33,
         "edition 2 is installed already",
         2,
         0},
        {"update without its base", {}, {move2(kInstallCellA, 1)}, {}, {22}, 22, "the cell is not installed", -1, 0},
        {"a base holding another cell",
         {},
         {{installBase(kInstallCellA).path, installBase(kInstallCellB).data}},
         {},
         {15},
         15,
         "it holds cell ZZ1BBBB1",
         -1,
         0},
        {"an update holding another number",
         {},
         {installBase(kInstallCellA), {move2(kInstallCellA, 1).path, move2(kInstallCellA, 2).data}},
         {},
         {27, 15},
         15,
         "it holds update 2",
         1,
         0},
        {"an update that is no JSON",
         {},
         {installBase(kInstallCellA), {move2(kInstallCellA, 1).path, "{"}},
         {},
         {27, 15},
         15,
         "not JSON",
         1,
         0},
        {"an update breaking the cell form",
         {},
         {installBase(kInstallCellA), upd(kInstallCellA, 1, 1, {moveRecord(2, {{"type", "Blob"}})})},
         {},
         {27, 15},
         15,
         "unsupported geometry",
         1,
         0},
    };
    for (const RulesCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseRoot;
        senc().setDataRoot(caseRoot.path());
        for (const auto& files : c.before) {
            bool ok = false;
            install(writeSetNamed(QString::number(++sets), files), "Test", &ok);
            ASSERT_TRUE(ok);
        }
        bool ok = false;
        const auto results = install(writeSetNamed(QString::number(++sets), c.files, c.flags), "Test", &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(resultsOf(results), c.results);
        EXPECT_EQ(results.result, c.overall);
        EXPECT_TRUE(logOf(results).contains(c.logged)) << logOf(results).toStdString();
        if (!*c.logged) {
            EXPECT_TRUE(results.logLines.empty()) << logOf(results).toStdString();
        }
        const auto installed = cell(kInstallCellA);
        EXPECT_EQ(installed ? installed->edition : -1, c.edition);
        if (installed) {
            EXPECT_EQ(installed->update, c.update);
        }
        // What the stand-in holds is what a fresh one reads back.
        sim::FakeSdkManager reread;
        reread.fakeSencManager().setDataRoot(caseRoot.path());
        const auto stored = cellIn(reread.fakeSencManager(), kInstallCellA);
        EXPECT_EQ(stored ? stored->update : -1, installed ? installed->update : -1);
    }
}

TEST_F(ChartInstallation, UpdatesAreKeptInTheHistoryAndBesideTheCell)
{
    const auto results =
        install(writeSetNamed("set", {installBase(kInstallCellA), move2(kInstallCellA, 1),
                                      upd(kInstallCellA, 1, 2,
                                          {insertRecord(buoy(9, 3.07, 54.07, "Fresh")),
                                           modifyRecord(3, {{"OBJNAM", "Renamed"}}), deleteRecord(1)})}));
    ASSERT_EQ(results.result, 27);
    const auto installed = cell(kInstallCellA);
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->dataset, "Test");
    ASSERT_EQ(installed->history.size(), 3u);
    EXPECT_EQ(installed->history[0].updateNumber, 0u);
    const auto& second = installed->history[2];
    EXPECT_EQ(second.editionNumber, 1u);
    EXPECT_EQ(second.updateNumber, 2u);
    EXPECT_EQ(second.information, L"update 2");
    ASSERT_EQ(second.records.size(), 3u);
    EXPECT_EQ(second.records[0].operation, "INSERT");
    EXPECT_EQ(second.records[0].objectName, L"Fresh");
    ASSERT_EQ(second.records[0].geometry.size(), 1u);
    EXPECT_DOUBLE_EQ(second.records[0].geometry[0].latitude(), 54.07);
    EXPECT_EQ(second.records[1].objectName, L"Renamed");
    EXPECT_EQ(second.records[2].operation, "DELETE");
    EXPECT_EQ(second.records[2].objectName, L"DEPARE");
    EXPECT_EQ(installed->history[1].records.at(0).operation, "MOVE");
    EXPECT_EQ(installed->features.size(), 3u);  // buoys 2, 3 and 9; the depth area went

    const QString kept = storage() + "/Test/" + kInstallCellA;
    EXPECT_EQ(QDir(kept).entryList(QDir::Files),
              (QStringList{kInstallCellA + ".000", kInstallCellA + ".001", kInstallCellA + ".002"}));
    // A new edition starts the kept files afresh.
    install(writeSetNamed("edition2", {installBase(kInstallCellA, 2)}));
    EXPECT_EQ(QDir(kept).entryList(QDir::Files), (QStringList{kInstallCellA + ".000"}));
    EXPECT_EQ(cell(kInstallCellA)->history.size(), 1u);
}

TEST_F(ChartInstallation, ACancelledCellIsWithdrawnFromTheUpdatesIssueDate)
{
    install(writeSetNamed("set", {installBase(kInstallCellA), upd(kInstallCellA, 0, 1, {}, "2024-06-01")}));
    const auto installed = cell(kInstallCellA);
    ASSERT_TRUE(installed);
    const qint64 cancelled = QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    int status = -1;
    ASSERT_TRUE(installed->getCurrency(cancelled - 1, status));
    EXPECT_NE(status, IChartCell::Withdrawn);
    ASSERT_TRUE(installed->getCurrency(cancelled, status));
    EXPECT_EQ(status, IChartCell::Withdrawn);
    EXPECT_TRUE(installed->history.back().canceled);
}

TEST_F(ChartInstallation, EncryptedDataNeedsAnUnexpiredInstalledCertificate)
{
    qint64 now = 1'700'000'000'000;
    senc().setClock([&now] { return now; });
    const QString file = media.path() + "/SA.CRT";
    ASSERT_TRUE(certfixture::write(file, "IHO", now, 3'600'000));
    auto installEncrypted = [&] {
        return resultsOf(install(
            writeSetNamed(QString::number(++sets), {installBase(kInstallCellA, 1 + sets)}, {{"encrypted", true}})));
    };
    EXPECT_EQ(installEncrypted(), std::vector<int>{4});
    SACertInstallationResults installed;
    ASSERT_TRUE(senc().installCertificateFile(file.toStdWString(), installed));
    EXPECT_EQ(installEncrypted(), std::vector<int>{27});
    // The only certificate has expired since.
    now += 7'200'000;
    EXPECT_EQ(installEncrypted(), std::vector<int>{21});
}

TEST_F(ChartInstallation, HostileEntriesAreRefusedAndNothingOutsideTheSetIsRead)
{
    // A valid cell outside the set, and ways to name it from inside.
    const QString canary = "ZZ9CANRY";
    ASSERT_TRUE(writeSet(media.path() + "/canary", {installBase(canary, 1, QString())}));
    const QString canaryFile = media.path() + "/canary/" + installBase(canary).path;
    const QString set = media.path() + "/set";
    ASSERT_TRUE(QDir().mkpath(set));
    ASSERT_TRUE(QFile::link(media.path() + "/canary/" + canary, set + "/link"));
    ASSERT_TRUE(QFile::link(canaryFile, set + "/ZZ9LINK1.000"));
    const QStringList entries{"../canary/" + installBase(canary).path,
                              canaryFile,
                              "a//" + canary + ".000",
                              "A\\" + canary + ".000",
                              "zz9canry.000",
                              canary + ".0001",
                              "link/1/0/" + canary + ".000",
                              "ZZ9LINK1.000",
                              "",
                              "./" + canary + ".000",
                              QString(65, 'a') + "/" + canary + ".000"};
    QJsonArray files;
    for (const QString& entry : entries)
        files.append(entry);
    ASSERT_TRUE(writeSet(set, {installBase(kInstallCellA)}, {{"files", files}}));
    const auto results = install(set);
    ASSERT_EQ(results.cells.size(), static_cast<size_t>(entries.size()));
    for (const auto& entry : results.cells)
        EXPECT_EQ(entry.result, 15) << QString::fromStdWString(entry.cellName).toStdString();
    EXPECT_EQ(results.logLines.size(), results.cells.size());
    EXPECT_TRUE(logOf(results).contains("is a symbolic link")) << logOf(results).toStdString();
    EXPECT_TRUE(logOf(results).contains("absolute path"));
    EXPECT_EQ(cell(canary), nullptr);
    EXPECT_EQ(cell("ZZ9LINK1"), nullptr);
    EXPECT_FALSE(QFileInfo::exists(storage() + "/Test"));
}

TEST_F(ChartInstallation, ACatalogueThatDoesNotReadInstallsNothing)
{
    const QByteArray good = bytes(catalogue({installBase(kInstallCellA)}));
    struct Case
    {
        const char* name;
        QByteArray catalogue;
        const char* why;
    };
    const Case cases[] = {
        {"over 1 MiB", good + QByteArray(1 << 20, ' '), "larger than"},
        {"not JSON", "{\"files\": [", "not JSON"},
        {"no file list", "{\"kinds\": 1}", "no file list"},
        {"a list of numbers", "{\"files\": [1]}", "not a text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString set = media.path() + "/" + QString::number(++sets);
        ASSERT_TRUE(writeSet(set, {installBase(kInstallCellA)}, {}, c.catalogue));
        bool ok = true;
        const auto results = install(set, "Test", &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(results.result, 28);
        EXPECT_TRUE(results.cells.empty());
        ASSERT_EQ(results.logLines.size(), 1u);
        EXPECT_TRUE(logOf(results).startsWith("CATALOG.031: ")) << logOf(results).toStdString();
        EXPECT_TRUE(logOf(results).contains(c.why)) << logOf(results).toStdString();
    }
    // Missing, or a symbolic link to a good one.
    const QString set = media.path() + "/nocatalogue";
    ASSERT_TRUE(writeSet(set, {installBase(kInstallCellA)}));
    ASSERT_TRUE(QFile::remove(set + "/CATALOG.031"));
    bool ok = true;
    EXPECT_EQ(logOf(install(set, "Test", &ok)), "CATALOG.031: missing");
    EXPECT_FALSE(ok);
    ASSERT_TRUE(writeSet(media.path() + "/real", {installBase(kInstallCellA)}));
    ASSERT_TRUE(QFile::link(media.path() + "/real/CATALOG.031", set + "/CATALOG.031"));
    EXPECT_EQ(logOf(install(set, "Test", &ok)), "CATALOG.031: CATALOG.031 is a symbolic link");
    EXPECT_EQ(cell(kInstallCellA), nullptr);
}

// A catalogue that reads but lists no file: nothing installed is no success.
TEST_F(ChartInstallation, ACatalogueOfNoFileIsNothingToInstall)
{
    const QString set = media.path() + "/empty";
    ASSERT_TRUE(writeSet(set, {}, {}, R"({"kinds": 1, "files": []})"));
    bool ok = true;
    const auto results = install(set, "Test", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(results.result, 28);
    EXPECT_TRUE(results.cells.empty());
    EXPECT_EQ(logOf(results), "nothing to install: the set holds no cell");
    EXPECT_FALSE(QFileInfo::exists(storage() + "/Test"));
}

TEST_F(ChartInstallation, ArchivesAreUnpackedIntoThePrivateStorage)
{
    const QString set = writeSetNamed("set", {installBase(kInstallCellA), move2(kInstallCellA, 1)});
    struct Case
    {
        const char* file;
        Format format;
        QString prefix;
    };
    const Case cases[] = {
        {"set.tar.gz", Format::TarGz, ""},
        {"SET.TAR", Format::Tar, "outer/ENC_ROOT/"},
        {"set.zip", Format::Zip, "ENC_ROOT/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir caseRoot;
        senc().setDataRoot(caseRoot.path());
        const QString archive = media.path() + "/" + c.file;
        ASSERT_TRUE(writeArchive(archive, entriesOf(set, c.prefix), c.format));
        bool ok = false;
        const auto results = install(archive, "Test", &ok);
        EXPECT_TRUE(ok) << logOf(results).toStdString();
        EXPECT_EQ(resultsOf(results), (std::vector<int>{27, 27}));
        EXPECT_TRUE(leftovers(caseRoot.path() + "/enc_storage").isEmpty());
    }
}

TEST_F(ChartInstallation, AnUnsafeArchiveIsRefusedWhole)
{
    const std::vector<ArchiveEntry> good = entriesOf(writeSetNamed("set", {installBase(kInstallCellA)}));
    auto with = [&](ArchiveEntry extra) {
        auto entries = good;
        entries.push_back(std::move(extra));
        return entries;
    };
    struct Case
    {
        const char* name;
        std::vector<ArchiveEntry> entries;
        sim::ArchiveLimits limits;
        const char* why;
    };
    const Case cases[] = {
        {"symbolic link", with({"link", {}, ArchiveEntry::Symlink, "/etc"}), {}, "neither a file nor a directory"},
        {"hard link", with({"hard", {}, ArchiveEntry::Hardlink, "CATALOG.031"}), {}, "neither a file nor a directory"},
        {"climbing name", with({"../evil.txt", "x"}), {}, "unsafe entry name"},
        {"absolute name", with({media.path() + "/absolute.txt", "x"}), {}, "unsafe entry name"},
        {"too many entries", good, {1, qint64(64) << 20, qint64(1) << 30}, "more than 1 entries"},
        {"a file too large", good, {10000, 100, qint64(1) << 30}, "larger than 100 bytes"},
        {"too much in all", good, {10000, qint64(64) << 20, 300}, "more than 300 bytes in all"},
        {"no exchange set", {{"readme.txt", "x"}}, {}, "it holds no exchange set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        senc().setArchiveLimits(c.limits);
        const QString archive = media.path() + "/" + QString::number(++sets) + ".tar.gz";
        ASSERT_TRUE(writeArchive(archive, c.entries, Format::TarGz));
        bool ok = true;
        const auto results = install(archive, "Test", &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(results.result, 28);
        EXPECT_TRUE(logOf(results).startsWith("archive refused: ")) << logOf(results).toStdString();
        EXPECT_TRUE(logOf(results).contains(c.why)) << logOf(results).toStdString();
        EXPECT_EQ(cell(kInstallCellA), nullptr);
        EXPECT_TRUE(leftovers(storage()).isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(media.path() + "/evil.txt"));
    EXPECT_FALSE(QFileInfo::exists(media.path() + "/absolute.txt"));

    QFile corrupt(media.path() + "/corrupt.zip");
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write(QByteArray("PK\x03\x04 this is no zip"));
    corrupt.close();
    bool ok = true;
    EXPECT_TRUE(logOf(install(corrupt.fileName(), "Test", &ok)).startsWith("archive refused: "));
    EXPECT_FALSE(ok);
}

TEST_F(ChartInstallation, SourcesThatAreNoExchangeSet)
{
    const QString set = writeSetNamed("set", {installBase(kInstallCellA)});
    ASSERT_TRUE(QFile::link(set, media.path() + "/linked"));
    QFile plain(media.path() + "/plain.txt");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case
    {
        QString path;
        const char* why;
    };
    for (const Case& c :
         {Case{media.path() + "/linked", "a symbolic link is not followed"},
          Case{plain.fileName(), "neither a directory nor an archive"}, Case{media.path() + "/gone", "missing"}}) {
        bool ok = true;
        const auto results = install(c.path, "Test", &ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(logOf(results).contains(c.why)) << logOf(results).toStdString();
    }
}

TEST_F(ChartInstallation, DatasetNamesTheEngineTakes)
{
    const QString set = writeSetNamed("set", {installBase(kInstallCellA)});
    for (const QString& name : {QString(), QString("a/b"), QString(".."), QString(41, 'x'), QString("x y"),
                                QString(".staging-x"), QString("a~b")}) {
        bool ok = true;
        const auto results = install(set, name, &ok);
        EXPECT_FALSE(ok) << name.toStdString();
        EXPECT_TRUE(logOf(results).startsWith("invalid dataset name")) << name.toStdString();
    }
    EXPECT_TRUE(QDir(storage()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    const QString cyrillic = QString::fromUtf8("Карты_Ёё-1");
    bool ok = false;
    install(set, cyrillic, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(QFileInfo(storage() + "/" + cyrillic).isDir());
    EXPECT_NE(cell(kInstallCellA, cyrillic), nullptr);
}

TEST_F(ChartInstallation, WithoutADataRootTheStorageIsReadOnly)
{
    sim::FakeSdkManager readOnly;
    ChartInstallationResults results;
    results.result = 28;
    EXPECT_FALSE(readOnly.fakeSencManager().installChartData(
        writeSetNamed("set", {installBase(kInstallCellA)}).toStdWString(), L"Test", results));
    EXPECT_EQ(logOf(results), "chart storage is read-only");
    std::vector<std::shared_ptr<IChartDataSet>> datasets;
    ASSERT_TRUE(readOnly.sencManager()->getDatasets(datasets));
    ASSERT_FALSE(datasets.empty());
    ChartInstallationResults deleted;
    EXPECT_FALSE(readOnly.fakeSencManager().deleteCharts(datasets.front(), nullptr, deleted));
    EXPECT_EQ(logOf(deleted), "chart storage is read-only");
}

TEST_F(ChartInstallation, AFailedCommitKeepsTheInstalledCharts)
{
    install(writeSetNamed("first", {installBase(kInstallCellA)}));
    const QString next = writeSetNamed("next", {move2(kInstallCellA, 1), installBase(kInstallCellB)});
    const auto before = snapshot(storage());
    struct Case
    {
        const char* name;
        ChartStorage::Step step;
        int pass;
    };
    const Case cases[] = {
        {"staging", ChartStorage::Step::Stage, 0},
        {"first file", ChartStorage::Step::Write, 0},
        {"a later file", ChartStorage::Step::Write, 2},
        {"swap", ChartStorage::Step::Swap, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto passed = std::make_shared<int>(0);
        senc().setCommitFault([c, passed](ChartStorage::Step step) {
            return step == c.step && (*passed)++ >= c.pass ? QStringLiteral("injected") : QString();
        });
        bool ok = true;
        const auto results = install(next, "Test", &ok);
        EXPECT_FALSE(ok);
        ASSERT_EQ(results.cells.size(), 2u);
        for (const auto& entry : results.cells) {
            EXPECT_EQ(entry.result, 28);
            EXPECT_FALSE(entry.warning);
        }
        EXPECT_EQ(results.result, 28);
        EXPECT_TRUE(logOf(results).contains("could not write the chart storage: injected"))
            << logOf(results).toStdString();
        EXPECT_EQ(snapshot(storage()), before);
        EXPECT_EQ(cell(kInstallCellA)->update, 0);
        EXPECT_EQ(cell(kInstallCellB), nullptr);
    }
    // A failure after the swap leaves the change in place; the old copy goes at the next load.
    senc().setCommitFault(
        [](ChartStorage::Step step) { return step == ChartStorage::Step::Cleanup ? "injected" : QString(); });
    bool ok = false;
    install(next, "Test", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(leftovers(storage()).size(), 1);
    sim::FakeSdkManager reread;
    reread.fakeSencManager().setDataRoot(root.path());
    EXPECT_TRUE(leftovers(storage()).isEmpty());
    EXPECT_EQ(cellIn(reread.fakeSencManager(), kInstallCellA)->update, 1);
    EXPECT_NE(cellIn(reread.fakeSencManager(), kInstallCellB), nullptr);
}

// Runs `change` in a child that is held at `step` of the commit, then kills it there.
bool killDuringCommit(const QString& root, ChartStorage::Step held,
                      const std::function<void(sim::FakeSencManager&)>& change)
{
    return testsupport::killWhenHeld([&](const std::function<void()>& hold) {
        sim::FakeSdkManager sdk;
        auto& senc = sdk.fakeSencManager();
        senc.setDataRoot(root);
        senc.setCommitFault([&](ChartStorage::Step step) {
            if (step == held)
                hold();
            return QString();
        });
        change(senc);
    });
}

TEST_F(ChartInstallation, AKilledChangeLeavesTheOldOrTheNewDataset)
{
    using Step = ChartStorage::Step;
    const QString first = writeSetNamed("first", {installBase(kInstallCellA)});
    const QString next = writeSetNamed("next", {move2(kInstallCellA, 1), installBase(kInstallCellB)});
    struct Case
    {
        const char* name;
        Step step;
        bool deletion;
        bool changed;
    };
    const Case cases[] = {
        {"install, staging", Step::Stage, false, false},        {"install, writing", Step::Write, false, false},
        {"install, before the swap", Step::Swap, false, false}, {"install, after the swap", Step::Cleanup, false, true},
        {"delete, before the rename", Step::Swap, true, false}, {"delete, after the rename", Step::Cleanup, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseRoot;
        senc().setDataRoot(caseRoot.path());
        install(first);
        ASSERT_NE(cell(kInstallCellA), nullptr);
        ASSERT_TRUE(killDuringCommit(caseRoot.path(), c.step, [&](sim::FakeSencManager& engine) {
            ChartInstallationResults results;
            if (c.deletion)
                engine.deleteCharts(engine.chartStore()->datasets().front(), nullptr, results);
            else
                engine.installChartData(next.toStdWString(), L"Test", results);
        }));
        sim::FakeSdkManager fresh;
        fresh.fakeSencManager().setDataRoot(caseRoot.path());
        EXPECT_TRUE(leftovers(caseRoot.path() + "/enc_storage").isEmpty());
        const auto a = cellIn(fresh.fakeSencManager(), kInstallCellA);
        const auto b = cellIn(fresh.fakeSencManager(), kInstallCellB);
        if (c.deletion) {
            EXPECT_EQ(a == nullptr, c.changed);
        } else {
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->update, c.changed ? 1 : 0);
            EXPECT_EQ(b != nullptr, c.changed);
        }
    }
}

TEST_F(ChartInstallation, DeletesACellOrAWholeDataset)
{
    install(writeSetNamed("set", {installBase(kInstallCellA), move2(kInstallCellA, 1), installBase(kInstallCellB)}));
    auto dataset = senc().chartStore()->datasets().front();
    ChartInstallationResults results;
    results.result = 28;
    ASSERT_TRUE(senc().deleteCharts(dataset, cell(kInstallCellA), results));
    EXPECT_EQ(results.result, 29);
    ASSERT_EQ(results.cells.size(), 1u);
    EXPECT_EQ(results.cells[0].cellName, kInstallCellA.toStdWString());
    EXPECT_EQ(results.cells[0].update, 1u);
    EXPECT_EQ(results.cells[0].result, 29);
    EXPECT_EQ(cell(kInstallCellA), nullptr);
    EXPECT_NE(cell(kInstallCellB), nullptr);
    EXPECT_FALSE(QFileInfo::exists(storage() + "/Test/" + kInstallCellA + ".geojson"));
    EXPECT_FALSE(QFileInfo::exists(storage() + "/Test/" + kInstallCellA));

    // Failures change nothing.
    auto stale = std::make_shared<sim::FakeChartDataSet>();
    stale->name = "Nowhere";
    ChartInstallationResults failed;
    EXPECT_FALSE(senc().deleteCharts(stale, nullptr, failed));
    EXPECT_FALSE(
        senc().deleteCharts(senc().chartStore()->datasets().front(), std::make_shared<sim::FakeChartCell>(), failed));
    senc().setCommitFault(
        [](ChartStorage::Step step) { return step == ChartStorage::Step::Swap ? "injected" : QString(); });
    EXPECT_FALSE(senc().deleteCharts(senc().chartStore()->datasets().front(), cell(kInstallCellB), failed));
    EXPECT_FALSE(senc().deleteCharts(senc().chartStore()->datasets().front(), nullptr, failed));
    EXPECT_NE(cell(kInstallCellB), nullptr);
    senc().setCommitFault({});

    ChartInstallationResults whole;
    whole.result = 28;
    ASSERT_TRUE(senc().deleteCharts(senc().chartStore()->datasets().front(), nullptr, whole));
    EXPECT_EQ(whole.result, 29);
    EXPECT_TRUE(whole.cells.empty());
    EXPECT_TRUE(senc().chartStore()->datasets().empty());
    EXPECT_FALSE(QFileInfo::exists(storage() + "/Test"));
    EXPECT_TRUE(leftovers(storage()).isEmpty());
}

TEST_F(ChartInstallation, TheSourceCheckTellsKindAndEncryption)
{
    auto dir = [&](const QString& name) { return media.path() + "/" + name; };
    ASSERT_TRUE(writeSet(dir("enc"), {installBase(kInstallCellA)}, {{"kinds", 5}, {"encrypted", true}}));
    ASSERT_TRUE(writeSet(dir("kind0"), {installBase(kInstallCellA)}, {{"kinds", 0}}));
    ASSERT_TRUE(writeSet(dir("broken"), {installBase(kInstallCellA)}, {}, "not json"));
    ASSERT_TRUE(QDir().mkpath(dir("x/senc")));
    QFile cellFile(dir("x/senc/" + kInstallCellA + ".geojson"));
    ASSERT_TRUE(cellFile.open(QIODevice::WriteOnly));
    cellFile.write(bytes(baseCell(kInstallCellA)));
    cellFile.close();
    ASSERT_TRUE(QDir().mkpath(dir("y/senc")));
    ASSERT_TRUE(QDir().mkpath(dir("empty")));
    ASSERT_TRUE(QFile::link(dir("enc"), dir("linked")));
    ASSERT_TRUE(QDir().mkpath(dir("linkedcatalogue")));
    ASSERT_TRUE(QFile::link(dir("enc/CATALOG.031"), dir("linkedcatalogue/CATALOG.031")));
    struct Case
    {
        QString path;
        bool source;
        int kinds;
        int encryption;
    };
    const Case cases[] = {
        {dir("enc"), true, 5, 2},
        {dir("kind0"), true, 0, 1},
        {dir("broken"), true, 1, 0},
        {dir("x/senc"), true, 4, 1},
        {dir("y/senc"), false, 0, 0},
        {dir("empty"), false, 0, 0},
        {dir("linked"), false, 0, 0},
        {dir("linkedcatalogue"), false, 0, 0},
        {dir("enc/CATALOG.031"), false, 0, 0},
        {dir("gone"), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        std::shared_ptr<IChartSourceInfo> info;
        EXPECT_EQ(senc().checkChartSource(c.path.toStdWString(), info), c.source);
        if (!c.source)
            continue;
        ASSERT_TRUE(info);
        EXPECT_EQ(info->getChartTypes(), c.kinds);
        EXPECT_EQ(info->getEncryption(), c.encryption);
    }
    // A "senc" directory installs as a copy of its cells.
    const auto results = install(dir("x/senc"));
    EXPECT_EQ(resultsOf(results), std::vector<int>{27});
    EXPECT_EQ(resultsOf(install(dir("x/senc"))), std::vector<int>{33});
}

TEST_F(ChartInstallation, DisplaySwitchAndFramesOutliveANewStore)
{
    auto scene = std::make_shared<sim::FakeSDKScene>();
    scene->setName("main");
    ASSERT_TRUE(scene->addCustomLayer(10));
    senc().setScenes({scene.get(), nullptr});
    install(writeSetNamed("first", {installBase(kInstallCellA), installBase(kInstallCellB)}));
    EXPECT_EQ(scene->chartStore(), senc().chartStore());
    ASSERT_TRUE(senc().hideCells({cell(kInstallCellA)}));
    auto* layer = dynamic_cast<sim::FakeCellBoundaryLayer*>(scene->getLayer(10));
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->showCellBoundaries({cell(kInstallCellA)}));
    const auto old = cell(kInstallCellA);

    install(writeSetNamed("next", {move2(kInstallCellA, 1)}));
    const auto renewed = cell(kInstallCellA);
    ASSERT_NE(renewed, old);
    EXPECT_EQ(renewed->update, 1);
    EXPECT_FALSE(renewed->isVisible());
    EXPECT_TRUE(cell(kInstallCellB)->isVisible());
    EXPECT_EQ(scene->chartStore(), senc().chartStore());
    const auto frames = scene->snapshot().cellFrames;
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames.front(), renewed->extent());

    EXPECT_TRUE(senc().showCells({renewed}));
    EXPECT_TRUE(cell(kInstallCellA)->isVisible());
    EXPECT_FALSE(senc().showCells({std::make_shared<sim::FakeChartCell>()}));
    senc().setFailing("hideCells", true);
    EXPECT_FALSE(senc().hideCells({renewed}));
    EXPECT_TRUE(cell(kInstallCellA)->isVisible());
}

TEST_F(ChartInstallation, ConcurrentInstallationsRunOneAtATime)
{
    const QString one = writeSetNamed("one", {installBase(kInstallCellA), move2(kInstallCellA, 1)});
    const QString two = writeSetNamed("two", {installBase(kInstallCellB)});
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!done) {
            std::vector<std::shared_ptr<IChartDataSet>> datasets;
            if (sdk.sencManager()->getDatasets(datasets))
                ++reads;
        }
    });
    ChartInstallationResults first, second;
    std::thread a([&] { sdk.sencManager()->installChartData(one.toStdWString(), L"One", first); });
    std::thread b([&] { sdk.sencManager()->installChartData(two.toStdWString(), L"Two", second); });
    a.join();
    b.join();
    done = true;
    reader.join();
    EXPECT_EQ(first.result, 27);
    EXPECT_EQ(second.result, 27);
    EXPECT_NE(cell(kInstallCellA, "One"), nullptr);
    EXPECT_NE(cell(kInstallCellB, "Two"), nullptr);
    EXPECT_GT(reads.load(), 0);
}

TEST_F(ChartInstallation, TheShippedExchangeSetInstallsIntoAnEmptyRootAndOverTheShippedCharts)
{
    const QString shipped = testsupport::sourceDir() + "/data/exchange/skarvel/ENC_ROOT";
    const auto results = install(shipped, "Demo");
    EXPECT_EQ(resultsOf(results), (std::vector<int>{27, 27, 27, 27, 27, 27}));
    EXPECT_EQ(results.result, 27);
    const auto store = senc().chartStore();
    ASSERT_EQ(store->datasets().size(), 1u);
    EXPECT_EQ(store->datasets().front()->cells.size(), 3u);
    EXPECT_EQ(cell("ZZ5SKV01", "Demo")->update, 1);
    const auto harbour = cell("ZZ6SKV01", "Demo");
    ASSERT_TRUE(harbour);
    EXPECT_EQ(harbour->update, 2);
    ASSERT_EQ(harbour->history.size(), 3u);
    EXPECT_EQ(harbour->history[1].records.at(0).operation, "MOVE");
    EXPECT_EQ(harbour->history[1].records.at(0).objectName, L"SKH 4");
    EXPECT_EQ(harbour->history[2].records.at(0).objectName, L"Skarvel Harbour Light");

    // Over the charts the demo starts with, the two bases are there already.
    QTemporaryDir seeded;
    const QString demo = testsupport::sourceDir() + "/data/charts/enc_storage/Demo";
    ASSERT_TRUE(QDir().mkpath(seeded.path() + "/enc_storage/Demo"));
    for (const QString& file : QDir(demo).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(demo + "/" + file, seeded.path() + "/enc_storage/Demo/" + file));
    senc().setDataRoot(seeded.path());
    const auto again = install(shipped, "Demo");
    EXPECT_EQ(resultsOf(again), (std::vector<int>{33, 33, 27, 27, 27, 27}));
    EXPECT_EQ(again.result, 33);
    // The shipped cell came without its exchange-set files: it is kept as the base of its update.
    const QString kept = seeded.path() + "/enc_storage/Demo/ZZ5SKV01/";
    EXPECT_EQ(QDir(kept).entryList(QDir::Files), (QStringList{"ZZ5SKV01.000", "ZZ5SKV01.001"}));
    QFile shippedCell(demo + "/ZZ5SKV01.geojson"), keptBase(kept + "ZZ5SKV01.000");
    ASSERT_TRUE(shippedCell.open(QIODevice::ReadOnly));
    ASSERT_TRUE(keptBase.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptBase.readAll(), shippedCell.readAll());
}

}  // namespace

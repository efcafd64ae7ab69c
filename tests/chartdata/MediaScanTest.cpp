// The media scan: chart-data directories and archives, certificate files, links left out,
// broken and huge archives passed over, cancelling (inside one large compressed entry too) and a
// second start.
#include <gtest/gtest.h>

#include <thread>

#include <QSet>
#include <QSignalSpy>

#include "ChartDataFixture.h"
#include "chartdata/SencWidgetModel.h"
#include "common/LargeArchive.h"
#include "common/TestSupport.h"

// Builds a simulated USB stick in a temporary media directory and checks what SencWidgetModel
// reports for it. Tests of the findings call searchFile directly and get the results on return;
// tests of starting, cancelling and closing press the model's buttons and wait for isSearching to
// fall. Findings arrive as a type number and a text, which both collectors join into one string
// for comparison. A gate in the engine's checkChartSource call freezes a started scan at its first
// directory, so that cancelling or deleting happens at a known point.
ECS_STARTS_THREADS;

namespace {

using namespace chartdatatest;
using namespace exchangeset;
using korvel::ecs::gui::SencWidgetModel;

SetFile base(const QString& cell)
{
    return {cell + ".000", bytes(baseCell(cell))};
}

// Collects what a scan reports, on the GUI thread.
struct Found
{
    // The queued connection with context as receiver runs the lambda in the thread that created
    // this object, even when a pool thread emits. Items therefore appear only once that thread
    // processes events. context is declared after items and so destroyed first, which cuts the
    // connection before the list goes.
    explicit Found(SencWidgetModel& model)
    {
        QObject::connect(
            &model, &SencWidgetModel::fileFounded, &context,
            [this](int type, const QString& info) { items << QString::number(type) + " " + info; },
            Qt::QueuedConnection);
    }
    QStringList items;
    QObject context;
};

class MediaScan : public ::testing::Test
{
protected:
    // An empty argument gives the root of the stick, without a trailing slash, so that expected
    // paths match exactly.
    QString usb(const QString& relative = QString()) const
    {
        return env.media + "/USB" + (relative.isEmpty() ? "" : "/" + relative);
    }
    void file(const QString& relative, const QByteArray& data = "x")
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(usb(relative)).path()));
        QFile out(usb(relative));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
    }
    void archive(const QString& relative, const QStringList& entries, Format format = Format::TarGz)
    {
        std::vector<ArchiveEntry> list;
        for (const QString& entry : entries)
            list.push_back({entry, "x"});
        ASSERT_TRUE(QDir().mkpath(QFileInfo(usb(relative)).path()));
        ASSERT_TRUE(writeArchive(usb(relative), list, format));
    }
    // Starts a chart scan and holds it inside the first source check.
    bool holdScanAtTheFirstDirectory(const std::shared_ptr<sim::Gate>& gate)
    {
        // The gate has to be set before the click, otherwise the scan could pass the first check
        // unheld.
        env.senc().setGate("checkChartSource", gate);
        model.btnScanEncsClicked();
        return gate->waitHeld();
    }
    // Calls searchFile on the test thread, so the signal reaches the lambda directly and the list
    // is complete on return. The lambda refers to a local variable, so the connection must be
    // removed before leaving; a later scan would otherwise write into a dead list.
    QStringList scan(int type)
    {
        QStringList found;
        QObject::connect(&model, &SencWidgetModel::fileFounded, &model,
                         [&](int t, const QString& info) { found << QString::number(t) + " " + info; });
        model.searchFile(type, {env.media});
        QObject::disconnect(&model, &SencWidgetModel::fileFounded, &model, nullptr);
        return found;
    }

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(usb()));
        // The scans read the flag a start raises; a scan run to its end leaves it raised.
        model.btnScanCertsClicked();
        ASSERT_TRUE(waitFor([&] { return !model.isSearching(); }));
    }

    ChartDataEnv env;
    SencWidgetModel model;
};

TEST_F(MediaScan, ChartDataDirectoriesAndArchivesAreReportedOnce)
{
    // The kinds number decides the second field of the report: 5 gives "ENC SENC", 1 gives "ENC",
    // 16 gives "AML v.3", and 9 is reported with that field empty. With 0 the directory itself is
    // left out, yet the scan still descends into it and finds zero/inner.
    ASSERT_TRUE(writeSet(usb("ENC_ROOT"), {base("ZZ1AAAA1")}, {{"kinds", 5}, {"encrypted", true}}));
    ASSERT_TRUE(writeSet(usb("zero"), {}, {{"kinds", 0}}));
    ASSERT_TRUE(writeSet(usb("zero/inner"), {}, {{"kinds", 1}}));
    ASSERT_TRUE(writeSet(usb("broken"), {}, {}, "not json"));
    ASSERT_TRUE(writeSet(usb("aml"), {}, {{"kinds", 16}}));
    ASSERT_TRUE(writeSet(usb("odd"), {}, {{"kinds", 9}}));
    // The report is separated by commas, and a comma in the path is passed on unescaped.
    ASSERT_TRUE(writeSet(usb("a,b/ENC_ROOT"), {}, {}));
    ASSERT_TRUE(writeSet(usb(".hidden/ENC_ROOT"), {}, {}));
    file("sencset/senc/ZZ1AAAA1.geojson", bytes(baseCell("ZZ1AAAA1")));
    // Two matching entries in one archive must still give a single report.
    archive("sets.tar.gz", {"deep/ENC_ROOT/CATALOG.031", "other/CATALOG.031"});
    archive("OLD.TAR", {"ENC/CATALOG.031"}, Format::Tar);
    // The archive's extension may be in either case, as OLD.TAR shows, but the catalogue entry's
    // name must be in capitals, so this one is not reported.
    archive("lower.tar", {"set/catalog.031"}, Format::Tar);
    archive("cells.zip", {"data/senc/ZZ1AAAA1.geojson"}, Format::Zip);
    archive("plain.zip", {"readme.txt"}, Format::Zip);
    file("empty.tar.gz", QByteArray());
    file("corrupt.zip", "PK\x03\x04 not really");
    file("notes.txt", "CATALOG.031");
    QTemporaryDir outside;
    ASSERT_TRUE(writeSet(outside.path() + "/ENC_ROOT", {}, {}));
    ASSERT_TRUE(writeArchive(outside.path() + "/out.tar.gz", {{"ENC_ROOT/CATALOG.031", "x"}}, Format::TarGz));
    ASSERT_TRUE(QFile::link(outside.path() + "/ENC_ROOT", usb("linked-dir")));
    ASSERT_TRUE(QFile::link(outside.path() + "/out.tar.gz", usb("linked.tar.gz")));

    const QStringList found = scan(SencWidgetModel::Charts);
    const QStringList expected{
        "0 " + usb("ENC_ROOT") + ",ENC SENC,Encrypted",
        "0 " + usb("zero/inner") + ",ENC,Unencrypted",
        "0 " + usb("broken") + ",ENC,Unknown",
        "0 " + usb("aml") + ",AML v.3,Unencrypted",
        "0 " + usb("odd") + ",,Unencrypted",
        "0 " + usb("a,b/ENC_ROOT") + ",ENC,Unencrypted",
        "0 " + usb("sencset/senc") + ",SENC,Unencrypted",
        "0 " + usb("sets.tar.gz") + ",Archive,Unknown",
        "0 " + usb("OLD.TAR") + ",Archive,Unknown",
        "0 " + usb("cells.zip") + ",Archive,Unknown",
    };
    // The order of findings is left open, so sets are compared. Sets hide duplicates, which is why
    // the size is checked as well.
    EXPECT_EQ(QSet<QString>(found.begin(), found.end()), QSet<QString>(expected.begin(), expected.end()))
        << found.join("\n").toStdString();
    EXPECT_EQ(found.size(), expected.size());
}

TEST_F(MediaScan, CertificateFilesAlsoInsideArchives)
{
    file("IHO.CRT");
    file("keys/iho.crt");
    file("keys/SA.CRT.bak");
    archive("certs.zip", {"SA/IHO.CRT", "SA/readme.txt"}, Format::Zip);
    archive("lower.tar.gz", {"sa/iho.crt"});
    QTemporaryDir outside;
    QFile target(outside.path() + "/REAL.CRT");
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.close();
    ASSERT_TRUE(QFile::link(target.fileName(), usb("LINK.CRT")));
    const QStringList found = scan(SencWidgetModel::Certificates);
    // The match is on a capital .CRT anywhere in the name, so SA.CRT.bak counts and iho.crt does
    // not. A hit inside an archive is reported as the archive's path followed by the entry's path.
    const QStringList expected{"2 " + usb("IHO.CRT"), "2 " + usb("keys/SA.CRT.bak"),
                               "2 " + usb("certs.zip") + "/SA/IHO.CRT"};
    EXPECT_EQ(QSet<QString>(found.begin(), found.end()), QSet<QString>(expected.begin(), expected.end()))
        << found.join("\n").toStdString();
    for (int other : {1, 3, -1})
        EXPECT_TRUE(scan(other).isEmpty()) << other;
}

TEST_F(MediaScan, AMissingChartEngineEndsTheChartScan)
{
    ASSERT_TRUE(writeSet(usb("ENC_ROOT"), {}, {}));
    file("IHO.CRT");
    env.sdk->setSencManagerPresent(false);
    EXPECT_TRUE(scan(SencWidgetModel::Charts).isEmpty());
    EXPECT_TRUE(env.logged("searchCharts: senc manager is nullptr"));
    EXPECT_EQ(scan(SencWidgetModel::Certificates).size(), 1);  // the name scan needs no engine
    env.app->setSdkManager({});
    EXPECT_TRUE(scan(SencWidgetModel::Charts).isEmpty());
    EXPECT_TRUE(env.logged("searchCharts: sdk is nullptr"));
}

TEST_F(MediaScan, HugeAndBrokenArchivesArePassedOverAndTheScanGoesOn)
{
    std::vector<ArchiveEntry> many;
    many.reserve(200000);
    for (int i = 0; i < 200000; ++i)
        many.push_back({QStringLiteral("d/%1").arg(i), {}});
    many.push_back({"late/CATALOG.031", "x"});  // past the listing's limit
    ASSERT_TRUE(writeArchive(usb("huge.tar.gz"), many, Format::TarGz));
    file("empty.tar.gz", QByteArray());
    file("corrupt.zip", "PK\x03\x04 not really");
    ASSERT_TRUE(writeSet(usb("ENC_ROOT"), {}, {}));
    const QStringList found = scan(SencWidgetModel::Charts);
    // The archive does hold a catalogue entry, but only after 200000 others, so it goes
    // unreported. The directory's report shows that neither this archive nor the broken ones ended
    // the scan.
    EXPECT_EQ(found, QStringList{"0 " + usb("ENC_ROOT") + ",ENC,Unencrypted"});
}

TEST_F(MediaScan, StartedScansRunOnThePoolOneAtATime)
{
    ASSERT_TRUE(writeSet(usb("ENC_ROOT"), {}, {}));
    file("IHO.CRT");
    Found found(model);
    QSignalSpy searching(&model, &SencWidgetModel::isSearchingChanged);
    model.btnScanEncsClicked();
    EXPECT_TRUE(model.isSearching());
    ASSERT_TRUE(waitFor([&] { return !model.isSearching(); }));
    // One change when the scan starts and one when it ends. The spy was made after the fixture's
    // own scan, which is therefore not counted.
    EXPECT_EQ(searching.count(), 2);
    EXPECT_EQ(found.items, QStringList{"0 " + usb("ENC_ROOT") + ",ENC,Unencrypted"});
    model.btnScanCertsClicked();
    ASSERT_TRUE(waitFor([&] { return !model.isSearching(); }));
    EXPECT_EQ(found.items.last(), "2 " + usb("IHO.CRT"));
}

TEST_F(MediaScan, CancelStopsAtTheEntryBeingExaminedAndASecondStartWaits)
{
    for (const char* dir : {"one", "two", "three"})
        ASSERT_TRUE(writeSet(usb(dir), {}, {}));
    auto gate = std::make_shared<sim::Gate>();
    Found found(model);
    ASSERT_TRUE(holdScanAtTheFirstDirectory(gate));
    model.btnScanEncsClicked();  // a scan runs: nothing more starts
    model.cancelSearch();
    // Cancelling does not interrupt the engine call in progress; the scan counts as running until
    // that call returns.
    EXPECT_TRUE(model.isSearching());
    gate->open();
    ASSERT_TRUE(waitFor([&] { return !model.isSearching(); }));
    EXPECT_TRUE(found.items.isEmpty()) << found.items.join("\n").toStdString();
    // One check in total: the two other directories were not examined after the cancel, and the
    // second click started no scan of its own.
    EXPECT_EQ(env.sdk->journal().entries("ISencManager::checkChartSource").size(), 1u);
}

// A compressed backup of many gigabytes on the stick: Cancel ends either scan while it reads the
// one entry, and the model (the application closing) does not wait for the entry either. What
// the process read after the Cancel tells whether the scan read on (largearchive).
TEST_F(MediaScan, CancelEndsTheScanInsideALargeCompressedEntry)
{
    const QString backup = usb("backup.tar.gz");
    ASSERT_TRUE(largearchive::writeZerosTarGz(backup, "zeros", 20 * 1024));  // 20 GiB in about 20 MB
    // Past the entry's header, a gibibyte into its data.
    const auto insideTheEntry = [&] { return largearchive::readSoFar(backup) > 1024 * 1024; };
    // Both scans open archives, so each has to notice the cancel while decompressing and not only
    // between entries.
    for (void (SencWidgetModel::*start)() :
         {&SencWidgetModel::btnScanCertsClicked, &SencWidgetModel::btnScanEncsClicked}) {
        (model.*start)();
        ASSERT_TRUE(waitFor(insideTheEntry));
        model.cancelSearch();
        const qint64 atCancel = largearchive::bytesReadByProcess();
        EXPECT_TRUE(waitFor([&] { return !model.isSearching(); }, 10000));
        EXPECT_LT(largearchive::bytesReadByProcess() - atCancel, largearchive::kReadAfterAStop);
    }
    auto closing = std::make_unique<SencWidgetModel>();
    closing->btnScanCertsClicked();
    ASSERT_TRUE(waitFor(insideTheEntry));
    const qint64 atClose = largearchive::bytesReadByProcess();
    // Destroying the model must also stop its scan. Reading on to the end of the entry would push
    // the byte count past the limit checked next.
    closing.reset();
    EXPECT_LT(largearchive::bytesReadByProcess() - atClose, largearchive::kReadAfterAStop);
}

TEST_F(MediaScan, ADirectoryRemovedOrAThrowingEngineDuringTheScan)
{
    for (const char* dir : {"a/ENC_ROOT", "b/ENC_ROOT", "c/ENC_ROOT"})
        ASSERT_TRUE(writeSet(usb(dir), {}, {}));
    auto gate = std::make_shared<sim::Gate>();
    Found found(model);
    ASSERT_TRUE(holdScanAtTheFirstDirectory(gate));
    // Which directory the scan reached first is not known, so all three are removed while it is
    // held.
    for (const char* dir : {"a", "b", "c"})
        QDir(usb(dir)).removeRecursively();
    gate->open();
    ASSERT_TRUE(waitFor([&] { return !model.isSearching(); }));
    // The directory under examination may still be reported once its check returns; the other two
    // no longer exist.
    EXPECT_LE(found.items.size(), 1);

    env.senc().setGate("checkChartSource", nullptr);
    ASSERT_TRUE(writeSet(usb("d/ENC_ROOT"), {}, {}));
    // The exception must not leave isSearching raised, or the wait below would fail. found still
    // holds the first scan's items, so the bound of one covers both scans together.
    env.senc().setThrowing("checkChartSource", true);
    model.btnScanEncsClicked();
    ASSERT_TRUE(waitFor([&] { return !model.isSearching(); }));
    EXPECT_LE(found.items.size(), 1);
}

}  // namespace

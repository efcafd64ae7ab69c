// The engine stand-in's SA certificates (real X.509 files through OpenSSL), a cell's update
// history, rejection of updates, the update highlight of a scene and the chart data report.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "CertificateStore.h"
#include "FakeSDKScene.h"
#include "FakeSdkManager.h"
#include "common/CertificateFixture.h"
#include "common/ExchangeSetFixture.h"
#include "common/TestSupport.h"

// Drives the fake SENC manager through real files in temporary folders and checks both its answers
// and what it leaves on disk. Certificates and exchange sets are written under the media folder,
// then installed into the data root. Several tests open a second manager on the same root, which
// can only know what the first one stored there. Time comes from a fixed clock, so certificate
// expiry, history ranges and the report's creation time are repeatable.
ECS_STARTS_THREADS;

using namespace exchangeset;

namespace {

const QString C = QStringLiteral("ZZ5RECS1");
// Certificate dates are given relative to this instant, in milliseconds since the epoch.
constexpr qint64 kNow = 1'780'000'000'000;  // 2026-05-28
constexpr qint64 kDay = 86'400'000;

// Holds one manager with its own data root and media folder for each test. A fatal failure in
// SetUp keeps the test body from running, so no test works on an invalid folder.
class ChartRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(media.isValid());
        senc().setDataRoot(root.path());
        // The clock reads the member at each call, so a test that changed now would move the
        // manager's time as well.
        senc().setClock([this] { return now; });
    }

    sim::FakeSencManager& senc() { return sdk.fakeSencManager(); }

    // The name serves as both file name and certificate name. The left argument is the time
    // remaining until expiry, so a negative value gives a certificate that has already expired.
    // The pem flag picks the encoding and the matching extension.
    QString certificate(const QString& name, qint64 left, bool iho = true, bool pem = true)
    {
        const QString path = media.path() + "/" + name + (pem ? ".pem" : ".der");
        EXPECT_TRUE(certfixture::write(path, name, now, left, iho, pem));
        return path;
    }

    // Installs the cell's base and updates 1..n (each moving buoy 2 a little further east).
    void installCell(int updates)
    {
        // Update n puts buoy 2 at 3.01 + 0.01 * n: update 1 at 3.02, update 2 at 3.03. It is
        // issued in month n + 3, so update 1 dates from 2024-04-01. The zero in the date pattern
        // is fixed, so n must stay at 6 or below for a valid month.
        std::vector<SetFile> files{{C + ".000", bytes(baseCell(C))}};
        for (int n = 1; n <= updates; ++n)
            files.push_back({C + QStringLiteral(".%1").arg(n, 3, 10, QChar('0')),
                             bytes(update(C, 1, n, {moveRecord(2, point(3.01 + 0.01 * n, 54.05))},
                                          QStringLiteral("2024-0%1-01").arg(n + 3)))});
        const QString dir = media.path() + "/set";
        // A failed ASSERT leaves only this helper and the calling test carries on, which is why
        // callers check the cell or its history afterwards.
        ASSERT_TRUE(writeSet(dir, files));
        ChartInstallationResults results;
        ASSERT_TRUE(senc().installChartData(dir.toStdWString(), L"Test", results));
    }

    // Searches the manager's current chart store at each call and gives null if the cell is not
    // there. Tests call it again after an install or a rejection to see the resulting state.
    std::shared_ptr<sim::FakeChartCell> cell(sim::FakeSencManager& manager)
    {
        for (const auto& d : manager.chartStore()->datasets()) {
            for (const auto& c : d->cells) {
                if (c->name == C)
                    return c;
            }
        }
        return nullptr;
    }

    // Starts from an empty list and a range from the epoch to now, so for a freshly installed cell
    // the index equals the update number, with the base at 0.
    std::vector<DatasetUpdateInfo> history(const IChartCellSP& c)
    {
        std::vector<DatasetUpdateInfo> entries;
        EXPECT_TRUE(c->getUpdateHistory(0, kNow, entries));
        return entries;
    }

    qint64 now = kNow;
    sim::FakeSdkManager sdk;
    QTemporaryDir root;
    QTemporaryDir media;
};

TEST_F(ChartRecords, ReadsTheFieldsOfPemAndDerCertificates)
{
    const QString pem = certificate("IHO", 20 * kDay);
    SACertificate read;
    ASSERT_TRUE(senc().readCertificate(pem.toStdWString(), read));
    EXPECT_EQ(read.name, L"IHO");
    EXPECT_TRUE(read.isIHO);
    EXPECT_EQ(read.endMs, kNow + 20 * kDay);
    EXPECT_EQ(read.beginMs, kNow - kDay);
    EXPECT_EQ(read.firstText, L"01");
    for (const auto* bytes : {&read.toBeSigned, &read.algorithm, &read.signature, &read.publicKey})
        EXPECT_FALSE(bytes->empty());

    // The same certificate in DER reads the same; O "Other" and another CN are not the IHO's.
    certfixture::Spec spec;
    spec.cn = "Hydro";
    spec.organisation = "Other";
    spec.beginMs = kNow;
    spec.endMs = kNow + kDay;
    const QByteArray der = certfixture::make(spec, false);
    SACertificate other;
    ASSERT_TRUE(sim::parseCertificate(der, other));
    EXPECT_EQ(other.name, L"Hydro");
    EXPECT_FALSE(other.isIHO);
    QByteArray again;
    SACertificate fromDer;
    // The optional third argument receives the DER bytes, which must match the input exactly.
    ASSERT_TRUE(sim::parseCertificate(der, fromDer, &again));
    EXPECT_EQ(again, der);
    EXPECT_TRUE(sim::sameCertificate(other, fromDer));
}

// Each path here must be refused by both reading and installing, with result 41, and must leave no
// certificate behind.
TEST_F(ChartRecords, RefusesWhatIsNoCertificateFileAtOnce)
{
    const QByteArray pem = certfixture::make({QStringLiteral("IHO"), QStringLiteral("IHO"), kNow, kNow + kDay, 1});
    auto file = [&](const QString& name, const QByteArray& bytes) {
        QFile f(media.path() + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that simply
    // opened this path would hang the test.
    const QString fifo = media.path() + "/fifo.crt";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString archive = file("set.zip", "PK");
    const QString link = media.path() + "/link.crt";
    // The link's target is a complete certificate, so the refusal is due to the link and not the
    // content.
    ASSERT_TRUE(QFile::link(file("good.crt", pem), link));
    QByteArray padded = pem;
    // Newlines after the intact certificate bring the file to exactly 65 * 1024 = 66560 bytes, so
    // only its size sets it apart from good.crt.
    padded.append(QByteArray(65 * 1024 - pem.size(), '\n'));
    // The path below set.zip treats a regular file as a folder, and the last one does not exist.
    for (const QString& path :
         {file("truncated.crt", pem.left(pem.size() / 2)), file("big.crt", padded), fifo, media.path(),
          file("text.crt", "not a certificate"), archive + "/IHO.CRT", link, media.path() + "/missing.crt"}) {
        SCOPED_TRACE(path.toStdString());
        SACertificate read;
        EXPECT_FALSE(senc().readCertificate(path.toStdWString(), read));
        SACertInstallationResults results;
        EXPECT_FALSE(senc().installCertificateFile(path.toStdWString(), results));
        EXPECT_EQ(results.result, 41);
    }
    std::vector<SACertificate> installed;
    ASSERT_TRUE(senc().getCertificates(installed));
    EXPECT_TRUE(installed.empty());
}

TEST_F(ChartRecords, InstallsCertificatesOnceKeepsThemAndDeletesThem)
{
    struct Case
    {
        QString file;
        int result;
    };
    const QString valid = certificate("IHO", 3 * kDay);
    // The same file gives 40 the first time and 42 the second. A DER certificate from another
    // issuer with 12 hours left still installs, while one that expired a day ago gives 21. Only 40
    // goes with a true return.
    const Case cases[] = {{valid, 40},
                          {valid, 42},
                          {certificate("Other", 12 * 3'600'000, false, false), 40},
                          {certificate("Old", -kDay), 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        SACertInstallationResults results;
        EXPECT_EQ(senc().installCertificateFile(c.file.toStdWString(), results), c.result == 40);
        EXPECT_EQ(results.result, c.result);
    }
    // Read back by a new stand-in on the same root, by name.
    sim::FakeSdkManager reread;
    reread.fakeSencManager().setDataRoot(root.path());
    std::vector<SACertificate> installed;
    ASSERT_TRUE(reread.fakeSencManager().getCertificates(installed));
    // Two remain from four attempts: the repeat added no second copy and the expired one was not
    // kept.
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_EQ(installed[0].name, L"IHO");
    EXPECT_EQ(installed[1].name, L"Other");

    SACertInstallationResults deleted;
    EXPECT_TRUE(reread.fakeSencManager().deleteCertificate(installed[0], deleted));
    EXPECT_EQ(deleted.result, 44);
    // The second manager has already deleted this certificate from the shared root, so the first
    // one must notice and refuse with 41.
    EXPECT_FALSE(senc().deleteCertificate(installed[0], deleted));
    EXPECT_EQ(deleted.result, 41);
    ASSERT_TRUE(senc().getCertificates(installed));
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(installed[0].name, L"Other");
}

TEST_F(ChartRecords, TheCertificateListReplacesOrAppendsAndFailsPartly)
{
    SACertInstallationResults results;
    ASSERT_TRUE(senc().installCertificateFile(certificate("A", 3 * kDay).toStdWString(), results));
    ASSERT_TRUE(senc().installCertificateFile(certificate("B", 3 * kDay).toStdWString(), results));
    // The list starts with one blank entry. Replacing gives 2, the installed count; appending to
    // those then gives 2 + 2 = 4.
    std::vector<SACertificate> list(1);
    ASSERT_TRUE(senc().getCertificates(list));
    EXPECT_EQ(list.size(), 2u);
    senc().setCertificatesAppend(true);
    ASSERT_TRUE(senc().getCertificates(list));
    EXPECT_EQ(list.size(), 4u);
    senc().setFailing("getCertificates", true);
    std::vector<SACertificate> partial;
    EXPECT_FALSE(senc().getCertificates(partial));
    // A failing call still hands over one of the two certificates, so callers cannot take a false
    // return to mean an untouched list.
    EXPECT_EQ(partial.size(), 1u);
}

TEST_F(ChartRecords, HistoryAppendsTheEntriesWithinTheRange)
{
    installCell(2);
    const auto c = cell(senc());
    ASSERT_TRUE(c);
    // The blank entry stays at index 0, and the base and two updates follow, which makes 4. Index
    // 1 is therefore the base and index 3 is update 2.
    std::vector<DatasetUpdateInfo> entries(1);
    ASSERT_TRUE(c->getUpdateHistory(0, kNow, entries));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].updateNumber, 0u);
    EXPECT_EQ(entries[3].updateNumber, 2u);
    ASSERT_EQ(entries[2].records.size(), 1u);
    EXPECT_EQ(entries[2].records[0].operation, "MOVE");
    EXPECT_EQ(entries[2].records[0].objectName, L"B 1");
    ASSERT_EQ(entries[2].records[0].geometry.size(), 1u);
    // Update 1 was issued on 2024-04-01 only.
    const qint64 april = QDateTime(QDate(2024, 4, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    std::vector<DatasetUpdateInfo> one;
    // Using the same instant for both ends shows that the range includes its limits. Update 2,
    // dated 2024-05-01, falls outside.
    ASSERT_TRUE(c->getUpdateHistory(april, april, one));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].updateNumber, 1u);
}

TEST_F(ChartRecords, RejectingRollsTheCellBackAndMarksTheLaterUpdates)
{
    installCell(3);
    const auto before = cell(senc());
    const auto entries = history(before);
    ASSERT_EQ(entries.size(), 4u);
    // Index 2 is update 2. Rejecting it also marks update 3, which builds on it, and takes the
    // cell back to update 1 while all four history rows remain.
    ASSERT_TRUE(senc().rejectUpdate(before, entries[2]));

    sim::FakeSdkManager reread;
    reread.fakeSencManager().setDataRoot(root.path());
    // Checks the live manager and one that reads the root afresh, so the rollback must be in
    // storage as well as in memory.
    for (auto* manager : {&senc(), &reread.fakeSencManager()}) {
        const auto after = cell(*manager);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->update, 1);
        const auto rows = history(after);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_FALSE(rows[1].rejected);
        EXPECT_TRUE(rows[2].rejected);
        EXPECT_TRUE(rows[3].rejected);
        // Buoy 2 stands where update 1 put it.
        const auto buoy = std::find_if(after->features.begin(), after->features.end(),
                                       [](const auto& f) { return f->acronym == "BOYLAT"; });
        ASSERT_NE(buoy, after->features.end());
        EXPECT_DOUBLE_EQ((*buoy)->geometry.parts.front().front().x(), 3.02);
    }
    // An update rejected already, the base, or one the cell lacks: refused, nothing written.
    const auto storage = snapshot(root.path() + "/enc_storage");
    DatasetUpdateInfo unknown = entries[2];
    unknown.updateNumber = 9;
    // These entries were copied before the rejection, so the refusal has to come from the cell's
    // current state.
    for (const DatasetUpdateInfo& refused : {entries[2], entries[3], entries[0], unknown})
        EXPECT_FALSE(senc().rejectUpdate(cell(senc()), refused));
    EXPECT_EQ(snapshot(root.path() + "/enc_storage"), storage);
}

// An update rejected and then installed again has a new entry beside the rejected one: that one
// can be rejected again, and the earlier rejection stays in the history.
TEST_F(ChartRecords, AnUpdateInstalledAgainAfterItsRejectionCanBeRejectedAgain)
{
    installCell(2);
    ASSERT_TRUE(senc().rejectUpdate(cell(senc()), history(cell(senc()))[2]));
    ASSERT_EQ(cell(senc())->update, 1);
    // Installing the same set again takes the cell from update 1 back to 2.
    installCell(2);
    ASSERT_EQ(cell(senc())->update, 2);
    const auto entries = history(cell(senc()));
    // Two entries now carry number 2, so the search must also ask for the one not rejected.
    const auto again = std::find_if(entries.begin(), entries.end(),
                                    [](const DatasetUpdateInfo& e) { return e.updateNumber == 2 && !e.rejected; });
    ASSERT_NE(again, entries.end());
    EXPECT_TRUE(senc().rejectUpdate(cell(senc()), *again));
    EXPECT_EQ(cell(senc())->update, 1);
    const auto rows = history(cell(senc()));
    // Both entries for update 2 end up rejected: the second rejection adds to the history and does
    // not replace the first.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [](const DatasetUpdateInfo& e) { return e.updateNumber == 2 && e.rejected; }),
              2);
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(),
                             [](const DatasetUpdateInfo& e) { return e.updateNumber == 2 && !e.rejected; }));
}

TEST_F(ChartRecords, TheSceneHighlightsTheRecordsOfTheShownUpdates)
{
    installCell(2);
    auto scene = std::make_shared<sim::FakeSDKScene>();
    scene->setName("main");
    // The null entry checks that looking up a scene by name copes with a gap in the list.
    senc().setScenes({scene.get(), nullptr});
    const auto c = cell(senc());
    // No scene is called overview, and the cell has no updates from 7 to 9; both requests are
    // refused.
    EXPECT_FALSE(senc().showCellUpdate(L"overview", c, 1, 1));
    EXPECT_FALSE(senc().showCellUpdate(L"main", c, 7, 9));
    ASSERT_TRUE(senc().showCellUpdate(L"main", c, 1, 2));
    // Updates 1 and 2 hold one move record each, hence two highlights.
    EXPECT_EQ(scene->snapshot().updateHighlight.size(), 2u);
    ASSERT_TRUE(senc().hideCellUpdate(L"main", c));
    EXPECT_TRUE(scene->snapshot().updateHighlight.empty());
}

TEST_F(ChartRecords, TheReportListsCellsEscapedAndLeavesOutWhatIsAsked)
{
    auto makeCell = [](const QString& name, int publishedUpdate) {
        auto c = std::make_shared<sim::FakeChartCell>();
        c->name = name;
        c->edition = 1;
        // The published update decides whether the cell is current: with 0 the short report leaves
        // it out, with 1 it is listed.
        c->publications.push_back({1, publishedUpdate, 0});
        return c;
    };
    auto odd = std::make_shared<sim::FakeChartDataSet>();
    // The ampersand and angle brackets would break the HTML if they were not escaped.
    odd->name = "A&B";
    odd->cells = {makeCell("<X>", 0), makeCell("ZZ5OUTD1", 1)};
    auto kept = std::make_shared<sim::FakeChartDataSet>();
    kept->name = "Chart1";
    kept->cells = {makeCell("ZZ5KEPT1", 1)};
    senc().setChartStore(
        std::make_shared<sim::ChartStore>(std::vector<std::shared_ptr<sim::FakeChartDataSet>>{odd, kept}));

    SencReport report;
    // The list names datasets to leave out, so the cell in Chart1 is missing here and appears
    // below, where the list is empty.
    ASSERT_TRUE(senc().buildReport(0, {L"Chart1"}, report));
    EXPECT_EQ(report.type, 0);
    EXPECT_EQ(report.creationMs, kNow);
    QString html = QString::fromStdWString(report.html);
    EXPECT_TRUE(html.startsWith("<html><body>"));
    EXPECT_TRUE(html.endsWith("</body></html>"));
    EXPECT_TRUE(html.contains("<td>A&amp;B</td><td>&lt;X&gt;</td>"));
    EXPECT_FALSE(html.contains("<X>"));
    EXPECT_TRUE(html.contains("ZZ5OUTD1"));
    EXPECT_FALSE(html.contains("ZZ5KEPT1"));

    // The short form: only the cells not up to date.
    ASSERT_TRUE(senc().buildReport(1, {}, report));
    EXPECT_EQ(report.type, 1);
    html = QString::fromStdWString(report.html);
    EXPECT_FALSE(html.contains("&lt;X&gt;"));
    EXPECT_TRUE(html.contains("ZZ5OUTD1"));
    EXPECT_TRUE(html.contains("ZZ5KEPT1"));
}

}  // namespace

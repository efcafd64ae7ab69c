// SA certificates on the chart-data page: what a file shows before installation, installation
// and deletion with their journal lines, and the list of installed certificates.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ChartDataFixture.h"
#include "chartdata/ChartDataCommon.h"
#include "chartdata/SencWidgetModel.h"
#include "common/CertificateFixture.h"
#include "common/ScopedZone.h"
#include "gui/GuiBase.h"
#include "shell/MessagesModel.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using namespace chartdatatest;
using korvel::ecs::CertificatesWatcher;
using korvel::ecs::gui::SencWidgetModel;

// A fixed span of 24 hours in milliseconds, not a calendar day; the files and the expected dates
// are both computed with it.
constexpr qint64 kDay = 86'400'000;

// The environment is declared before the model, so it is built first and destroyed last, and the
// model never outlives it. The time is taken once: the validity written into a file and the dates
// expected in the texts derive from the same moment, even if midnight passes during a test.
struct CertificatePage : ::testing::Test
{
    ChartDataEnv env;
    SencWidgetModel model;
    qint64 now = QDateTime::currentMSecsSinceEpoch();

    // The name serves both as the file name and as the name inside the certificate. The validity
    // ends at now + left, so a negative value gives an expired certificate; the tests expect it to
    // begin one day before now.
    QString write(const QString& name, qint64 left, bool iho = true, bool pem = true)
    {
        const QString path = env.media + "/" + name + ".CRT";
        EXPECT_TRUE(certfixture::write(path, name, now, left, iho, pem));
        return path;
    }
    QString date(qint64 ms) const { return korvel::ecs::chartdata::localDate(ms, "dd.MM.yyyy"); }
    std::vector<SACertificate> installed()
    {
        std::vector<SACertificate> list;
        EXPECT_TRUE(env.senc().getCertificates(list));
        return list;
    }
};

// Takes the first argument of each recorded signal, in the order of emission.
QStringList texts(const QSignalSpy& spy)
{
    QStringList all;
    for (const auto& args : spy)
        all << args.at(0).toString();
    return all;
}

TEST_F(CertificatePage, InfoOfAFileBeforeAndAfterItsInstallation)
{
    // This file is written with pem off and the next one with it on, so both encodings are read
    // here.
    const QString iho = write("IHO", 20 * kDay, true, false);
    const QString expired = write("Old", -kDay, false);
    QVariantMap info = model.getCertificateInfo(iho);
    EXPECT_EQ(info.value("name"), "IHO");
    EXPECT_EQ(info.value("start"), date(now - kDay));
    EXPECT_EQ(info.value("end"), date(now + 20 * kDay));
    EXPECT_EQ(info.value("isIHO"), true);
    EXPECT_EQ(info.value("isInstalled"), false);
    EXPECT_EQ(info.value("isExpired"), false);
    EXPECT_EQ(model.getCertificateInfo(expired).value("isExpired"), true);
    EXPECT_EQ(model.getCertificateInfo(expired).value("isIHO"), false);

    ASSERT_TRUE(model.installCertificate(iho));
    EXPECT_EQ(model.getCertificateInfo(iho).value("isInstalled"), true);
    // Same dates, another name: not that certificate.
    certfixture::Spec spec;
    spec.cn = "Other";
    // Only one certificate is installed at this point, so front() is the one from the IHO file.
    // Its exact begin and end are copied to rule out a match by dates alone.
    const SACertificate held = installed().front();
    spec.beginMs = held.beginMs;
    spec.endMs = held.endMs;
    QFile other(env.media + "/other.crt");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(certfixture::make(spec));
    // Closing flushes the bytes to disk before the model opens the file by its path.
    other.close();
    EXPECT_EQ(model.getCertificateInfo(other.fileName()).value("isInstalled"), false);

    // Entries inside archives, unreadable files and a missing engine give nothing.
    env.sdk->journal().clear();
    EXPECT_TRUE(model.getCertificateInfo(env.media + "/set.tar.gz/IHO.CRT").isEmpty());
    EXPECT_TRUE(model.getCertificateInfo(env.media + "/set.zip/IHO.CRT").isEmpty());
    EXPECT_TRUE(env.sdk->journal().texts().isEmpty());
    EXPECT_TRUE(model.getCertificateInfo(env.media + "/missing.CRT").isEmpty());
    // Failing to read the installed list does not spoil the information taken from the file
    // itself: the name is still returned and the failure is logged. Without the manager, in
    // contrast, the result is empty.
    env.senc().setFailing("getCertificates", true);
    EXPECT_EQ(model.getCertificateInfo(iho).value("name"), "IHO");
    EXPECT_TRUE(env.logged("failed to get installed certs"));
    env.sdk->setSencManagerPresent(false);
    EXPECT_TRUE(model.getCertificateInfo(iho).isEmpty());
    EXPECT_FALSE(model.installCertificate(iho));
    EXPECT_TRUE(env.logged("sencManager is nullptr"));
}

TEST_F(CertificatePage, InstallationTextsSummariesAndJournal)
{
    const QString iho = write("IHO", 20 * kDay);
    const QString other = write("Other", 20 * kDay, false);
    const QString installedLine =
        "SA Certificate %1 start: " + date(now - kDay) + " end: " + date(now + 20 * kDay) + " successfully installed.";
    struct Case
    {
        QString file;
        bool installs;
        QString line;
        QString summary;
    };
    // The rows share one model and depend on their order: the third is refused because the first
    // already installed the same file. A certificate that is not from the IHO still installs and
    // returns true, but its journal line gains the SSE 26 warning and the summary changes.
    const Case cases[] = {
        {iho, true, installedLine.arg("IHO"), "The installation was successful."},
        {other, true,
         installedLine.arg("Other") + " SSE 26 - This ENC is not authenticated by the IHO acting as the Scheme "
                                      "Administrator",
         "The installation passed with warnings (see installation log)."},
        {iho, false, "An error occurred while installing SA certificate. The SA certificate is already installed.",
         "The installation passed with errors (see installation log)."},
        {env.media + "/set.zip/IHO.CRT", false,
         "An error occurred while installing SA certificate. An internal error occurred while installing SA "
         "certificate.",
         "The installation passed with errors (see installation log)."},
    };
    // This spy lives through all the rows, while the one for the summary is new for each. Four
    // attempts must give two list changes, one for each success, so a refused installation leaves
    // the list alone.
    QSignalSpy lines(model.GetSACertsModel(), &SACertsModel::certsInstalledListChanged);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        QSignalSpy info(&model, &SencWidgetModel::showInfo);
        EXPECT_EQ(model.installCertificate(c.file), c.installs);
        EXPECT_EQ(texts(info), QStringList{c.summary});
        EXPECT_EQ(env.journalLines(), QStringList{c.line});
        EXPECT_EQ(env.logbook->encInstalls().back().action, SencWidgetModel::CertificateInstallation);
    }
    EXPECT_EQ(lines.count(), 2);
    EXPECT_EQ(model.GetSACertsModel()->certsInstalledList().size(), 2);
}

TEST_F(CertificatePage, DeletionIsReportedInOrderAndJournalledEvenWhenRefused)
{
    ASSERT_TRUE(model.installCertificate(write("A", 20 * kDay)));
    ASSERT_TRUE(model.installCertificate(write("B", 20 * kDay, false)));
    SACertsModel* certs = model.GetSACertsModel();
    QStringList order;
    // Both handlers run directly inside the emit and record the list as it stands at that moment.
    // This makes visible whether a signal comes before or after the list is refreshed.
    QObject::connect(certs, &SACertsModel::certificateDeleted,
                     [&] { order << "deleted:" + certs->certsInstalledList().join('|'); });
    QObject::connect(certs, &SACertsModel::showDeletedCertPermInfo, [&](const QString& text) {
        order << text + ":" + QString::number(certs->certsInstalledList().size());
    });
    env.sdk->journal().clear();
    // With two certificates the valid indexes are 0 and 1, so these lie just outside on either
    // side. Each reports a failure with the list still at two, without the deletion signal and
    // without a journal entry.
    for (int bad : {-1, 2})
        certs->deleteCert(bad);
    EXPECT_TRUE(env.sdk->journal().texts().isEmpty());
    const QString lineB = "Non IHO SA Certificate B begin: " + date(now - kDay) + " end: " + date(now + 20 * kDay);
    certs->deleteCert(0);
    // The deletion signal arrives while the list still holds both A and B; the success text
    // follows once it is down to one. A receiver of the first signal can therefore still read the
    // entry being removed.
    EXPECT_EQ(order, (QStringList{"Failed to delete certificate:2", "Failed to delete certificate:2",
                                  "deleted:IHO SA Certificate A begin: " + date(now - kDay) +
                                      " end: " + date(now + 20 * kDay) + "|" + lineB,
                                  "Certificate A deleted successfully.:1"}));
    EXPECT_EQ(certs->certsInstalledList(), QStringList{lineB});
    EXPECT_EQ(env.journalLines(), QStringList{"SA Certificate A start: " + date(now - kDay) +
                                              " end: " + date(now + 20 * kDay) + " IHO successfully deleted."});
    EXPECT_EQ(env.logbook->encInstalls().back().action, SencWidgetModel::CertificateDeletion);

    // Refused by the engine: the outcome says so and the journal keeps the failure.
    env.senc().setFailing("deleteCertificate", true);
    order.clear();
    // B moved up to index 0 when A was removed. The deletion signal is sent even though the engine
    // refuses, so it does not prove success; the text after it does, and the list keeps its one
    // entry.
    certs->deleteCert(0);
    EXPECT_EQ(order, (QStringList{"deleted:" + lineB, "Failed to delete certificate:1"}));
    EXPECT_EQ(env.journalLines(),
              QStringList{"An error occurred while SA certificate deletion. An internal error occurred while "
                          "installing SA certificate."});
}

TEST_F(CertificatePage, TheListKeepsEqualListsAndFormatsItsLines)
{
    // The zone must be set before the local times below are built. Midnight on 1 March in Berlin
    // is 23:00 UTC on 28 February, so formatting in UTC would show 28.02.2025 as the start.
    testsupport::ScopedZone zone("Europe/Berlin");
    SACertsModel* certs = model.GetSACertsModel();
    SACertificate a;
    a.name = L"A";
    a.isIHO = true;
    a.beginMs = QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
    a.endMs = QDateTime(QDate(2025, 3, 31), QTime(23, 0), Qt::LocalTime).toMSecsSinceEpoch();
    a.publicKey = {1, 2};
    QSignalSpy changed(certs, &SACertsModel::certsInstalledListChanged);
    certs->setCertsInstalled({a});
    EXPECT_EQ(certs->certsInstalledList(), QStringList{"IHO SA Certificate A begin: 01.03.2025 end: 31.03.2025"});
    SACertificate renamed = a;
    // The first text is not part of the comparison, so swapping the two lists below counts as no
    // change. The single signal is the one from the initial list.
    renamed.firstText = L"FF";
    certs->setCertsInstalled({renamed});
    certs->setCertsInstalled({a});
    EXPECT_EQ(changed.count(), 1);
    // Each byte vector counts.
    SACertificate otherKey = a;
    // Same length and same first byte, so comparing sizes or only the beginning would wrongly find
    // the keys equal.
    otherKey.publicKey = {1, 3};
    EXPECT_FALSE(a == otherKey);
    EXPECT_TRUE(a == renamed);
}

TEST(CertificateNotifications, OneMessagePerWarningOnTheScreen)
{
    {
        // The core is not initialized here, so there is no screen to show the message on and the
        // notification ends in a log line. The scope destroys this environment before the next one
        // is created.
        ChartDataEnv env;
        SencWidgetModel model;
        model.GetSACertsModel()->certificateNotification({}, CertificatesWatcher::CertificateStatus::Expired);
        EXPECT_TRUE(env.logged("SACertsModel cert notification: gui is nullptr"));
    }
    ChartDataEnv env;
    env.initializeCore();
    SACertificate a;
    a.name = L"A";
    SencWidgetModel model;
    model.initialize();
    CertificatesWatcher* watcher = env.app->certificatesWatcher();
    ASSERT_NE(watcher, nullptr);
    // Emitted by hand, with the messages read straight afterwards and no wait, so delivery has to
    // finish within the emit. The repeated status must give two messages: equal warnings are not
    // merged.
    for (auto status :
         {CertificatesWatcher::CertificateStatus::ExpiresIn7Days,
          CertificatesWatcher::CertificateStatus::ExpiresIn7Days, CertificatesWatcher::CertificateStatus::Expired})
        emit watcher->notification(a, status);
    const QStringList shown = env.app->GetGui()->messagesModel()->messageTexts();
    EXPECT_EQ(shown.count("SA Certificate A will expire in less than 7 days"), 2);
    EXPECT_EQ(shown.count("SA Certificate A expired"), 1);
}

}  // namespace

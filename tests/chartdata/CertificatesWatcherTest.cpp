// The certificate expiry watch: its classes, its windows and next times as functions of a moment
// in local time (daylight-saving days too), and the watcher thread fed by host event 41, made by
// hand and published by the engine stand-in itself.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDateTime>
#include <QSignalSpy>
#include <QTimeZone>

#include "ChartDataFixture.h"
#include "chartdata/CertificatesWatcher.h"
#include "common/CertificateFixture.h"
#include "common/ScopedZone.h"
#include "chartdata/SencWidgetModel.h"
#include "plugin/EventProcessor.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::CertificatesWatcher;
using Status = CertificatesWatcher::CertificateStatus;
using namespace chartdatatest;

constexpr qint64 kWatcherDay = 86'400'000;

// A local moment in Berlin: "2026-06-10 11:00:00.000".
qint64 berlin(const char* text)
{
    const QDateTime local = QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd HH:mm:ss.zzz");
    return QDateTime(local.date(), local.time(), QTimeZone("Europe/Berlin")).toMSecsSinceEpoch();
}

TEST(CertificatesWatcherTest, ClassifiesByTimeLeft)
{
    testsupport::ScopedZone zone("Europe/Berlin");
    const qint64 quiet = berlin("2026-06-10 15:00:00.000");  // in no window
    struct Case
    {
        qint64 left;
        bool forced;
        std::optional<Status> status;
    };
    const Case cases[] = {
        {-1, false, Status::Expired},
        {0, false, Status::ExpiresIn24Hours},
        {kWatcherDay - 1, false, Status::ExpiresIn24Hours},
        {kWatcherDay, false, std::nullopt},
        {kWatcherDay, true, Status::ExpiresIn7Days},
        {7 * kWatcherDay - 1, true, Status::ExpiresIn7Days},
        {7 * kWatcherDay, true, Status::ExpiresIn30Days},
        {7 * kWatcherDay, false, std::nullopt},
        {30 * kWatcherDay - 1, true, Status::ExpiresIn30Days},
        {30 * kWatcherDay, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        EXPECT_EQ(CertificatesWatcher::classify(quiet + c.left, quiet, c.forced), c.status);
    }
}

TEST(CertificatesWatcherTest, WindowsOfTheLocalDay)
{
    testsupport::ScopedZone zone("Europe/Berlin");
    struct Case
    {
        const char* at;
        bool less7;
        bool more7;
    };
    const Case cases[] = {
        {"2026-06-10 11:00:00.000", true, true},
        {"2026-06-10 11:59:59.999", true, true},
        {"2026-06-10 12:00:00.000", false, false},
        {"2026-06-10 00:00:00.000", true, false},
        {"2026-06-10 03:59:59.999", true, false},
        {"2026-06-10 04:00:00.000", false, false},
        {"2026-06-10 23:00:00.000", true, false},
        {"2026-06-10 22:59:59.999", false, false},
        // Noon is the day's start plus twelve hours: 13:00 in spring, 11:00 in autumn.
        {"2026-03-29 11:00:00.000", false, false},
        {"2026-03-29 12:00:00.000", true, true},
        {"2026-10-25 10:00:00.000", true, true},
        {"2026-10-25 11:00:00.000", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(CertificatesWatcher::shouldNotifyForLess7Days(berlin(c.at)), c.less7);
        EXPECT_EQ(CertificatesWatcher::shouldNotifyForMore7Days(berlin(c.at)), c.more7);
    }
}

TEST(CertificatesWatcherTest, NextCheckTimes)
{
    testsupport::ScopedZone zone("Europe/Berlin");
    const std::pair<const char*, const char*> cases[] = {
        {"2026-06-10 10:30:00.000", "2026-06-10 11:00:00.000"}, {"2026-06-10 11:00:00.000", "2026-06-10 12:00:00.000"},
        {"2026-06-10 12:00:00.000", "2026-06-10 13:00:00.000"}, {"2026-06-10 22:15:00.000", "2026-06-10 23:00:00.000"},
        {"2026-06-10 23:30:00.000", "2026-06-11 00:00:00.000"}, {"2026-06-10 00:00:00.005", "2026-06-10 01:00:00.005"},
        {"2026-03-29 11:30:00.000", "2026-03-29 12:00:00.000"}, {"2026-03-29 12:00:00.000", "2026-03-29 13:00:00.000"},
        {"2026-10-25 09:30:00.000", "2026-10-25 10:00:00.000"}, {"2026-10-25 10:00:00.000", "2026-10-25 11:00:00.000"},
    };
    for (const auto& [at, next] : cases) {
        SCOPED_TRACE(at);
        EXPECT_EQ(CertificatesWatcher::calculateNextCheckTime(berlin(at)), berlin(next));
    }
}

TEST(CertificatesWatcherTest, ReadsIntoAFreshListAndStartsOnlyOnSuccess)
{
    {
        // No engine at all: quiet.
        testsupport::HostEnv env(false);
        CertificatesWatcher watcher;
        watcher.updateCertificates();
        EXPECT_FALSE(watcher.isRunning());
        EXPECT_FALSE(env.logged("senc manager is nullptr", 4));
    }
    ChartDataEnv env;
    env.sdk->setSencManagerPresent(false);
    CertificatesWatcher watcher;
    watcher.updateCertificates();
    EXPECT_TRUE(env.logged("senc manager is nullptr", 4));
    env.sdk->setSencManagerPresent(true);
    env.senc().setFailing("getCertificates", true);
    watcher.updateCertificates();
    EXPECT_TRUE(env.logged("failed to get certificates", 4));
    EXPECT_FALSE(watcher.isRunning());
}

// The core started in Berlin at 15:00 local (in no window), the engine's list two days old, and
// what the watcher notifies received on this thread, as the certificates model receives it.
struct CertificatesWatcherTestCore
{
    CertificatesWatcherTestCore()
    {
        env.initializeCore();
        watcher = env.app->certificatesWatcher();
        if (!watcher)
            return;
        const qint64 at = now;
        watcher->setClock([at] { return at; });
        env.senc().setClock([at] { return at - 2 * kWatcherDay; });
        QObject::connect(watcher, &CertificatesWatcher::notification, &receiver,
                         [this](const SACertificate& c, Status s) { seen.emplace_back(c.name, s); });
    }

    testsupport::ScopedZone zone{"Europe/Berlin"};
    ChartDataEnv env;
    const qint64 now = berlin("2026-06-10 15:00:00.000");
    CertificatesWatcher* watcher = nullptr;
    QObject receiver;
    std::vector<std::pair<std::wstring, Status>> seen;
};

// Event 41 through the core's dispatch: the thread starts with its forced check and one
// unforced check per new list; an appending engine doubles nothing; stop ends a long sleep.
TEST(CertificatesWatcherTest, WorkerThreadsWarnAfterEvent41AndStopInTheirSleep)
{
    // 15:00 local: no window is open, and the next check is an hour away.
    CertificatesWatcherTestCore core;
    ASSERT_NE(core.watcher, nullptr);
    ChartDataEnv& env = core.env;
    const auto& seen = core.seen;
    env.senc().setCertificatesAppend(true);
    for (const auto& [name, left] : {std::pair<QString, qint64>{"Soon", 12 * 3'600'000}, {"Later", 3 * kWatcherDay}}) {
        const QString file = env.media + "/" + name + ".crt";
        ASSERT_TRUE(certfixture::write(file, name, core.now, left));
        SACertInstallationResults results;
        ASSERT_TRUE(env.senc().installCertificateFile(file.toStdWString(), results));
    }
    korvel::ecs::EventProcessorEcdis processor;
    processor.ProcessEvent(41, korvel::event_dispatch::EventIdentity::empty(), std::any());
    ASSERT_TRUE(core.watcher->isRunning());
    // Forced: both; then two unforced checks (the list flag still set): "Soon" twice more.
    ASSERT_TRUE(waitFor([&] { return seen.size() >= 4; }));
    const std::vector<std::pair<std::wstring, Status>> first{{L"Later", Status::ExpiresIn7Days},
                                                             {L"Soon", Status::ExpiresIn24Hours},
                                                             {L"Soon", Status::ExpiresIn24Hours},
                                                             {L"Soon", Status::ExpiresIn24Hours}};
    EXPECT_EQ(seen, first);

    // A second event while it sleeps: one unforced check over the list read afresh.
    processor.ProcessEvent(41, korvel::event_dispatch::EventIdentity::empty(), std::any());
    ASSERT_TRUE(waitFor([&] { return seen.size() >= 5; }));
    EXPECT_EQ(seen.back(), std::make_pair(std::wstring(L"Soon"), Status::ExpiresIn24Hours));

    // The next deadline is an hour away: stop returns all the same (a hang fails by timeout).
    core.watcher->stop();
    EXPECT_FALSE(core.watcher->isRunning());
    processor.ProcessEvent(41, korvel::event_dispatch::EventIdentity::empty(), std::any());
    EXPECT_FALSE(core.watcher->isRunning());
}

// The engine stand-in publishes event 41 itself, as the host does: once at start, and after a
// certificate is installed from the page or deleted. The watcher warns with no event made by
// hand.
TEST(CertificatesWatcherTest, TheEnginesOwnEventStartsTheWatchAndFollowsEachChange)
{
    CertificatesWatcherTestCore core;
    ASSERT_NE(core.watcher, nullptr);
    ChartDataEnv& env = core.env;
    const auto& seen = core.seen;
    const QString old = env.media + "/Old.crt";
    ASSERT_TRUE(certfixture::write(old, "Old", core.now, -kWatcherDay));
    SACertInstallationResults results;
    ASSERT_TRUE(env.senc().installCertificateFile(old.toStdWString(), results));  // before the host listens

    // The host's delivery: what the engine publishes reaches the core's event dispatch.
    korvel::ecs::EventProcessorEcdis processor;
    int published = 0;
    env.senc().setEventSink(
        [&](int id, const std::any& payload, const korvel::event_dispatch::EventIdentity& identity) {
            EXPECT_EQ(id, 41);
            ++published;
            processor.ProcessEvent(id, identity, payload);
        });
    EXPECT_FALSE(core.watcher->isRunning());
    env.senc().announceCertificates();
    ASSERT_TRUE(core.watcher->isRunning());
    ASSERT_TRUE(waitFor([&] { return seen.size() >= 3; }));
    EXPECT_EQ(seen.front(), std::make_pair(std::wstring(L"Old"), Status::Expired));

    // Installed from the chart-data page: the new list reaches the watcher at once.
    korvel::ecs::gui::SencWidgetModel page;
    const QString soon = env.media + "/Soon.crt";
    ASSERT_TRUE(certfixture::write(soon, "Soon", core.now, 12 * 3'600'000));
    ASSERT_TRUE(page.installCertificate(soon));
    EXPECT_EQ(published, 2);
    ASSERT_TRUE(waitFor([&] {
        return std::count(seen.begin(), seen.end(), std::make_pair(std::wstring(L"Soon"), Status::ExpiresIn24Hours)) >
               0;
    }));

    // A deletion is announced too; a refused installation is not.
    std::vector<SACertificate> installed;
    ASSERT_TRUE(env.senc().getCertificates(installed));
    ASSERT_TRUE(env.senc().deleteCertificate(installed.front(), results));
    EXPECT_EQ(published, 3);
    EXPECT_FALSE(page.installCertificate(soon));  // installed already
    EXPECT_EQ(published, 3);
    env.senc().setEventSink({});
}

}  // namespace

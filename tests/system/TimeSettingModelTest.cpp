// The time settings against a stand-in "sudo" (the maintenance tool) that records its starts,
// with the wall and monotonic clocks injected and TZ set per case.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <csignal>
#include <memory>

#include "common/FakePrograms.h"
#include "common/ScopedZone.h"
#include "common/ViewModelFixture.h"
#include "core/utils/SystemPaths.h"
#include "plugin/Gui.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "shell/CommonModel.h"
#include "system/TimeSettingModel.h"

namespace {

using korvel::ecs::gui::TimeSettingModel;
using korvel::ecs::settings::EcsSettings;
using testsupport::FakeProgram;
using testsupport::FakeRun;
using testsupport::HostEnv;
using testsupport::ScopedZone;

const QString kTool = QStringLiteral("/opt/korvel/tamrix/bin/tolvek-maintenance");
// 13:05:09 UTC on 2 March 2024.
const qint64 kGnssMs = QDateTime(QDate(2024, 3, 2), QTime(13, 5, 9), Qt::UTC).toMSecsSinceEpoch();

std::shared_ptr<korvel::sensors::GnssDatetime> gnssAt(qint64 utcMs)
{
    auto time = std::make_shared<korvel::sensors::GnssDatetime>();
    time->utcMs = utcMs;
    return time;
}

class TimeSettingModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TimeSettingModel::forgetLastSync();
        env.initializeCore();
        model = std::make_unique<TimeSettingModel>();
        model->maintenanceTool().setProgram(fakes.write({"sudo"}));
        model->setClocks([this] { return wall; }, [this] { return monotonic; });
    }
    void TearDown() override { TimeSettingModel::forgetLastSync(); }

    std::vector<FakeRun> runs() const { return fakes.runs("sudo"); }
    // Waits for the detached clock settings to have recorded themselves.
    std::vector<FakeRun> clockRuns(size_t expected) const
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return runs().size() >= expected; }, 10000));
        return runs();
    }
    // Whether an automatic setting took place: a request made now is refused after one.
    bool automaticSyncRan()
    {
        const bool manual = model->synchronizeGNSSTime();
        TimeSettingModel::forgetLastSync();
        return !manual;
    }

    HostEnv env;
    testsupport::FakePrograms fakes;
    std::unique_ptr<TimeSettingModel> model;
    qint64 wall = kGnssMs;
    qint64 monotonic = 1000000;
};

TEST_F(TimeSettingModelTest, ListsTheSystemZonesAndDescribesTheirOffsetNow)
{
    const QList<QByteArray> available = QTimeZone::availableTimeZoneIds();
    const QStringList ids = model->timeZoneIds();
    ASSERT_EQ(ids.size(), available.size());
    EXPECT_TRUE(ids.contains("Europe/Oslo"));

    ScopedZone zone("Asia/Kathmandu");
    EXPECT_EQ(model->getCurrentTimeZone(), "Asia/Kathmandu");
    EXPECT_EQ(model->getCurrentTimeZoneDescription(), "UTC+05:45");
    const struct
    {
        const char* zone;
        const char* description;
    } cases[] = {
        {"Asia/Kathmandu", "UTC+05:45"},
        {"Europe/Moscow", "UTC+03:00"},
        {"America/St_Johns", "UTC-03:30"},  // March 2nd: standard time
        {"Europe/Nowhere", ""},
        {"../../etc", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model->getTimeZoneDescription(c.zone), c.description) << c.zone;
}

TEST_F(TimeSettingModelTest, ZoneChangeRunsTheToolAndReportsHowItEnded)
{
    const struct
    {
        FakeProgram sudo;
        bool success;
    } cases[] = {
        {{"sudo", 0}, true},
        {{"sudo", 1}, false},
        {{"sudo", 0, {}, 0, SIGKILL}, false},
    };
    for (const auto& c : cases) {
        fakes.clearRuns("sudo");
        fakes.write(c.sudo);
        QSignalSpy changed(model.get(), &TimeSettingModel::timeZoneChangedSignal);
        env.logger->clear();
        ASSERT_TRUE(model->changeTimeZone("Europe/Oslo"));
        ASSERT_TRUE(changed.wait(10000));
        EXPECT_EQ(changed.at(0).at(0).toBool(), c.success) << c.sudo.exitCode;
        ASSERT_EQ(runs().size(), 1u);
        EXPECT_EQ(runs()[0].arguments, QStringList({kTool, "timezone_set", "Europe/Oslo"}));
        EXPECT_TRUE(env.logged("changing time zone:Europe/Oslo", 0));
    }
}

TEST_F(TimeSettingModelTest, ASecondZoneChangeWhileOneRunsIsRefused)
{
    fakes.write({"sudo", 0, {}, 500});
    QSignalSpy changed(model.get(), &TimeSettingModel::timeZoneChangedSignal);
    EXPECT_TRUE(model->changeTimeZone("Europe/Oslo"));
    EXPECT_FALSE(model->changeTimeZone("Europe/Berlin"));
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(runs().size(), 1u);
    // Once it has ended the next one starts.
    EXPECT_TRUE(model->changeTimeZone("Europe/Berlin"));
    ASSERT_TRUE(changed.wait(10000));
    ASSERT_EQ(runs().size(), 2u);
    EXPECT_EQ(runs()[1].arguments.last(), "Europe/Berlin");
}

TEST_F(TimeSettingModelTest, OnlyZonesTheSystemListsReachTheTool)
{
    for (const char* bad : {"../../etc", "", "Europe/Nowhere", "Europe/Oslo;reboot", "-rf", "Europe/Oslo\n"}) {
        env.logger->clear();
        EXPECT_FALSE(model->changeTimeZone(QString::fromUtf8(bad))) << bad;
        EXPECT_TRUE(env.logged("unknown time zone", 4)) << bad;
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(runs().empty());
}

TEST_F(TimeSettingModelTest, GnssTimeTextFollowsTheDateFormat)
{
    EXPECT_EQ(model->getGnssTime(), "N/D");
    model->setSyncGnssTime5secsDiff(false);
    model->setGnssTime(gnssAt(kGnssMs));

    auto* common = qobject_cast<korvel::ecs::gui::Gui*>(env.app->GetGui())->commonModel();
    ASSERT_NE(common, nullptr);
    common->initialize();
    EcsSettings* ecs = env.app->GetSettings()->ecsSettings();
    const struct
    {
        int format;
        const char* text;
    } cases[] = {
        {0, "13:05:09 02.03.2024 UTC"},
        {1, "13:05:09 2024.03.02 UTC"},
        {2, "13:05:09 03.02.2024 UTC"},
    };
    for (const auto& c : cases) {
        ecs->setSetting(EcsSettings::UNITS_DATE_FORMAT, c.format, false);
        EXPECT_EQ(model->getGnssTime(), c.text) << c.format;
    }

    model->setGnssTime(nullptr);
    EXPECT_EQ(model->getGnssTime(), "N/D");
}

TEST(TimeSettingModelAloneTest, WithoutTheGuiOrSettingsTheTextHasNoDateAndNothingSyncs)
{
    HostEnv env;
    TimeSettingModel model;
    model.setGnssTime(gnssAt(kGnssMs));
    EXPECT_EQ(model.getGnssTime(), "13:05:09  UTC");
    EXPECT_FALSE(model.isSyncGnssTime5secsDiff());
    EXPECT_TRUE(env.logged("settings is nullptr", 4));
}

TEST_F(TimeSettingModelTest, ClockIsSetWhenItIsMoreThanFiveSecondsOff)
{
    EXPECT_TRUE(model->isSyncGnssTime5secsDiff()) << "on by default";
    const struct
    {
        qint64 clockOffMs;
        bool syncs;
    } cases[] = {{5000, false}, {-5000, false}, {5001, true}, {-5001, true}, {0, false}};
    for (const auto& c : cases) {
        wall = kGnssMs + c.clockOffMs;
        model->setGnssTime(gnssAt(kGnssMs));
        EXPECT_EQ(automaticSyncRan(), c.syncs) << c.clockOffMs;
    }
}

TEST_F(TimeSettingModelTest, ClockSettingGivesTheToolUtcTimeAndTheLocalOffset)
{
    const struct
    {
        const char* zone;
        int offsetMinutes;
    } cases[] = {{"America/St_Johns", -210}, {"Asia/Kathmandu", 345}, {"UTC", 0}, {"Europe/Moscow", 180}};
    for (const auto& c : cases) {
        ScopedZone zone(c.zone);
        fakes.clearRuns("sudo");
        TimeSettingModel::forgetLastSync();
        model->setGnssTime(gnssAt(kGnssMs));
        ASSERT_TRUE(model->synchronizeGNSSTime()) << c.zone;
        const auto started = clockRuns(1);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].arguments,
                  QStringList({kTool, "time_set", "02-03-2024_13.05.09", QString::number(c.offsetMinutes)}))
            << c.zone;
        // The same as the system's own offset at that moment.
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(wall, Qt::UTC);
        EXPECT_EQ(QTimeZone(c.zone).offsetFromUtc(at) / 60, c.offsetMinutes) << c.zone;
    }
}

TEST_F(TimeSettingModelTest, OneClockSettingAMinuteOnTheMonotonicClock)
{
    wall = kGnssMs + 10000;
    model->setGnssTime(gnssAt(kGnssMs));  // automatic: the first
    monotonic += 10000;
    EXPECT_FALSE(model->synchronizeGNSSTime()) << "the button 10 s after the automatic setting";
    monotonic += 20000;
    model->setGnssTime(gnssAt(kGnssMs + 30000));  // 30 s after the first: nothing
    monotonic += 30000;
    // 60 s after the first, with the wall clock set back an hour meanwhile: the guard runs on
    // the monotonic clock, so the hour does not block it.
    wall -= 3600 * 1000;
    model->setGnssTime(gnssAt(kGnssMs + 60000));
    const auto started = clockRuns(2);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1].arguments.at(2), "02-03-2024_13.06.09");
    QTest::qWait(100);
    EXPECT_EQ(runs().size(), 2u);
}

TEST_F(TimeSettingModelTest, TheGnssTimeIsAgedUntilTheClockIsSet)
{
    model->setSyncGnssTime5secsDiff(false);
    model->setGnssTime(gnssAt(kGnssMs));
    // The receiver fell silent two minutes ago: the clock must not go back two minutes.
    monotonic += 120000;
    ASSERT_TRUE(model->synchronizeGNSSTime());
    const auto started = clockRuns(1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].arguments.at(2), "02-03-2024_13.07.09");
}

TEST_F(TimeSettingModelTest, SwitchedOffOnlyTheButtonSetsTheClock)
{
    model->setSyncGnssTime5secsDiff(false);
    EXPECT_FALSE(model->isSyncGnssTime5secsDiff());
    EcsSettings* ecs = env.app->GetSettings()->ecsSettings();
    EXPECT_FALSE(ecs->getSetting(EcsSettings::SYNC_TIME_IF_5_SEC_DIFF).toBool());

    wall = kGnssMs + 3600 * 1000;
    model->setGnssTime(gnssAt(kGnssMs));
    EXPECT_FALSE(automaticSyncRan());
    EXPECT_TRUE(model->synchronizeGNSSTime());
}

TEST_F(TimeSettingModelTest, WithoutGnssTimeNothingIsSet)
{
    EXPECT_FALSE(model->synchronizeGNSSTime());
    EXPECT_TRUE(env.logged("gnss time is nullptr", 4));
    // An empty datum clears the time.
    model->setGnssTime(gnssAt(kGnssMs));
    model->setGnssTime(nullptr);
    EXPECT_FALSE(model->synchronizeGNSSTime());
    QCoreApplication::processEvents();
    EXPECT_TRUE(runs().empty());
}

// A failed start counts: the next minute stays quiet.
TEST_F(TimeSettingModelTest, AFailedStartAlsoWaitsAMinute)
{
    model->maintenanceTool().setProgram(fakes.dir() + "/no-such-sudo");
    model->setGnssTime(gnssAt(kGnssMs));
    EXPECT_FALSE(model->synchronizeGNSSTime());
    model->maintenanceTool().setProgram(fakes.dir() + "/sudo");
    monotonic += 59999;
    EXPECT_FALSE(model->synchronizeGNSSTime());
    monotonic += 1;
    EXPECT_TRUE(model->synchronizeGNSSTime());
}

}  // namespace

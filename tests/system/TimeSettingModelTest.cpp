// The time settings against a stand-in "sudo" (the maintenance tool) that records its starts,
// with the wall and monotonic clocks injected and TZ set per case.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <csignal>
#include <map>
#include <memory>

#include "common/FakePrograms.h"
#include "common/ScopedZone.h"
#include "common/TestSupport.h"
#include "common/ViewModelFixture.h"
#include "nmea/NmeaDecoder.h"
#include "core/utils/SystemPaths.h"
#include "ActiveVoyage.h"
#include "plugin/Gui.h"
#include "routes/VoyageWidgetModel.h"
#include "safety/AlertModel.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "shell/CommonModel.h"
#include "system/TimeSettingModel.h"

ECS_STARTS_THREADS;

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

std::shared_ptr<korvel::sensors::GnssDatetime> gnssAt(qint64 utcMs, bool valid = true)
{
    auto time = std::make_shared<korvel::sensors::GnssDatetime>();
    time->utcMs = utcMs;
    time->valid = valid;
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
        model->setEarliestTime(kGnssMs - 365LL * 86400 * 1000);
    }
    void TearDown() override { TimeSettingModel::forgetLastSync(); }

    // The receiver confirms `utcMs` with times a second apart, ending at it.
    void confirm(qint64 utcMs)
    {
        for (int i = TimeSettingModel::kConfirmations - 1; i >= 0; --i) {
            monotonic += 1000;
            model->setGnssTime(gnssAt(utcMs - i * 1000));
        }
    }

    std::vector<FakeRun> runs() const { return fakes.runs("sudo"); }
    // Waits for the detached clock settings to have recorded themselves.
    std::vector<FakeRun> clockRuns(size_t expected) const
    {
        EXPECT_TRUE(testsupport::waitFor([&] { return runs().size() >= expected; }, 10000));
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
        ASSERT_TRUE(changed.wait(testsupport::scaled(10000)));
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
    ASSERT_TRUE(changed.wait(testsupport::scaled(10000)));
    EXPECT_EQ(runs().size(), 1u);
    // Once it has ended the next one starts.
    EXPECT_TRUE(model->changeTimeZone("Europe/Berlin"));
    ASSERT_TRUE(changed.wait(testsupport::scaled(10000)));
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
        confirm(kGnssMs);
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
        confirm(kGnssMs);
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
    confirm(kGnssMs);  // automatic: the first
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

// A receiver's date years from the console clock (a date gone wrong, a rollover the other way):
// beyond the service life it is refused; within it the clock takes no step of more than a day by
// itself, nor does the ship's time, until the officer's Sync.
TEST_F(TimeSettingModelTest, AStepOfYearsWaitsForTheOfficer)
{
    const qint64 dayMs = TimeSettingModel::kLargestAutomaticStepMs;
    const auto yearsOn = [](int years) {
        return QDateTime::fromMSecsSinceEpoch(kGnssMs, Qt::UTC).addYears(years).toMSecsSinceEpoch();
    };
    model->setLatestTime(yearsOn(TimeSettingModel::kServiceLifeYears));
    const char* const waits = "Valid, but more than a day from the console clock: Sync sets it";
    struct Case
    {
        const char* what;
        qint64 gnssMs;
        const char* state;
        bool automatic;
        qint64 shipOffsetMs;
    };
    const Case cases[] = {
        {"a day ahead", kGnssMs + dayMs, "Valid", true, dayMs},
        {"a day and a second behind", kGnssMs - dayMs - 1000, waits, false, 0},
        {"six years ahead", yearsOn(6), waits, false, 0},
        {"beyond the service life", yearsOn(TimeSettingModel::kServiceLifeYears) + 1000,
         "Not used: the date is beyond this software's service life", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimeSettingModel::forgetLastSync();
        fakes.clearRuns("sudo");
        env.logger->clear();
        confirm(c.gnssMs);
        EXPECT_EQ(model->getGnssTimeState(), c.state);
        EXPECT_EQ(model->shipTimeOffsetMs(), c.shipOffsetMs);
        EXPECT_EQ(env.logger->countContaining("waits for the officer's Sync"), c.state == waits ? 1 : 0)
            << "told once, not at every time";
        if (!QString(c.state).startsWith("Valid")) {
            EXPECT_FALSE(model->synchronizeGNSSTime()) << "nothing taken to set the clock to";
            continue;
        }
        EXPECT_EQ(automaticSyncRan(), c.automatic);
        // One run either way, by itself or at the request: waited for, so none is left to the next case.
        EXPECT_EQ(clockRuns(1).size(), 1u);
    }
    // The officer's Sync takes the six years: the clock is set, the ship's time follows.
    TimeSettingModel::forgetLastSync();
    fakes.clearRuns("sudo");
    confirm(yearsOn(6));
    ASSERT_TRUE(model->synchronizeGNSSTime());
    const auto started = clockRuns(1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].arguments.at(2), "02-03-2030_13.05.09");
    EXPECT_EQ(model->shipTimeOffsetMs(), yearsOn(6) - wall);
    EXPECT_EQ(model->getGnssTimeState(), "Valid");
}

TEST_F(TimeSettingModelTest, TheGnssTimeIsAgedUntilTheClockIsSet)
{
    model->setSyncGnssTime5secsDiff(false);
    confirm(kGnssMs);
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
    confirm(kGnssMs);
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
    confirm(kGnssMs);
    EXPECT_FALSE(model->synchronizeGNSSTime());
    model->maintenanceTool().setProgram(fakes.dir() + "/sudo");
    monotonic += 59999;
    EXPECT_FALSE(model->synchronizeGNSSTime());
    monotonic += 1;
    EXPECT_TRUE(model->synchronizeGNSSTime());
}

// A receiver without a fix keeps giving its clock: an RMC of status V and ZDA lines dated
// 6 January 1980, once a second for 40 s, as they come from the decoder. None reaches the tool,
// also not through the button, and the page says why.
TEST_F(TimeSettingModelTest, TheTimeOfAReceiverWithoutAFixNeverSetsTheClock)
{
    model->setEarliestTime(korvel::ecs::gui::TimeSettingModel::buildDateMs());
    ASSERT_GT(TimeSettingModel::buildDateMs(), kGnssMs) << "the build date is read";
    ASSERT_TRUE(model->isSyncGnssTime5secsDiff());
    sim::NmeaDecoder decoder;
    int times = 0;
    for (int second = 0; second < 40; ++second) {
        monotonic += 1000;
        const QString hhmmss = QString("0000%1.00").arg(second, 2, 10, QLatin1Char('0'));
        for (const QString& line :
             {"GPRMC," + hhmmss + ",V,,,,,,,060180,,,N", "GPZDA," + hhmmss + ",06,01,1980,00,00"}) {
            const auto decoded = decoder.decode(sim::withChecksum(line.toStdString()));
            for (const auto& event : decoded.events) {
                if (event.dataType != korvel::sensors::SensorDatatype::GnssDatetime)
                    continue;
                ++times;
                model->setGnssTime(std::dynamic_pointer_cast<korvel::sensors::GnssDatetime>(event.data));
            }
        }
    }
    EXPECT_EQ(times, 80);
    EXPECT_TRUE(model->getGnssTime().startsWith("00:00:39 ")) << "shown as it came";
    EXPECT_EQ(model->getGnssTimeState(), "Not used: the receiver has no valid fix");
    EXPECT_FALSE(model->synchronizeGNSSTime());
    EXPECT_EQ(env.logger->countContaining("the clock is not set from GNSS: Not used: the receiver has no valid fix"), 2)
        << "told once as it came and once for the button, not every second";
    QTest::qWait(200);
    EXPECT_TRUE(runs().empty());
}

// A fix alone is not enough: the date must not lie before the build, and a jump must be
// confirmed by the times that follow it.
TEST_F(TimeSettingModelTest, OnlyAPlausibleConfirmedTimeIsTaken)
{
    wall = kGnssMs + 600000;  // ten minutes off: every time taken sets the clock
    const qint64 earliest = kGnssMs - 86400 * 1000;
    model->setEarliestTime(earliest);
    struct Step
    {
        const char* what;
        qint64 utcMs;
        qint64 after;  // monotonic ms since the step before
        const char* state;
    };
    const qint64 rollover = kGnssMs - 1024LL * 7 * 86400 * 1000;  // 1024 weeks back
    const Step steps[] = {
        {"first time", kGnssMs, 1000, "Not used yet: the receiver has to confirm the time"},
        {"second", kGnssMs + 1000, 1000, "Not used yet: the receiver has to confirm the time"},
        {"the same second again (another sentence)", kGnssMs + 1000, 100,
         "Not used yet: the receiver has to confirm the time"},
        {"third confirms", kGnssMs + 2000, 900, "Valid"},
        {"a week-number rollover", rollover, 1000, "Not used: the date is before this software was built"},
        {"back", kGnssMs + 4000, 1000, "Not used yet: the receiver has to confirm the time"},
        {"a jump of an hour", kGnssMs + 3600 * 1000, 1000, "Not used yet: the receiver has to confirm the time"},
        {"confirmed once", kGnssMs + 3601 * 1000, 1000, "Not used yet: the receiver has to confirm the time"},
        {"confirmed twice", kGnssMs + 3602 * 1000, 1000, "Valid"},
        {"a second ahead of the console's clock", kGnssMs + 3604 * 1000, 1000, "Valid"},
        {"three seconds ahead: a jump", kGnssMs + 3608 * 1000, 1000,
         "Not used yet: the receiver has to confirm the time"},
    };
    std::vector<QString> taken;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        monotonic += step.after;
        TimeSettingModel::forgetLastSync();
        const size_t before = runs().size();
        model->setGnssTime(gnssAt(step.utcMs));
        EXPECT_EQ(model->getGnssTimeState(), step.state);
        if (QString(step.state) == "Valid") {
            const auto started = clockRuns(before + 1);
            ASSERT_EQ(started.size(), before + 1);
            taken.push_back(started.back().arguments.at(2));
        }
    }
    EXPECT_EQ(taken, (std::vector<QString>{"02-03-2024_13.05.11", "02-03-2024_14.05.11", "02-03-2024_14.05.13"}));
    // Without a fix the button does nothing either.
    model->setGnssTime(gnssAt(kGnssMs + 3609 * 1000, false));
    EXPECT_EQ(model->getGnssTimeState(), "Not used: the receiver has no valid fix");
    TimeSettingModel::forgetLastSync();
    EXPECT_FALSE(model->synchronizeGNSSTime());
    QTest::qWait(100);
    EXPECT_EQ(runs().size(), taken.size());
}

// Alert times and the route ETA read the ship's time: while the console clock lags an hour behind
// the GNSS time it is to follow (its setting has not yet taken effect), they show the GNSS time;
// with the clock left to the officer, the ETA the console clock. An alert keeps the time it was
// stamped with when first seen (the GNSS time once that was known): the clock set an hour on
// later does not move it, and one raised after reads the clock as set.
TEST_F(TimeSettingModelTest, AlertTimesAndTheEtaFollowTheShipsTime)
{
    auto* gui = qobject_cast<korvel::ecs::gui::Gui*>(env.app->GetGui());
    ASSERT_NE(gui, nullptr);
    TimeSettingModel* ship = gui->timeSettingModel();
    ASSERT_NE(ship, nullptr);
    ship->maintenanceTool().setProgram(fakes.write({"sudo"}));
    ship->setClocks([this] { return wall; }, [this] { return monotonic; });
    ship->setEarliestTime(kGnssMs - 365LL * 86400 * 1000);
    const qint64 hourMs = 3600 * 1000;
    wall = kGnssMs - hourMs;
    env.alerts->setClock([console = wall] { return console; });

    const auto key = env.alerts->createKey("", "XTDError", 3024);
    ASSERT_TRUE(env.alerts->raise(key, 2, 0, L"XTD Limit Err.", L"XTD Limit Error", L"XTD Limit error"));
    korvel::ecs::gui::AlertModel alerts;
    alerts.initialize();
    ASSERT_EQ(alerts.rowCount(), 1);
    korvel::ecs::gui::VoyageWidgetModel voyage;
    auto parameters = std::make_shared<sim::FakeVoyageParameters>();
    // The engine reckons the end an hour and a half from the console's now.
    parameters->values[VP_EtaMs] =
        QVariant::fromValue<unsigned long>(static_cast<unsigned long>(wall + hourMs * 3 / 2));
    voyage.onVoyageParametersChanged(parameters);
    const auto shown = [&] {
        return std::make_pair(
            alerts.data(alerts.index(0), korvel::ecs::gui::AlertModel::AlertRaisedTimeRole).toLongLong(),
            voyage.etaTime());
    };
    const auto hhmm = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString("hh:mm"); };

    EXPECT_EQ(shown(), std::make_pair(wall, hhmm(wall + hourMs * 3 / 2))) << "no GNSS time yet: the console clock";
    const qint64 raisedAt = wall;
    for (int i = TimeSettingModel::kConfirmations - 1; i >= 0; --i) {
        monotonic += 1000;
        ship->setGnssTime(gnssAt(kGnssMs - i * 1000));
    }
    EXPECT_EQ(shown(), std::make_pair(raisedAt + hourMs, hhmm(kGnssMs + hourMs * 3 / 2))) << "the GNSS time";
    ASSERT_EQ(alerts.getMostDangerousInfo().value(0), QString::number(raisedAt + hourMs));
    EXPECT_EQ(clockRuns(1).size(), 1u) << "the clock setting was asked for, and has not taken effect";

    // The clock is set: an hour on, the offset gone.
    wall += hourMs;
    env.alerts->setClock([console = wall] { return console; });
    ASSERT_EQ(ship->shipTimeOffsetMs(), 0);
    const auto anchor = env.alerts->createKey("", "AnchorWatch", 3031);
    ASSERT_TRUE(env.alerts->raise(anchor, 2, 0, L"Anchor", L"Anchor watch", L"Anchor watch"));
    alerts.updateAlertsWidgetData();  // as event 11 has it done
    std::map<QString, qint64> times;
    for (int row = 0; row < alerts.rowCount(); ++row)
        times[alerts.data(alerts.index(row), korvel::ecs::gui::AlertModel::AlertTextRole).toString()] =
            alerts.data(alerts.index(row), korvel::ecs::gui::AlertModel::AlertRaisedTimeRole).toLongLong();
    EXPECT_EQ(times, (std::map<QString, qint64>{{"XTD Limit Error", raisedAt + hourMs}, {"Anchor watch", wall}}));

    ship->setSyncGnssTime5secsDiff(false);
    EXPECT_EQ(voyage.etaTime(), hhmm(wall + hourMs / 2)) << "the officer keeps the console clock";
    EXPECT_EQ(alerts.data(alerts.index(alerts.rowCount() - 1), korvel::ecs::gui::AlertModel::AlertRaisedTimeRole),
              QVariant(qlonglong(times["XTD Limit Error"])))
        << "stamped once";
}

}  // namespace

// Keyboard, status bar, clock and shortcuts of the GUI shell.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QDate>
#include <QTime>

#include <chrono>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

#include "common/ViewModelFixture.h"
#include "gui/GuiBase.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "shell/CommonModel.h"
#include "shell/MessagesModel.h"
#include "shell/ShortcutsManager.h"
#include "shell/ShortcutsModel.h"
#include "shell/SystemStatusModel.h"
#include "shell/VirtualKeyboardModel.h"
#include "common/TestSupport.h"

// Tests the shell's small view models one at a time against a test host. Input arrives through a
// stored setting, the alert manager or a setter; the outcome is read from properties, signal
// spies, posted events, the log or the GUI root's message list. HostEnv(false) gives a core
// without settings, alert manager or dispatcher, where the models must log or do nothing and keep
// their state. SurveyStatusTest starts the core in SetUp, since the status lines live in its
// MessagesModel.
ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using korvel::ecs::settings::EcsSettings;
using namespace viewmodels_test;

using SettingsFollowTest = EcsSettingsTest;

TEST_F(SettingsFollowTest, CommonDateTakesTheStoredFormatAndFollowsIt)
{
    ecs->setSetting(EcsSettings::UNITS_DATE_FORMAT, 2, false);
    CommonModel model;
    EXPECT_EQ(model.clockTimer()->interval(), 1000);
    EXPECT_TRUE(model.clockTimer()->isActive());
    // The timer already runs, but its first timeout needs the event loop, so both texts are still
    // empty.
    EXPECT_EQ(model.date(), "");
    EXPECT_EQ(model.time(), "");
    model.initialize();
    EXPECT_EQ(model.getDateFormat(), "MM.dd.yyyy");  // stored before the start

    QSignalSpy dates(&model, &CommonModel::dateChanged);
    QSignalSpy times(&model, &CommonModel::timeChanged);
    struct Case
    {
        int setting;
        const char* format;
    };
    // The model starts on format 2, so the first three cases each switch the format. A number
    // outside the known ones, here 7, falls back to the format of 0.
    for (const Case& c : {Case{1, "yyyy.MM.dd"}, Case{2, "MM.dd.yyyy"}, Case{0, "dd.MM.yyyy"}, Case{7, "dd.MM.yyyy"}}) {
        ecs->setSetting(EcsSettings::UNITS_DATE_FORMAT, c.setting, false);
        EXPECT_EQ(model.getDateFormat(), c.format) << c.setting;
        // Called directly, so the test need not wait for the 1000 ms timer.
        model.tick();
        // The day may turn between the two reads; then the later one holds.
        const QString later = QDate::currentDate().toString(c.format);
        EXPECT_TRUE(model.date() == later || model.date() == QDate::currentDate().addDays(-1).toString(c.format));
    }
    ecs->setSetting(EcsSettings::UNITS_VESSEL_SPEED, 1, false);  // another key: ignored
    EXPECT_EQ(model.getDateFormat(), "dd.MM.yyyy");
    EXPECT_EQ(dates.count(), 3);  // 0 and 7 read alike
    // Only a lower bound: the text has whole seconds, and several quick ticks may fall into the
    // same one.
    EXPECT_GE(times.count(), 1);
    EXPECT_TRUE(QTime::fromString(model.time(), "HH:mm:ss").isValid());

    // The setters signal a change only.
    dates.clear();
    model.setDate(model.date());
    model.setDate("x");
    // Writing the present text back is silent and "x" signals once. It also shows that setDate
    // takes the text as it is, without parsing it as a date.
    EXPECT_EQ(dates.count(), 1);
}

TEST(CommonModelExitTest, AnExitRequestGoesToTheHostOnlyWithADispatcher)
{
    HostEnv env;
    CommonModel model;
    // Microseconds of the system clock, the unit of timestampUs. Taken before the calls, it is the
    // lower bound for both events.
    const auto before =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    for (int code : {1, 2})
        model.exitApp(code);
    const auto posted = env.dispatcher->posted(43);
    ASSERT_EQ(posted.size(), 2u);
    for (size_t i = 0; i < posted.size(); ++i) {
        // Neither of the codes sent, so a value left unwritten by the cast would show.
        int code = -1;
        ASSERT_TRUE(korvel::event_dispatch::can_any_cast(posted[i].payload, code));
        // Events come back in the order they were posted: index 0 holds code 1, index 1 holds code
        // 2.
        EXPECT_EQ(code, static_cast<int>(i) + 1);
        EXPECT_GE(posted[i].identity.timestampUs, before);
        EXPECT_EQ(posted[i].identity.number, 0);
        EXPECT_EQ(posted[i].identity.sender, "");
    }
}

TEST(CommonModelExitTest, WithoutADispatcherNothingIsPosted)
{
    HostEnv env(false);
    CommonModel model;
    model.exitApp(2);
    EXPECT_TRUE(env.dispatcher->posted().empty());
}

TEST(ShellModelsWithoutCoreTest, MissingSettingsAreLoggedNotFollowed)
{
    HostEnv env(false);  // core without Initialize: no settings
    VirtualKeyboardModel keyboard;
    keyboard.initialize();
    CommonModel common;
    common.initialize();
    EXPECT_TRUE(env.logged("ecs settings is nullptr"));
    // With no settings to read, the keyboard keeps its initial state, off.
    EXPECT_FALSE(keyboard.isKeyboardEnabled());
}

TEST(SystemStatusModelTest, FollowsTheSilenceStateOfTheAlertManager)
{
    HostEnv env;
    SystemStatusModel model;
    model.initialize();
    EXPECT_FALSE(model.isAlertsSilenced());

    // The alarm is raised first, so that silenceAll() has something to silence.
    const auto key = env.alerts->createKey("", "Depth", 3001);
    env.alerts->raise(key, korvel::bam::Alarm, korvel::bam::CategoryA, L"D", L"Depth", L"Depth");
    env.alerts->silenceAll();
    QSignalSpy spy(&model, &SystemStatusModel::isAlertsSilencedChanged);
    // alertsChanged() reads the manager's state anew and signals only a difference: the first call
    // goes from false to true, the second finds true again, which makes one signal.
    model.alertsChanged();
    EXPECT_TRUE(model.isAlertsSilenced());
    model.alertsChanged();
    EXPECT_EQ(spy.count(), 1);
}

TEST(SystemStatusModelTest, WithoutAlertManagerLogsAndKeepsState)
{
    HostEnv env(false);
    SystemStatusModel model;
    // initialize() is not called here: the slot alone has to cope with the missing manager.
    model.alertsChanged();
    EXPECT_TRUE(env.logged("alerts manager is nullptr"));
    EXPECT_FALSE(model.isAlertsSilenced());
}

// The survey setters of the chart window: text formats, signals on change only, and the status
// lines they keep in the GUI root's messages.
struct SurveyStatusTest : ::testing::Test
{
    HostEnv env;
    SystemStatusModel model;
    // Belongs to the GUI root of env's core; the fixture only borrows it.
    MessagesModel* messages = nullptr;
    void SetUp() override
    {
        // The model member exists before this line runs, built while the core was not yet started;
        // its setters must still reach the messages of the started core.
        env.initializeCore();
        messages = env.app->GetGui()->messagesModel();
        ASSERT_NE(messages, nullptr);
    }
};

TEST_F(SurveyStatusTest, NoEncWarningFollowsTheReportFromTheFirstOne)
{
    QSignalSpy changed(&model, &SystemStatusModel::encInUseChanged);
    // A console that starts without a chart at the centre warns at once.
    model.setEncInUse("");
    EXPECT_TRUE(messages->hasPermanentMessage("LookPaperChart"));
    EXPECT_EQ(messages->permanentMessage("LookPaperChart"), "No ENC, use paper chart");
    // Empty to empty is no change and gives no signal, yet the warning was set. The status line is
    // therefore brought up to date apart from the change check; putting it behind that check would
    // lose the warning at start.
    EXPECT_EQ(changed.count(), 0);

    model.setEncInUse("ZZ5SKV01");
    EXPECT_FALSE(messages->hasPermanentMessage("LookPaperChart"));
    model.setEncInUse("ZZ5SKV01");
    model.setEncInUse("");
    EXPECT_TRUE(messages->hasPermanentMessage("LookPaperChart"));
    // Of the three calls since, the first and the last change the value; the repeated name adds
    // nothing. The ASSERT guards the at(0) below, which needs an entry.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).toString(), "ZZ5SKV01");
    EXPECT_EQ(model.encInUse(), "");
}

TEST_F(SurveyStatusTest, ScaleTextsAndTheirSignals)
{
    const struct
    {
        bool flag;
        double factor;
        const char* overscale;
    } overscales[] = {{true, 1.0, "1.00"}, {true, 1.5, "1.50"}, {true, 2.345, "2.35"}, {false, 3.7, ""}};
    // The factor is written with two decimals, 2.345 as "2.35". Without the flag the text is empty
    // whatever the factor, as with 3.7.
    for (const auto& c : overscales) {
        SCOPED_TRACE(c.factor);
        model.setOverScaleInfo(c.flag, c.factor);
        EXPECT_EQ(model.overScaledInfo(), c.overscale);
    }
    const struct
    {
        bool available;
        const char* name;
        int scale;
        const char* text;
    } betters[] = {{true, "ZZ5SKV01", 12000, "ZZ5SKV01 1:12000"}, {true, "", 0, " 1:0"}, {false, "ZZ5SKV01", 5, ""}};
    // The text is the name, " 1:" and the scale, with no check of either: an empty name and 0 give
    // " 1:0". When nothing better is available both are ignored.
    for (const auto& c : betters) {
        SCOPED_TRACE(c.text);
        model.setBetterScaleInfo(c.available, c.name, c.scale);
        EXPECT_EQ(model.isBetterScaleAvailableInfo(), c.text);
    }
    // The same value again signals nothing.
    QSignalSpy better(&model, &SystemStatusModel::isBetterScaleAvailableInfoChanged);
    QSignalSpy official(&model, &SystemStatusModel::isEncUnderOwnshipOfficialChanged);
    // The last case above left the text empty, and false gives an empty text again whatever name
    // and scale come with it.
    model.setBetterScaleInfo(false, "other", 1);
    model.setIsEncUnderOwnshipOfficial(true);
    model.setIsEncUnderOwnshipOfficial(false);
    model.setIsEncUnderOwnshipOfficial(false);
    EXPECT_EQ(better.count(), 0);
    // One signal from three calls: the value starts as true, so the first call changes nothing,
    // the second switches it to false and the third repeats that.
    EXPECT_EQ(official.count(), 1);
}

TEST_F(SurveyStatusTest, LatitudeAndOutdatedCellLinesComeAndGo)
{
    QSignalSpy lat(&model, &SystemStatusModel::isScreenLatAbove85Changed);
    model.setIsScreenLatAbove85(false);
    EXPECT_FALSE(messages->hasPermanentMessage("latAbove85"));
    model.setIsScreenLatAbove85(true);
    model.setIsScreenLatAbove85(true);
    EXPECT_EQ(messages->permanentMessage("latAbove85"), "The screen is beyond 85° latitude");
    model.setIsScreenLatAbove85(false);
    EXPECT_FALSE(messages->hasPermanentMessage("latAbove85"));
    // The calls were false, true, true, false from a start at false: only the second and the
    // fourth change the value.
    EXPECT_EQ(lat.count(), 2);

    model.setSse27EncName("ZZ5SKV01");
    EXPECT_EQ(messages->permanentMessage("SSE_27"),
              "SSE 27 - ENC.ZZ5SKV01 is not up to date.A New Edition, Re-issue or Update for this cell is missing "
              "and therefore MUST NOT be used for Primary NAVIGATION");
    // An empty name means that no cell is out of date and takes the line away.
    model.setSse27EncName("");
    EXPECT_FALSE(messages->hasPermanentMessage("SSE_27"));
    EXPECT_EQ(model.sse27EncName(), "");
}

}  // namespace

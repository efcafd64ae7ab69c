// The shortcut actions against the started core's own neighbours: pages and menu, palettes,
// privileges and the exit request, alerts, radar filters and commands, ARPA sensors, the
// person-overboard refusal, and actions that end quietly when their component is missing.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "common/ExtractedTexts.h"
#include "common/TestSupport.h"
#include "common/ViewModelFixture.h"
#include "core/utils/SystemPaths.h"
#include "gui/GuiBase.h"
#include "korvel/event_dispatch/EventIdentity.h"
#include "korvel/payloads/EventPayloads.h"
#include "safety/SARModel.h"
#include "sensors/SensorsListModel.h"
#include "settings/ChartSettings.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "shell/ShortcutHandlers.h"
#include "targets/RadarSensorSettingsModel.h"

// Runs shortcut actions one at a time by their id, without a key press, and checks what each
// leaves behind on a started core. run() lets ShortcutHandlersBuilder make the handler and calls
// its doRequest(); the effect is then read from GUI signals, settings, posted events, the alert
// journal, the sensor manager or the log. State lasts from one run() to the next within a test, so
// the order of the ids matters. The last test runs nothing: it builds the default set and looks up
// each description among the extracted translation texts.
ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using korvel::ecs::settings::EcsSettings;
using korvel::sensors::SensorType;
using Radar = RadarSensorSettingsModel;

struct ShortcutActionsTest : viewmodels_test::EcsSettingsTest
{
    // Borrowed from the core in SetUp, after the base has started it.
    GuiBase* gui = nullptr;
    void SetUp() override
    {
        EcsSettingsTest::SetUp();
        gui = env.app->GetGui();
        ASSERT_NE(gui, nullptr);
    }
    // Runs the action of that id as its key would.
    static void run(int id)
    {
        // The id is the third of the four fields; the rest stay 0 because no key is involved. One
        // entry must give one handler, so the size check reports an id that has none.
        const auto handlers = ShortcutHandlersBuilder().construct({{{0, 0, id, 0}}});
        ASSERT_EQ(handlers.size(), 1u) << id;
        handlers.front()->doRequest();
    }
    Radar* radar() const { return gui->viewModel<Radar>("RadarSensorSettingsModel"); }
    std::vector<std::pair<int, QVariant>> sentToRadar() const
    {
        std::vector<std::pair<int, QVariant>> out;
        for (const auto& posted : env.dispatcher->posted(48)) {
            // The pointer form of any_cast gives null for another payload type instead of
            // throwing, so other events under this number are passed over.
            if (const auto* setting = std::any_cast<RadarSettingMsg>(&posted.payload))
                out.emplace_back(setting->key, setting->value);
        }
        return out;
    }
};

TEST_F(ShortcutActionsTest, PageKeysOpenTheirPagesAndTheMenu)
{
    QSignalSpy pages(gui, &GuiBase::openWidget);
    QSignalSpy menu(gui, &GuiBase::openMenu);
    // Id 3 comes last and opens the menu through openMenu, so five actions give four page names.
    for (int id : {1, 2, 4, 5, 3})
        run(id);
    QStringList names;
    for (const auto& args : pages)
        names << args[0].toString();
    EXPECT_EQ(names, (QStringList{"Help", "Settings", "TargetsTableWidget", "Routes"}));
    EXPECT_EQ(menu.count(), 1);
    for (const char* name : {"OpenHelp", "OpenSettings", "OpenTargetTable", "OpenRoutesHandler", "OpenMainMenu"})
        EXPECT_TRUE(env.logged(name, 0)) << name;
}

TEST_F(ShortcutActionsTest, PalettesAreStoredAndAnnouncedEvenWhenUnchanged)
{
    QSignalSpy changed(ecs, &EcsSettings::settingChanged);
    for (int id : {38, 38, 37, 36}) {
        run(id);
    }
    QList<int> palettes;
    for (const auto& args : changed) {
        // The signal covers all settings: argument 0 is the key, argument 1 the new value.
        if (args[0].toInt() == EcsSettings::SYSTEM_DISPLAY_PALETTE)
            palettes << args[1].toInt();
    }
    // One entry for each run: 38 stores 2, 37 stores 1 and 36 stores 0. The second 38 finds 2
    // already stored and is announced all the same.
    EXPECT_EQ(palettes, (QList<int>{2, 2, 1, 0}));
    EXPECT_EQ(ecs->getSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE).toInt(), 0);
}

TEST_F(ShortcutActionsTest, ServiceKeysAskForThePasswordOrAct)
{
    QSignalSpy pages(gui, &GuiBase::openWidget);
    // Without the privileges neither action does its work: both only ask for the password dialog,
    // and no exit event is posted.
    run(54);
    run(70);
    ASSERT_EQ(pages.count(), 2);
    EXPECT_EQ(pages[0][0].toString(), "adminPassDialog");
    EXPECT_EQ(pages[1][0].toString(), "adminPassDialog");
    EXPECT_TRUE(env.dispatcher->posted(43).empty());

    gui->setIsAdminPrivilegesEnabled(true);
    // A fresh identity serves as the clock here, giving the lower bound for the event's time
    // stamp.
    const auto before = korvel::event_dispatch::EventIdentity::empty().timestampUs;
    run(54);
    const auto exits = env.dispatcher->posted(43);
    ASSERT_EQ(exits.size(), 1u);
    int code = -1;
    EXPECT_TRUE(korvel::event_dispatch::can_any_cast(exits[0].payload, code));
    // This exit carries code 0; the turn-off dialog sends 1 and 2 under the same event number.
    EXPECT_EQ(code, 0);
    EXPECT_GE(exits[0].identity.timestampUs, before);
    EXPECT_EQ(exits[0].identity.number, 0);
    EXPECT_EQ(exits[0].identity.sender, "");

    run(70);  // withdraws the privileges at once
    EXPECT_FALSE(gui->isAdminPrivilegesEnabled());
    // Still the two requests from the start: with the privileges on, neither key opens the dialog.
    EXPECT_EQ(pages.count(), 2);
}

TEST_F(ShortcutActionsTest, SilenceAlertsSilencesTheAlertManager)
{
    const auto key = env.alerts->createKey("", "Depth", 3001);
    env.alerts->raise(key, korvel::bam::Alarm, korvel::bam::CategoryA, L"D", L"Depth", L"Depth");
    // Counts the silenceAll calls in the journal, each match adding 1. It is read after each key,
    // so 0 and then 1 shows which of the two acted.
    auto silences = [this] {
        int n = 0;
        for (const auto& call : env.alerts->journal())
            n += call.op == "silenceAll";
        return n;
    };
    run(51);  // acknowledgement: nothing
    EXPECT_EQ(silences(), 0);
    run(52);
    EXPECT_EQ(silences(), 1);
    EXPECT_TRUE(env.logged("SilenceAlertsHandler", 0));
}

TEST_F(ShortcutActionsTest, ResetKeysDeleteTheirFilesAndRestoreTheOverviewWidth)
{
    QTemporaryDir dir;
    auto paths = korvel::ecs::SystemPaths::current();
    // Points the screen file into a temporary directory, because the action under test really
    // deletes the file at this path.
    paths.screenFile = dir.filePath("graphic.json");
    // Declared after dir, so it is destroyed first: the changed paths end before their directory
    // is removed.
    korvel::ecs::ScopedSystemPaths scoped(paths);
    QFile graphic(paths.screenFile);
    ASSERT_TRUE(graphic.open(QIODevice::WriteOnly));
    graphic.close();
    // Any width other than the default would do; 400 makes the return to 150 visible.
    ecs->setSetting(EcsSettings::OVERVIEW_WIDGET_WIDTH, 400, false);
    run(71);
    EXPECT_FALSE(QFile::exists(paths.screenFile));
    EXPECT_EQ(ecs->getSetting(EcsSettings::OVERVIEW_WIDGET_WIDTH).toInt(), 150);
    run(72);  // no default configuration: nothing to delete, nothing else
    EXPECT_TRUE(env.logged("ResetAppConfig", 0));
}

TEST_F(ShortcutActionsTest, RadarFiltersStepWithinTheirRange)
{
    ASSERT_NE(radar(), nullptr);
    radar()->setSettingsMap({{1, {{"FilterGain", 100}, {"FilterRain", 0}, {"FilterSea", 50}}}});
    radar()->setCurrentRadarIndex(1);
    // Choosing a radar may itself post something, so the record is emptied before anything is
    // counted.
    env.dispatcher->clear();
    const struct
    {
        int id;
        int key;
        int sent;  // -1: nothing sent
    } cases[] = {
        {102, Radar::FilterGain, -1}, {103, Radar::FilterGain, 99}, {104, Radar::FilterRain, 1},
        {105, Radar::FilterRain, 0},  {106, Radar::FilterSea, 51},  {107, Radar::FilterSea, 50},
    };
    // Even ids step up by 1, odd ones down. Gain stands at 100, the top, so 102 sends nothing and
    // 103 sends 99. Each step starts from the value the step before left: rain goes from 0 to 1
    // with 104, and only therefore can 105 send 0.
    for (const auto& c : cases) {
        env.dispatcher->clear();
        run(c.id);
        const auto sent = sentToRadar();
        if (c.sent < 0) {
            EXPECT_TRUE(sent.empty()) << c.id;
        } else {
            ASSERT_EQ(sent.size(), 1u) << c.id;
            EXPECT_EQ(sent[0].first, c.key);
            EXPECT_EQ(sent[0].second.toInt(), c.sent) << c.id;
        }
    }

    // A value the radar never reported counts as 0.
    radar()->setSettingsMap({{2, {{"DisplayedName", "X"}}}});
    radar()->setCurrentRadarIndex(2);
    env.dispatcher->clear();
    // The second radar has reported no gain. Taken as 0 it cannot go lower, so this key sends
    // nothing, while the step up below sends 1.
    run(103);
    EXPECT_TRUE(sentToRadar().empty());
    run(102);
    ASSERT_EQ(sentToRadar().size(), 1u);
    EXPECT_EQ(sentToRadar()[0].second.toInt(), 1);

    env.dispatcher->clear();
    run(108);
    run(109);
    const auto commands = sentToRadar();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].first, Radar::RangeUp);
    // The range keys send a bare command; the invalid value shows that there is no number with it.
    EXPECT_FALSE(commands[0].second.isValid());
    EXPECT_EQ(commands[1].first, Radar::RangeDown);

    // The test does not fix the starting state, so it only compares before and after.
    const bool overlay = radar()->isRadarLayerOn();
    run(101);
    EXPECT_NE(radar()->isRadarLayerOn(), overlay);
}

TEST_F(ShortcutActionsTest, ArpaKeyFollowsTheLastFirstPrioritySource)
{
    // Priority 0 is the first priority in the cases below; 1 ranks behind it.
    auto arpa = [](const std::string& id, uint64_t priority, bool active) {
        auto config = testsupport::sensor(id, SensorType::Arpa, active);
        config.priority = priority;
        return config;
    };
    auto* list = gui->viewModel<SensorsListModel>("SensorsSettings");
    ASSERT_NE(list, nullptr);
    const struct
    {
        const char* what;
        std::vector<korvel::sensors::SensorConfig> sensors;
        std::vector<bool> after;
    } cases[] = {
        {"on: every ARPA source off",
         {arpa("a", 0, true), testsupport::sensor("gps", SensorType::Position), arpa("b", 1, true)},
         {false, true, false}},
        {"off: the first-priority sources on", {arpa("a", 0, false), arpa("b", 1, false)}, {true, false}},
        {"no first-priority source: nothing", {arpa("a", 1, true)}, {true}},
    };
    // Whether to switch on or off is decided by priority 0 sources. In the first case a is on, so
    // a and b both go off, b despite its priority 1, and the position sensor is left alone. In the
    // second a is off and only a comes on.
    for (const auto& c : cases) {
        env.sensorManager->setConfigs(c.sensors);
        // Brings the new configs into the list model before the key is run; without it the list
        // would not have been told of this case's sensors.
        list->readSensors();
        run(100);
        // Read from the manager, not from the list: the action has to write its change through.
        const auto now = env.sensorManager->configs();
        ASSERT_EQ(now.size(), c.after.size()) << c.what;
        for (size_t i = 0; i < now.size(); ++i)
            EXPECT_EQ(now[i].active, c.after[i]) << c.what << " " << i;
    }
}

TEST_F(ShortcutActionsTest, PersonOverboardNeedsAPositionAndNoActiveMark)
{
    auto* sar = gui->viewModel<SARModel>("SARModel");
    ASSERT_NE(sar, nullptr);
    QSignalSpy info(gui, &GuiBase::showInfoDialog);
    run(50);  // own ship has no position yet
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info[0][0].toString(), "Position of the vessel is required to activate POB");
    EXPECT_FALSE(sar->isMOBActive());

    // The position is still missing. That no second dialog appears shows that an active mark ends
    // the action before the position is checked.
    sar->setIsMOBActive(true);
    run(50);
    EXPECT_EQ(info.count(), 1);
}

TEST_F(ShortcutActionsTest, ActionsWithoutTheirComponentEndAfterTheirLogLine)
{
    // No chart window, no own-ship position, not in the radar display mode.
    const struct
    {
        int id;
        const char* line;
    } cases[] = {{30, "Ahead"},     {31, "SwitchChartOrientation"}, {32, "ZoomIn"}, {33, "ZoomOut"}, {34, "FixScale"},
                 {39, "RangeRings"}};
    // FixScale works on this setting, so its value is kept to show that the action leaves it alone
    // when there is no chart window.
    const auto scale =
        env.app->GetSettings()->chartSettings()->getSetting(korvel::ecs::settings::ChartSettings::FIX_CHART_SCALE);
    // The log line is written before the component is looked for, so it appears although the
    // action then ends early.
    for (const auto& c : cases) {
        run(c.id);
        EXPECT_TRUE(env.logged(c.line, 0)) << c.id;
    }
    EXPECT_TRUE(env.logged("invalid position", 0));
    EXPECT_EQ(
        env.app->GetSettings()->chartSettings()->getSetting(korvel::ecs::settings::ChartSettings::FIX_CHART_SCALE),
        scale);
    EXPECT_NE(gui->eventMarks(), nullptr);
}

// Every action's description, as the shortcut table shows it, is a text the translation
// extractor finds, in the context it is translated in.
TEST(ShortcutTexts, EveryDescriptionIsFoundForTranslation)
{
    const auto texts = testsupport::extractedTexts({testsupport::sourceDir() + "/src/shell/ShortcutHandlers.cpp"});
    if (!texts)
        GTEST_SKIP() << "no lupdate (the Qt tools package) to extract the texts with";
    const auto handlers = ShortcutHandlersBuilder().construct(defaultShortcuts());
    // The number of default shortcuts with a handler. Adding or removing a default action means
    // changing it here too.
    ASSERT_EQ(handlers.size(), 33u);
    // Descriptions are looked up in the "QObject" context only: a text extracted under another
    // context would count as missing here.
    for (const auto& handler : handlers)
        EXPECT_TRUE(texts->value("QObject").contains(handler->getDescription()))
            << handler->getDescription().toStdString();
}

}  // namespace

// The status indicators: their interface for the panels, the start states, the reactions to the
// real settings objects, own ship, the master/slave role and the radar layer switch, the
// time-conditional display across midnight, and the status lines they keep.
#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "common/HostFixture.h"
#include "common/ScopedZone.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "core/GuiRoot.h"
#include "core/Lookup.h"
#include "gui/GuiBase.h"
#include "sensors/MasterSlaveHandler.h"
#include "sensors/OwnShip.h"
#include "settings/Settings.h"
#include "shell/MessagesModel.h"
#include "shell/SystemStatusModel.h"
#include "targets/RadarSensorSettingsModel.h"

// Runs the status model first alone, to check its property interface and its failed start, and
// then on a started core with real settings, own ship, role handler and radar model. In the second
// group a test writes settings, calls start, changes a source and reads the model's properties or
// the permanent message lines. The order matters: values written before start test the initial
// reading, values written after it test the reaction to a change. Time comes from a clock function
// the test supplies, so a date, a midnight or a zone change can be staged.
ECS_STARTS_THREADS;

namespace {

using korvel::ecs::gui::MessagesModel;
using korvel::ecs::gui::RadarSensorSettingsModel;
using korvel::ecs::gui::SystemStatusModel;
using korvel::ecs::settings::ChartSettings;
using korvel::ecs::settings::EcsSettings;
using korvel::ecs::settings::TargetsSettings;
using korvel::ecs::settings::VesselSettings;
using testsupport::HostEnv;

// The size matters: setAll takes a reference to an array of exactly twelve keys, so adding or
// dropping one here stops its calls from compiling.
constexpr ChartSettings::E_ChartSettings kAsmKeys[] = {
    ChartSettings::AIS_SHOW_ASM,
    ChartSettings::AIS_SHOW_ASM_TidalWindow,
    ChartSettings::AIS_SHOW_ASM_WaterLevel,
    ChartSettings::AIS_SHOW_ASM_Current,
    ChartSettings::AIS_SHOW_ASM_Wind,
    ChartSettings::AIS_SHOW_ASM_SeaState,
    ChartSettings::AIS_SHOW_ASM_Weather,
    ChartSettings::AIS_SHOW_ASM_AirGap,
    ChartSettings::AIS_SHOW_ASM_AreaNotice,
    ChartSettings::AIS_SHOW_ASM_BerthingData,
    ChartSettings::AIS_SHOW_ASM_Routing,
    ChartSettings::AIS_SHOW_ASM_SignalStation,
};
constexpr ChartSettings::E_ChartSettings kAtonKeys[] = {
    ChartSettings::AIS_SHOW_BASE_STATION, ChartSettings::AIS_SHOW_REAL_ATONS, ChartSettings::AIS_SHOW_VIRT_ATONS,
    ChartSettings::AIS_SHOW_SART,         ChartSettings::AIS_SHOW_SAR_AIR,
};

// Asks the meta-object for the notify signal's parameter count, which is how a bare signal is told
// from one that carries the new value.
int notifyArguments(const QObject& object, const char* property)
{
    const QMetaObject* meta = object.metaObject();
    return meta->property(meta->indexOfProperty(property)).notifySignal().parameterCount();
}

TEST(SystemStatusInterfaceTest, TheTwentyOnePropertiesStartAsThePanelsExpect)
{
    SystemStatusModel model;
    // The literals fix types as well as values, since userType is compared below: 0.0 must stay a
    // double, and QString() a string rather than an invalid QVariant.
    const std::map<std::string, QVariant> initial = {
        {"isAlertsSilenced", false},
        {"isENCTimeConditional", false},
        {"isEncUnderOwnshipOfficial", true},
        {"isAisFilterEnabled", false},
        {"filterAisClassA", false},
        {"filterAisClassB", false},
        {"filterAisCPA", 0.0},
        {"filterAisTCPA", 0.0},
        {"isFilterCPAEnabled", false},
        {"isFilterTCPAEnabled", false},
        {"isBetterScaleAvailableInfo", QString()},
        {"overScaledInfo", QString()},
        {"sse27EncName", QString()},
        {"isAisAutoActivationEnabled", false},
        {"isAisShowSleepingTargetsEnabled", false},
        {"isAisASMFullShow", false},
        {"isAnchorWatchEnabled", QVariantList{false, false}},
        {"isMaster", false},
        {"encInUse", QString()},
        {"isScreenLatAbove85", false},
        {"filterAtons", false},
    };
    const QMetaObject* meta = model.metaObject();
    // propertyCount includes inherited properties such as QObject's objectName; subtracting the
    // offset leaves the model's own. A property added to the model fails here until the map has it
    // too.
    EXPECT_EQ(meta->propertyCount() - meta->propertyOffset(), static_cast<int>(initial.size()));
    for (const auto& [name, value] : initial) {
        SCOPED_TRACE(name);
        const QMetaProperty property = meta->property(meta->indexOfProperty(name.c_str()));
        ASSERT_TRUE(property.isValid());
        EXPECT_TRUE(property.isWritable());
        EXPECT_EQ(property.notifySignal().name(), QByteArray(name.c_str()) + "Changed");
        EXPECT_EQ(property.read(&model), value);
        EXPECT_EQ(property.userType(), value.userType());
    }
    // Four signals carry nothing; the others their new value.
    for (const char* bare :
         {"isAnchorWatchEnabled", "isAisAutoActivationEnabled", "isAisShowSleepingTargetsEnabled", "isAisASMFullShow"})
        EXPECT_EQ(notifyArguments(model, bare), 0) << bare;
    EXPECT_EQ(notifyArguments(model, "isAlertsSilenced"), 1);
    EXPECT_EQ(notifyArguments(model, "filterAisTCPA"), 1);
    // Three writers are plain methods, not reachable as slots.
    for (const char* method : {"setIsAisAutoActivationEnabled(bool)", "setIsAisShowSleepingTargetsEnabled(bool)",
                               "setIsAisASMFullShow(bool)"})
        EXPECT_EQ(meta->indexOfSlot(method), -1) << method;
    EXPECT_NE(meta->indexOfSlot("setIsMaster(bool)"), -1);
}

TEST(SystemStatusInterfaceTest, WritersSignalOnlyARealChange)
{
    struct Case
    {
        const char* property;
        QVariant changed;
        QVariant same;  // equal to `changed` as the model compares
    };
    // Each changed value differs from the model's start value, so the first write is a real
    // change. The CPA pair differs by rounding alone, as 0.1 + 0.2 is about 0.30000000000000004,
    // and the TCPA pair by 1e-13; both second writes must stay silent.
    const Case cases[] = {
        {"isAlertsSilenced", true, true},
        {"isEncUnderOwnshipOfficial", false, false},
        {"filterAisClassA", true, true},
        {"isMaster", true, true},
        {"filterAtons", true, true},
        {"isAisAutoActivationEnabled", true, true},
        {"filterAisCPA", 0.3, 0.1 + 0.2},
        {"filterAisTCPA", 12.0, 12.0 + 1e-13},
        {"sse27EncName", "ZZ5SKV01", "ZZ5SKV01"},
        {"overScaledInfo", "1.50", "1.50"},
        {"isAnchorWatchEnabled", QVariantList{true, false}, QVariantList{true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        SystemStatusModel model;
        const QMetaProperty property = model.metaObject()->property(model.metaObject()->indexOfProperty(c.property));
        // The "2" is the code that Qt's SIGNAL macro puts before a signature. It is added by hand
        // because the signal is found at run time, through the property.
        QSignalSpy spy(&model, QByteArray("2" + property.notifySignal().methodSignature()).constData());
        ASSERT_TRUE(property.write(&model, c.changed));
        ASSERT_TRUE(property.write(&model, c.same));
        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(property.read(&model), c.changed);
    }

    // A null text equals an empty one; a list differs by any element.
    SystemStatusModel model;
    QSignalSpy info(&model, &SystemStatusModel::isBetterScaleAvailableInfoChanged);
    model.setIsBetterScaleAvailableInfo(QString(""));
    EXPECT_EQ(info.count(), 0);
    QSignalSpy anchor(&model, &SystemStatusModel::isAnchorWatchEnabledChanged);
    // {false, false} is the start value and stays silent. The changed second element and then the
    // added third element make the two signals counted below.
    model.setIsAnchorWatchEnabled({false, false});
    model.setIsAnchorWatchEnabled({false, true});
    model.setIsAnchorWatchEnabled({false, true, false});
    EXPECT_EQ(anchor.count(), 2);
    // Doubles near zero are compared as they are: 0 and a tiny CPA differ.
    QSignalSpy cpa(&model, &SystemStatusModel::filterAisCPAChanged);
    model.setFilterAisCPA(1e-9);
    ASSERT_EQ(cpa.count(), 1);
    EXPECT_DOUBLE_EQ(cpa.at(0).at(0).toDouble(), 1e-9);
}

TEST(SystemStatusStartTest, WithoutTheSettingsStoreInitializeFailsAndLogs)
{
    HostEnv env(false);  // a core without Initialize: no settings, no GUI root
    SystemStatusModel model;
    EXPECT_FALSE(model.initialize());
    // Both messages are expected, so initialize must go on past the first missing object to report
    // the second before it returns false.
    EXPECT_TRUE(env.logged("settings is nullptr"));
    EXPECT_TRUE(env.logged("gui is nullptr"));
    EXPECT_FALSE(model.isEncsTimeConditional());
    EXPECT_FALSE(model.midnightTimer()->isActive());

    // Each check names what it missed and changes nothing.
    env.logger->clear();
    model.checkWlInitialized();
    model.checkSafetyDepth();
    model.checkOwnshipInitialized();
    model.checkASM();
    model.calcIsAtonsFilter();
    EXPECT_TRUE(env.logged("settings in nullptr"));
    EXPECT_TRUE(env.logged("failed to process asm"));
    EXPECT_TRUE(env.logged("failed to process asm ais is nullptr"));
    EXPECT_FALSE(model.isAisASMFullShow());
    EXPECT_FALSE(model.filterAtons());
}

// A started core with the real settings objects, own ship, master/slave handler and radar
// model; the model under test is started on it the way the GUI root starts its own.
struct StatusTest : ::testing::Test
{
    // Members are destroyed in reverse order, so the model, declared later, goes while the core it
    // listens to still exists. Keep env above model.
    HostEnv env;
    korvel::ecs::settings::Settings* store = nullptr;
    EcsSettings* ecs = nullptr;
    ChartSettings* chart = nullptr;
    TargetsSettings* targets = nullptr;
    VesselSettings* vessel = nullptr;
    MessagesModel* messages = nullptr;
    RadarSensorSettingsModel* radar = nullptr;
    SystemStatusModel model;
    // Read by the model through the lambda in SetUp, so assigning to it changes the model's time
    // without notifying the model. Noon leaves twelve hours to the next midnight, too long for the
    // midnight timer to fire during a test that leaves the clock alone.
    QDateTime clock = QDateTime(QDate(2026, 3, 14), QTime(12, 0));

    void SetUp() override
    {
        env.initializeCore();
        store = env.app->GetSettings();
        ASSERT_NE(store, nullptr);
        ecs = store->ecsSettings();
        chart = store->chartSettings();
        targets = store->targetsSettings();
        vessel = store->vesselSettings();
        messages = env.app->GetGui()->messagesModel();
        radar = dynamic_cast<RadarSensorSettingsModel*>(korvel::ecs::lookup::radarOverlay());
        ASSERT_TRUE(ecs && chart && targets && vessel && messages && radar);
        // Set before start, so that the first evaluation already sees the test's date and not the
        // machine's.
        model.setClock([this] { return clock; });
    }

    // Kept out of SetUp so that a test can write settings before the model reads them. The log is
    // cleared to leave what happens after the start.
    void start()
    {
        ASSERT_TRUE(model.initialize());
        env.logger->clear();
    }
    bool shows(const char* key) const { return messages->hasPermanentMessage(key); }
    // Gives a date in the dd.MM.yyyy form in which the model reads viewing dates.
    static QString day(const QDate& date) { return date.toString("dd.MM.yyyy"); }
    void setAll(const ChartSettings::E_ChartSettings (&keys)[12], bool on)
    {
        for (auto key : keys)
            chart->setSetting(key, on, false);
    }
};

TEST_F(StatusTest, InitializeReadsTheStartStatesAndLines)
{
    // The model was built before the core had settings, so the values written from here on reach
    // it through what initialize reads.
    targets->setSetting(TargetsSettings::AIS_AUTOACTIVATION, true, false);
    targets->setSetting(TargetsSettings::AIS_SHOW, false, false);
    targets->setSetting(TargetsSettings::ARPA_Show, true, false);
    setAll(kAsmKeys, true);
    for (auto key : kAtonKeys)
        chart->setSetting(key, true, false);
    chart->setSetting(ChartSettings::AIS_FILTER_ENABLED, true, false);
    chart->setSetting(ChartSettings::AIS_SHOW_A_CLASS_TARGETS, true, false);
    chart->setSetting(ChartSettings::AIS_SHOW_B_CLASS_TARGETS, false, false);
    chart->setSetting(ChartSettings::AIS_SHOW_SLEEPING_TARGETS, true, false);
    // View type 1 uses a fixed date: 01.01.2020 is not the clock's 14.03.2026, so the display
    // counts as time-conditional.
    chart->setSetting(ChartSettings::CHART_OBJECTS_VIEW_TYPE, 1, false);
    chart->setSetting(ChartSettings::CHART_OBJECTS_VIEWING_DATE, "01.01.2020", false);
    chart->setSetting(ChartSettings::SAFETY_DEPTH_INITIALIZED, false, false);
    ecs->setSetting(EcsSettings::UKC_MANAGEMENT_ENABLED, true, false);
    ecs->setSetting(EcsSettings::WATER_LEVEL_IS_INITIALIZED, false, false);
    ecs->setSetting(EcsSettings::USER_CHART_OBJECTS_VISIBLE, true, false);
    vessel->setSetting(VesselSettings::VESSEL_IS_INITIALIZED, false, false);
    radar->setIsRadarLayerOn(false);

    start();
    EXPECT_TRUE(model.isAisAutoActivationEnabled());
    EXPECT_TRUE(model.isAisASMFullShow());
    EXPECT_TRUE(model.filterAtons());
    EXPECT_TRUE(model.isAisFilterEnabled());
    EXPECT_TRUE(model.filterAisClassA());
    EXPECT_FALSE(model.filterAisClassB());
    EXPECT_TRUE(model.isAisShowSleepingTargetsEnabled());
    EXPECT_TRUE(model.isENCTimeConditional());
    // A station whose handler has not started acts as master.
    EXPECT_EQ(model.isMaster(), env.app->GetMasterSlaveHandler()->isMaster());

    // A layer line reports a layer that is off, so AISLayer shows and ARPALayer does not. Water
    // level and safety depth are both uninitialized here, but with UKC management on it is the
    // water level that gets its line.
    const std::map<std::string, bool> lines = {
        {"AISLayer", true},         {"ARPALayer", false},      {"UserChartLayer", false},
        {"RadarLayer", true},       {"wllInitialize", true},   {"safetyInitialize", false},
        {"vesselInitialize", true}, {"TimeConditional", true}, {"LookPaperChart", false},
    };
    for (const auto& [key, shown] : lines)
        EXPECT_EQ(shows(key.c_str()), shown) << key;
    EXPECT_EQ(messages->permanentMessage("wllInitialize"), "The water level is not initialized!");
    EXPECT_EQ(messages->permanentMessage("vesselInitialize"), "Ownship is not initialized! Setup vessel dimensions!");
    EXPECT_EQ(messages->permanentMessage("AISLayer"), "AIS layer is disabled");
    EXPECT_EQ(messages->permanentMessage("RadarLayer"), "Radar layer is disabled");
    EXPECT_EQ(messages->permanentMessage("TimeConditional"), "Display time conditional");
}

TEST_F(StatusTest, TargetsSettingsReRunTheAsmCheckAndKeepTheLayerLines)
{
    setAll(kAsmKeys, true);
    targets->setSetting(TargetsSettings::AIS_SHOW, true, false);
    targets->setSetting(TargetsSettings::ARPA_Show, true, false);
    targets->setSetting(TargetsSettings::AIS_AUTOACTIVATION, false, false);
    start();
    ASSERT_TRUE(model.isAisASMFullShow());

    // One ASM switch turned off behind the model's back: any targets setting finds it.
    {
        // Blocks the signals of the chart settings until the closing brace, so the model still
        // holds the old result when the switch goes off.
        QSignalBlocker quiet(chart);
        chart->setSetting(ChartSettings::AIS_SHOW_ASM_Wind, false, false);
    }
    QSignalSpy asm_(&model, &SystemStatusModel::isAisASMFullShowChanged);
    // A key unrelated to the ASM switches, chosen to show that the check does not depend on which
    // targets setting changed.
    targets->setSetting(TargetsSettings::AIS_CPA, 2.0, false);
    EXPECT_FALSE(model.isAisASMFullShow());
    EXPECT_EQ(asm_.count(), 1);

    targets->setSetting(TargetsSettings::AIS_SHOW, false, false);
    EXPECT_EQ(messages->permanentMessage("AISLayer"), "AIS layer is disabled");
    targets->setSetting(TargetsSettings::ARPA_Show, false, false);
    EXPECT_EQ(messages->permanentMessage("ARPALayer"), "ARPA layer is disabled");
    targets->setSetting(TargetsSettings::AIS_SHOW, true, false);
    EXPECT_FALSE(shows("AISLayer"));
    EXPECT_TRUE(shows("ARPALayer"));

    QSignalSpy auto_(&model, &SystemStatusModel::isAisAutoActivationEnabledChanged);
    targets->setSetting(TargetsSettings::AIS_AUTOACTIVATION, true, false);
    targets->setSetting(TargetsSettings::AIS_AUTOACTIVATION, true, false);
    EXPECT_TRUE(model.isAisAutoActivationEnabled());
    EXPECT_EQ(auto_.count(), 1);
    // Unconvertible text reads as off.
    targets->setSetting(TargetsSettings::AIS_AUTOACTIVATION, "maybe", false);
    // QVariant::toBool takes text as true unless it is empty, "0" or "false", so the off state
    // here cannot come from a plain toBool of "maybe".
    EXPECT_FALSE(model.isAisAutoActivationEnabled());
}

TEST_F(StatusTest, ChartSettingsDriveTheAisIndicators)
{
    setAll(kAsmKeys, true);
    for (auto key : kAtonKeys)
        chart->setSetting(key, true, false);
    chart->setSetting(ChartSettings::AIS_FILTER_ENABLED, false, false);
    start();
    ASSERT_TRUE(model.isAisASMFullShow());
    ASSERT_TRUE(model.filterAtons());

    // Any one of the twelve turns the ASM cell off; back on only with all twelve.
    for (auto key : kAsmKeys) {
        // One key at a time is off, and it is switched back on before the next, so a failure
        // points to a single switch.
        chart->setSetting(key, false, false);
        EXPECT_FALSE(model.isAisASMFullShow()) << key;
        chart->setSetting(key, true, false);
        EXPECT_TRUE(model.isAisASMFullShow()) << key;
    }
    chart->setSetting(ChartSettings::AIS_SHOW_ASM_Routing, false, false);
    chart->setSetting(ChartSettings::AIS_SHOW_ASM, false, false);
    chart->setSetting(ChartSettings::AIS_SHOW_ASM, true, false);
    // AIS_SHOW_ASM is just one of the twelve: with it back on and Routing still off, eleven are on
    // and the indicator stays off.
    EXPECT_FALSE(model.isAisASMFullShow());

    for (auto key : kAtonKeys) {
        chart->setSetting(key, false, false);
        EXPECT_FALSE(model.filterAtons()) << key;
        chart->setSetting(key, true, false);
        EXPECT_TRUE(model.filterAtons()) << key;
    }

    QSignalSpy classA(&model, &SystemStatusModel::filterAisClassAChanged);
    chart->setSetting(ChartSettings::AIS_SHOW_A_CLASS_TARGETS, true, false);
    chart->setSetting(ChartSettings::AIS_SHOW_B_CLASS_TARGETS, true, false);
    EXPECT_TRUE(model.filterAisClassA());
    EXPECT_TRUE(model.filterAisClassB());
    ASSERT_EQ(classA.count(), 1);
    EXPECT_EQ(classA.at(0).at(0).toBool(), true);

    // The sleeping-targets switch also writes the filter indicator; the filter's own setting
    // no longer reaches it after the start.
    chart->setSetting(ChartSettings::AIS_SHOW_SLEEPING_TARGETS, true, false);
    EXPECT_TRUE(model.isAisShowSleepingTargetsEnabled());
    EXPECT_TRUE(model.isAisFilterEnabled());
    chart->setSetting(ChartSettings::AIS_FILTER_ENABLED, false, false);
    EXPECT_TRUE(model.isAisFilterEnabled());
    chart->setSetting(ChartSettings::AIS_SHOW_SLEEPING_TARGETS, false, false);
    EXPECT_FALSE(model.isAisFilterEnabled());
}

TEST_F(StatusTest, InitializationLinesFollowTheStoreAndUkcManagement)
{
    ecs->setSetting(EcsSettings::UKC_MANAGEMENT_ENABLED, false, false);
    ecs->setSetting(EcsSettings::WATER_LEVEL_IS_INITIALIZED, false, false);
    chart->setSetting(ChartSettings::SAFETY_DEPTH_INITIALIZED, false, false);
    vessel->setSetting(VesselSettings::VESSEL_IS_INITIALIZED, false, false);
    start();
    // Both values are uninitialized, and UKC management picks which one matters: when it is off
    // the safety depth is needed, when it is on the water level. The two lines therefore do not
    // show together.
    EXPECT_TRUE(shows("safetyInitialize"));
    EXPECT_FALSE(shows("wllInitialize"));
    EXPECT_EQ(messages->permanentMessage("safetyInitialize"),
              "UKC management is disabled, but the safety depth is not initialized!");

    // UKC management on: the safety-depth line goes, the water-level line comes; off: reverse.
    ecs->setSetting(EcsSettings::UKC_MANAGEMENT_ENABLED, true, false);
    EXPECT_FALSE(shows("safetyInitialize"));
    EXPECT_TRUE(shows("wllInitialize"));
    ecs->setSetting(EcsSettings::UKC_MANAGEMENT_ENABLED, false, false);
    EXPECT_TRUE(shows("safetyInitialize"));
    EXPECT_FALSE(shows("wllInitialize"));

    // Entering the values clears the lines through the store's own flags.
    ecs->setSetting(EcsSettings::UKC_MANAGEMENT_ENABLED, true, false);
    ecs->setSetting(EcsSettings::WATER_LEVEL_IS_INITIALIZED, true, false);
    EXPECT_FALSE(shows("wllInitialize"));
    // Needed before the depth is written: with UKC management on, the safety line is hidden anyway
    // and its absence would prove nothing.
    ecs->setSetting(EcsSettings::UKC_MANAGEMENT_ENABLED, false, false);
    chart->setSetting(ChartSettings::SAFETY_DEPTH, 12.0, false);
    EXPECT_FALSE(shows("safetyInitialize"));
    ASSERT_TRUE(shows("vesselInitialize"));
    // One dimension is enough to clear the line; the test itself does not write the flag that was
    // false from the start.
    vessel->setSetting(VesselSettings::VESSEL_DRAUGHT_MAX, 7.5, false);
    EXPECT_FALSE(shows("vesselInitialize"));

    // A line removed by hand comes back at the check's next run.
    messages->removePermanentMessage("vesselInitialize");
    vessel->setSetting(VesselSettings::VESSEL_IS_INITIALIZED, false, false);
    EXPECT_TRUE(shows("vesselInitialize"));
    model.checkOwnshipInitialized();
    EXPECT_TRUE(shows("vesselInitialize"));
}

TEST_F(StatusTest, LayerLinesFollowTheUserChartSwitchAndTheRadarLayer)
{
    ecs->setSetting(EcsSettings::USER_CHART_OBJECTS_VISIBLE, true, false);
    radar->setIsRadarLayerOn(true);
    start();
    EXPECT_FALSE(shows("UserChartLayer"));
    EXPECT_FALSE(shows("RadarLayer"));

    ecs->setSetting(EcsSettings::USER_CHART_OBJECTS_VISIBLE, false, false);
    EXPECT_EQ(messages->permanentMessage("UserChartLayer"), "User chart layer is disabled");
    radar->setIsRadarLayerOn(false);
    EXPECT_EQ(messages->permanentMessage("RadarLayer"), "Radar layer is disabled");
    radar->setIsRadarLayerOn(true);
    EXPECT_FALSE(shows("RadarLayer"));
    // Other keys of the application settings leave the lines alone.
    messages->removePermanentMessage("UserChartLayer");
    // The user chart switch is still off, so a check run for this key would bring the line back.
    // It stays away because a change of date format does not start that check.
    ecs->setSetting(EcsSettings::UNITS_DATE_FORMAT, 1, false);
    EXPECT_FALSE(shows("UserChartLayer"));
}

TEST_F(StatusTest, MasterRoleAndAnchorWatchFollowTheirSources)
{
    auto* handler = env.app->GetMasterSlaveHandler();
    auto* ownShip = env.app->GetOwnShip();
    ASSERT_TRUE(handler && ownShip);
    // Both sources are set up, and own ship is given a heading, before the model starts, so its
    // starting state is known.
    handler->initialize();
    ownShip->initialize();
    ownShip->setHdg(90, 0);
    start();

    QSignalSpy master(&model, &SystemStatusModel::isMasterChanged);
    handler->setIsMaster(!model.isMaster());
    ASSERT_EQ(master.count(), 1);
    EXPECT_EQ(model.isMaster(), handler->isMaster());
    EXPECT_EQ(master.at(0).at(0).toBool(), handler->isMaster());

    // With the watch off, heading changes leave the list alone.
    QSignalSpy anchor(&model, &SystemStatusModel::isAnchorWatchEnabledChanged);
    // NaN is how own ship holds "no heading". Losing and regaining the heading would change the
    // second entry if the watch were on.
    ownShip->setHdg(std::numeric_limits<double>::quiet_NaN(), 0);
    ownShip->setHdg(91, 0);
    EXPECT_EQ(anchor.count(), 0);

    emit ownShip->anchorWatchEnabledChanged(true, true);
    EXPECT_EQ(model.isAnchorWatchEnabled(), (QVariantList{true, true}));
    // The entry follows whether own ship has a heading, not the value the signal carries.
    ownShip->setHdg(std::numeric_limits<double>::quiet_NaN(), 0);
    ASSERT_TRUE(std::isnan(ownShip->hdg()));
    EXPECT_EQ(model.isAnchorWatchEnabled(), (QVariantList{true, false}));
    ownShip->setHdg(95, 0);
    ownShip->setHdg(96, 0);
    EXPECT_EQ(model.isAnchorWatchEnabled(), (QVariantList{true, true}));
    // Three changes: the watch switched on, the heading lost, and the heading back at 95. The step
    // from 95 to 96 changes no entry and gives no signal.
    EXPECT_EQ(anchor.count(), 3);

    emit ownShip->anchorWatchEnabledChanged(false, true);
    ownShip->setHdg(std::numeric_limits<double>::quiet_NaN(), 0);
    // With the watch off the second entry keeps its last value, although the heading has just been
    // lost.
    EXPECT_EQ(model.isAnchorWatchEnabled(), (QVariantList{false, true}));
}

TEST_F(StatusTest, TimeConditionalDisplayByViewingDates)
{
    start();
    const QDate today = clock.date();
    struct Case
    {
        const char* name;
        QVariant type;
        QString date;
        QString start;
        QString end;
        bool conditional;
    };
    // Type 0 ignores the dates, type 1 warns unless the date is today, type 2 warns when today
    // lies outside the range. "2026.03.14" is not in dd.MM.yyyy form and so does not count as
    // today. The results for unreadable range ends match QDate's order, where an invalid date
    // precedes every valid one: today is not before an invalid start, but is after an invalid end.
    // The unknown and unreadable types give no warning.
    const Case cases[] = {
        {"current date", 0, day(today.addDays(-3)), "", "", false},
        {"set date today", 1, day(today), "", "", false},
        {"set date today in another format", 1, today.toString("yyyy.MM.dd"), "", "", true},
        {"set date yesterday", 1, day(today.addDays(-1)), "", "", true},
        {"set date unreadable", 1, "soon", "", "", true},
        {"range of today only", 2, "", day(today), day(today), false},
        {"range ended yesterday", 2, "", day(today.addDays(-5)), day(today.addDays(-1)), true},
        {"range starts tomorrow", 2, "", day(today.addDays(1)), day(today.addDays(9)), true},
        {"range without a readable start", 2, "", "x", day(today), false},
        {"range without a readable end", 2, "", day(today.addDays(-1)), "x", true},
        {"unknown type", 7, day(today.addDays(-1)), "x", "x", false},
        {"unreadable type", "two", day(today.addDays(-1)), "x", "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chart->setSetting(ChartSettings::CHART_OBJECTS_VIEWING_DATE, c.date, false);
        chart->setSetting(ChartSettings::CHART_OBJECTS_START_VIEWING_DATE, c.start, false);
        chart->setSetting(ChartSettings::CHART_OBJECTS_END_VIEWING_DATE, c.end, false);
        // Four writes make up a case, and a mix of old and new values may be evaluated on the way,
        // so the state is checked after the last one.
        chart->setSetting(ChartSettings::CHART_OBJECTS_VIEW_TYPE, c.type, false);
        EXPECT_EQ(model.isEncsTimeConditional(), c.conditional);
        EXPECT_EQ(model.isENCTimeConditional(), c.conditional);
        EXPECT_EQ(shows("TimeConditional"), c.conditional);
    }
}

TEST_F(StatusTest, TheSameStateTwiceSignalsAndTouchesTheLinesOnce)
{
    start();
    QSignalSpy lines(messages, &MessagesModel::permanentMessagesListChanged);
    QSignalSpy conditional(&model, &SystemStatusModel::isENCTimeConditionalChanged);
    model.setIsENCTimeConditional(true);
    model.setIsENCTimeConditional(true);
    EXPECT_EQ(conditional.count(), 1);
    // The message list changes once as well: the repeated true must not add or announce the line
    // again.
    EXPECT_EQ(lines.count(), 1);
    model.setIsENCTimeConditional(false);
    EXPECT_FALSE(shows("TimeConditional"));
}

// The day turns while the viewing settings stay: the state follows at local midnight.
TEST_F(StatusTest, MidnightReEvaluatesTheTimeConditionalDisplay)
{
    // Fixes the local zone, so that local midnight does not depend on the machine running the
    // test.
    testsupport::ScopedZone zone("UTC0");
    clock = QDateTime(QDate(2026, 3, 14), QTime(23, 59, 59, 700));
    chart->setSetting(ChartSettings::CHART_OBJECTS_VIEW_TYPE, 1, false);
    chart->setSetting(ChartSettings::CHART_OBJECTS_VIEWING_DATE, "14.03.2026", false);
    model.setClock([this] { return clock; }, 3'600'000);  // only the midnight timer acts
    start();
    ASSERT_FALSE(model.isENCTimeConditional());
    ASSERT_TRUE(model.midnightTimer()->isActive());
    EXPECT_LE(model.midnightTimer()->remainingTime(), 300);

    // The timer counts real milliseconds, while the date comes from this clock. It is moved past
    // midnight here so that the evaluation finds the 15th, which is no longer the viewing date.
    clock = QDateTime(QDate(2026, 3, 15), QTime(0, 0, 0, 500));
    ASSERT_TRUE(testsupport::waitFor([&] { return model.isENCTimeConditional(); }, 20000));
    EXPECT_TRUE(shows("TimeConditional"));
    // Armed again for the next midnight.
    ASSERT_TRUE(model.midnightTimer()->isActive());
    // From 00:00:00.500 the next midnight is 23 h 59 min 59.5 s away, so more than 23 hours, or
    // 82,800,000 ms, must be left.
    EXPECT_GT(model.midnightTimer()->remainingTime(), 23 * 3'600'000);

    // A range that begins the next day ends the warning at that midnight.
    chart->setSetting(ChartSettings::CHART_OBJECTS_VIEW_TYPE, 2, false);
    chart->setSetting(ChartSettings::CHART_OBJECTS_START_VIEWING_DATE, "16.03.2026", false);
    chart->setSetting(ChartSettings::CHART_OBJECTS_END_VIEWING_DATE, "20.03.2026", false);
    ASSERT_TRUE(model.isENCTimeConditional());
    // Stands 200 ms before the midnight at which the range from the 16th begins. Assigning the
    // variable notifies nobody, hence the setClock call that follows, with a 50 ms interval.
    clock = QDateTime(QDate(2026, 3, 15), QTime(23, 59, 59, 800));
    model.setClock([this] { return clock; }, 50);  // the clock was set: the check re-arms
    // The timer had been armed for almost a day ahead, so a remaining time of a second or less
    // shows that it was set anew from the changed clock.
    ASSERT_TRUE(testsupport::waitFor([&] { return model.midnightTimer()->remainingTime() <= 1000; }, 20000));
    clock = QDateTime(QDate(2026, 3, 16), QTime(0, 0, 1));
    ASSERT_TRUE(testsupport::waitFor([&] { return !model.isENCTimeConditional(); }, 20000));
    EXPECT_FALSE(shows("TimeConditional"));
}

TEST_F(StatusTest, AClockOrZoneChangeToAnotherDayReEvaluatesAtOnce)
{
    testsupport::ScopedZone zone("UTC0");
    // 22:30 UTC on the 14th: the 15th from three hours east.
    const qint64 instant = QDateTime(QDate(2026, 3, 14), QTime(22, 30), Qt::UTC).toMSecsSinceEpoch();
    // The instant is fixed, but fromMSecsSinceEpoch turns it into local time at each call, so
    // changing the zone alone changes the date. The 20 ms interval lets the model notice soon.
    model.setClock([instant] { return QDateTime::fromMSecsSinceEpoch(instant); }, 20);
    chart->setSetting(ChartSettings::CHART_OBJECTS_VIEW_TYPE, 1, false);
    chart->setSetting(ChartSettings::CHART_OBJECTS_VIEWING_DATE, "14.03.2026", false);
    start();
    ASSERT_FALSE(model.isENCTimeConditional());
    // From 22:30 to midnight is 90 minutes, or 5,400,000 ms; the 5 s allow for the time spent
    // since the start.
    EXPECT_NEAR(model.midnightTimer()->remainingTime(), 90 * 60'000, 5000);
    {
        // In POSIX zone strings the sign is reversed: "MSK-3" is three hours ahead of UTC. 22:30
        // on the 14th becomes 01:30 on the 15th, which leaves 22 h 30 min to the next midnight.
        // The zone lasts until the closing brace.
        testsupport::ScopedZone east("MSK-3");
        ASSERT_TRUE(testsupport::waitFor([&] { return model.isENCTimeConditional(); }, 20000));
        // The next midnight is the zone's.
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return std::abs(model.midnightTimer()->remainingTime() - 22 * 3'600'000 - 30 * 60'000) < 5000; },
            20000));
    }
    // Back in the first zone: the 14th again.
    ASSERT_TRUE(testsupport::waitFor([&] { return !model.isENCTimeConditional(); }, 20000));
}

}  // namespace

// The radar parameter catalogue and the radar settings model over the host's event dispatcher.
#include <gtest/gtest.h>

#include <QMetaEnum>
#include <QSignalSpy>

#include <typeinfo>

#include "FakeSDKScene.h"
#include "SceneFBO.h"
#include "common/HostFixture.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"
#include "plugin/Gui.h"
#include "targets/RadarSensorSettingsModel.h"

// Tests the numbering of the radar parameters and the model that mirrors the settings of each
// radar, publishes changes to the event dispatcher and takes values back from the radar component.
// A settings map is keyed by radar number, with -1 for the global entry, and each entry maps
// parameter names to values. Changes made on this side go out as event 48; setRadarSetting,
// setInfo and setSettingsMap bring values in. RadarModelTest writes posts and signals into one
// list of strings, so tests compare their order as well as their content. Loading a map can
// publish too, which is why tests often clear that list after loading one.
ECS_STARTS_THREADS;

namespace {

using korvel::ecs::gui::MonitoringRecord;
using korvel::ecs::gui::MonitoringTable;
using korvel::ecs::gui::NumericParamPresentation;
using Radar = korvel::ecs::gui::RadarSensorSettingsModel;
using testsupport::HostEnv;

constexpr int kSettingChange = 48;

TEST(RadarCatalogueTest, EveryFamilyIsNumberedAsTheRadarComponentKnowsIt)
{
    const QMetaEnum settings = QMetaEnum::fromType<Radar::E_RadarSettings>();
    // Undefined (0) is one name, 1000 to 1279 are 280 more, and 1134 has a second name: 1 + 280 +
    // 1 = 282.
    EXPECT_EQ(settings.keyCount(), 282);
    struct Case
    {
        int value;
        const char* name;
    };
    // The first and the last of each family, the bound markers and the shared value.
    const Case cases[] = {
        {0, "UNDEF_PARAM"},
        {1000, "FIRST_PARAM"},
        {1001, "AllDestroy"},
        {1013, "SW_VideoBuffer_SectorsLenMax_list"},
        {1014, "OVERLAY_SETTINGS_BEGIN"},
        {1077, "SW_VideoBuffer_SectorsLenMax"},
        {1078, "RIB6_Connect_Control_IP"},
        {1100, "RIB6_IR"},
        {1101, "RPU_Connect_Control_IP"},
        {1133, "RPU_Video_SectorLen_id"},
        {1134, "RPU_REG_FIRST"},
        {1135, "RPU_REG00_Composite_decoder_mode_id"},
        {1197, "RPU_REG_END"},
        {1198, "ONWA_FIRST"},
        {1245, "ONWA_END"},
        {1246, "END_OVERLAY_SETTINGS"},
        {1279, "LAST_PARAM"},
        {1280, ""},
        {-5, ""},
    };
    // Numbers without a name, such as 1280 and -5, give an empty string.
    for (const Case& c : cases)
        EXPECT_EQ(Radar::key(c.value), QString::fromLatin1(c.name)) << c.value;
    // Both names of 1134 lead to the number, but the way back gives only RPU_REG_FIRST.
    EXPECT_EQ(settings.keyToValue("RPU_REG00_Composite_osc_full_composite_signal"), 1134);
    // Every number from 1000 to 1279 has a name: none is skipped or doubled.
    for (int value = 1000; value <= 1279; ++value)
        EXPECT_FALSE(Radar::key(value).isEmpty()) << value;

    const QMetaEnum handlers = QMetaEnum::fromType<Radar::E_RadarHandlers>();
    EXPECT_EQ(handlers.keyCount(), 11);
    EXPECT_STREQ(handlers.valueToKey(0), "HandlerDemo");
    EXPECT_STREQ(handlers.valueToKey(3), "HandlerRPU1_3");
    EXPECT_STREQ(handlers.valueToKey(10), "HandlerAsterix240");

    const QMetaEnum filters = QMetaEnum::fromType<Radar::E_RadarVideoFilters>();
    // Looked up by name because First and Default share the value 2, and a lookup by value could
    // return only one of them.
    EXPECT_EQ(filters.keyToValue("RadarVideoFilters_COUNT"), 3);
    EXPECT_EQ(filters.keyToValue("RadarVideoFilter_First"), 2);
    EXPECT_EQ(filters.keyToValue("RadarVideoFilter_Default"), 2);
}

TEST(RadarCatalogueTest, ValueTypesAreRegisteredByName)
{
    Radar model;
    // QMetaType::type() returns 0 for a name that is not registered.
    EXPECT_NE(QMetaType::type("NumericParamPresentation"), 0);
    EXPECT_NE(QMetaType::type("MonitoringRecord"), 0);
    EXPECT_EQ(QMetaType::type("MonitoringTable"), qMetaTypeId<MonitoringTable>());
    const QVariantList shown = NumericParamPresentation().toList();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown, (QVariantList{1.0, 0u, 0.0, 100.0}));
    // QVariant compares numbers across types, so the comparison above would also pass for a signed
    // 0. The unsigned type is checked by itself.
    EXPECT_EQ(shown.at(1).userType(), int(QMetaType::UInt));
    EXPECT_EQ(MonitoringRecord().reserved, 0);
}

// What the model publishes and emits, in order, as "48 {id, key, value}" and signal lines.
class RadarModelTest : public ::testing::Test
{
protected:
    // Observers are attached before each test body, so what a test does first is traced too.
    void SetUp() override { watch(model); }

    void watch(Radar& watched)
    {
        env.dispatcher->addPostObserver([this](const sim::FakeEventDispatcher::Posted& posted) {
            // Tried from the most specific payload down: a setting message, then a bare int as
            // used for adding and deleting radars, then a question mark, so that no post goes
            // unnoticed.
            if (const auto* msg = std::any_cast<RadarSettingMsg>(&posted.payload))
                trace << QStringLiteral("%1 {%2, %3, %4}")
                             .arg(posted.id)
                             .arg(msg->radarId)
                             .arg(Radar::key(msg->key), msg->value.toString());
            else if (const auto* number = std::any_cast<int>(&posted.payload))
                trace << QStringLiteral("%1 %2").arg(posted.id).arg(*number);
            else
                trace << QStringLiteral("%1 ?").arg(posted.id);
        });
        // Signals and posts go into the same list in the order they happen, which lets a test fix
        // the order between the two kinds.
        QObject::connect(&watched, &Radar::settingSaved, &watched, [this](int id, int key, const QVariant& value) {
            trace << QStringLiteral("settingSaved(%1, %2, %3)").arg(id).arg(Radar::key(key), value.toString());
        });
        QObject::connect(&watched, &Radar::currentRadarIndexChanged, &watched,
                         [this](int index) { trace << QStringLiteral("currentRadarIndexChanged(%1)").arg(index); });
        // The bool is formatted as a number, so the trace shows 1 or 0 here, while values held in
        // a QVariant read true or false.
        QObject::connect(&watched, &Radar::isRadarLayerOnChanged, &watched,
                         [this](bool on) { trace << QStringLiteral("isRadarLayerOnChanged(%1)").arg(on); });
        QObject::connect(&watched, &Radar::radarsListChanged, &watched, [this] { trace << "radarsListChanged"; });
        QObject::connect(&watched, &Radar::infoChanged, &watched, [this](int id, int key, const QVariant& value) {
            trace << QStringLiteral("infoChanged(%1, %2, %3)").arg(id).arg(Radar::key(key), value.toString());
        });
    }

    // Two radars, the first an ONWA radar, the global entry with its lists.
    static Radar::SettingsMap twoRadars(QVariant current = 0, bool overlay = false)
    {
        // The type id is an index into the list of four names. Radar 1 uses 2, the first of the
        // two equal names; Radar 2 uses 4, one past the end.
        return {{-1,
                 {{"RadarCurrentId", current},
                  {"OverlayOn", overlay},
                  {"RadarHandlerType_list", QStringList{"Demo", "RTE", "ONWA KRA-1007", "ONWA KRA-1007"}}}},
                {0, {{"DisplayedName", "Radar 1"}, {"RadarHandlerType", 5}, {"RadarHandlerType_id", 2}}},
                {1, {{"DisplayedName", "Radar 2"}, {"RadarHandlerType", 0}, {"RadarHandlerType_id", 4}}}};
    }

    // Comes before the model so that the dispatcher is in place when the model is built and
    // remains until it is gone.
    HostEnv env;
    Radar model;
    QStringList trace;
};

TEST(RadarModelWithScenesTest, TheFirstMapTakesTheRadarAndTheLayerInTheOrderListenersRelyOn)
{
    HostEnv env;
    sim::registerEngineQmlTypes();
    env.initializeCore();
    auto* gui = qobject_cast<korvel::ecs::gui::Gui*>(env.app->GetGui());
    ASSERT_NE(gui, nullptr);
    Radar* model = gui->radarSensorSettingsModel();
    ASSERT_NE(model, nullptr);
    auto* main = qobject_cast<sim::SceneFBO*>(gui->getScene("main", 0));
    ASSERT_NE(main, nullptr);
    QStringList trace;
    env.dispatcher->addPostObserver([&](const sim::FakeEventDispatcher::Posted& posted) {
        const auto* msg = std::any_cast<RadarSettingMsg>(&posted.payload);
        // Every event posted while the maps are loaded must be a setting message.
        ASSERT_NE(msg, nullptr);
        // Settings go out with number 0, an empty sender and a real timestamp.
        EXPECT_EQ(posted.identity.number, 0);
        EXPECT_EQ(posted.identity.sender, "");
        EXPECT_GT(posted.identity.timestampUs, 0);
        trace << QStringLiteral("%1 {%2, %3, %4}")
                     .arg(posted.id)
                     .arg(msg->radarId)
                     .arg(Radar::key(msg->key), msg->value.toString());
    });
    QObject::connect(model, &Radar::settingSaved, model, [&](int id, int key, const QVariant& value) {
        trace << QStringLiteral("settingSaved(%1, %2, %3)").arg(id).arg(Radar::key(key), value.toString());
    });
    QObject::connect(model, &Radar::currentRadarIndexChanged, model,
                     [&](int index) { trace << QStringLiteral("currentRadarIndexChanged(%1)").arg(index); });
    QObject::connect(model, &Radar::isRadarLayerOnChanged, model,
                     [&](bool on) { trace << QStringLiteral("isRadarLayerOnChanged(%1)").arg(on); });
    // Reads the scene's parameter at the moment of the signal, which shows that the layer has been
    // switched on before listeners hear of the new list.
    QObject::connect(model, &Radar::radarsListChanged, model, [&] {
        trace << QStringLiteral("radarsListChanged 61=%1")
                     .arg(main->fakeScene()->portrayalParameter(61).value_or(QVariant()).toString());
    });

    Radar::SettingsMap map = {{-1, {{"RadarCurrentId", 2}, {"OverlayOn", true}}}, {2, {{"DisplayedName", "X"}}}};
    model->setSettingsMap(map);
    // The first five entries are the radar change, starting with tracking switched off for the old
    // radar, here -1. The next four are the layer switch, with one post and two saves. The list
    // signal comes last, so its listeners find the radar and the layer already set.
    EXPECT_EQ(trace, (QStringList{
                         "48 {-1, ARPA_Tracking_ON, false}",
                         "settingSaved(-1, ARPA_Tracking_ON, false)",
                         "currentRadarIndexChanged(2)",
                         "48 {-1, OverlayOn, true}",
                         "48 {-1, RadarCurrentId, 2}",
                         "48 {-1, OverlayOn, true}",
                         "settingSaved(-1, OverlayOn, true)",
                         "settingSaved(-1, OverlayOn, true)",
                         "isRadarLayerOnChanged(1)",
                         "radarsListChanged 61=true",
                     }));
    // A second equal map publishes nothing.
    trace.clear();
    model->setSettingsMap(map);
    EXPECT_EQ(trace, QStringList{"radarsListChanged 61=true"});
    // Loading the maps must also leave no warning from Qt.
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

TEST_F(RadarModelTest, ChangingTheCurrentRadarStopsTrackingOnTheOldOne)
{
    model.setSettingsMap(twoRadars(1, true));
    ASSERT_EQ(model.currentRadarIndex(), 1);
    trace.clear();
    // Choosing the radar already in use must publish nothing.
    model.setCurrentRadarIndex(1);
    EXPECT_TRUE(trace.isEmpty());

    // The tracking stop goes to radar 1, the one being left, and comes before the index changes.
    model.setCurrentRadarIndex(-1);
    EXPECT_EQ(trace, (QStringList{"48 {1, ARPA_Tracking_ON, false}", "settingSaved(1, ARPA_Tracking_ON, false)",
                                  "currentRadarIndexChanged(-1)", "48 {-1, OverlayOn, false}",
                                  "48 {-1, RadarCurrentId, -1}"}));
    // Published only: the mirror and the layer switch wait for the radar component.
    EXPECT_TRUE(model.isRadarLayerOn());
    EXPECT_EQ(model.getSetting(-1, Radar::RadarCurrentId), QVariant(1));
    // Unlike the two global values, the tracking flag went through the saved path and is stored at
    // once.
    EXPECT_EQ(model.getSetting(1, Radar::ARPA_Tracking_ON), QVariant(false));
}

TEST_F(RadarModelTest, TheLayerSwitchIsSentOnceAndSavedTwice)
{
    // The layer starts switched off, so this is no change and sends nothing.
    model.setIsRadarLayerOn(false);
    EXPECT_TRUE(trace.isEmpty());
    model.setIsRadarLayerOn(true);
    EXPECT_EQ(trace, (QStringList{"48 {-1, OverlayOn, true}", "settingSaved(-1, OverlayOn, true)",
                                  "settingSaved(-1, OverlayOn, true)", "isRadarLayerOnChanged(1)"}));
    // getConfigs() reads the global entry, where the layer switch is kept.
    EXPECT_EQ(model.getConfigs(Radar::OverlayOn), QVariant(true));
}

TEST_F(RadarModelTest, SetSettingStoresAtOnceAndFollowsTheMasterFlags)
{
    // No radar in use: the global entry is read and written.
    model.setSetting(Radar::FilterGain, 40);
    EXPECT_EQ(model.getSetting(Radar::FilterGain), QVariant(40));
    EXPECT_EQ(model.getSetting(-1, Radar::FilterGain), QVariant(40));
    // An unchanged value is sent again.
    model.setSetting(Radar::FilterGain, 40);
    EXPECT_EQ(trace.count("48 {-1, FilterGain, 40}"), 2);
    EXPECT_EQ(trace.count("settingSaved(-1, FilterGain, 40)"), 2);

    // Any radar's master flags reach the model's.
    QSignalSpy master(&model, &Radar::isEditableRadarMasterChanged);
    // Radar 5 is neither in use nor being edited and has no entry yet. Its flag still sets the
    // model's, and the change is signalled once.
    model.setSetting(5, Radar::HW_Master, true);
    EXPECT_TRUE(model.isEditableRadarMaster());
    ASSERT_EQ(master.count(), 1);
    EXPECT_EQ(master.at(0).at(0), QVariant(true));
    model.setSetting(3, Radar::HW_ControlEstablished, true);
    EXPECT_TRUE(model.isMasterConnected());

    // A radar without an entry reads as nothing.
    EXPECT_FALSE(model.getSetting(7, Radar::FilterGain).isValid());
    EXPECT_TRUE(env.logged("no radar with key = 7"));
    // 1134 travels under the first of its names.
    model.setSetting(2, 1134, 9);
    // Values are stored by name, so both names of 1134 have to lead to the same entry.
    EXPECT_EQ(model.settingsMap().value(2).value("RPU_REG_FIRST"), QVariant(9));
    EXPECT_EQ(model.getSetting(2, Radar::RPU_REG00_Composite_osc_full_composite_signal), QVariant(9));
}

TEST(RadarModelWithoutDispatcherTest, NothingIsStoredButTheIndexChanges)
{
    // Builds the host without an event dispatcher.
    HostEnv env(false);
    Radar model;
    QSignalSpy saved(&model, &Radar::settingSaved);
    model.setSetting(0, Radar::FilterGain, 3);
    EXPECT_TRUE(env.logged("evDisp is nullptr"));
    // A setting that cannot be sent is not stored either, so the mirror holds nothing the radar
    // component was not told.
    EXPECT_FALSE(model.getSetting(0, Radar::FilterGain).isValid());
    model.setCurrentRadarIndex(2);
    EXPECT_EQ(model.currentRadarIndex(), 2);
    // Counts the messages of both calls above. The index has changed all the same.
    EXPECT_EQ(env.logger->countContaining("evDisp is nullptr"), 3);
    // Adding and deleting radars must also cope with the missing dispatcher.
    model.addNewRadar(1);
    model.deleteRadar(0);
    EXPECT_EQ(saved.count(), 0);
}

TEST_F(RadarModelTest, NumbersThatNameNoParameterAreRefused)
{
    model.setSettingsMap(twoRadars());
    trace.clear();
    // 0 has a name but is the undefined parameter, while 999 and 1280 lie just outside the range
    // of 1000 to 1279.
    for (int key : {0, 999, 1280, -5}) {
        SCOPED_TRACE(key);
        env.logger->clear();
        model.setSetting(0, key, 1);
        model.setInfo({0, key, 1});
        model.setRadarSetting({0, key, 1});
        EXPECT_FALSE(model.getSetting(0, key).isValid());
        // Four calls, one message each: setSetting, setInfo, setRadarSetting and getSetting. The
        // log is cleared in each round so that the count is exact.
        EXPECT_EQ(env.logger->countContaining("unknown radar setting " + std::to_string(key)), 4);
    }
    EXPECT_TRUE(trace.isEmpty());
    // An unknown number has an empty name, so a missing check would show up as an entry under the
    // empty key.
    EXPECT_FALSE(model.settingsMap().value(0).contains(QString()));
}

TEST_F(RadarModelTest, ValuesFromTheRadarComponent)
{
    model.setSettingsMap(twoRadars());
    trace.clear();
    // A value from the component is stored and signalled but not posted back. The equal value that
    // follows is silent.
    model.setRadarSetting({0, Radar::FilterSea, 12});
    model.setRadarSetting({0, Radar::FilterSea, 12});
    EXPECT_EQ(trace, QStringList{"settingSaved(0, FilterSea, 12)"});

    // The presentation always reports its four values; what does not convert keeps the last.
    QSignalSpy saved(&model, &Radar::settingSaved);
    // The last member becomes the second item of the list: {0.5, -10, 10, 1} is reported as 0.5,
    // 1, -10, 10.
    NumericParamPresentation fine{0.5, -10.0, 10.0, 1};
    model.setRadarSetting({0, Radar::RadarAdjust_DistancePresentation, QVariant::fromValue(fine)});
    model.setRadarSetting({0, Radar::RadarAdjust_DistancePresentation, QVariant::fromValue(fine)});
    // Text is no presentation, so the values sent before it are reported again. That makes three
    // signals for three calls, although nothing changed after the first.
    model.setRadarSetting({0, Radar::RadarAdjust_DistancePresentation, QString("wide")});
    ASSERT_EQ(saved.count(), 3);
    for (const auto& signal : saved)
        EXPECT_EQ(signal.at(2).toList(), (QVariantList{0.5, 1u, -10.0, 10.0}));
    EXPECT_EQ(model.getSetting(Radar::RadarAdjust_DistancePresentation).toList(), (QVariantList{0.5, 1u, -10.0, 10.0}));
    // Radar 1 never had a presentation to fall back on, so the defaults 1, 0, 0 and 100 are
    // reported.
    model.setRadarSetting({1, Radar::RadarAdjust_DistancePresentation, 7});
    EXPECT_EQ(saved.last().at(2).toList(), NumericParamPresentation().toList());

    // Pulse codes are shown as texts; an unknown item and other keys stay as sent.
    const QStringList sent{"SP", "MP", "LP", "XP"};
    model.setRadarSetting({0, Radar::ONWA_pulse_list, sent});
    model.setRadarSetting({0, Radar::RadarPulse_list, sent});
    EXPECT_EQ(model.getSetting(0, Radar::ONWA_pulse_list).toStringList(), (QStringList{"SP", "MP", "LP", "XP"}));
    EXPECT_EQ(model.getSetting(0, Radar::RadarPulse_list).toStringList(), sent);
    // The shown text drops the leading IR_, so IR_1 becomes 1, and Off turns into lower case.
    model.setRadarSetting({0, Radar::ONWA_interference_rejection_list, QStringList{"IR_Off", "IR_1", "IR_3"}});
    EXPECT_EQ(model.getSetting(0, Radar::ONWA_interference_rejection_list).toStringList(),
              (QStringList{"off", "1", "3"}));

    // Status values: a negative radar is dropped; the control link sets the flag.
    trace.clear();
    // -1 is the key of the global entry, but status values belong to real radars only.
    model.setInfo({-1, Radar::HW_ControlEstablished, true});
    EXPECT_TRUE(trace.isEmpty());
    // Radar 1 is not the one in use, yet its control link still raises the flag. Status values are
    // told by infoChanged, without settingSaved.
    model.setInfo({1, Radar::HW_ControlEstablished, true});
    EXPECT_TRUE(model.isMasterConnected());
    EXPECT_EQ(trace, QStringList{"infoChanged(1, HW_ControlEstablished, true)"});
}

TEST_F(RadarModelTest, TheMapIsKeptAsSentButForTheShownLists)
{
    Radar::SettingsMap map = twoRadars();
    map[-1]["ONWA_interference_rejection_list"] = QStringList{"IR_2"};
    map[0]["ONWA_pulse_list"] = QStringList{"LP"};
    // A name outside the catalogue is kept when it comes in a map, whereas an unknown number is
    // refused by the single setters.
    map[0]["SomethingNew"] = 5;
    model.setSettingsMap(map);
    // Of the two equal names in the list sent, the first, at index 2, is shown as VARDEK, so the
    // two types can be told apart.
    EXPECT_EQ(model.getConfigs(Radar::RadarHandlerType_list).toStringList(),
              (QStringList{"Demo", "RTE", "VARDEK", "ONWA KRA-1007"}));
    // The shown text is also applied to lists that arrive in a map: IR_2 becomes 2.
    EXPECT_EQ(model.getConfigs(Radar::ONWA_interference_rejection_list).toStringList(), QStringList{"2"});
    EXPECT_EQ(model.getSetting(0, Radar::ONWA_pulse_list).toStringList(), QStringList{"LP"});
    EXPECT_EQ(model.settingsMap().value(0).value("SomethingNew"), QVariant(5));
    // Map values are no saved settings.
    EXPECT_EQ(trace.filter("settingSaved(0").size(), 0);
    EXPECT_EQ(trace.filter("infoChanged").size(), 0);

    // A map without a global entry still gets its (empty) type list.
    model.setSettingsMap({{0, {{"DisplayedName", "A"}}}});
    EXPECT_EQ(model.getConfigs(Radar::RadarHandlerType_list), QVariant(QStringList()));
}

TEST_F(RadarModelTest, NamesTypesAndTheHandlerPages)
{
    Radar::SettingsMap map = twoRadars();
    map[2] = {{"RadarHandlerType", 2}};  // no name: not listed
    map[3] = {{"DisplayedName", "Odd"}, {"RadarHandlerType", 11}, {"HW_Master", true}};
    model.setSettingsMap(map);
    // Radar 2 has no displayed name and is left out here, though it can still be opened for
    // editing below.
    EXPECT_EQ(model.getRadarsNames(), (QStringList{"Radar 1", "Radar 2", "Odd"}));
    // Type id 2 picks the third name of the shown list, not of the list as sent.
    EXPECT_EQ(model.getRadarHandlerTypeName(0), "VARDEK");
    EXPECT_EQ(model.getRadarHandlerTypeName(1), "???");  // index equal to the list's length
    // Radar 9 has no entry at all and gets the same placeholder.
    EXPECT_EQ(model.getRadarHandlerTypeName(9), "???");

    struct Case
    {
        int radar;
        const char* page;
        int editing;
    };
    // The page follows RadarHandlerType: 5 is the ONWA page, 0 the demo page and 2 the RIB6 page.
    // Type 11 lies beyond the last handler, 10, so the list page stays and no radar is being
    // edited.
    const Case cases[] = {
        {0, "RadarOnwaSettings.qml", 0}, {1, "RadarSettingsDemo.qml", 1},
        {2, "RadarExtRib6.qml", 2},      {9, "RadarSettingsDemo.qml", 9},  // no entry: the demo page
        {3, "RadarList.qml", -1},  // a type without a page
    };
    QSignalSpy type(&model, &Radar::currentRadarTypeChanged);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radar);
        model.editRadar(c.radar);
        EXPECT_EQ(model.radarSource(), Radar::kPagesDir + c.page);
        EXPECT_EQ(model.getEditingRadarIndex(), c.editing);
    }
    EXPECT_TRUE(env.logged("editRadar3"));
    EXPECT_TRUE(model.isEditableRadarMaster());  // radar 3's flag was read before its page was refused
    model.editRadar(0);
    EXPECT_EQ(model.getEditingRadarHandlerTypeName(), "VARDEK");
    // Loads the map while radar 0 is being edited. The type signal comes once in all, counted over
    // the whole run of edits and this load.
    model.setSettingsMap(map);
    EXPECT_EQ(type.count(), 1);
    // Goes back to the list page and leaves -1 as the radar being edited.
    model.cancelEditing();
    EXPECT_EQ(model.radarSource(), Radar::kRadarListPage);
    EXPECT_EQ(model.getEditingRadarIndex(), -1);
}

TEST_F(RadarModelTest, RadarsAreAddedAndDeletedByTheRadarComponent)
{
    model.addNewRadar(3);
    model.deleteRadar(1);
    // Each post carries the bare radar number. The map stays empty because the model only asks;
    // the component makes the change.
    EXPECT_EQ(trace, (QStringList{"50 3", "51 1"}));
    EXPECT_TRUE(model.settingsMap().isEmpty());
}

// Builds a table from name and value pairs and keeps their order, which the texts below depend on.
// The third member, the reserved one, is 0.
MonitoringTable table(std::initializer_list<std::pair<const char*, const char*>> records)
{
    MonitoringTable t;
    for (const auto& [name, value] : records)
        t.append({name, value, 0});
    return t;
}

TEST_F(RadarModelTest, DiagnosticTexts)
{
    // A QVariantMap is sorted by key, so A comes before B whatever the order here. The nested C
    // gets its own heading, and its empty table adds no lines.
    const QVariantMap ordered = {{"B", QVariant::fromValue(table({{"speed", "12"}}))},
                                 {"A", QVariantMap{{"C", QVariant::fromValue(MonitoringTable())}}}};
    EXPECT_EQ(Radar::toString(ordered), "<br><b>A</b></br><br><b>C</b></br><br><b>B</b></br><br>speed = 12</br>");
    // What the radar component names stays text.
    EXPECT_EQ(Radar::toString({{"<i>", QVariant::fromValue(table({{"a<b", "1 & 2"}}))}}),
              "<br><b>&lt;i&gt;</b></br><br>a&lt;b = 1 &amp; 2</br>");

    // Holds more records than the reports should show. In the bearings table only the bearings
    // line may appear; radar and radar-processor are there to be left out.
    const QVariantMap video = {
        {"Connection", QVariant::fromValue(table({{"link", "up"}}))},
        {"Connection.Oscillogram", QVariant::fromValue(table({{"osc", "off"}}))},
        {"Trigger period estimation", QVariant::fromValue(table({{"radar", "1000"}}))},
        {"Video", QVariant::fromValue(table({{"level", "<3>"}}))},
        {"Antenna",
         QVariantMap{{"Rotation speed", QVariant::fromValue(table({{"rpm", "24"}}))},
                     {"Bearings sensor",
                      QVariant::fromValue(table({{"radar", "x"}, {"radar-processor", "y"}, {"bearings", "4096"}}))}}},
    };
    const QVariantMap control = {
        {"Connection", QVariant::fromValue(table({{"control", "up"}}))},
        {"Connections", QVariantMap{{"Control", QVariant::fromValue(table({{"c", "1"}}))},
                                    {"Status", QVariant::fromValue(table({{"s", "2"}}))},
                                    {"Status Broadcast", QVariant::fromValue(table({{"b", "3"}}))}}},
    };
    // The radar being edited, else the global entry.
    model.setSettingsMap(
        {{-1, {{"VideoChannelDiagnosticReport", video}}}, {4, {{"ControlChannelDiagnosticReport", control}}}});
    EXPECT_EQ(model.getVideoInfo(), "link = up\n");
    EXPECT_EQ(model.getChannelInfo_ONWA_Video(), "link = up\n");
    EXPECT_EQ(model.getOscInfo(), "osc = off\n");
    // Put together from four tables in a fixed order: trigger period, video, rotation speed and
    // bearings. These texts are plain, so <3> is not escaped as it is in toString().
    EXPECT_EQ(model.getRlsInfo(), "radar = 1000\nlevel = <3>\nrpm = 24\nbearings = 4096\n");
    // The global entry has no control report, and a missing report gives an empty text.
    EXPECT_EQ(model.getChannelInfo(), "");
    model.editRadar(4);
    // While radar 4 is being edited, a report it lacks stays empty and is not taken from the
    // global entry.
    EXPECT_EQ(model.getVideoInfo(), "");
    EXPECT_EQ(model.getChannelInfo(), "control = up\n");
    EXPECT_EQ(model.getChannelInfo_ONWA_Control(), "c = 1\n");
    EXPECT_EQ(model.getChannelInfo_ONWA_Status(), "s = 2\n");
    EXPECT_EQ(model.getChannelInfo_ONWA_StatusBC(), "b = 3\n");
    // The full report uses the marked-up form of toString(), unlike the plain texts above.
    EXPECT_TRUE(model.getFullChannelDiagInfo().startsWith("<br><b>Connection</b></br><br>control = up</br>"));
}

}  // namespace

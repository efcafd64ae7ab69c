// Chart display settings towards the chart scenes "main" and "overview".
#include <thread>

#include <QDate>
#include <QDir>
#include <QSignalSpy>

#include "ChartSettingsFixture.h"
#include "shell/MessagesModel.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using korvel::ecs::settings::ChartSettings;
using CS = ChartSettings;

namespace {

// Builds the journal line the fake scene writes for one portrayal parameter. The value comes in as
// text and has to be spelled as the journal spells it, such as "600", "true" or "2024-03-08".
QString pp(int id, const QString& value)
{
    return QString("ISDKScene::setPortrayalParameter(%1, %2)").arg(id).arg(value);
}

// The same for scene parameters, whose ids are numbered separately: scene parameter 2 and
// portrayal parameter 2 are different things.
QString sp(int id, const QString& value)
{
    return QString("ISDKScene::setSceneParameter(%1, %2)").arg(id).arg(value);
}

// Adds shorthands for reading what each scene was told. The journals keep calls in order, so
// comparing whole lists checks number, order and values at once.
class ChartScenes : public settingstest::ChartScenesFixture
{
protected:
    // Called after the preparing steps, whose own calls would otherwise mix with those under test.
    void clearJournals() const
    {
        main().journal().clear();
        overview().journal().clear();
    }
    QStringList mainCalls() const { return main().journal().texts(); }
    QStringList overviewCalls() const { return overview().journal().texts(); }
    // The problems this thread logged: the core's system bus link tells from a thread of its own
    // whenever its first attempt ends.
    int problems() const
    {
        int n = 0;
        for (const auto& line : m_logger->lines())
            n += line.severity >= korvel::logger::Warning && line.thread == std::this_thread::get_id();
        return n;
    }
};

// Keys passed as one portrayal parameter; the overview keys go to both scenes.
struct Mapped
{
    CS::E_ChartSettings key;
    int id;
    bool overview;
};

// A key belongs here only if setting it makes exactly one portrayal call on each scene it serves.
// OWNSHIP_VELOCITY_VECTOR_LENGTH is left out because it makes three, and PORTRAYAL_STYLE because
// it goes out as a scene parameter; both have tests of their own. The ids are written out as the
// expected side, so a changed id in the settings must be changed here too.
const std::vector<Mapped> kMapped = {
    {CS::SHALLOW_CONTOUR, 0, true},
    {CS::SAFETY_CONTOUR, 2, false},
    {CS::DEEP_CONTOUR, 1, true},
    {CS::SAFETY_DEPTH, 3, false},
    {CS::COLOR_MODE, 7, true},
    {CS::SYMBOL_SIZE, 9, true},
    {CS::SYMBOLIZED_BOUNDARIES, 6, true},
    {CS::PAPER_CHART_SYMBOLS, 5, true},
    {CS::DANGER_SYMBOL, 31, false},
    {CS::SCAMIN, 16, true},
    {CS::FULL_LIGHT_LINES, 13, false},
    {CS::SHALLOW_PATTERN, 4, false},
    {CS::LAT_LON_GRID, 18, false},
    {CS::DONT_USE_AIO_HATCHES, 62, false},
    {CS::NATIONAL_LANGUAGE, 48, false},
    {CS::DANGER_IN_SHALLOW_WATERS, 10, false},
    {CS::SAFE_HAZARDS_SHOWN, 34, false},
    {CS::SAFE_DEPTHS_SHOWN, 35, false},
    {CS::USE_PERIODIC_ATTRIBUTES, 15, false},
    {CS::HIGHLIGHT_DATE_DEPENDENT_OBJECTS, 47, false},
    {CS::OWNSHIP_PAST_TRACK, 1006, false},
    {CS::OWNSHIP_PAST_TRACK_LENGTH, 1010, false},
    {CS::OWNSHIP_PAST_TRACK_TIME_LABELS, 1007, false},
    {CS::OWNSHIP_PAST_TRACK_TIME_LABELS_STEP, 1008, false},
    {CS::OWNSHIP_VELOCITY_VECTOR_OVER_GROUND, 1001, false},
    {CS::OWNSHIP_VELOCITY_VECTOR_TROUGH_WATER, 1002, false},
    {CS::OWNSHIP_PATH_PREDICTOR, 1005, false},
    {CS::OWNSHIP_TRUE_SCALE_OUTLINE, 1000, false},
    {CS::OWNSHIP_HDG_LINE, 1033, false},
    {CS::OWNSHIP_AUX_HDG_LINE, 1068, false},
    {CS::AIS_TRUE_SCALE_OUTLINE, 3003, false},
    {CS::AIS_MMSI_LABEL, 3014, false},
    {CS::AIS_PATH_PREDICTOR, 3010, false},
    {CS::AIS_DATA_LABEL, 3015, false},
    {CS::AIS_PAST_TRACK, 3011, false},
    {CS::AIS_PAST_TRACK_LENGTH, 3013, false},
    {CS::AIS_PAST_TRACK_INTERVAL, 3012, false},
    {CS::AIS_VELOCITY_VECTOR_OVER_GROUND, 3006, false},
    {CS::AIS_RELATIVE_VECTOR, 3036, false},
    {CS::AIS_FILTER_ENABLED, 3034, false},
    {CS::AIS_FILTER_VISIBILITY_BY_RANGE, 3030, false},
    {CS::AIS_FILTER_VISIBLE_RADIUS, 3031, false},
    {CS::AIS_SHOW_ACTIVATION_MARK, 3001, false},
    {CS::AIS_SHOW_DANGER_MARK, 3002, false},
    {CS::AIS_SHOW_SLEEPING_TARGETS, 3022, false},
    {CS::AIS_SHOW_BASE_STATION, 3016, false},
    {CS::AIS_SHOW_SAR_AIR, 3017, false},
    {CS::AIS_SHOW_SART, 3018, false},
    {CS::AIS_SHOW_REAL_ATONS, 3019, false},
    {CS::AIS_SHOW_VIRT_ATONS, 3020, false},
    {CS::AIS_SHOW_SYNTHETIC_TARGETS, 3039, false},
    {CS::AIS_SHOW_A_CLASS_TARGETS, 3024, false},
    {CS::AIS_SHOW_B_CLASS_TARGETS, 3025, false},
    {CS::ARPA_PAST_TRACK, 2004, false},
    {CS::ARPA_PAST_TRACK_INTERVAL, 2005, false},
    {CS::ARPA_PAST_TRACK_LENGTH, 2006, false},
    {CS::ARPA_VELOCITY_VECTOR_OVER_GROUND, 2000, false},
    {CS::ARPA_RELATIVE_VECTOR, 2012, false},
    {CS::ARPA_ASSOCIATED_AS_AIS, 2007, false},
};

TEST_F(ChartScenes, EveryTableKeyReachesMainAndTheOverviewKeysAlsoTheOverview)
{
    for (const Mapped& m : kMapped) {
        SCOPED_TRACE(QMetaEnum::fromType<CS::E_ChartSettings>().valueToKey(m.key));
        clearJournals();
        // The enumerator is part of the value, so key 3 sends 1003.5 and key 4 sends 1004.5. The
        // half also shows up a value cut to an integer on its way.
        const double value = 1000.5 + m.key;  // tells a wrong key apart
        m_chart->setSetting(m.key, value, false);
        const QString expected = pp(m.id, QString::number(value, 'g', 12));
        EXPECT_EQ(mainCalls(), QStringList{expected});
        EXPECT_EQ(overviewCalls(), m.overview ? QStringList{expected} : QStringList{});
    }
    EXPECT_EQ(problems(), 0);
}

TEST_F(ChartScenes, KeysWithoutAnEngineCounterpartReachNoScene)
{
    // The vector lengths and time mark steps of AIS and ARPA are here because the scene's target
    // vectors follow the own ship's keys instead, as OwnShipVectorSettingsAlsoSetTheTargetVectors
    // checks.
    for (CS::E_ChartSettings key :
         {CS::SAFETY_DEPTH_INITIALIZED, CS::SCAMAX, CS::CHART_OBJECTS_CURRENT_PRESET, CS::AIS_VELOCITY_VECTOR_LENGTH,
          CS::AIS_VELOCITY_VECTOR_TIME_MARK_STEP, CS::AIS_SHOW_ACTIVATED_TARGETS, CS::ARPA_VELOCITY_VECTOR_LENGTH,
          CS::ARPA_VELOCITY_VECTOR_TIME_MARK_STEP}) {
        m_chart->setSetting(key, 600, false);
    }
    EXPECT_TRUE(mainCalls().isEmpty()) << mainCalls().join("\n").toStdString();
    EXPECT_TRUE(overviewCalls().isEmpty());
}

TEST_F(ChartScenes, SafetyDepthMarksItselfInitializedAndReachesMainOnly)
{
    QSignalSpy changed(m_chart.get(), &ChartSettings::settingChanged);
    m_chart->setSetting(CS::SAFETY_DEPTH, 12.5);
    // One call changes two keys, and listeners hear of the initialized mark before the depth
    // itself.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].value<CS::E_ChartSettings>(), CS::SAFETY_DEPTH_INITIALIZED);
    EXPECT_EQ(changed[1][0].value<CS::E_ChartSettings>(), CS::SAFETY_DEPTH);
    EXPECT_EQ(mainCalls(), QStringList{pp(3, "12.5")});
    EXPECT_TRUE(overviewCalls().isEmpty());
    EXPECT_EQ(json("chart.json").value("SAFETY_DEPTH_INITIALIZED"), QVariant(true));
    // Both keys go to the file in a single save, so the mark is already stored when that one write
    // is done.
    EXPECT_EQ(countLogged("Chart settings saved"), 1);
}

TEST_F(ChartScenes, MissingScenesAreSkippedQuietly)
{
    struct Case
    {
        const char* name;
        bool mainAbsent;
        bool overviewAbsent;
        CS::E_ChartSettings key;
        QStringList main;
        QStringList overview;
    };
    // The two keys differ in how they treat the scenes. SHALLOW_CONTOUR goes to the overview only
    // when main is there, while PORTRAYAL_STYLE serves each scene by itself. With main absent, the
    // value 2 therefore gives no call for the contour but scene parameter 5 = 2 on the overview
    // for the style.
    const std::vector<Case> cases = {
        {"contour without main serves neither", true, false, CS::SHALLOW_CONTOUR, {}, {}},
        {"contour without overview serves main", false, true, CS::SHALLOW_CONTOUR, {pp(0, "2")}, {}},
        {"style without main still reaches the overview", true, false, CS::PORTRAYAL_STYLE, {}, {sp(5, "2")}},
        {"style without overview", false, true, CS::PORTRAYAL_STYLE, {sp(5, "2")}, {}},
        {"style on both", false, false, CS::PORTRAYAL_STYLE, {sp(5, "2")}, {sp(5, "2")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearJournals();
        // Both flags are set in each round, which also brings back a scene the previous case took
        // away.
        m_mainItem->setSdkSceneAbsent(c.mainAbsent);
        m_overviewItem->setSdkSceneAbsent(c.overviewAbsent);
        // setSetting sends a value again even if it is already stored: the second case sets the
        // same contour 2 as the first and still expects a call on main.
        m_chart->setSetting(c.key, 2, false);
        EXPECT_EQ(mainCalls(), c.main);
        EXPECT_EQ(overviewCalls(), c.overview);
        EXPECT_EQ(m_chart->getSetting(c.key), QVariant(2));  // stored all the same
    }
    EXPECT_EQ(problems(), 0);
}

TEST_F(ChartScenes, ViewingDateRule)
{
    struct Case
    {
        const char* name;
        QVariant viewType;
        QString date, start, end;
        // What goes out as 22, the start, and 23, the end. View type 0 sends the integer 0 for
        // both, 1 sends the single viewing date twice, and 2 sends the range.
        QVariant first, second;  // parameters 22 and 23
    };
    const QDate march7(2024, 3, 7);
    // Dates are texts in the form dd.MM.yyyy. A text that is empty or in another form, such as
    // 7.3.24, becomes an invalid date and is still sent. The rows with 0.0 and 1.0 make sure that
    // a view type held as a double picks the same case as the integer.
    const std::vector<Case> cases = {
        {"current date", 0, "07.03.2024", "01.01.2024", "02.01.2024", 0, 0},
        {"current date as loaded", 0.0, "", "", "", 0, 0},
        {"set date", 1, "07.03.2024", "", "", march7, march7},
        {"set date as loaded", 1.0, "07.03.2024", "", "", march7, march7},
        {"range", 2, "", "01.02.2024", "07.03.2024", QDate(2024, 2, 1), march7},
        {"range with an empty start", 2, "", "", "07.03.2024", QDate(), march7},
        {"range in the wrong form", 2, "", "2024-02-01", "7.3.24", QDate(), QDate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three dates are set in each case, so none is left from the case before. These calls
        // send parameters as well, hence the clearing before the view type is set.
        m_chart->setSetting(CS::CHART_OBJECTS_VIEWING_DATE, c.date, false);
        m_chart->setSetting(CS::CHART_OBJECTS_START_VIEWING_DATE, c.start, false);
        m_chart->setSetting(CS::CHART_OBJECTS_END_VIEWING_DATE, c.end, false);
        clearJournals();
        m_chart->setSetting(CS::CHART_OBJECTS_VIEW_TYPE, c.viewType, false);
        const auto calls = main().journal().entries();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].args.at(0), QVariant(22));
        EXPECT_EQ(calls[1].args.at(0), QVariant(23));
        // Type and value: the integer 0, a date, or an invalid date.
        EXPECT_EQ(calls[0].args.at(1).userType(), c.first.userType());
        // QVariant can find numbers of different types equal, such as 0 and 0.0, so the value
        // check does not replace the type check above it.
        EXPECT_EQ(calls[0].args.at(1), c.first);
        EXPECT_EQ(calls[1].args.at(1).userType(), c.second.userType());
        EXPECT_EQ(calls[1].args.at(1), c.second);
        EXPECT_TRUE(overviewCalls().isEmpty());
    }
    // Each date key resends both dates.
    clearJournals();
    // The view type is still 2 and the start still "2024-02-01" from the last case. The start is
    // therefore sent as an invalid date again, next to the new end.
    m_chart->setSetting(CS::CHART_OBJECTS_END_VIEWING_DATE, "08.03.2024", false);
    EXPECT_EQ(mainCalls(), (QStringList{pp(22, "<invalid date>"), pp(23, "2024-03-08")}));
}

TEST_F(ChartScenes, EventMarksLayerFollowsEvents)
{
    m_chart->setSetting(CS::EVENTS, false, false);  // no layer 7: nothing to switch
    EXPECT_TRUE(mainCalls().isEmpty());
    // A layer added later does not take over the stored setting by itself; EVENTS has to be set
    // again to switch it.
    sim::FakeLayer* layer = main().addLayer(7);
    m_chart->setSetting(CS::EVENTS, false, false);
    EXPECT_FALSE(layer->isVisible());
    m_chart->setSetting(CS::EVENTS, true, false);
    EXPECT_TRUE(layer->isVisible());
    // One call for each setting made since the layer was added. The first one, made without a
    // layer, is not caught up on.
    EXPECT_EQ(layer->setVisibleCalls(), 2);
    EXPECT_TRUE(overviewCalls().isEmpty());
}

TEST_F(ChartScenes, OwnShipVectorSettingsAlsoSetTheTargetVectors)
{
    m_chart->setSetting(CS::OWNSHIP_VELOCITY_VECTOR_LENGTH, 600, false);
    // Own ship first, then the AIS targets, then the ARPA targets, each with the same value. The
    // ids have to be kept in step by hand, as the time mark step below uses 1004, 3009 and 2003.
    EXPECT_EQ(mainCalls(), (QStringList{pp(1003, "600"), pp(3007, "600"), pp(2001, "600")}));
    clearJournals();
    m_chart->setSetting(CS::OWNSHIP_VELOCITY_VECTOR_TIME_MARK_STEP, 30, false);
    EXPECT_EQ(mainCalls(), (QStringList{pp(1004, "30"), pp(3009, "30"), pp(2003, "30")}));
    EXPECT_TRUE(overviewCalls().isEmpty());
}

TEST_F(ChartScenes, MessageMaskFollowsTheKindsAndTheMasterSwitch)
{
    // The place in this list is the bit number in the mask: TidalWindow is bit 0, Wind is bit 3
    // and SignalStation is bit 10. Reordering the list breaks the expected values below.
    const std::vector<CS::E_ChartSettings> kinds = {
        CS::AIS_SHOW_ASM_TidalWindow, CS::AIS_SHOW_ASM_WaterLevel,   CS::AIS_SHOW_ASM_Current,
        CS::AIS_SHOW_ASM_Wind,        CS::AIS_SHOW_ASM_SeaState,     CS::AIS_SHOW_ASM_Weather,
        CS::AIS_SHOW_ASM_AirGap,      CS::AIS_SHOW_ASM_AreaNotice,   CS::AIS_SHOW_ASM_BerthingData,
        CS::AIS_SHOW_ASM_Routing,     CS::AIS_SHOW_ASM_SignalStation};
    // A parameter that was never sent reads as an invalid QVariant, which does not equal a mask of
    // 0.
    const auto lastMask = [this] { return main().portrayalParameter(3038).value_or(QVariant()); };

    m_chart->setSetting(CS::AIS_SHOW_ASM, true, false);
    EXPECT_EQ(lastMask(), QVariant(0u));  // no kind set yet: every bit off
    unsigned expected = 0;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        m_chart->setSetting(kinds[i], true, false);
        expected |= 1u << i;
        EXPECT_EQ(lastMask(), QVariant(expected));
    }
    // Eleven kinds set bits 0 to 10, which makes 2048 - 1 = 2047.
    EXPECT_EQ(lastMask(), QVariant(2047u));
    m_chart->setSetting(CS::AIS_SHOW_ASM_Wind, false, false);
    // Wind is bit 3, worth 8, so 2047 - 8 = 2039.
    EXPECT_EQ(lastMask(), QVariant(2039u));

    // The master switch overrides the kinds: the mask goes to 0 although ten of them are still
    // set.
    m_chart->setSetting(CS::AIS_SHOW_ASM, false, false);
    EXPECT_EQ(lastMask(), QVariant(0u));
    clearJournals();
    m_chart->setSetting(CS::AIS_SHOW_ASM_Routing, false, false);
    m_chart->setSetting(CS::AIS_SHOW_ASM_Wind, true, false);
    // A changed kind still makes a call while the switch is off, but the mask it sends stays 0.
    EXPECT_EQ(mainCalls(), (QStringList{pp(3038, "0"), pp(3038, "0")}));
    EXPECT_TRUE(overviewCalls().isEmpty());
}

TEST_F(ChartScenes, FixedScaleSetsTheSceneAndThePermanentMessage)
{
    korvel::ecs::gui::GuiBase* gui = m_app->GetGui();
    // Asks the meta-object at run time whether the GUI root has this method, because the settings
    // tell the message in a different way when it does not. The test follows whichever way
    // applies.
    const bool guiShowsMessages = gui->metaObject()->indexOfMethod("addPermanentMessage(QString,QString)") >= 0;
    auto* messages = gui->findChild<korvel::ecs::gui::MessagesModel*>();
    // The text as shown, or (while the GUI root cannot show it) as logged instead.
    const auto shown = [&]() -> QString {
        if (guiShowsMessages && messages)
            return messages->permanentMessage("fixScale");
        const auto texts = m_logger->texts();
        // Searches from the newest line back, so an earlier scale's message does not hide the
        // current one. The result starts at "Chart scale fix", which drops the prefix of the log
        // line.
        for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
            const auto at = it->find("Chart scale fix");
            if (at != std::string::npos)
                return QString::fromStdString(it->substr(at));
        }
        return {};
    };

    m_chart->setSetting(CS::FIX_CHART_SCALE, 25000, false);
    EXPECT_EQ(main().sceneParameter(2), QVariant(25000.0));
    // The setting was given as an integer, but the scene has to receive a double.
    EXPECT_EQ(main().sceneParameter(2)->userType(), QMetaType::Double);
    EXPECT_EQ(shown(), "Chart scale fix is enabled. Scale: 1:25000");
    m_chart->setSetting(CS::FIX_CHART_SCALE, 1000000.0, false);
    // The scale is written with six significant digits, so 25000 stays as it is while 1000000
    // turns into 1e+06.
    EXPECT_EQ(shown(), "Chart scale fix is enabled. Scale: 1:1e+06");
    EXPECT_TRUE(overviewCalls().isEmpty());

    // A refused scale leaves the message as it was.
    m_logger->clear();
    // Makes the fake scene refuse parameter 2, so it keeps the 1000000 from before. The message
    // must follow what the scene accepted, not what was asked for.
    main().setSceneParameterResult(2, false);
    m_chart->setSetting(CS::FIX_CHART_SCALE, 5000, false);
    EXPECT_EQ(main().sceneParameter(2), QVariant(1000000.0));
    if (guiShowsMessages && messages) {
        EXPECT_EQ(shown(), "Chart scale fix is enabled. Scale: 1:1e+06");
        main().setSceneParameterResult(2, true);
        // Scale 0 means that the scale is no longer fixed, so the message is taken away.
        m_chart->setSetting(CS::FIX_CHART_SCALE, 0, false);
        EXPECT_FALSE(messages->hasPermanentMessage("fixScale"));
    } else {
        // A refused scale does not even try to show a message. That is why the count of 1 at the
        // end belongs to the scale 0 alone.
        EXPECT_EQ(m_logger->count(), 0u);
        main().setSceneParameterResult(2, true);
        m_chart->setSetting(CS::FIX_CHART_SCALE, 0, false);
        EXPECT_EQ(main().sceneParameter(2), QVariant(0.0));
        EXPECT_EQ(countLogged("gui cannot show permanent messages"), 1);
    }
}

// --- Loading

class ChartLoad : public ChartScenes
{
protected:
    // Writes a small preset with two visible effects: the display mode arrives as scene parameter
    // 0, and the group texts.11 is switched off. Tests give each preset its own mode to see which
    // one was loaded.
    void writePreset(const QString& path, int displayMode) const
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString(R"({"version": 1, "display_mode": %1,
                           "display_groups": {"Text": {"texts.11": {"visible": false}}}})")
                    .arg(displayMode)
                    .toUtf8());
    }
    int indexOf(const QStringList& calls, const QString& call) const { return calls.indexOf(call); }
};

TEST_F(ChartLoad, FirstLoadPushesTheKeysThenThePresetThenTheFixedParameters)
{
    // The display groups have to exist in both scenes before the load, since the preset switches
    // one of them.
    loadFixtureTrees();
    writePreset(systemPresets() + "Standard.json", 3);
    QSignalSpy changed(m_chart.get(), &ChartSettings::settingChanged);
    ASSERT_TRUE(m_chart->loadSettings());

    const QStringList calls = mainCalls();
    // Keys in enumerator order: the first key first.
    ASSERT_FALSE(calls.isEmpty());
    // Portrayal parameter 0 belongs to SHALLOW_CONTOUR, and 1 is its value in the defaults, as no
    // chart.json has been written yet.
    EXPECT_EQ(calls.first(), pp(0, "1"));
    // Dates and mask are resent per key; the last pushes carry the final values.
    EXPECT_EQ(main().portrayalParameter(22), QVariant(0));
    EXPECT_EQ(main().portrayalParameter(3038), QVariant(2047u));
    EXPECT_EQ(calls.count(pp(3038, "2047")), 1);  // only once every kind has been read
    EXPECT_EQ(main().sceneParameter(2), QVariant(0.0));

    // Then the current preset ("Standard" by default), then the fixed parameters.
    const int mode = indexOf(calls, sp(0, "3"));
    const int group = indexOf(calls, "ISDKScene::setDisplayGroupVisible(\"texts.11\", false)");
    const QStringList fixed = {pp(1066, "true"), pp(1057, "true"), pp(1009, "0"), pp(1062, "true"), pp(1007, "true")};
    // A call that was not made has index -1. Once mode is known to be 0 or more, a greater group
    // index also proves that the group call was made.
    ASSERT_GE(mode, 0);
    EXPECT_GT(mode, indexOf(calls, pp(2007, "true")));  // after the last table key
    EXPECT_GT(group, mode);
    // Compares the last five calls as a block, so nothing may follow the fixed parameters and
    // their order counts.
    EXPECT_EQ(calls.mid(calls.size() - fixed.size()), fixed);
    const QStringList overviewTail = overviewCalls().mid(overviewCalls().size() - 2);
    // The overview has fixed parameters of its own and ends on display mode 1, although the preset
    // asks for 3. It still takes the preset's display groups, as checked below.
    EXPECT_EQ(overviewTail, (QStringList{pp(1006, "false"), sp(0, "1")}));
    EXPECT_EQ(overview().sceneParameter(0), QVariant(1));
    EXPECT_EQ(overview().displayGroupVisible("texts.11"), false);  // an overview group

    // Every key once, then the preset made current.
    ASSERT_EQ(changed.count(), CS::LENGTH + 1);
    EXPECT_EQ(changed.last()[0].value<CS::E_ChartSettings>(), CS::CHART_OBJECTS_CURRENT_PRESET);
    EXPECT_EQ(m_chart->getSetting(CS::CHART_OBJECTS_CURRENT_PRESET), QVariant("Standard"));
}

TEST_F(ChartLoad, TrackTimeLabelsAreForcedOnAfterEveryLoad)
{
    ASSERT_TRUE(m_chart->loadSettings());
    // Stored as false on purpose, against the value true that a load forces on the scene.
    m_chart->setSetting(CS::OWNSHIP_PAST_TRACK_TIME_LABELS, false);
    EXPECT_EQ(main().portrayalParameter(1007), QVariant(false));
    clearJournals();
    ASSERT_TRUE(m_chart->loadSettings());
    // The setting is unchanged, so only the fixed parameter reaches the scene.
    EXPECT_EQ(mainCalls().count(pp(1007, "false")), 0);
    EXPECT_EQ(main().portrayalParameter(1007), QVariant(true));
    // Forcing the labels on concerns the scene only; the user's stored choice is left alone.
    EXPECT_EQ(m_chart->getSetting(CS::OWNSHIP_PAST_TRACK_TIME_LABELS), QVariant(false));
}

TEST_F(ChartLoad, MissingCurrentPresetFallsBackToStandard)
{
    loadFixtureTrees();
    // Mode 2 is the sign that Standard was applied after the preset named in the file could not be
    // read.
    writePreset(systemPresets() + "Standard.json", 2);
    writeJson("chart.json", {{"CHART_OBJECTS_CURRENT_PRESET", "Gone"}});
    ASSERT_TRUE(m_chart->loadSettings());
    EXPECT_TRUE(logged("Preset file not exist", 4));
    EXPECT_TRUE(logged("failed to read json doc", 4));
    EXPECT_EQ(main().sceneParameter(0), QVariant(2));
    EXPECT_EQ(m_chart->getSetting(CS::CHART_OBJECTS_CURRENT_PRESET), QVariant("Standard"));
    // The replacement is also written back, so the next load does not look for the missing preset
    // again.
    EXPECT_EQ(json("chart.json").value("CHART_OBJECTS_CURRENT_PRESET"), QVariant("Standard"));
}

TEST_F(ChartLoad, AnUnreadableFileIsKeptAsideAndTheDefaultsApply)
{
    ASSERT_TRUE(QDir(dir()).mkdir("chart.json"));  // cannot be opened as a file
    EXPECT_TRUE(m_chart->loadSettings());
    // The entry is renamed and not deleted, so its contents can still be recovered. The filter
    // asks for directories because this test used one in place of the file.
    EXPECT_EQ(QDir(dir()).entryList({"chart.json.corrupt-*"}, QDir::Dirs).size(), 1);
    // The defaults fill every key, so nothing is left without a value after the unreadable file.
    EXPECT_EQ(m_chart->getRestoredSettings().size(), ChartSettings::LENGTH);
    EXPECT_FALSE(mainCalls().isEmpty());
}

TEST_F(ChartLoad, LinesCarryTheirSourcePathWithExtension)
{
    // Without the presets directory the preset code logs as well, which gives the loop below lines
    // from both source files.
    ASSERT_TRUE(QDir(systemPresets()).removeRecursively());
    ASSERT_TRUE(m_chart->loadSettings());
    EXPECT_TRUE(logged("Chart settings not found. Creating from resources.", 0));
    EXPECT_TRUE(logged("Standart presets dir is not exist", 4));
    // The space before src and the colon after .cpp make sure that the path starts at the source
    // root and ends with its extension, directly before the line number.
    for (const auto& text : m_logger->texts())
        EXPECT_TRUE(text.find(" src/settings/ChartSettings.cpp:") != std::string::npos ||
                    text.find(" src/settings/ChartPresets.cpp:") != std::string::npos)
            << text;
}

// A load while the scenes have no engine behind them only stores the values.
TEST_F(ChartScenes, WithoutScenesTheLoadOnlyStores)
{
    // The QML items stay in the window and only the engine scenes behind them are missing, so the
    // settings find the items but have nothing to send to.
    m_mainItem->setSdkSceneAbsent(true);
    m_overviewItem->setSdkSceneAbsent(true);
    ASSERT_TRUE(m_chart->loadSettings());
    EXPECT_TRUE(mainCalls().isEmpty());
    EXPECT_TRUE(overviewCalls().isEmpty());
    // The default value shows that the load really ran, even though neither scene was called.
    EXPECT_EQ(m_chart->getSetting(CS::DEEP_CONTOUR), QVariant(4.0));
}

}  // namespace

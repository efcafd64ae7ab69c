// The navigation data widget's model: the rules per data kind, re-evaluation on source and
// configuration changes, HDOP and RMS, order and visibility, the sensor troubles.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/ViewModelFixture.h"
#include "sdk/ICellsInfo.h"
#include "sensors/Odometer.h"
#include "sensors/OwnShip.h"
#include "sensors/Sensors.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"
#include "widgets/NavigationWidgetModel.h"
#include "common/TestSupport.h"

// Feeds hand-made sensor events, source switches, configuration changes and troubles to the
// navigation widget's model and compares what it announces. Small factories build the events, and
// a recorder turns the two row signals into short text lines whose order is part of the
// expectation. The rule tables use a new model for each case so that nothing carries over, while
// the HDOP table keeps one model because it counts changes of the verdict. Tests without a core or
// a sensor manager check that the model logs the lack and falls back to empty or unknown values.
ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using namespace korvel::sensors;
using namespace viewmodels_test;
using Model = NavigationWidgetModel;
using korvel::ecs::settings::VesselSettings;

// The names stand in the order of the role numbers, so 5 gives POS. A role added to the
// enumeration needs its name at the same place here; a number outside the list gives "?" instead
// of reading past its end.
const char* roleName(int role)
{
    static const char* names[] = {"COG", "HDG", "SOG", "STW", "DPT", "POS", "ROT", "WL", "RIV", "WIND"};
    return role >= 0 && role < 10 ? names[role] : "?";
}

// N, W and E stand for the model's normal, warning and error states, in the order of their
// numbers.
const char* stateName(int state)
{
    static const char* names[] = {"N", "W", "E"};
    return state >= 0 && state < 3 ? names[state] : "?";
}

// Every row signal in emission order: "S POS W name" (source) and "D POS W text" (value).
struct Emissions
{
    std::vector<std::string> lines;
    explicit Emissions(Model& model)
    {
        // The connected functions hold this recorder's address and have no context object that
        // would end the connection. A recorder must therefore not be copied or moved, and the
        // model must not emit after the recorder is gone.
        const auto add = [this](char kind, int role, int state, const QString& text) {
            std::string line = std::string(1, kind) + " " + roleName(role) + " " + stateName(state);
            // Without a text the line ends at the state, with no trailing space, so an expectation
            // like "D HDG N" also says that the text was empty.
            if (!text.isEmpty())
                line += " " + text.toStdString();
            lines.push_back(line);
        };
        QObject::connect(&model, &Model::dataTypeSensorChanged,
                         [add](Model::E_NavDataRoles r, Model::E_DataTypeState s, QString t) { add('S', r, s, t); });
        QObject::connect(&model, &Model::dataTypeDataChanged,
                         [add](Model::E_NavDataRoles r, Model::E_DataTypeState s, QString t) { add('D', r, s, t); });
    }
};

GnssModeIndicator mode(char c)
{
    // A cast from the raw character lets a case pass a letter such as 'X', which the rules answer
    // as an unknown mode.
    return static_cast<GnssModeIndicator>(c);
}

// The class T of the datum and the announced kind are given separately, and nothing here makes
// them agree. One case uses that on purpose and sends a GnssCogSog datum under the GnssLatLon
// kind. Without a setter the datum stays as constructed.
template<class T>
SensorDataEvent event(SensorDatatype type, const std::string& source, std::function<void(T&)> set = {})
{
    auto data = std::make_shared<T>();
    if (set)
        set(*data);
    SensorDataEvent e;
    e.dataType = type;
    e.data = data;
    e.source = source;
    return e;
}

// Both flags are needed: the checksum must be present and wrong. The event is a copy but its datum
// is shared, so an event passed in by name would be changed too; the callers pass temporaries. The
// event must carry a datum.
SensorDataEvent badChecksum(SensorDataEvent e)
{
    e.data->hasCrc = true;
    e.data->crcValid = false;
    return e;
}

SensorDataEvent position(const std::string& source, char m, bool precise = false, char navStatus = 0,
                         char integrity = 0)
{
    return event<GnssLatLon>(SensorDatatype::GnssLatLon, source, [=](GnssLatLon& d) {
        d.modeIndicator = mode(m);
        d.preciseFix = precise;
        d.navStatus = navStatus;
        d.integrity = integrity;
    });
}

// The valid flag and the mode letter are separate because the rules weigh them differently by
// source. From DR the flag decides: mode V with a valid flag is normal, while mode A with an
// invalid one is a warning. From gps1, mode V is an error even though the flag is valid.
SensorDataEvent cogSog(const std::string& source, char m, bool valid = true, bool precise = false)
{
    return event<GnssCogSog>(SensorDatatype::GnssCogSog, source, [=](GnssCogSog& d) {
        d.modeIndicator = mode(m);
        d.valid = valid;
        d.preciseFix = precise;
    });
}

SensorDataEvent heading(const std::string& source, char m, bool magnetic = false)
{
    return event<CompassHeading>(SensorDatatype::CompassHeading, source, [=](CompassHeading& d) {
        d.modeIndicator = mode(m);
        d.isMagnetic = magnetic;
    });
}

// A mode mark of zero means none, and the row then has no text; 'E' gives "Estim" and 'M' gives
// "Manual".
SensorDataEvent stw(const std::string& source, bool valid, char modeMark = 0)
{
    return event<SpeedTroughWater>(SensorDatatype::Stw, source, [=](SpeedTroughWater& d) {
        d.valid = valid;
        d.modeMark = modeMark;
    });
}

SensorDataEvent wind(const std::string& source)
{
    return event<AnemometerData>(SensorDatatype::Anemometer, source);
}

// A started core whose sensor manager knows a sensor of each kind the widget shows.
struct NavigationModelTest : ::testing::Test
{
    HostEnv env;
    void SetUp() override
    {
        // Only these five ids are known to the manager. A row fed by gps1 therefore carries the
        // source text "name-gps1", while sources such as MAN, EP and DR carry none.
        env.sensorManager->setConfigs(
            {testsupport::sensor("gps1", SensorType::Position), testsupport::sensor("gyro", SensorType::Heading),
             testsupport::sensor("log", SensorType::SpeedLog), testsupport::sensor("echo", SensorType::Echo),
             testsupport::sensor("wind", SensorType::Weather)});
        env.initializeCore();
    }
    VesselSettings* vessel() const { return env.app->GetSettings()->vesselSettings(); }
};

// A case lists its complete emission, so a missing, additional or swapped signal fails as surely
// as a wrong text. The source line comes before the value line, except for depth and rate of turn,
// where the value comes first. A wrong checksum gives only the value line, in error, and no source
// line.
TEST_F(NavigationModelTest, EachDataKindFollowsItsRules)
{
    const struct
    {
        const char* name;
        SensorDataEvent event;
        // Several marks can meet in one position. Mode V alone makes the value an error; with
        // status U the source becomes the warning and the value stays normal; with integrity F the
        // source is normal and the value only a warning. Likewise a precise fix turns mode A into
        // a warning but leaves R normal.
        std::vector<std::string> expected;
    } cases[] = {
        // Position
        {"manual position", position("MAN", 'A'), {"S POS W", "D POS W"}},
        {"unsafe status", position("gps1", 'V', false, 'U'), {"S POS W name-gps1", "D POS N Not valid"}},
        {"caution status", position("gps1", 'A', false, 'C'), {"S POS W name-gps1", "D POS N Autonom"}},
        {"failed integrity is no error",
         position("gps1", 'V', false, 0, 'F'),
         {"S POS N name-gps1", "D POS W Not valid"}},
        {"doubtful integrity", position("gps1", 'R', false, 0, 'D'), {"S POS N name-gps1", "D POS W RTK"}},
        {"precise fix, autonomous", position("gps1", 'A', true), {"S POS N name-gps1", "D POS W Autonom"}},
        {"precise fix, RTK", position("gps1", 'R', true), {"S POS N name-gps1", "D POS N RTK"}},
        {"autonomous", position("gps1", 'A'), {"S POS N name-gps1", "D POS N Autonom"}},
        {"not valid", position("gps1", 'V'), {"S POS N name-gps1", "D POS E Not valid"}},
        {"no data", position("gps1", 'N'), {"S POS N name-gps1", "D POS E N/D"}},
        {"unknown mode from DR", position("DR", 'X'), {"S POS W", "D POS W N/D"}},
        {"position checksum", badChecksum(position("gps1", 'A')), {"D POS E"}},
        // Course and speed over ground
        {"estimated", cogSog("EP", 'A'), {"S COG N", "S SOG N", "D COG W Drift 45°", "D SOG W Drift 1.5 kn"}},
        {"manual", cogSog("MAN", 'A'), {"S COG N", "S SOG N", "D COG W Autonom", "D SOG W Autonom"}},
        {"DR valid", cogSog("DR", 'V'), {"S COG N", "S SOG N", "D COG N Not valid", "D SOG N Not valid"}},
        {"DR invalid", cogSog("DR", 'A', false), {"S COG N", "S SOG N", "D COG W Autonom", "D SOG W Autonom"}},
        {"sensor not valid",
         cogSog("gps1", 'V'),
         {"S COG N name-gps1", "S SOG N name-gps1", "D COG E Not valid", "D SOG E Not valid"}},
        {"precise fix, differential",
         cogSog("gps1", 'D', true, true),
         {"S COG N name-gps1", "S SOG N name-gps1", "D COG N Diff", "D SOG N Diff"}},
        {"precise fix, simulated",
         cogSog("gps1", 'S', true, true),
         {"S COG N name-gps1", "S SOG N name-gps1", "D COG W Sim", "D SOG W Sim"}},
        {"COG/SOG checksum", badChecksum(cogSog("gps1", 'A')), {"D COG E", "D SOG E"}},
        // Heading
        {"magnetic", heading("gyro", 'A', true), {"S HDG N name-gyro", "D HDG N MAG"}},
        {"estimated heading from EP", heading("EP", 'E'), {"S HDG N", "D HDG W"}},
        {"estimated heading", heading("gyro", 'E'), {"S HDG N name-gyro", "D HDG W Estim"}},
        {"simulated magnetic heading", heading("gyro", 'S', true), {"S HDG N name-gyro", "D HDG W MAG"}},
        {"invalid heading", heading("gyro", 'V'), {"S HDG N name-gyro", "D HDG E"}},
        {"heading checksum", badChecksum(heading("gyro", 'A')), {"D HDG E"}},
        // Speed through water
        {"valid log", stw("log", true), {"S STW N name-log", "D STW N"}},
        {"estimated log", stw("log", true, 'E'), {"S STW N name-log", "D STW N Estim"}},
        {"manual log", stw("MAN", true, 'M'), {"S STW N", "D STW W Manual"}},
        {"invalid log", stw("log", false), {"S STW N name-log", "D STW W"}},
        {"log checksum", badChecksum(stw("log", true)), {"D STW E"}},
        // Wind
        {"wind from EP", wind("EP"), {"S WIND N", "D WIND N"}},
        {"manual wind", wind("MAN"), {"S WIND N", "D WIND W"}},
        {"wind checksum", badChecksum(wind("wind")), {"D WIND E"}},
        // Depth and rate of turn share one rule
        {"depth", event<EchoDepth>(SensorDatatype::EchoDepth, "echo"), {"D DPT N", "S DPT N name-echo"}},
        {"depth checksum", badChecksum(event<EchoDepth>(SensorDatatype::EchoDepth, "echo")), {"D DPT E"}},
        {"turn rate from DR", event<RateOfTurn>(SensorDatatype::Rot, "DR"), {"D ROT W", "S ROT N"}},
        {"water temperature", event<EchoWaterTemperature>(SensorDatatype::EchoWaterTemperature, "echo"), {}},
        // Bad input
        {"no datum", SensorDataEvent{SensorDatatype::GnssLatLon, nullptr, "gps1"}, {}},
        {"another class than the kind", event<GnssCogSog>(SensorDatatype::GnssLatLon, "gps1"), {}},
    };
    // The rows fed by EP take their texts from this drift: 45.0 becomes "Drift 45°" for COG and
    // 1.5 becomes "Drift 1.5 kn" for SOG.
    env.sensorManager->setDrift({true, 1.5, 45.0, 0.0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case, so that no state from an earlier event can influence the
        // lines.
        Model model;
        Emissions emitted(model);
        model.onSensorDataReceived(c.event);
        EXPECT_EQ(emitted.lines, c.expected);
    }
    // Holds for the bad input too: an event without a datum, or with another class than its kind,
    // is dropped without a message.
    EXPECT_TRUE(env.logger->lines().empty());
}

TEST_F(NavigationModelTest, ValueStatesAreRecordedWhereTheRulesSaySo)
{
    Model model;
    model.onSensorDataReceived(position("gps1", 'V'));
    model.onSensorDataReceived(cogSog("EP", 'A'));
    model.onSensorDataReceived(stw("log", false));
    model.onSensorDataReceived(badChecksum(event<EchoDepth>(SensorDatatype::EchoDepth, "echo")));
    const auto& states = model.states();
    EXPECT_EQ(states.at(Model::POS_ROLE).state, Model::DataState_Error);
    EXPECT_EQ(states.at(Model::COG_ROLE).state, Model::DataState_Warning);
    EXPECT_EQ(states.at(Model::SOG_ROLE).state, Model::DataState_Warning);
    // An invalid log is announced as a warning in the rule table above, yet the recorded state
    // stays normal. The recorded states are thus not simply a copy of the last signal.
    EXPECT_EQ(states.at(Model::STW_ROLE).state, Model::DataState_Normal);
    EXPECT_EQ(states.at(Model::DPT_ROLE).state, Model::DataState_Error);
    // No water-level event came, so the role has no entry at all. It is counted because at() would
    // throw for a missing key.
    EXPECT_EQ(states.count(Model::WL_ROLE), 0u);
}

TEST_F(NavigationModelTest, SourceTextsComeFromTheMasterOrTheSensorManager)
{
    Model model;
    Emissions emitted(model);
    auto fromMaster = heading("gyro-7", 'A');
    // For data from the master the source text is the id with "M_" in front, whether or not the
    // sensor manager knows the id: gyro-7 is not configured and still shows. The unknown id sent
    // next, not from the master, gives an empty text.
    fromMaster.fromMaster = true;
    model.onSensorDataReceived(fromMaster);
    model.onSensorDataReceived(heading("unknown", 'A'));
    EXPECT_EQ(emitted.lines, (std::vector<std::string>{"S HDG N M_gyro-7", "D HDG N", "S HDG N", "D HDG N"}));

    // Without the manager there is no drift to show, so the EP rows keep their warning but lose
    // their text. The lack is logged once for the event, although it feeds two rows.
    env.app->setSensorManager({});
    emitted.lines.clear();
    model.onSensorDataReceived(cogSog("EP", 'A'));
    EXPECT_EQ(emitted.lines, (std::vector<std::string>{"S COG N", "S SOG N", "D COG W", "D SOG W"}));
    EXPECT_EQ(env.logger->countContaining("sensor manager is nullptr"), 1u);
}

TEST_F(NavigationModelTest, HdopVerdictInSinglePrecision)
{
    Model model;
    QSignalSpy changed(&model, &Model::isHdopGoodChanged);
    // The checksum is marked as present even in the good cases, so crcValid alone decides whether
    // the value counts.
    const auto hdop = [](float value, bool crcValid = true) {
        auto e = event<GnssHdop>(SensorDatatype::GnssHdop, "gps1", [value](GnssHdop& d) { d.hdop = value; });
        e.data->hasCrc = true;
        e.data->crcValid = crcValid;
        return e;
    };
    const struct
    {
        // The limit itself is still good: 4.0 passes and 4.01 does not. The values are floats, so
        // they reach the datum without a further rounding.
        float hdop;
        bool crcValid;
        bool good;
        // A running total, since one model serves the whole table. 4.01 brings it to 1, 5.0
        // repeats the verdict and adds nothing, the wrong checksum changes neither verdict nor
        // total, 0.9 brings it to 2, and NaN, which is not good, to 3.
        int told;
    } cases[] = {
        {4.0f, true, true, 0},  // good from the start
        {4.01f, true, false, 1}, {5.0f, true, false, 1},  // the same verdict again
        {1.0f, false, false, 1},  // a wrong checksum is no verdict
        {0.9f, true, true, 2},   {std::numeric_limits<float>::quiet_NaN(), true, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hdop);
        model.onSensorDataReceived(hdop(c.hdop, c.crcValid));
        EXPECT_EQ(model.isHdopGood(), c.good);
        EXPECT_EQ(changed.count(), c.told);
    }
}

TEST_F(NavigationModelTest, RmsStateAndItsSettings)
{
    Model model;
    QSignalSpy skp(&model, &Model::skpStateChanged);
    std::vector<int> written;
    // Records the keys in the order they are written: first where the figure comes from, then the
    // figure.
    QObject::connect(vessel(), &VesselSettings::settingChanged,
                     [&](VesselSettings::E_VesselSettings key, const QVariant&) { written.push_back(key); });

    model.setSKP(10, true);
    ASSERT_EQ(skp.count(), 1);
    // A figure expected from the sensor is in error until the sensor's data arrive; a manual one,
    // as below, is normal at once.
    EXPECT_EQ(skp.takeFirst().at(0).toInt(), Model::DataState_Error);
    EXPECT_EQ(written, (std::vector<int>{VesselSettings::RMS_FROM_SENSOR, VesselSettings::MANUAL_RMS}));
    EXPECT_TRUE(vessel()->getSetting(VesselSettings::RMS_FROM_SENSOR).toBool());
    EXPECT_EQ(vessel()->getSetting(VesselSettings::MANUAL_RMS).toDouble(), 10.0);

    model.setSKP(12.5, false);
    // Taking the signal out empties the spy again, so the two deviation events below are its
    // entries 0 and 1.
    EXPECT_EQ(skp.takeFirst().at(0).toInt(), Model::DataState_Normal);
    EXPECT_EQ(vessel()->getSetting(VesselSettings::MANUAL_RMS).toDouble(), 12.5);

    // The figure's own data set its state whatever its origin.
    const auto deviation = [] { return event<GnssDeviation>(SensorDatatype::GnssDeviation, "gps1"); };
    model.onSensorDataReceived(deviation());
    model.onSensorDataReceived(badChecksum(deviation()));
    ASSERT_EQ(skp.count(), 2);
    EXPECT_EQ(skp.at(0).at(0).toInt(), Model::DataState_Normal);
    EXPECT_EQ(skp.at(1).at(0).toInt(), Model::DataState_Error);
}

TEST_F(NavigationModelTest, RmsFromASensorStartsInError)
{
    for (bool fromSensor : {true, false}) {
        SCOPED_TRACE(fromSensor);
        vessel()->setSetting(VesselSettings::RMS_FROM_SENSOR, fromSensor, false);
        Model model;
        QSignalSpy skp(&model, &Model::skpStateChanged);
        model.initialize();
        // With the setting on, initialize() and the later switch announce one error each, so the
        // count goes from 1 to 2. With it off the figure does not depend on a sensor, and neither
        // of them says anything.
        ASSERT_EQ(skp.count(), fromSensor ? 1 : 0);
        if (fromSensor) {
            EXPECT_EQ(skp.at(0).at(0).toInt(), Model::DataState_Error);
        }
        // The same on a switch of the figure's source.
        model.onSensorSwitched({SensorType::Position, SensorDatatype::GnssDeviation, "gps1", "gps2"});
        EXPECT_EQ(skp.count(), fromSensor ? 2 : 0);
    }
}

TEST_F(NavigationModelTest, InitializeFollowsTheSensorIntake)
{
    Model model;
    model.initialize();
    model.initialize();  // connected once
    Emissions emitted(model);
    // The events go through the sensor intake and not to the model's slots, so the connections
    // themselves are checked. Had the second initialize() connected again, the lines would appear
    // twice.
    emit env.app->GetSensors()->sensorDataReceived(heading("gyro", 'A'));
    // A switch puts both the source and the value of the row in error, while the configuration
    // change after it touches only the source.
    emit env.app->GetSensors()->sensorSwitched({SensorType::Heading, SensorDatatype::Rot, "gyro", ""});
    emit env.app->GetSensors()->sensorConfigChanged(testsupport::sensor("log", SensorType::SpeedLog));
    EXPECT_EQ(emitted.lines,
              (std::vector<std::string>{"S HDG N name-gyro", "D HDG N", "S ROT E", "D ROT E", "S STW E"}));
}

TEST_F(NavigationModelTest, SwitchesAndConfigurationChangesReEvaluateTheRows)
{
    const struct
    {
        const char* name;
        std::vector<SensorConfig> configs;
        std::function<void(Model&)> change;
        // E means that the row waits for data because a sensor of the right kind is configured; if
        // there is none, nothing can arrive and the row returns to N.
        std::vector<std::string> expected;
    } cases[] = {
        {"COG and SOG await the new source",
         {testsupport::sensor("gps1", SensorType::Position)},
         [](Model& m) {
             // It does not matter that gps2 is not configured: one position sensor in the
             // configuration is enough for the rows to wait.
             m.onSensorSwitched({SensorType::Position, SensorDatatype::GnssCogSog, "gps1", "gps2"});
         },
         {"S COG E", "D COG E", "S SOG E", "D SOG E"}},
        {"nothing to await without a position sensor",
         {testsupport::sensor("gyro", SensorType::Heading)},
         [](Model& m) {
             m.onSensorSwitched({SensorType::Position, SensorDatatype::GnssCogSog, "gps1", ""});
         },
         {"S COG N", "D COG N", "S SOG N", "D SOG N"}},
        {"a kind that does not feed the data type",
         {testsupport::sensor("gps1", SensorType::Position)},
         [](Model& m) {
             // A heading sensor does not feed course and speed over ground, so this combination
             // changes no row, even with a position sensor configured.
             m.onSensorSwitched({SensorType::Heading, SensorDatatype::GnssCogSog, "gps1", "gps2"});
         },
         {}},
        {"heading configuration: heading and turn rate, sources only",
         {testsupport::sensor("gyro", SensorType::Heading)},
         [](Model& m) { m.onSensorConfigChanged(testsupport::sensor("gyro", SensorType::Heading)); },
         {"S HDG E", "S ROT E"}},
        {"weather configuration without a weather sensor",
         {},
         [](Model& m) { m.onSensorConfigChanged(testsupport::sensor("wind", SensorType::Weather)); },
         {"S WIND N"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the five sensors of the fixture. It must come before the change, because the
        // model asks the manager when it evaluates the rows.
        env.sensorManager->setConfigs(c.configs);
        Model model;
        Emissions emitted(model);
        c.change(model);
        EXPECT_EQ(emitted.lines, c.expected);
    }
}

TEST_F(NavigationModelTest, ActiveSensorNames)
{
    env.sensorManager->setActiveSensorId(SensorType::Heading, SensorDatatype::CompassHeading, "gyro");
    env.sensorManager->setActiveSensorId(SensorType::Position, SensorDatatype::GnssCogSog, "gps1");
    Model model;
    EXPECT_EQ(model.getActiveSensorName(Model::HDG_ROLE), "name-gyro");
    // Speed over ground has no active sensor of its own here; it is found through GnssCogSog, the
    // data type it shares with course over ground.
    EXPECT_EQ(model.getActiveSensorName(Model::SOG_ROLE), "name-gps1");
    // No echo sensor was made active, so the name is empty.
    EXPECT_EQ(model.getActiveSensorName(Model::DPT_ROLE), "");
    EXPECT_EQ(model.getActiveSensorName(Model::WL_ROLE), "");
    EXPECT_EQ(model.getActiveSensorName(Model::RIV_ROLE), "");

    env.app->setSensorManager({});
    EXPECT_EQ(model.getActiveSensorName(Model::HDG_ROLE), "");
    EXPECT_TRUE(env.logged("sensor manager is nullptr"));
}

TEST_F(NavigationModelTest, RowOrderAndVisibilityAreStoredAsGiven)
{
    auto* ecs = env.app->GetSettings()->ecsSettings();
    const QVariantList defaults =
        ecs->getSetting(korvel::ecs::settings::EcsSettings::NAV_WIDGET_DATA_ORDER_AND_VISIBLE).toList();
    ASSERT_EQ(defaults.size(), 10);
    // By default a row's role, index and place in the list are the same number, and every row is
    // visible.
    for (int i = 0; i < defaults.size(); ++i)
        EXPECT_EQ(defaults[i].toMap(), (QVariantMap{{"navigationRole", i}, {"index", i}, {"isVisible", true}}));

    QVariantList rows = defaults;
    // Only the places are swapped and the "index" fields stay, so the list now starts with the row
    // whose index is 5. The stored list must come back just so, which shows that the model does
    // not renumber it.
    std::swap(rows[0], rows[5]);
    QVariantMap hidden = rows[3].toMap();
    hidden["isVisible"] = false;
    // toMap() returned a copy, so the changed map has to be put back into the list.
    rows[3] = hidden;
    Model model;
    QSignalSpy changed(ecs, &korvel::ecs::settings::EcsSettings::settingChanged);
    model.saveNavDataOrderAndVisible(rows);
    // The whole list is one setting, hence a single signal for three changed rows.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(ecs->getSetting(korvel::ecs::settings::EcsSettings::NAV_WIDGET_DATA_ORDER_AND_VISIBLE).toList(), rows);
}

TEST(NavigationWidgetModelTest, WithoutTheCoreNothingIsTouched)
{
    HostEnv env(false);
    Model model;
    Emissions emitted(model);
    QSignalSpy skp(&model, &Model::skpStateChanged);
    model.initialize();
    EXPECT_TRUE(env.logged("ownship is nullptr"));
    EXPECT_TRUE(env.logged("sensor manager is nullptr"));
    // Cleared so that the messages checked below come from the later calls and not from
    // initialize().
    env.logger->clear();

    model.saveNavDataOrderAndVisible({});
    EXPECT_TRUE(env.logged("settings is nullptr"));
    model.setSKP(3, true);
    model.onSensorSwitched({SensorType::Position, SensorDatatype::GnssDeviation, "", ""});
    model.onSensorConfigChanged(testsupport::sensor("gyro", SensorType::Heading));
    EXPECT_EQ(skp.count(), 0);
    EXPECT_TRUE(emitted.lines.empty());
    // Saving the rows, setting the RMS figure and switching its source each need the settings,
    // which makes three. The configuration change asks for the sensor manager instead.
    EXPECT_EQ(env.logger->countContaining("settings is nullptr"), 3u);
    EXPECT_TRUE(env.logged("sensor manager is nullptr"));
}

// --- Sensor troubles

SensorTrouble trouble(const std::string& sensor, int kind, SensorDatatype type = SensorDatatype::GnssLatLon,
                      const std::string& sentence = "GGA")
{
    return SensorTrouble{sensor, kind, type, sentence};
}

// Two troubles are the same only if sensor, kind, data type and sentence all agree, both for
// adding and for removing. A call that finds nothing to change sends no signal, so the spy counts
// real changes.
TEST(NavigationWidgetModelTest, SensorTroublesAreListedOnce)
{
    Model model;
    QSignalSpy spy(&model, &Model::sensorsStatusChanged);
    model.sensorStatusAdded(trouble("GPS1", 2));
    model.sensorStatusAdded(trouble("GPS1", 2));  // already listed
    model.sensorStatusAdded(trouble("GPS1", 2, SensorDatatype::GnssLatLon, "GLL"));  // another sentence
    model.sensorStatusAdded(trouble("GPS1", 3));
    // Four additions leave three entries, since the second repeats the first.
    EXPECT_EQ(model.troubles().size(), 3u);
    EXPECT_EQ(spy.count(), 3);

    model.sensorStatusRemoved(trouble("GPS2", 2));  // not listed
    model.sensorStatusRemoved(trouble("GPS1", 2, SensorDatatype::GnssCogSog));  // another data type
    EXPECT_EQ(spy.count(), 3);
    model.sensorStatusRemoved(trouble("GPS1", 2));
    EXPECT_EQ(spy.count(), 4);
    // The remaining two keep the order in which they were added.
    EXPECT_EQ(model.sensorsStatusList(),
              (QStringList{"GPS1 sensor GLL sentence is invalid", "GPS1 sensor GGA sentence is unreliable"}));
}

TEST(NavigationWidgetModelTest, TroubleTexts)
{
    const struct
    {
        // The kind decides what the text names: 0, 6 and 7 the data type, 1 to 5 and 8 the
        // sentence, 9 neither. A sensor called "%2 50%" and a sentence "%1" must come out
        // unchanged, so the parts may not be taken for placeholders while the text is put
        // together.
        SensorTrouble trouble;
        const char* line;  // nullptr: kept without a line
    } cases[] = {
        {trouble("GPS1", 0, SensorDatatype::GnssLatLon), "GPS1 sensor LAT/LON lost"},
        {trouble("GPS1", 1), "GPS1 sensor GGA sentence invalid CRC"},
        {trouble("GPS1", 2), "GPS1 sensor GGA sentence is invalid"},
        {trouble("GPS1", 3), "GPS1 sensor GGA sentence is unreliable"},
        {trouble("GPS1", 4), "GPS1 sensor GGA sentence navigational status is Unsafe"},
        {trouble("GPS1", 5), "GPS1 sensor GGA sentence navigational status is Caution"},
        {trouble("INS", 6, SensorDatatype::CompassHeading),
         "INS sensor Course is unreliable, INS integrity monitoring is doubtful"},
        {trouble("INS", 7, SensorDatatype::Anemometer),
         "INS sensor Anemometer is unreliable, INS integrity monitoring has failed"},
        {trouble("INS", 8, SensorDatatype::Stw, "VBW"), "INS sensor VBW plausibility check in INS fails"},
        {trouble("Gyro", 9), "Gyro sensor internal error"},
        {trouble("GPS1", 0, static_cast<SensorDatatype>(11)), "GPS1 sensor Unknown type lost"},
        {trouble("GPS1", 6, static_cast<SensorDatatype>(32)),
         "GPS1 sensor Unknown type is unreliable, INS integrity monitoring is doubtful"},
        {trouble("GPS1", 7, static_cast<SensorDatatype>(40)),
         "GPS1 sensor Unknown type is unreliable, INS integrity monitoring has failed"},
        {trouble("%2 50%", 1, SensorDatatype::GnssLatLon, "%1"), "%2 50% sensor %1 sentence invalid CRC"},
        {trouble("Kompass \xc3\xa6\xff", 9), "Kompass \u00e6\ufffd sensor internal error"},
        {trouble("GPS1", 12), nullptr},
        {trouble("GPS1", -1), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trouble.kind);
        Model model;
        QSignalSpy spy(&model, &Model::sensorsStatusChanged);
        model.sensorStatusAdded(c.trouble);
        // A kind without a text, 12 or -1 here, is still stored and announced; it only adds no
        // line to the list.
        EXPECT_EQ(spy.count(), 1);
        // Sensor names are read as UTF-8. The bytes c3 a6 become one letter, and the stray byte ff
        // becomes the replacement character U+FFFD instead of cutting the line short.
        EXPECT_EQ(model.sensorsStatusList(), c.line ? QStringList{QString::fromUtf8(c.line)} : QStringList{});
    }
}

TEST(NavigationWidgetModelTest, DataTypeTexts)
{
    Model model;
    // The numbers 11 and 32 lie in gaps between known types, and -1 and 33 outside them; each must
    // give the fallback text.
    const std::pair<int, const char*> cases[] = {
        {0, "LAT/LON"},       {3, "COG/SOG"},       {10, "Depth"},       {12, "Water temperature"},
        {20, "STW"},          {30, "Anemometer"},   {31, "NSR"},         {33, "Unknown type"},
        {11, "Unknown type"}, {32, "Unknown type"}, {-1, "Unknown type"}};
    for (const auto& [type, text] : cases)
        EXPECT_EQ(model.translateSensorDatatype(static_cast<SensorDatatype>(type)), text) << type;
}

// --- Odometer, water area, distance mark

TEST(NavigationWidgetModelTest, OdometerDistancesAndTheirChanges)
{
    HostEnv env;
    // The core has to be started first, as the odometer is reached through the own ship.
    env.initializeCore();
    auto* odometer = env.app->GetOwnShip()->odometer();
    ASSERT_NE(odometer, nullptr);
    Model model;
    model.initialize();
    model.initialize();  // connected once
    QSignalSpy relayed(&model, &Model::odometerDistanceChanged);
    // The signal is raised by hand, so it proves only that both figures are passed on in their
    // order. The odometer's own distances need not be 1.5 and 120.25, which is why the getters are
    // compared with the odometer.
    emit odometer->distanceChanged(1.5, 120.25);
    ASSERT_EQ(relayed.count(), 1);
    EXPECT_EQ(relayed.at(0), (QList<QVariant>{1.5, 120.25}));
    EXPECT_EQ(model.getTripDistance(), odometer->tripDistance());
    EXPECT_EQ(model.getTotalDistance(), odometer->totalDistance());
    EXPECT_TRUE(env.logger->lines().empty());
}

TEST(NavigationWidgetModelTest, WithoutOwnShipTheDistancesAreUnknown)
{
    HostEnv env;  // no core components
    Model model;
    model.initialize();
    EXPECT_TRUE(env.logged("ownship is nullptr"));
    env.logger->clear();
    // Minus one marks an unknown distance, because zero would be a possible reading.
    EXPECT_EQ(model.getTripDistance(), -1.0);
    EXPECT_EQ(model.getTotalDistance(), -1.0);
    // Each getter logs the missing own ship once.
    EXPECT_EQ(env.logger->lines().size(), 2u);
    EXPECT_TRUE(env.logged("ownship is nullptr"));
}

TEST(NavigationWidgetModelTest, DistanceMarkTexts)
{
    Model model;
    EXPECT_EQ(model.distanceMark(), "N/D");
    const struct
    {
        bool relative;
        // A relative distance is shown in whole metres with its sign after the mark's name, so
        // -35.4 gives "-35 m" and 35.6 gives "+36 m". Any other is shown in kilometres with one
        // decimal and without the name, 12.34 as "12.3 km". Zero means there is no distance, even
        // with a name, and -0.0 equals it.
        double distance;
        const wchar_t* name;
        const char* text;
    } cases[] = {
        {true, -35.4, L"km 512", "km 512 -35 m"},
        {true, 35.6, L"km 512", "km 512 +36 m"},
        {false, 12.34, L"km 512", "12.3 km"},
        {false, -0.0, L"", "N/D"},
        {true, 0.0, L"km 512", "N/D"},
        // Never "nan km" from a mark the engine could not measure.
        {false, std::nan(""), L"", "N/D"},
    };
    QSignalSpy changed(&model, &Model::distanceMarkChanged);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DistanceMarkInfo mark;
        mark.relative = c.relative;
        mark.distance = c.distance;
        mark.name = c.name;
        model.setDistMark(mark);
        EXPECT_EQ(model.distanceMark(), c.text);
        // The last three cases give the same "N/D", and each still needs a signal of its own to
        // take, so the mark is announced at every report.
        EXPECT_EQ(changed.takeLast().at(0).toString(), c.text);
    }
    // The area name is announced at every report, changed or not.
    QSignalSpy area(&model, &Model::areaNameChanged);
    model.setAreaName("Skarvel Sound");
    model.setAreaName("Skarvel Sound");
    EXPECT_EQ(area.count(), 2);
    EXPECT_EQ(model.areaName(), "Skarvel Sound");
}

}  // namespace

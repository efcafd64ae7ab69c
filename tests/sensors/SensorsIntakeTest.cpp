/*
 * Feeds single events into the sensor intake and checks where each one ends up: own ship, the
 * engine's AIS and ARPA managers, the alerts, the settings or the receiving models. The models are
 * replaced by a recorder that writes one text line per call into a state shared with the test.
 * Most tests start from a new core with own ship and sensors initialized and the recorder set
 * afterwards, so start-up leaves no trace in the recorded calls or the log. Later tests cover the
 * loss of a source or of the master, configuration changes and the manual values applied at start.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

#include "SensorRoadFixture.h"
#include "gui/GuiBase.h"
#include "plugin/Gui.h"
#include "safety/EchoSounderDiagramModel.h"
#include "sensors/SensorReceivers.h"
#include "settings/EchoSettings.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using korvel::ecs::sensorsProc::Sensors;
using korvel::ecs::vessel::OwnShip;
using namespace korvel::sensors;
using road_test::RoadEnv;

namespace {

using testsupport::kNaN;

// Records what reaches the models outside the intake, one line per call.
class Recorder : public korvel::ecs::sensorsProc::SensorReceivers,
                 public korvel::ecs::sensorsProc::EchoSounderReceiver,
                 public korvel::ecs::sensorsProc::TimeSettingsReceiver,
                 public korvel::ecs::sensorsProc::RouteTransferReceiver,
                 public korvel::ecs::sensorsProc::AisMessagesReceiver,
                 public korvel::ecs::sensorsProc::RadioStationReceiver
{
public:
    // Kept apart from the recorder because the intake takes ownership of the recorder itself. The
    // test holds the same state and can read the calls or change the two flags at any time.
    struct State
    {
        bool gui = true;
        bool models = true;
        std::vector<std::string> calls;
    };
    explicit Recorder(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    bool hasGui() const override { return m_state->gui; }
    // These getters are asked again for every datum in effect, so switching a flag in the state
    // changes the answer for the next call.
    EchoSounderReceiver* echoSounder() const override { return model<EchoSounderReceiver>(); }
    TimeSettingsReceiver* timeSettings() const override { return model<TimeSettingsReceiver>(); }
    RouteTransferReceiver* routeTransfer() const override { return model<RouteTransferReceiver>(); }
    AisMessagesReceiver* aisMessages() const override { return model<AisMessagesReceiver>(); }
    // Not a GUI model: there whatever the GUI root does.
    RadioStationReceiver* radioStation() const override
    {
        // Depends on the models flag alone, so the radio station stays reachable when the GUI flag
        // is off.
        return m_state->models ? const_cast<Recorder*>(this) : nullptr;
    }

    void addDptPoint(double d, double o, double m) override { add("dpt", {d, o, m}); }
    void addDbtPoint(double m, double f, double fa) override { add("dbt", {m, f, fa}); }
    void setTemperature(double t) override { add("temperature", {t}); }
    void setIsActiveEcho(bool active) override { add("activeEcho", {double(active)}); }
    // The type is written as its number; an echo sounder gives "sensorDeleted 3".
    void onSensorDeleted(SensorType type) override { add("sensorDeleted", {double(type)}); }
    void setGnssTime(const std::shared_ptr<GnssDatetime>& time) override { add("gnssTime", {double(time->utcMs)}); }
    void readRrtSentention(const SensorDataEvent& e) override { add("rrt " + e.source, {}); }
    bool addNewMessage(const AisTextMessage& m) override
    {
        add("aisText " + m.text, {});
        return true;
    }
    bool setMessageReceiveStatus(const AisTextMessageAck& a) override
    {
        add("aisAck", {double(a.sequentialId)});
        return true;
    }
    // Distress data and their additional info come through this one method, so the data type is
    // recorded to tell them apart.
    void addDistressInfo(const SensorDataEvent& e) override { add("distress", {double(static_cast<int>(e.dataType))}); }
    void handlePruvsInfo(const SensorDataEvent& e) override { add("radioTarget " + e.source, {}); }
    void aisTargetHeard() override { add("aisTarget", {}); }

private:
    template<class T> T* model() const
    {
        // The getters are const but hand out a pointer through which the receiver is changed,
        // hence the cast. Null stands for a missing GUI root as well as for a missing model.
        return m_state->gui && m_state->models ? const_cast<Recorder*>(this) : nullptr;
    }
    void add(const std::string& name, std::initializer_list<double> values)
    {
        // Default stream formatting gives short texts such as "dbt 13 42.6 7.1" and writes a
        // missing value as "nan", which the expected lines rely on.
        std::ostringstream line;
        line << name;
        for (double v : values)
            line << ' ' << v;
        m_state->calls.push_back(line.str());
    }
    std::shared_ptr<State> m_state;
};

// A position record whose device reports itself as an AIS station.
class AisLatLon : public GnssLatLon
{
public:
    // Only the reported device type differs. The record is still a GnssLatLon, so a refusal comes
    // from the AIS rule and not from a failed class check. The three classes below work the same
    // way.
    SensorType type() const override { return SensorType::Ais; }
};
class AisCogSog : public GnssCogSog
{
public:
    SensorType type() const override { return SensorType::Ais; }
};
class AisHeading : public CompassHeading
{
public:
    SensorType type() const override { return SensorType::Ais; }
};
class AisRot : public RateOfTurn
{
public:
    SensorType type() const override { return SensorType::Ais; }
};

// The type is given separately from the record, so a test can pair a type with a record of the
// wrong class or with none.
SensorDataEvent eventOf(SensorDatatype type, std::shared_ptr<SensorData> record, const std::string& source = "GPS1")
{
    SensorDataEvent event;
    event.dataType = type;
    event.data = std::move(record);
    event.source = source;
    return event;
}

template<class R> std::shared_ptr<R> make(std::function<void(R&)> fill = nullptr)
{
    auto r = std::make_shared<R>();
    // Calling an empty std::function throws, so a record made without a filler keeps its default
    // values.
    if (fill)
        fill(*r);
    return r;
}

// A depth of the echo sounder `source`; `kind` 1 is a DPT, 2 a DBT, 0 neither.
SensorDataEvent echoDepth(int kind, const std::string& source)
{
    return eventOf(SensorDatatype::EchoDepth, make<EchoDepth>([&](EchoDepth& r) {
                       // The DPT and DBT fields are both filled, and kind decides which set is
                       // used: 1 leads to "dpt 12 0.5 100", 2 to "dbt 13 42.6 7.1".
                       r.kind = kind;
                       r.depth = 12;
                       r.offset = 0.5;
                       r.maxRange = 100;
                       r.depthMeters = 13;
                       r.depthFeet = 42.6;
                       r.depthFathoms = 7.1;
                   }),
                   source);
}

// The default mode is one that the intake applies; NotValid and NoData would keep the position
// from own ship.
SensorDataEvent position(double lat, double lon, GnssModeIndicator mode = GnssModeIndicator::Autonomous)
{
    return eventOf(SensorDatatype::GnssLatLon, make<GnssLatLon>([&](GnssLatLon& r) {
                       r.latitude = lat;
                       r.longitude = lon;
                       r.modeIndicator = mode;
                   }));
}

// A started core whose intake reports to a recorder.
struct Road
{
    // Declared first, so the core is built before the other members and released after them.
    RoadEnv env;
    std::shared_ptr<Recorder::State> seams = std::make_shared<Recorder::State>();
    OwnShip* ownShip = nullptr;
    Sensors* sensors = nullptr;

    Road()
    {
        ownShip = env.ownShip();
        sensors = env.sensors();
        // A constructor cannot use ASSERT_TRUE, so a missing part only ends the set-up here and
        // the test finds out through ready().
        if (!ownShip || !sensors)
            return;
        ownShip->initialize();
        sensors->initialize();
        // Set after initialize(), so calls made to receivers during start-up are not in the
        // record.
        sensors->setReceivers(std::make_unique<Recorder>(seams));
        env.logger->clear();
    }
    bool ready() const { return ownShip && sensors; }
    QString currentEcho() const
    {
        // Read back from the settings, since that is where the intake keeps the name of the echo
        // sounder it follows.
        return env.app->GetSettings()
            ->echoSettings()
            ->getSetting(korvel::ecs::settings::EchoSettings::CURRENT_ECHOSOUNDER)
            .toString();
    }
};

}  // namespace

// The signal comes before the checksum test and the rules that keep a datum from own ship.
TEST(SensorsIntakeTest, EveryTakenDatumIsSignalledEvenWhenNotApplied)
{
    struct Case
    {
        const char* name;
        // The event under test; applied says whether own ship must take it over. The signal is
        // expected in both cases.
        SensorDataEvent event;
        bool applied;
    };
    auto badCrc = position(54, 10);
    // Both flags are needed: hasCrc says there is a checksum, crcValid whether it matched. A
    // position without a checksum is applied, as the first case shows.
    badCrc.data->hasCrc = true;
    badCrc.data->crcValid = false;
    auto goodCrc = position(54, 10);
    goodCrc.data->hasCrc = true;
    goodCrc.data->crcValid = true;
    const Case cases[] = {
        {"valid position", position(54, 10), true},
        {"checksum good", goodCrc, true},
        {"checksum failed", badCrc, false},
        {"no record", eventOf(SensorDatatype::GnssLatLon, nullptr), false},
        {"record of another class", eventOf(SensorDatatype::GnssLatLon, make<GnssHdop>()), false},
        {"mode not valid", position(54, 10, GnssModeIndicator::NotValid), false},
        {"mode no data", position(54, 10, GnssModeIndicator::NoData), false},
        {"from an AIS device", eventOf(SensorDatatype::GnssLatLon, make<AisLatLon>([](GnssLatLon& r) {
                                           r.latitude = 54;
                                           r.longitude = 10;
                                       })),
         false},
        {"anemometer", eventOf(SensorDatatype::Anemometer, make<AnemometerData>()), false},
        {"beyond the applied types", eventOf(SensorDatatype::NavigationStatus, make<GnssLatLon>()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new core for each case. With a shared one, the position from an applied case would
        // still be there and make a refused one look applied.
        Road road;
        ASSERT_TRUE(road.ready());
        int received = 0;
        QObject::connect(road.sensors, &Sensors::sensorDataReceived, [&] { ++received; });
        QSignalSpy moved(road.ownShip, &OwnShip::positionChanged);
        road.sensors->setData(c.event);
        EXPECT_EQ(received, 1);
        EXPECT_EQ(moved.count(), c.applied ? 1 : 0);
        // Comparing the equality with the flag tests both directions: an applied case must give
        // exactly 54, 10, and a refused one must not.
        EXPECT_EQ(road.ownShip->position() == QGeoCoordinate(54, 10), c.applied);
        EXPECT_EQ(road.ownShip->gnssModeIndicator() == GnssModeIndicator::Autonomous, c.applied);
    }
}

TEST(SensorsIntakeTest, NavigationValuesReachOwnShip)
{
    Road road;
    ASSERT_TRUE(road.ready());
    OwnShip& own = *road.ownShip;
    Sensors& in = *road.sensors;

    // Differential is used here so that the Autonomous mode of the next record can be seen to
    // replace it.
    in.setData(position(54.25, 10.5, GnssModeIndicator::Differential));
    EXPECT_EQ(own.position(), QGeoCoordinate(54.25, 10.5));
    EXPECT_EQ(own.gnssModeIndicator(), GnssModeIndicator::Differential);

    in.setData(eventOf(SensorDatatype::GnssCogSog, make<GnssCogSog>([](GnssCogSog& r) {
                           r.cog = 123.4f;
                           r.sog = 11.7f;
                           r.modeIndicator = GnssModeIndicator::Autonomous;
                       })));
    // The record holds floats, and 123.4f widened to double is not the double 123.4, so the
    // expected value takes the same way.
    EXPECT_EQ(own.cog(), static_cast<double>(123.4f));
    EXPECT_EQ(own.sog(), static_cast<double>(11.7f));
    // A course and speed record also sets the GNSS mode of own ship, not just its two values.
    EXPECT_EQ(own.gnssModeIndicator(), GnssModeIndicator::Autonomous);

    // A heading marked not valid is still applied: the mode rule is for positions only.
    in.setData(eventOf(SensorDatatype::CompassHeading, make<CompassHeading>([](CompassHeading& r) {
                           r.heading = 271.5;
                           r.deltaHeading = 0.75;
                           r.isMagnetic = true;
                           r.modeIndicator = GnssModeIndicator::NotValid;
                       })));
    EXPECT_EQ(own.hdg(), 271.5);
    EXPECT_EQ(own.deltaHeading(), 0.75);
    EXPECT_TRUE(own.getIsHdgMagnetic());
    EXPECT_EQ(own.getCompassModeIndicator(), GnssModeIndicator::NotValid);

    in.setData(eventOf(SensorDatatype::Stw, make<SpeedTroughWater>([](SpeedTroughWater& r) {
                           r.speed = 9.5;
                           r.deltaSpeed = 0.25;
                           r.course = 45;
                       })));
    // One record fills three values: speed, its correction and the course through the water.
    EXPECT_EQ(own.stw(), 9.5);
    EXPECT_EQ(own.deltaStw(), 0.25);
    EXPECT_EQ(own.ctw(), 45);

    in.setData(eventOf(SensorDatatype::Rot, make<RateOfTurn>([](RateOfTurn& r) { r.rot = -12; })));
    EXPECT_EQ(own.rot(), -12);
}

// 361 is the record's "no course": own ship gets its own no-value marker instead.
TEST(SensorsIntakeTest, SpeedThroughWaterWithoutCourseGivesNoCourse)
{
    // One value above the range of a course, one below it and one that is no number; each of them
    // must come out as NaN.
    for (double course : {361.0, -1.0, kNaN}) {
        SCOPED_TRACE(course);
        Road road;
        ASSERT_TRUE(road.ready());
        // Own ship is given a course first, so the NaN below can only come from the datum and not
        // from the initial state.
        road.ownShip->setCtw(10);
        road.sensors->setData(eventOf(SensorDatatype::Stw, make<SpeedTroughWater>([&](SpeedTroughWater& r) {
                                          r.speed = 4;
                                          r.course = course;
                                      })));
        // The speed is still taken over although the course of the same record is refused.
        EXPECT_EQ(road.ownShip->stw(), 4);
        EXPECT_TRUE(std::isnan(road.ownShip->ctw()));
    }
}

TEST(SensorsIntakeTest, AisAndModeRulesKeepValuesFromOwnShip)
{
    struct Case
    {
        const char* name;
        SensorDataEvent event;
        // Picks the one value of own ship that the event would have changed.
        std::function<double(const OwnShip&)> read;
    };
    const Case cases[] = {
        {"COG/SOG not valid", eventOf(SensorDatatype::GnssCogSog, make<GnssCogSog>([](GnssCogSog& r) {
                                          r.cog = 5;
                                          r.modeIndicator = GnssModeIndicator::NotValid;
                                      })),
         [](const OwnShip& o) { return o.cog(); }},
        {"COG/SOG from AIS", eventOf(SensorDatatype::GnssCogSog, make<AisCogSog>([](GnssCogSog& r) { r.cog = 5; })),
         [](const OwnShip& o) { return o.cog(); }},
        {"heading from AIS",
         eventOf(SensorDatatype::CompassHeading, make<AisHeading>([](CompassHeading& r) { r.heading = 5; })),
         [](const OwnShip& o) { return o.hdg(); }},
        {"rate of turn from AIS", eventOf(SensorDatatype::Rot, make<AisRot>([](RateOfTurn& r) { r.rot = 5; })),
         [](const OwnShip& o) { return o.rot(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Road road;
        ASSERT_TRUE(road.ready());
        road.sensors->setData(c.event);
        // Values of a new own ship start as NaN, so a value still NaN means the datum was kept
        // out. This needs the new core made for each case.
        EXPECT_TRUE(std::isnan(c.read(*road.ownShip)));
    }
}

TEST(SensorsIntakeTest, HdopAboveFourRaisesItsAlertAndAnythingElseClearsIt)
{
    Road road;
    ASSERT_TRUE(road.ready());
    // Sends one HDOP datum through the intake; the value may lie on the limit, above it or be no
    // number.
    auto hdop = [&](float value) {
        road.sensors->setData(eventOf(SensorDatatype::GnssHdop, make<GnssHdop>([&](GnssHdop& r) { r.hdop = value; })));
    };
    // The journal already holds entries from start-up, so the counts below begin at this position.
    const size_t start = road.env.alerts->journal().size();
    // The limit itself is still good: 4.0 rectifies and 4.01 raises.
    hdop(4.0f);
    EXPECT_EQ(road.env.alerts->count("rectify", 3056, start), 1u);
    EXPECT_EQ(road.env.alerts->count("raise", 3056, start), 0u);
    hdop(4.01f);
    hdop(6.0f);
    // Each value above the limit raises again, without a check whether the alert is already up:
    // 4.01 and 6.0 make two.
    EXPECT_EQ(road.env.alerts->count("raise", 3056, start), 2u);
    ASSERT_TRUE(road.env.alerts->alert("HDOP", 3056));
    EXPECT_TRUE(road.env.alerts->alert("HDOP", 3056)->isActive());
    // NaN is not above 4, so it takes the clearing branch. With the 4.0 at the start that makes
    // two rectifications.
    hdop(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(road.env.alerts->count("rectify", 3056, start), 2u);
    const auto rectified = road.env.alerts->alert("HDOP", 3056);  // a caution ends at once
    // The alert may be gone from the fake or still be there but inactive; both count as ended.
    EXPECT_TRUE(!rectified || !rectified->isActive());
    EXPECT_TRUE(std::isnan(road.ownShip->hdop()));
    EXPECT_EQ(road.env.alerts->count("createKey", 3056, start), 1u);  // asked for once

    // Walks the whole journal, so any raise made since the core was built must be this alert with
    // these texts.
    for (const auto& call : road.env.alerts->journal()) {
        if (call.op != "raise")
            continue;
        EXPECT_EQ(call.title, "HDOP");
        EXPECT_EQ(call.priority, 0);
        EXPECT_EQ(call.category, 1);
        EXPECT_EQ(call.shortText, L"HDOP exceeded");
        EXPECT_EQ(call.description, L"HDOP exceeded");
        EXPECT_EQ(call.translated, L"HDOP exceeded");
    }

    // Without an alert manager own ship still gets the value.
    road.env.app->setAlertManager({});
    hdop(7.5f);
    EXPECT_EQ(road.ownShip->hdop(), 7.5);
}

TEST(SensorsIntakeTest, DeviationReachesOwnShipOnlyWhenTheSettingSaysSo)
{
    using korvel::ecs::settings::VesselSettings;
    // Made once and used for all three intakes; 3.5 has an exact float value, so it can be
    // compared with a double.
    const auto deviation =
        eventOf(SensorDatatype::GnssDeviation, make<GnssDeviation>([](GnssDeviation& r) { r.rms = 3.5f; }));
    for (bool fromSensor : {true, false}) {
        SCOPED_TRACE(fromSensor);
        Road road;
        ASSERT_TRUE(road.ready());
        // The setting is read when the datum arrives, so it can be changed after the intake was
        // initialized.
        road.env.app->GetSettings()->vesselSettings()->setSetting(VesselSettings::RMS_FROM_SENSOR, fromSensor, false);
        road.sensors->setData(deviation);
        // With the setting off, own ship keeps the 0.0 it starts with.
        EXPECT_EQ(road.ownShip->rms(), fromSensor ? 3.5 : 0.0);
    }
    // Before initialize there are no settings to ask.
    Road road;
    ASSERT_TRUE(road.ready());
    // This intake is used without initialize(). It runs beside the core's own one, so own ship
    // exists and only the settings are missing.
    Sensors fresh;
    fresh.setData(deviation);
    EXPECT_TRUE(road.env.logged("alerts settings is nullptr"));
    EXPECT_EQ(road.ownShip->rms(), 0.0);
}

TEST(SensorsIntakeTest, DatumRecordReachesOwnShipAndAWrongPayloadClearsIt)
{
    Road road;
    ASSERT_TRUE(road.ready());
    auto record = make<GnssDatumData>();
    road.sensors->setData(eventOf(SensorDatatype::GnssDatum, record));
    // Compares pointers: own ship holds the very record that was sent, not a copy of its values.
    EXPECT_EQ(road.ownShip->getDatumData(), record);
    // Unlike a position, a datum type with a record of another class is not ignored. It leaves own
    // ship with no datum record at all.
    road.sensors->setData(eventOf(SensorDatatype::GnssDatum, make<GnssHdop>()));
    EXPECT_FALSE(road.ownShip->getDatumData());
}

TEST(SensorsIntakeTest, TargetSentencesReachTheEngine)
{
    Road road;
    ASSERT_TRUE(road.ready());
    // A generic lambda, because the sentence classes are separate types that merely all have a
    // sentence field.
    auto sentence = [](auto record, const char* text) {
        record->sentence = text;
        return record;
    };
    auto& journal = road.env.sdk->journal();
    // The journal is taken by reference and emptied, so it holds only the calls made from here on.
    journal.clear();
    road.sensors->setData(
        eventOf(SensorDatatype::AisOwnShipData, sentence(make<AisOwnShipSentence>(), "!AIVDO,1"), "AIS"));
    road.sensors->setData(
        eventOf(SensorDatatype::AisTargetData, sentence(make<AisTargetSentence>(), "!AIVDM,1"), "AIS"));
    // ARPA sentences are passed on with their source, R1 or R2, while the AIS sentences above go
    // without one.
    road.sensors->setData(eventOf(SensorDatatype::ArpaTtm, sentence(make<ARPASentenceTTM>(), "$RATTM"), "R1"));
    road.sensors->setData(eventOf(SensorDatatype::ArpaTtd, sentence(make<ARPASentenceTTD>(), "$RATTD"), "R1"));
    road.sensors->setData(eventOf(SensorDatatype::ArpaTlb, sentence(make<ARPASentenceTLB>(), "$RATLB"), "R2"));
    road.sensors->setData(eventOf(SensorDatatype::ArpaTll, sentence(make<ARPASentenceTLL>(), "$RATLL"), "R2"));
    // A payload of the wrong class is ignored.
    road.sensors->setData(eventOf(SensorDatatype::ArpaTll, sentence(make<ARPASentenceTTM>(), "$RATTM"), "R2"));
    // Six entries for seven events, in the order sent. The last event said TLL but carried a TTM
    // record and left no call.
    EXPECT_EQ(journal.texts(), (QStringList{
                                   R"(IAisManager::addSentences("!AIVDO,1"))",
                                   R"(IAisManager::addSentences("!AIVDM,1"))",
                                   R"(IArpaManager::addSentences("R1", "$RATTM"))",
                                   R"(IArpaManager::addSentences("R1", "$RATTD"))",
                                   R"(IArpaManager::addSentences("R2", "$RATLB"))",
                                   R"(IArpaManager::addSentences("R2", "$RATLL"))",
                               }));

    journal.clear();
    // With both managers absent the sentences are dropped; nothing may reach the engine by another
    // way.
    road.env.sdk->setAisManagerPresent(false);
    road.env.sdk->setArpaManagerPresent(false);
    road.sensors->setData(eventOf(SensorDatatype::AisTargetData, make<AisTargetSentence>()));
    road.sensors->setData(eventOf(SensorDatatype::ArpaTtm, make<ARPASentenceTTM>()));
    EXPECT_EQ(journal.size(), 0u);
}

TEST(SensorsIntakeTest, EchoSounderDataMoveTheCurrentEchoSounder)
{
    Road road;
    ASSERT_TRUE(road.ready());
    auto* echo = road.env.app->GetSettings()->echoSettings();
    // Counts writes to the echo settings, to show when the intake stores a source and when it
    // leaves the setting alone.
    QSignalSpy stored(echo, &korvel::ecs::settings::EchoSettings::settingChanged);

    // A depth of unknown kind is dropped before its source is looked at, so neither a point nor a
    // setting results.
    road.sensors->setData(echoDepth(0, "ES1"));  // neither DPT nor DBT
    EXPECT_TRUE(road.seams->calls.empty());
    EXPECT_EQ(stored.count(), 0);

    road.sensors->setData(echoDepth(1, "ES1"));
    road.sensors->setData(echoDepth(2, "ES1"));
    EXPECT_EQ(road.seams->calls, (std::vector<std::string>{"dpt 12 0.5 100", "dbt 13 42.6 7.1"}));
    EXPECT_EQ(road.currentEcho(), "ES1");
    EXPECT_EQ(stored.count(), 1);  // the same source again stores nothing

    road.seams->calls.clear();
    // A temperature also marks the echo sounder as active, after the value itself, and its source
    // becomes the current one just as with a depth.
    road.sensors->setData(eventOf(SensorDatatype::EchoWaterTemperature,
                                  make<EchoWaterTemperature>([](EchoWaterTemperature& r) { r.temperature = 8.5; }),
                                  "ES2"));
    EXPECT_EQ(road.seams->calls, (std::vector<std::string>{"temperature 8.5", "activeEcho 1"}));
    EXPECT_EQ(road.currentEcho(), "ES2");

    // Without the diagram the point is lost, but the source is still followed.
    road.seams->calls.clear();
    // Takes all receivers away while the intake keeps running.
    road.seams->models = false;
    road.sensors->setData(echoDepth(2, "ES3"));
    EXPECT_TRUE(road.seams->calls.empty());
    EXPECT_EQ(road.currentEcho(), "ES3");
}

TEST(SensorsIntakeTest, OtherModelsGetTheirData)
{
    Road road;
    ASSERT_TRUE(road.ready());
    Sensors& in = *road.sensors;
    // Each event below must lead to exactly one call, and the list at the end checks their order
    // too.
    in.setData(eventOf(SensorDatatype::GnssDatetime, make<GnssDatetime>([](GnssDatetime& r) { r.utcMs = 1000; })));
    in.setData(eventOf(SensorDatatype::Rrt, make<RouteSentenceRRT>(), "ECDIS2"));
    // The two distress types share one receiver method and are told apart by the recorded numbers
    // 23 and 24.
    in.setData(eventOf(SensorDatatype::DistressInfo, make<DistressInfo>()));
    in.setData(eventOf(SensorDatatype::DistressAdditionalInfo, make<DistressAdditionalInfo>()));
    in.setData(eventOf(SensorDatatype::UswRadioTargetInfo, make<UswRadioTargetInfo>(), "VHF"));
    // An AIS target's sentence, once the engine has it: the station's ship in distress may be
    // placed by it.
    in.setData(eventOf(SensorDatatype::AisTargetData, make<AisTargetSentence>(), "AIS"));
    in.setData(
        eventOf(SensorDatatype::AisTextMessage, make<AisTextMessage>([](AisTextMessage& r) { r.text = "hello"; })));
    in.setData(eventOf(SensorDatatype::AisTextMessageAck,
                       make<AisTextMessageAck>([](AisTextMessageAck& r) { r.sequentialId = 3; })));
    EXPECT_EQ(road.seams->calls,
              (std::vector<std::string>{"gnssTime 1000", "rrt ECDIS2", "distress 23", "distress 24", "radioTarget VHF",
                                        "aisTarget", "aisText hello", "aisAck 3"}));
    // With all receivers in place no fallback path may be taken, and such a path would show up as
    // a log line.
    EXPECT_TRUE(road.env.logger->lines().empty());
}

TEST(SensorsIntakeTest, AisTextWithoutItsModelIsLogged)
{
    struct Case
    {
        const char* name;
        bool gui;
        const char* log;
    };
    // The two cases differ in what is missing first: the GUI root, or only the model behind it.
    // Each has its own log text.
    for (const Case& c :
         {Case{"no GUI root", false, "gui is nullptr"}, Case{"no messages model", true, "aisMes is nullptr"}}) {
        SCOPED_TRACE(c.name);
        Road road;
        ASSERT_TRUE(road.ready());
        road.seams->gui = c.gui;
        road.seams->models = false;
        road.sensors->setData(eventOf(SensorDatatype::AisTextMessage, make<AisTextMessage>()));
        road.sensors->setData(eventOf(SensorDatatype::AisTextMessageAck, make<AisTextMessageAck>()));
        // A time datum without its model is dropped silently, so the two log lines below come from
        // the text and its acknowledgement.
        road.sensors->setData(eventOf(SensorDatatype::GnssDatetime, make<GnssDatetime>()));
        EXPECT_TRUE(road.seams->calls.empty());
        EXPECT_EQ(road.env.logger->lines().size(), 2u);
        EXPECT_TRUE(road.env.logged(c.log));
    }
}

// A data type left without a source loses its own-ship values before listeners hear of it.
TEST(SensorsIntakeTest, SwitchWithoutSourceInvalidatesTheType)
{
    // invalidated looks at own ship, seams lists the receiver calls expected for the same switch.
    // For types that own ship does not hold, invalidated just returns true.
    struct Case
    {
        SensorDatatype type;
        std::string source;
        std::function<bool(const OwnShip&)> invalidated;
        std::vector<std::string> seams;
    };
    // An empty source means that nothing supplies the type any more. A depth clears both kinds of
    // points, DBT before DPT, and a temperature is sent as NaN.
    const Case cases[] = {
        {SensorDatatype::GnssLatLon, "", [](const OwnShip& o) { return !o.position().isValid(); }, {}},
        {SensorDatatype::GnssCogSog,
         "",
         [](const OwnShip& o) { return std::isnan(o.cog()) && std::isnan(o.sog()); },
         {}},
        {SensorDatatype::CompassHeading,
         "",
         [](const OwnShip& o) { return std::isnan(o.hdg()) && !o.getIsHdgMagnetic(); },
         {}},
        {SensorDatatype::Stw, "", [](const OwnShip& o) { return std::isnan(o.stw()) && std::isnan(o.ctw()); }, {}},
        {SensorDatatype::Rot, "", [](const OwnShip& o) { return std::isnan(o.rot()); }, {}},
        {SensorDatatype::GnssDatum,
         "",
         [](const OwnShip& o) { return o.getDatumData() && o.getDatumData()->localDatum == 2147483647; },
         {}},
        {SensorDatatype::EchoDepth, "", [](const OwnShip&) { return true; }, {"dbt nan nan nan", "dpt nan nan nan"}},
        {SensorDatatype::EchoWaterTemperature, "", [](const OwnShip&) { return true; }, {"temperature nan"}},
        // A source remains, or nothing own ship holds: only the signal.
        {SensorDatatype::GnssCogSog, "GPS2", [](const OwnShip& o) { return !std::isnan(o.cog()); }, {}},
        {SensorDatatype::GnssDeviation, "", [](const OwnShip& o) { return o.rms() == 2.0; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " '" + c.source + "'");
        Road road;
        ASSERT_TRUE(road.ready());
        OwnShip& own = *road.ownShip;
        // Every value is set first, so that an invalid one in the handler can only come from the
        // switch.
        own.SetPosition(54, 10, 0, 0, 0, 0);
        own.setCog(1);
        own.setSog(2);
        own.setHdg(3, 0.5);
        own.setIsHdgMagnetic(true);
        own.setStw(4, 0.5);
        own.setCtw(5);
        own.setRot(6);
        own.setRMS(2.0);
        // Starts with a localDatum of 0, so the record put in its place on a switch can be told
        // from this one.
        own.setDatumData(make<GnssDatumData>([](GnssDatumData& r) { r.localDatum = 0; }), "GPS1");
        road.env.app->GetSettings()->echoSettings()->setSetting(
            korvel::ecs::settings::EchoSettings::CURRENT_ECHOSOUNDER, QStringLiteral("ES1"));

        // Filled inside the handler, because looking at own ship after the call could not show
        // whether the values went before or after the signal.
        bool invalidatedBeforeSignal = false;
        int switched = 0;
        QObject::connect(road.sensors, &Sensors::sensorSwitched, [&](const SwitchSensor& s) {
            EXPECT_EQ(s.dataType, c.type);
            invalidatedBeforeSignal = c.invalidated(own);
            ++switched;
        });
        // The last field is the new source. Own ship loses its values only when it is empty; with
        // "GPS2" the course stays.
        road.sensors->setSensorSwitched({SensorType::Position, c.type, "GPS1", c.source});
        EXPECT_EQ(switched, 1);
        EXPECT_TRUE(invalidatedBeforeSignal);
        EXPECT_EQ(road.seams->calls, c.seams);
        const bool echoType = c.type == SensorDatatype::EchoDepth || c.type == SensorDatatype::EchoWaterTemperature;
        // Losing a depth or temperature source also clears the stored echo sounder, while a switch
        // of any other type must leave ES1 in place.
        EXPECT_EQ(road.currentEcho(), echoType ? "" : "ES1");
    }
}

TEST(SensorsIntakeTest, WithoutOwnShipSwitchesAndMasterLossDoNothing)
{
    // The bare build stops before the core is initialized, so there is no own ship. The intake is
    // made by hand for the same reason.
    RoadEnv env(RoadEnv::Bare);
    Sensors sensors;
    int emitted = 0;
    QObject::connect(&sensors, &Sensors::sensorSwitched, [&] { ++emitted; });
    QObject::connect(&sensors, &Sensors::dataFromMasterAvaliableChanged, [&] { ++emitted; });
    sensors.setDataFromMasterAvaliable(SensorDatatype::GnssLatLon, true);
    // Setting the entry above may signal by itself; the count starts again so that only the next
    // two calls matter.
    emitted = 0;
    sensors.setSensorSwitched({SensorType::Position, SensorDatatype::GnssLatLon, "GPS1", ""});
    sensors.setNoDataFromMaster();
    EXPECT_EQ(emitted, 0);
    // The entry is still true, so the loss was not even half carried out: without own ship the
    // call leaves the map untouched.
    EXPECT_TRUE(sensors.getDataFromMasetrAvaliable().at(SensorDatatype::GnssLatLon));
}

TEST(SensorsIntakeTest, LosingTheMasterClearsWhatItSupplied)
{
    Road road;
    ASSERT_TRUE(road.ready());
    road.ownShip->SetPosition(54, 10, 0, 0, 0, 0);
    road.ownShip->setHdg(90, 0);
    QSignalSpy changed(road.sensors, &Sensors::dataFromMasterAvaliableChanged);

    // Being told of the loss when the master supplied nothing must not clear values from own
    // sensors.
    road.sensors->setNoDataFromMaster();  // every entry false
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(road.ownShip->position().isValid());

    road.sensors->setDataFromMasterAvaliable(SensorDatatype::GnssLatLon, true);
    road.sensors->setDataFromMasterAvaliable(SensorDatatype::AisTextMessage, true);
    // Drops the signals caused by the two entries just set.
    changed.clear();
    road.sensors->setNoDataFromMaster();
    // Two entries are cleared but only one signal is sent for the whole change.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(road.ownShip->position().isValid());
    // The heading was never marked as coming from the master, so it stays while the position goes.
    EXPECT_EQ(road.ownShip->hdg(), 90);
    const auto map = road.sensors->getDataFromMasetrAvaliable();
    EXPECT_FALSE(map.at(SensorDatatype::GnssLatLon));
    EXPECT_FALSE(map.at(SensorDatatype::AisTextMessage));
}

TEST(SensorsIntakeTest, ConfigChangeIsSignalledBeforeTheEchoSounderHears)
{
    Road road;
    ASSERT_TRUE(road.ready());
    std::vector<std::string> order;
    QObject::connect(road.sensors, &Sensors::sensorConfigChanged,
                     [&](const SensorConfig& c) { order.push_back("signal " + c.id); });
    SensorConfig config;
    config.id = "ES1";
    // The configuration carries its type as a number, and the echo receiver gets it back as a
    // SensorType, which is recorded as 3.
    config.type = static_cast<int>(SensorType::Echo);
    road.sensors->setSensorConfigChanged(config);
    order.insert(order.end(), road.seams->calls.begin(), road.seams->calls.end());
    EXPECT_EQ(order, (std::vector<std::string>{"signal ES1", "sensorDeleted 3"}));
}

// Without a recorder in place the GUI root's own diagram takes the depths, the water temperature
// and the configuration changes.
TEST(SensorsIntakeTest, EchoDataAndConfigChangesReachTheGuiEchoSounderDiagram)
{
    RoadEnv env;
    // GetGui() gives the base type, and the diagram is only reachable through the derived one. A
    // null root stays null in the cast and is caught by the assertion below.
    auto* gui = static_cast<korvel::ecs::gui::Gui*>(env.app->GetGui());
    auto* diagram = gui ? gui->echoSounderDiagramModel() : nullptr;
    ASSERT_TRUE(diagram && env.sensors());
    env.sensors()->setData(echoDepth(1, "ES1"));
    env.sensors()->setData(echoDepth(2, "ES1"));
    env.sensors()->setData(eventOf(SensorDatatype::EchoWaterTemperature,
                                   make<EchoWaterTemperature>([](EchoWaterTemperature& r) { r.temperature = 7.5; }),
                                   "ES1"));
    // Each kind of depth lands in its own sample list: one DPT and one DBT from the two events.
    ASSERT_EQ(diagram->dptSamples().size(), 1u);
    EXPECT_DOUBLE_EQ(diagram->dptSamples().back().offset, 0.5);
    ASSERT_EQ(diagram->dbtSamples().size(), 1u);
    // The two samples hold different depths, 12 from the DPT and 13 from the DBT, so the value
    // shows which of them is displayed.
    EXPECT_DOUBLE_EQ(diagram->getDepthFromVibrator(), 12) << "the DPT the diagram shows by default";
    EXPECT_DOUBLE_EQ(diagram->temperature(), 7.5);
    EXPECT_TRUE(diagram->isActiveEcho());

    SensorConfig config;
    config.type = static_cast<int>(SensorType::Echo);
    env.sensors()->setSensorConfigChanged(config);  // the last echo sounder went away
    EXPECT_EQ(env.alerts->count("terminate", 3025), 1u);
}

// The manual values set in the sensor manager reach own ship at start as the source "MAN".
TEST(SensorsIntakeTest, InitializeGivesOwnShipTheManualHeadingAndSpeed)
{
    RoadEnv env;
    // Both values must be in the manager before the intake is initialized, since that is when they
    // are read.
    env.sensorManager->setManualHeading({123.5, true});
    env.sensorManager->setManualStw({7.25, true});
    OwnShip* own = env.ownShip();
    ASSERT_TRUE(own && env.sensors());
    // Own ship is initialized by hand and the intake left for later, so the handlers below are
    // connected before the manual values are applied. That is why this test does not use Road.
    own->initialize();
    std::vector<std::string> sources;
    QObject::connect(env.sensors(), &Sensors::sensorSwitched,
                     [&](const SwitchSensor& s) { sources.push_back(s.source); });
    QSignalSpy ctw(own, &OwnShip::ctwChanged);
    EXPECT_TRUE(env.sensors()->initialize());
    // One switch for the heading and one for the speed.
    EXPECT_EQ(sources, (std::vector<std::string>{"MAN", "MAN"}));
    EXPECT_EQ(own->hdg(), 123.5);
    EXPECT_EQ(own->getCompassModeIndicator(), GnssModeIndicator::Manual);
    EXPECT_FALSE(own->getIsHdgMagnetic());
    EXPECT_EQ(own->stw(), 7.25);
    // A manual speed has no course with it, so own ship is told once that its course through the
    // water is NaN.
    ASSERT_EQ(ctw.count(), 1);
    EXPECT_TRUE(std::isnan(ctw.at(0).at(0).toDouble()));
}

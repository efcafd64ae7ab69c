// The radio station's targets: position reports, two-part distress calls with their alarms,
// ageing, the views the selection and the monitoring worker use, and the store across restarts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <any>
#include <atomic>
#include <cmath>
#include <thread>

#include "DscEvent.h"
#include "FakeLayers.h"
#include "FakeTargets.h"
#include "SceneFBO.h"
#include "common/HostFixture.h"
#include "common/TestSupport.h"
#include "core/Lookup.h"
#include "gui/GuiBase.h"
#include "shell/MessagesModel.h"
#include "korvel/bam/IAlertsManager.h"
#include "korvel/event_dispatch/Events.h"
#include "nmea/NmeaDecoder.h"
#include "ulvaric/nmea/SixBit.h"
#include "plugin/EventProcessor.h"
#include "sdk/ISDKScene.h"
#include "sensors/OwnShip.h"
#include "settings/ChartSettings.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "targets/Targets.h"
#include "targets/UswRadioStationHandler.h"

ECS_STARTS_THREADS;

using korvel::ecs::AtomicWriter;
using korvel::ecs::settings::ChartSettings;
using korvel::ecs::settings::EcsSettings;
using korvel::ecs::vessel::Targets;
using korvel::event_dispatch::EventIdentity;
using namespace korvel::sensors;
namespace lookup = korvel::ecs::lookup;

namespace {

using targetstest::dscEvent;
using testsupport::kNaN;
constexpr uint64_t kUswStart = 1700000000;

SensorDataEvent report(uint64_t mmsi, double lat, double lon, double cog = 90.0, double sog = 5.0)
{
    auto r = std::make_shared<UswRadioTargetInfo>();
    r->mmsi = mmsi;
    r->latitude = lat;
    r->longitude = lon;
    r->cog = cog;
    r->sog = sog;
    return dscEvent(SensorDatatype::UswRadioTargetInfo, r);
}

// First half of a distress call: 54°30' N, 3°15' E unless told.
SensorDataEvent firstHalf(uint64_t mmsi, int nature = 5, std::string code = "12", bool expansion = true,
                          int quadrant = 0, int latDeg = 54, int latMin = 30, int lonDeg = 3, int lonMin = 15)
{
    auto d = std::make_shared<DistressInfo>();
    d->mmsi = mmsi;
    d->natureCode = nature;
    d->callCode = std::move(code);
    d->expansionFollows = expansion;
    d->quadrant = quadrant;
    d->latDegrees = latDeg;
    d->latMinutes = latMin;
    d->lonDegrees = lonDeg;
    d->lonMinutes = lonMin;
    return dscEvent(SensorDatatype::DistressInfo, d);
}

SensorDataEvent secondHalf(uint64_t mmsi, int latExt = 0, int lonExt = 0)
{
    auto d = std::make_shared<DistressAdditionalInfo>();
    d->mmsi = mmsi;
    d->latMinutesExt = latExt;
    d->lonMinutesExt = lonExt;
    return dscEvent(SensorDatatype::DistressAdditionalInfo, d);
}

// An AIS position report (type 1) of `mmsi` as its transponder sends it: at `at`, or with the
// position "not available" for an invalid one. The body of the sentence, without '!' and checksum.
std::string aisPositionReport(uint32_t mmsi, const QGeoCoordinate& at)
{
    const auto raw = [](double degrees, uint32_t mask) {
        return uint32_t(int32_t(std::lround(degrees * 600000.0))) & mask;
    };
    ulvaric::nmea::Bits bits;
    bits.append(1, 6);  // type
    bits.append(0, 2);  // repeat
    bits.append(mmsi, 30);
    bits.append(0, 4);  // under way using engine
    bits.append(0x80, 8);  // no rate of turn
    bits.append(0, 10);  // speed 0 kn
    bits.append(1, 1);  // accuracy
    bits.append(raw(at.isValid() ? at.longitude() : 181.0, 0x0FFFFFFF), 28);
    bits.append(raw(at.isValid() ? at.latitude() : 91.0, 0x07FFFFFF), 27);
    bits.append(3600, 12);  // no course
    bits.append(511, 9);  // no heading
    bits.append(60, 6);  // no time stamp
    bits.append(0, 2 + 3 + 1 + 19);  // manoeuvre, spare, RAIM, radio status
    unsigned fill = 0;
    const std::string payload = bits.armoured(fill);
    return "AIVDM,1,1,,A," + payload + "," + std::to_string(fill);
}

// A started core with the DSC layer on both scenes; the core's handler on the test's clock.
class UswTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::takeQtWarnings();
        sim::registerEngineQmlTypes();
        env = std::make_unique<testsupport::HostEnv>();
        env->initializeCore();
        if (auto* core = lookup::targets(lookup::quiet))
            core->stop();
        for (const char* scene : {"main", "overview"})
            if (ISDKScene* s = lookup::sdkScene(scene))
                s->addCustomLayer(UswRadioStationHandler::kLayer);
        handler = lookup::uswRadioStationHandler();
        ASSERT_TRUE(handler);
        // The DSC layer on, as the standard display sets it: every record is drawn.
        ecs()->setSetting(EcsSettings::RUVANTA_TARGETS_SHOW, true, false);
        handler->setClock([this] { return now; });
        lookup::ownShip()->initialize();  // binds the engine's own ship, as the start does
        lookup::ownShip()->SetPosition(54.0, 3.0, 0, 0, 0, 0);
        env->alerts->clearJournal();
        env->logger->clear();
    }
    void TearDown() override
    {
        env.reset();
        EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
    }

    static EcsSettings* ecs() { return lookup::settings()->ecsSettings(); }
    sim::FakeRuvantaTargetsLayer* layer(const char* scene = "main") const
    {
        ISDKScene* s = lookup::sdkScene(scene);
        return s ? dynamic_cast<sim::FakeRuvantaTargetsLayer*>(s->getLayer(UswRadioStationHandler::kLayer)) : nullptr;
    }
    std::shared_ptr<ITarget> target(uint64_t mmsi) const
    {
        std::shared_ptr<ITarget> t;
        handler->getTarget(mmsi, t);
        return t;
    }
    QVariant attribute(const std::shared_ptr<ITarget>& t, int code) const
    {
        QVariant v;
        return t && t->getAttributeValue(code, v) ? v : QVariant();
    }
    void distress(uint64_t mmsi, int nature = 5)
    {
        handler->addDistressInfo(firstHalf(mmsi, nature));
        handler->addDistressInfo(secondHalf(mmsi));
    }
    std::shared_ptr<sim::FakeAlert> alarm(uint64_t mmsi) const
    {
        return env->alerts->alert("USW" + std::to_string(mmsi), 3097);
    }
    // The officer acknowledges the ship's alarm; the alert manager tells the module (event 11).
    void acknowledge(uint64_t mmsi)
    {
        const auto standing = alarm(mmsi);
        ASSERT_TRUE(standing);
        env->alerts->acknowledge(standing->key());
        intake.ProcessEvent(static_cast<int>(Events::AlertsChanged), EventIdentity::empty(),
                            std::any(korvel::bam::AlertEventInfo{korvel::bam::ReasonAcknowledged, standing}));
    }
    bool alarmStands(uint64_t mmsi) const
    {
        const auto a = alarm(mmsi);
        return a && !a->isRemoved();
    }
    QString storeFile() const
    {
        return QString::fromStdString(env->paths.getApplicationPaths().configRoot) +
               "/usw_radiostation/uswTargets.json";
    }
    void writeStore(const QByteArray& content) const
    {
        QDir().mkpath(QFileInfo(storeFile()).path());
        QFile f(storeFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QJsonArray stored() const
    {
        QFile f(storeFile());
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).array() : QJsonArray();
    }
    // One sentence of the radio station through the decoder and the module's intake, as the host
    // delivers it.
    void heard(const std::string& body, char start = '$')
    {
        const auto decoded = decoder.decode(sim::withChecksum(body, start));
        ASSERT_EQ(decoded.outcome, sim::NmeaDecoder::Outcome::Decoded) << body << ": " << decoded.reason;
        for (const auto& event : decoded.events)
            intake.ProcessEvent(static_cast<int>(Events::SensorData), EventIdentity::empty(), std::any(event));
    }

    std::unique_ptr<testsupport::HostEnv> env;
    UswRadioStationHandler* handler = nullptr;
    uint64_t now = kUswStart;
    sim::NmeaDecoder decoder;
    korvel::ecs::EventProcessorEcdis intake;
};

}  // namespace

// ---- reports, distress calls, alarms, ageing

TEST_F(UswTest, ReportsMakeOrUpdateOneRecordAndBadOnesAreRefused)
{
    handler->handlePruvsInfo(report(211000001, 54.2, 3.1));
    now += 10;
    handler->handlePruvsInfo(report(211000001, 54.3, 3.2, 45.0, 7.5));
    std::vector<std::shared_ptr<ITarget>> all;
    handler->getAllTargets(all);
    ASSERT_EQ(all.size(), 1u);
    QGeoCoordinate p;
    ASSERT_TRUE(all[0]->getPosition(p));
    EXPECT_DOUBLE_EQ(p.latitude(), 54.3);
    EXPECT_EQ(attribute(all[0], 52002).toDouble(), 45.0);
    EXPECT_EQ(attribute(all[0], 52006).toDouble(), 7.5);
    EXPECT_EQ(attribute(all[0], 52041).toULongLong(), kUswStart + 10);
    EXPECT_EQ(attribute(all[0], 52446).toInt(), -1);
    // Bearing and distance from own ship (54°N 3°E), by the engine's geodesic.
    EXPECT_NEAR(attribute(all[0], 52046).toDouble(), 19.3, 0.3);
    EXPECT_GT(attribute(all[0], 52044).toDouble(), 0.0);
    ASSERT_TRUE(layer("main") && layer("overview"));
    EXPECT_EQ(layer("main")->targets.count(211000001), 1u);
    EXPECT_EQ(layer("overview")->targets.at(211000001).cog, 45.0);
    EXPECT_EQ(env->alerts->journal().size(), 0u);  // no alarm for a report

    struct Case
    {
        const char* what;
        SensorDataEvent event;
        bool logged;
    };
    const Case refused[] = {
        {"no MMSI", report(UINT64_MAX, 54.0, 3.0), true},
        {"NaN latitude", report(211000002, qQNaN(), 3.0), true},
        {"NaN course", report(211000002, 54.0, 3.0, qQNaN()), true},
        {"NaN speed", report(211000002, 54.0, 3.0, 90.0, qQNaN()), true},
        {"NaN longitude", report(211000002, 54.0, qQNaN()), false},
        {"latitude 91", report(211000002, 91.0, 3.0), false},
        {"another datum", dscEvent(SensorDatatype::UswRadioTargetInfo, std::make_shared<DistressInfo>()), false},
    };
    for (const Case& c : refused) {
        env->logger->clear();
        handler->handlePruvsInfo(c.event);
        EXPECT_FALSE(target(211000002)) << c.what;
        EXPECT_EQ(env->logger->contains("; invalid target", 0), c.logged) << c.what;
    }
    all.clear();
    handler->getAllTargets(all);
    handler->getAllTargets(all);  // appends
    EXPECT_EQ(all.size(), 2u);
}

TEST_F(UswTest, DistressHalvesMakeThePositionAndTheAlarm)
{
    struct Case
    {
        const char* what;
        int quadrant, latDeg, latMin, lonDeg, lonMin, latExt, lonExt;
        double lat, lon;
    };
    const Case cases[] = {
        {"south-west", 3, 12, 30, 4, 15, 5000, 0, -(12 + 30.5 * 100 / 6000), -(4 + 15.0 * 100 / 6000)},
        {"north-east", 0, 12, 30, 4, 15, 5000, 0, 12 + 30.5 * 100 / 6000, 4 + 15.0 * 100 / 6000},
        {"north-west", 1, 10, 0, 20, 6, 0, 2500, 10.0, -(20 + 6.25 * 100 / 6000)},
        {"south-east", 2, 10, 0, 20, 6, 0, 0, -10.0, 20 + 6.0 * 100 / 6000},
    };
    uint64_t mmsi = 211000010;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++mmsi;
        const size_t from = env->alerts->journal().size();
        handler->addDistressInfo(firstHalf(mmsi, 5, "12", true, c.quadrant, c.latDeg, c.latMin, c.lonDeg, c.lonMin));
        // The first half alarms at once, at its position in whole minutes.
        QGeoCoordinate p;
        ASSERT_TRUE(target(mmsi) && target(mmsi)->getPosition(p));
        EXPECT_NEAR(std::abs(p.latitude()), c.latDeg + c.latMin / 60.0, 1e-12);
        EXPECT_NEAR(std::abs(p.longitude()), c.lonDeg + c.lonMin / 60.0, 1e-12);
        EXPECT_TRUE(alarmStands(mmsi));
        handler->addDistressInfo(secondHalf(mmsi, c.latExt, c.lonExt));
        ASSERT_TRUE(target(mmsi)->getPosition(p));
        EXPECT_NEAR(p.latitude(), c.lat, 1e-12);
        EXPECT_NEAR(p.longitude(), c.lon, 1e-12);
        EXPECT_NEAR(layer()->targets.at(mmsi).position.latitude(), c.lat, 1e-12) << "the mark moves too";
        EXPECT_TRUE(std::isnan(attribute(target(mmsi), 52002).toDouble()));
        // The expansion refines the position; it raises nothing anew.
        EXPECT_EQ(env->alerts->count("raise", 3097, from), 1u);
        EXPECT_EQ(env->alerts->count("terminate", 3097, from), 0u);
        EXPECT_TRUE(alarmStands(mmsi));
    }
    EXPECT_TRUE(handler->hasDistressTarget());
    EXPECT_EQ(layer()->targets.at(mmsi).distCode, 5);
}

TEST_F(UswTest, ACallWhoseExpansionNeverComesAlarmsOnItsCoarsePosition)
{
    struct Case
    {
        const char* what;
        bool announced;
    };
    const Case cases[] = {{"no expansion announced", false}, {"the announced expansion never comes", true}};
    handler->initialize();
    uint64_t mmsi = 211000015;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++mmsi;
        handler->addDistressInfo(firstHalf(mmsi, 1, "12", c.announced, 0, 54, 12, 3, 30));
        ASSERT_TRUE(alarmStands(mmsi));
        EXPECT_EQ(alarm(mmsi)->message(), L"Vessel " + std::to_wstring(mmsi) + L" Flood");
        EXPECT_TRUE(handler->hasDistressTarget());
        EXPECT_EQ(layer()->targets.at(mmsi).distCode, 1);
        bool inStore = false;
        for (const QJsonValue& v : stored())
            inStore = inStore || v.toObject().value("mmsi").toString() == QString::number(mmsi);
        EXPECT_TRUE(inStore);

        // An expansion awaited longer than its time is no longer taken: the coarse position stays.
        now += UswRadioStationHandler::kExpansionWaitSeconds + 1;
        handler->tick();
        handler->addDistressInfo(secondHalf(mmsi, 5000, 5000));
        QGeoCoordinate p;
        ASSERT_TRUE(target(mmsi) && target(mmsi)->getPosition(p));
        EXPECT_NEAR(p.latitude(), 54.2, 1e-12);
        EXPECT_NEAR(p.longitude(), 3.5, 1e-12);
        EXPECT_TRUE(alarmStands(mmsi));
    }
    // Within its time the expansion still refines.
    handler->addDistressInfo(firstHalf(211000019, 1, "12", true, 0, 54, 12, 3, 30));
    now += UswRadioStationHandler::kExpansionWaitSeconds;
    handler->tick();
    handler->addDistressInfo(secondHalf(211000019, 5000, 0));
    QGeoCoordinate p;
    ASSERT_TRUE(target(211000019)->getPosition(p));
    EXPECT_NEAR(p.latitude(), 54 + 12.5 / 60, 1e-12);
}

TEST_F(UswTest, HalvesThatMakeNoCallChangeNothing)
{
    struct Case
    {
        const char* what;
        std::vector<SensorDataEvent> events;
    };
    const Case cases[] = {
        {"second half alone", {secondHalf(211000020)}},
        {"not a distress call", {firstHalf(211000020, 5, "16"), secondHalf(211000020)}},
        {"empty datum", {dscEvent(SensorDatatype::DistressInfo, std::make_shared<DistressAdditionalInfo>())}},
    };
    for (const Case& c : cases) {
        for (const auto& e : c.events)
            handler->addDistressInfo(e);
        EXPECT_FALSE(target(211000020)) << c.what;
    }
    EXPECT_EQ(env->alerts->count("raise", 3097), 0u);
    // Another ship's expansion leaves this ship's coarse position alone.
    handler->addDistressInfo(firstHalf(211000021, 5, "12", true, 0, 54, 30));
    handler->addDistressInfo(secondHalf(211000020, 9999));
    QGeoCoordinate p;
    ASSERT_TRUE(target(211000021) && target(211000021)->getPosition(p));
    EXPECT_NEAR(p.latitude(), 54.5, 1e-12);
    EXPECT_FALSE(target(211000020));
    handler->addDistressInfo(dscEvent(SensorDatatype::UswRadioTargetInfo, std::make_shared<UswRadioTargetInfo>()));
    EXPECT_TRUE(env->logger->contains("; Unknown info type", 0));

    // A second first half replaces the first.
    handler->addDistressInfo(firstHalf(211000022, 1, "12", true, 0, 50));
    handler->addDistressInfo(firstHalf(211000022, 2, "12", true, 0, 51));
    handler->addDistressInfo(secondHalf(211000022));
    EXPECT_EQ(attribute(target(211000022), 52446).toInt(), 2);
    target(211000022)->getPosition(p);
    EXPECT_NEAR(p.latitude(), 51.5, 1e-12);
}

// A distress call whose position the station could not give (the field empty, DSC's "9999999999",
// or one no place has), as the real sentence comes: the alarm is raised at once; the ship is shown
// where it was last known, or listed with its position unknown until one comes. The expansion of
// such a call has no position to refine.
TEST_F(UswTest, ACallWithoutAPositionAlarmsAtOnceAndIsPlacedWhenAPositionComes)
{
    struct Case
    {
        const char* what;
        std::string field;  // the call's position
        std::vector<std::string> before;  // what the station said of the ship before
        bool ais;  // the engine holds an AIS target of the ship
        double lat;  // where it is shown; NaN: unknown
    };
    const QGeoCoordinate aisAt(54.6, 3.3);
    const Case cases[] = {
        {"empty, nothing known", "", {}, false, kNaN},
        {"nines, after a report", "9999999999", {"PECSU,<mmsi>,54.49104,2.98153,90.0,0.8"}, false, 54.49104},
        {"empty, an AIS target of the ship", "", {}, true, 54.6},
        {"latitude above 90, after an earlier call",
         "0913000315",
         {"CDDSC,12,<address>,12,01,00,0543000315,1007,,,S,"},
         false,
         54.5},
    };
    uint64_t mmsi = 257400010;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++mmsi;
        const std::string address = std::to_string(mmsi) + "0";  // a DSC address: the MMSI and a 0
        for (const std::string& body : c.before)
            heard(QString::fromStdString(body)
                      .replace("<mmsi>", QString::number(mmsi))
                      .replace("<address>", QString::fromStdString(address))
                      .toStdString());
        if (c.ais) {
            sim::InjectedTarget t;
            t.id = mmsi;
            t.position = aisAt;
            env->sdk->fakeTargets().inject(t);
        }
        const size_t from = env->alerts->journal().size();
        heard("CDDSC,12," + address + ",12,01,00," + c.field + ",1007,,,S,E");
        heard("CDDSE,1,1,A," + address + ",00,48470467");  // nothing to refine

        const auto a = alarm(mmsi);
        ASSERT_TRUE(a && !a->isRemoved());
        EXPECT_EQ(a->state(), korvel::bam::Unacknowledged);
        EXPECT_EQ(env->alerts->count("raise", 3097, from), 1u);
        const std::wstring vessel = L"Vessel " + std::to_wstring(mmsi);
        const bool placed = !std::isnan(c.lat);
        EXPECT_EQ(a->message(), vessel + (placed ? L" Flood" : L" Flood, position unknown"));
        EXPECT_TRUE(handler->hasDistressTarget());
        QGeoCoordinate p;
        ASSERT_TRUE(target(mmsi));
        EXPECT_EQ(target(mmsi)->getPosition(p), placed);
        EXPECT_EQ(attribute(target(mmsi), 52446).toInt(), 1);
        EXPECT_EQ(layer()->targets.count(mmsi), placed ? 1u : 0u) << "no mark without a position";
        if (placed) {
            EXPECT_NEAR(p.latitude(), c.lat, 1e-9) << "the last known position, not refined by the expansion";
        }
    }
}

// A ship in distress whose call gives no position, known by AIS: its mark is on the chart, and its
// alarm says where it is, from the moment the AIS position is known: at the call when its AIS
// target reported before, at its AIS target's first position when that comes later (also after
// the ship's AIS reported without one), at the start when a stored call finds its AIS target
// known, at its AIS target's first report after the start when it does not. Never only at the
// handler's next tick.
TEST_F(UswTest, ACallWithoutAPositionIsOnTheChartAsSoonAsItsAisPositionIsKnown)
{
    struct Case
    {
        const char* what;
        bool reportsFirst;  // its AIS target reported before the call
        bool withoutPositionFirst;  // and that report gave no position
    };
    const Case cases[] = {
        {"its AIS target reported before the call", true, false},
        {"its AIS target reports first after the call", false, false},
        {"its AIS target reported without a position before the call", true, true},
    };
    uint64_t mmsi = 257400030;
    double lat = 54.60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++mmsi;
        lat += 0.01;
        const QGeoCoordinate aisAt(lat, 3.3);
        const std::string address = std::to_string(mmsi) + "0";
        if (c.reportsFirst)
            heard(aisPositionReport(uint32_t(mmsi), c.withoutPositionFirst ? QGeoCoordinate() : aisAt), '!');
        heard("CDDSC,12," + address + ",12,05,00,,1007,,,S,");
        ASSERT_TRUE(alarmStands(mmsi));
        if (!c.reportsFirst || c.withoutPositionFirst) {
            EXPECT_EQ(layer()->targets.count(mmsi), 0u) << "no position known yet";
            now += 2;
            heard(aisPositionReport(uint32_t(mmsi), aisAt), '!');
        }
        // Now, without a tick of the handler.
        EXPECT_EQ(layer()->targets.count(mmsi), 1u) << "on the chart";
        if (layer()->targets.count(mmsi) == 1) {
            EXPECT_NEAR(layer()->targets.at(mmsi).position.latitude(), lat, 1e-5);
            EXPECT_NEAR(layer()->targets.at(mmsi).position.longitude(), 3.3, 1e-5);
        }
        EXPECT_EQ(alarm(mmsi)->message(), L"Vessel " + std::to_wstring(mmsi) + L" Sinking");
        // The banner centres the chart on it.
        handler->centerOnFirstDistressTarget();
        QGeoCoordinate centre;
        lookup::sdkScene("main")->getCenter(centre);
        EXPECT_NEAR(centre.latitude(), lat, 1e-5);
    }

    // A restart, the calls stored with their positions unknown, one AIS target known by then, the
    // other heard after the start.
    SCOPED_TRACE("a restart");
    handler->initialize();
    const uint64_t later = ++mmsi;
    heard("CDDSC,12," + std::to_string(later) + "0,12,05,00,,1007,,,S,");
    ++mmsi;
    heard("CDDSC,12," + std::to_string(mmsi) + "0,12,05,00,,1007,,,S,");
    ASSERT_TRUE(alarmStands(mmsi) && alarmStands(later));
    sim::InjectedTarget known;
    known.id = mmsi;
    known.position = QGeoCoordinate(54.7, 3.4);
    env->sdk->fakeTargets().inject(known);
    UswRadioStationHandler restarted;  // kept to the end: its end would end the alarms it raised
    restarted.setClock([this] { return now; });
    EXPECT_EQ(layer()->targets.count(mmsi), 0u);
    restarted.initialize();
    std::shared_ptr<ITarget> back;
    QGeoCoordinate placed;
    ASSERT_TRUE(restarted.getTarget(static_cast<unsigned long>(mmsi), back));
    EXPECT_TRUE(back->getPosition(placed));
    EXPECT_NEAR(placed.latitude(), 54.7, 1e-9);
    EXPECT_EQ(layer()->targets.count(mmsi), 1u) << "on the chart at the start";
    EXPECT_EQ(layer()->targets.count(later), 0u);
    known.id = later;
    known.position = QGeoCoordinate(54.8, 3.4);
    env->sdk->fakeTargets().inject(known);
    restarted.aisTargetHeard();  // as the intake calls it at each AIS sentence
    ASSERT_TRUE(restarted.getTarget(static_cast<unsigned long>(later), back));
    EXPECT_TRUE(back->getPosition(placed));
    EXPECT_NEAR(placed.latitude(), 54.8, 1e-9);
    EXPECT_EQ(layer()->targets.count(later), 1u) << "on the chart at its AIS target's report";
}

// Positions no ship has, as the station sends them: a quadrant digit other than 0-3, 60 or more
// minutes, degrees beyond 90 or 180. Such a call alarms as one without a position; the ship is
// never drawn in a quadrant or at minutes the call did not give. The limits themselves are places.
TEST_F(UswTest, AnImpossiblePositionIsNoPosition)
{
    struct Case
    {
        const char* field;  // quadrant, latitude ddmm, longitude dddmm
        bool placed;
    };
    const Case cases[] = {
        {"4543000315", false}, {"5543000315", false}, {"6543000315", false}, {"7543000315", false},
        {"8543000315", false}, {"9543000315", false}, {"0546000315", false}, {"0549900299", false},
        {"0543000360", false}, {"0543000399", false}, {"0910000315", false}, {"0543018100", false},
        {"2900018000", true},  {"1000000000", true},  {"3545917959", true},
    };
    uint64_t mmsi = 257500000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ++mmsi;
        const std::string address = std::to_string(mmsi) + "0";
        heard("CDDSC,12," + address + ",12,01,00," + c.field + ",1007,,,S,E");
        heard("CDDSE,1,1,A," + address + ",00,00000000");

        ASSERT_TRUE(alarmStands(mmsi));
        EXPECT_EQ(alarm(mmsi)->message(),
                  L"Vessel " + std::to_wstring(mmsi) + (c.placed ? L" Flood" : L" Flood, position unknown"));
        QGeoCoordinate p;
        ASSERT_TRUE(target(mmsi));
        EXPECT_EQ(target(mmsi)->getPosition(p), c.placed) << p.toString().toStdString();
        EXPECT_EQ(layer()->targets.count(mmsi), c.placed ? 1u : 0u);
    }
}

// The expansion gives the call's own position, to more digits: as old as the call, though the
// station reported the ship since.
TEST_F(UswTest, ThePositionAnExpansionRefinesIsAsOldAsItsCall)
{
    handler->initialize();
    heard("CDDSC,12,2574000010,12,06,00,0540000301,1007,,,S,E");
    now += 20;
    handler->handlePruvsInfo(report(257400001, 54.2, 3.2, 0.0, 0.0));
    now += 10;
    heard("CDDSE,1,1,A,2574000010,00,48470467");
    std::shared_ptr<ITarget> t;
    ASSERT_TRUE(handler->getTarget(257400001, t));
    QGeoCoordinate p;
    ASSERT_TRUE(t->getPosition(p));
    EXPECT_LT(p.latitude(), 54.1) << "the call's position, refined";
    lookup::targets()->selectTarget(t);
    EXPECT_EQ(handler->getSelectedTargetData().value("positionAge").toLongLong(), 30);
}

// A ship whose position is unknown is placed by the first position that comes: a report of the
// station or an AIS target of its MMSI; its alarm then reads without "position unknown", its
// acknowledgement kept. Until then the store keeps it unknown across a restart, not at 0° 0'.
TEST_F(UswTest, AShipInDistressWithoutAPositionIsPlacedByTheFirstThatComes)
{
    handler->initialize();
    heard("CDDSC,12,2574000010,12,01,00,,1007,,,S,");
    heard("CDDSC,12,2574000020,12,05,00,9999999999,1007,,,S,");
    ASSERT_TRUE(alarmStands(257400001) && alarmStands(257400002));
    env->alerts->acknowledge(alarm(257400001)->key());
    const QJsonObject unknown = stored().at(0).toObject();
    EXPECT_TRUE(unknown.value("lat").isNull() && unknown.value("lon").isNull());
    // Read again as after a restart (kept to the end: its end would end the alarms it raised).
    UswRadioStationHandler restarted;
    restarted.setClock([this] { return now; });
    restarted.initialize();
    std::shared_ptr<ITarget> back;
    QGeoCoordinate unplaced;
    ASSERT_TRUE(restarted.getTarget(257400001, back));
    EXPECT_FALSE(back->getPosition(unplaced)) << "still unknown";

    // The station reports the first ship; an AIS target of the second is found at the next tick.
    now += 10;
    heard("PECSU,257400001,54.49104,2.98153,90.0,0.8");
    sim::InjectedTarget ais;
    ais.id = 257400002;
    ais.position = QGeoCoordinate(54.6, 3.3);
    env->sdk->fakeTargets().inject(ais);
    EXPECT_EQ(layer()->targets.count(257400002), 0u);
    handler->tick();

    struct Case
    {
        uint64_t mmsi;
        double lat;
        std::wstring text;
        int state;
    };
    const Case cases[] = {
        {257400001, 54.49104, L"Vessel 257400001 Flood", korvel::bam::Acknowledged},
        {257400002, 54.6, L"Vessel 257400002 Sinking", korvel::bam::Unacknowledged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mmsi);
        QGeoCoordinate p;
        ASSERT_TRUE(target(c.mmsi) && target(c.mmsi)->getPosition(p));
        EXPECT_NEAR(p.latitude(), c.lat, 1e-9);
        EXPECT_EQ(layer()->targets.count(c.mmsi), 1u);
        EXPECT_FALSE(std::isnan(attribute(target(c.mmsi), 52046).toDouble())) << "its distance";
        ASSERT_TRUE(alarmStands(c.mmsi));
        EXPECT_EQ(alarm(c.mmsi)->message(), c.text);
        EXPECT_EQ(alarm(c.mmsi)->state(), c.state);
    }
    // The banner goes to the call still waiting for acknowledgement, where its AIS target put it.
    handler->centerOnFirstDistressTarget();
    QGeoCoordinate centre;
    lookup::sdkScene("main")->getCenter(centre);
    EXPECT_NEAR(centre.latitude(), 54.6, 1e-9);
}

TEST_F(UswTest, AlarmTextsByNatureOfDistress)
{
    struct Case
    {
        int code;
        std::wstring text;
    };
    // A code DSC gives no nature is undesignated distress, never a named one.
    const Case cases[] = {
        {5, L"Vessel 211000030 Sinking"},
        {12, L"Vessel 211000030 EPIRB transmission (EPIRB)"},
        {11, L"Vessel 211000030 Undesignated distress"},
        {13, L"Vessel 211000030 Undesignated distress"},
        {-2, L"Vessel 211000030 Undesignated distress"},
    };
    for (const Case& c : cases) {
        distress(211000030, c.code);
        const auto a = alarm(211000030);
        ASSERT_TRUE(a) << c.code;
        EXPECT_EQ(a->message(), c.text) << c.code;
        EXPECT_EQ(a->shortText(), L"Vessel 211000030 SOS") << c.code;
        EXPECT_EQ(a->priority(), 2);
        EXPECT_EQ(a->category(), 1);
    }
    // Repeated calls kept one alarm, its text following the latest call.
    EXPECT_EQ(env->alerts->count("terminate", 3097), 0u);
    EXPECT_EQ(env->alerts->count("raise", 3097), 5u);
    // Acknowledged, it stays so through the next repetition and a later report.
    distress(211000030, 5);
    env->alerts->acknowledge(alarm(211000030)->key());
    distress(211000030, 5);
    handler->handlePruvsInfo(report(211000030, 54.5, 3.2));
    EXPECT_EQ(env->alerts->count("terminate", 3097), 0u);
    ASSERT_TRUE(alarmStands(211000030));
    EXPECT_EQ(alarm(211000030)->state(), korvel::bam::Acknowledged);
    EXPECT_EQ(alarm(211000030)->message(), L"Vessel 211000030 Sinking");
    // Another nature of distress is a new call: the officer is alarmed again.
    distress(211000030, 0);
    ASSERT_TRUE(alarmStands(211000030));
    EXPECT_EQ(alarm(211000030)->state(), korvel::bam::Unacknowledged);
    EXPECT_EQ(alarm(211000030)->message(), L"Vessel 211000030 Fire, explosion");
    // Unanswered, a further nature only changes its text.
    distress(211000030, 5);
    EXPECT_EQ(env->alerts->count("terminate", 3097), 1u);
    EXPECT_EQ(alarm(211000030)->state(), korvel::bam::Unacknowledged);
    EXPECT_EQ(alarm(211000030)->message(), L"Vessel 211000030 Sinking");
}

// The nature-of-distress field as the station sends it: an empty one names no fire.
TEST_F(UswTest, ACallThatNamesNoNatureIsUndesignatedDistress)
{
    struct Case
    {
        const char* nature;
        const wchar_t* text;
        int code;
    };
    const Case cases[] = {
        {"", L"Undesignated distress", 7},
        {"07", L"Undesignated distress", 7},
        {"11", L"Undesignated distress", 7},
        {"00", L"Fire, explosion", 0},
    };
    uint64_t mmsi = 257666000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nature);
        ++mmsi;
        heard("CDDSC,12," + std::to_string(mmsi) + "0,12," + c.nature + ",00,,1007,,,S,");
        ASSERT_TRUE(alarmStands(mmsi));
        EXPECT_EQ(alarm(mmsi)->message(), L"Vessel " + std::to_wstring(mmsi) + L" " + c.text + L", position unknown");
        EXPECT_EQ(attribute(target(mmsi), 52446).toInt(), c.code);
    }
}

TEST_F(UswTest, QuietRecordsAgeOutAndShipsInDistressStayUntilEnded)
{
    QSignalSpy flag(handler, &UswRadioStationHandler::hasDistressTargetChanged);
    handler->handlePruvsInfo(report(211000040, 54.2, 3.1));
    distress(211000041);
    ASSERT_EQ(flag.count(), 1);

    now += 60;
    handler->tick();
    EXPECT_TRUE(target(211000040)) << "60 s is not yet too old";
    now += 1;
    handler->tick();
    EXPECT_FALSE(target(211000040));
    EXPECT_EQ(layer("main")->targets.count(211000040), 0u);
    EXPECT_EQ(layer("overview")->targets.count(211000040), 0u);

    now += 3600;
    handler->tick();
    ASSERT_TRUE(target(211000041)) << "in distress: never aged";
    EXPECT_EQ(flag.count(), 1);

    // The officer ends the distress: the alarm goes at once, the record ages from then on.
    auto* targets = lookup::targets();
    targets->selectTarget(target(211000041));
    EXPECT_EQ(layer()->selected, 211000041u);
    handler->stopSelectedTargetDistress();
    EXPECT_FALSE(alarmStands(211000041));
    EXPECT_FALSE(handler->hasDistressTarget());
    ASSERT_EQ(flag.count(), 2);
    EXPECT_EQ(layer()->targets.at(211000041).distCode, -1);
    now += 61;
    handler->tick();
    EXPECT_FALSE(target(211000041));

    // A record stamped in the future ages at once (the difference is unsigned).
    handler->handlePruvsInfo(report(211000042, 54.2, 3.1));
    now -= 100;
    handler->tick();
    EXPECT_FALSE(target(211000042));
}

// The DSC layer setting shows or hides the ships not in distress; a ship in distress is drawn
// whatever it is, until its distress is ended.
TEST_F(UswTest, AShipInDistressIsOnTheChartWhateverTheLayerSetting)
{
    ecs()->setSetting(EcsSettings::RUVANTA_TARGETS_SHOW, false, false);
    handler->handlePruvsInfo(report(211000040, 54.2, 3.1));
    EXPECT_EQ(layer()->targets.count(211000040), 0u) << "a quiet ship with the layer off";
    EXPECT_FALSE(layer()->isVisible()) << "nothing to show";
    distress(211000041);

    struct Case
    {
        const char* what;
        bool setting;
    };
    const Case cases[] = {{"off", false}, {"on", true}, {"off again", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ecs()->setSetting(EcsSettings::RUVANTA_TARGETS_SHOW, c.setting, false);
        for (const char* scene : {"main", "overview"}) {
            EXPECT_EQ(layer(scene)->targets.count(211000041), 1u) << scene << ": the ship in distress";
            EXPECT_EQ(layer(scene)->targets.count(211000040), c.setting ? 1u : 0u) << scene << ": the quiet one";
            EXPECT_TRUE(layer(scene)->isVisible()) << scene;
        }
    }

    // Its distress ended with the layer off, it stays on the chart while its page shows it, and
    // leaves it with the layer once the officer chooses none.
    lookup::targets()->selectTarget(target(211000041));
    handler->stopSelectedTargetDistress();
    EXPECT_EQ(layer()->targets.count(211000041), 1u) << "selected";
    EXPECT_TRUE(layer()->isVisible());
    EXPECT_EQ(layer()->selected, 211000041u);
    lookup::targets()->clearSelection();
    EXPECT_EQ(layer()->targets.count(211000041), 0u);
    EXPECT_FALSE(layer()->isVisible());

    // A quiet ship chosen in the table shows while chosen; aged out meanwhile, a later report of
    // its MMSI is a quiet ship no one has chosen.
    lookup::targets()->selectTarget(target(211000040));
    EXPECT_EQ(layer()->targets.count(211000040), 1u) << "selected";
    now += 61;
    handler->tick();
    EXPECT_FALSE(target(211000040));
    EXPECT_FALSE(layer()->isVisible());
    handler->handlePruvsInfo(report(211000040, 54.2, 3.1));
    EXPECT_EQ(layer()->targets.count(211000040), 0u) << "not chosen since it came back";
    EXPECT_EQ(layer()->selected, 0u);
}

// The banner's click: the ship to look at first is selected (its page shows it) and the chart
// centred on it: the most recent call whose alarm waits for acknowledgement, else the most recent
// call. A second click keeps the selection. Without a ship in distress, the first record.
TEST_F(UswTest, TheBannerSelectsTheMostRecentCallWaitingForAcknowledgement)
{
    ISDKScene* main = lookup::sdkScene("main");
    const auto centre = [main] {
        QGeoCoordinate c;
        main->getCenter(c);
        return c;
    };
    handler->centerOnFirstDistressTarget();  // nothing held: nothing done
    EXPECT_FALSE(lookup::targets()->getSelectedTarget());
    handler->handlePruvsInfo(report(211000050, 50.0, 1.0));
    handler->centerOnFirstDistressTarget();
    EXPECT_DOUBLE_EQ(centre().latitude(), 50.0) << "none in distress: the first record";
    EXPECT_FALSE(lookup::targets()->getSelectedTarget()) << "nothing to select";

    // Three calls at 52°, 53° and 51° N; the last two in the same second.
    handler->addDistressInfo(firstHalf(211000051, 5, "12", false, 0, 52, 0, 2, 0));
    now += 10;
    handler->addDistressInfo(firstHalf(211000052, 5, "12", false, 0, 53, 0, 2, 0));
    handler->addDistressInfo(firstHalf(211000053, 5, "12", false, 0, 51, 0, 2, 0));

    struct Case
    {
        const char* what;
        std::vector<uint64_t> acknowledged;  // before the click
        uint64_t chosen;
        double latitude;
    };
    const Case cases[] = {
        {"the most recent call", {}, 211000053, 51.0},
        {"the most recent waiting for acknowledgement", {211000053}, 211000052, 53.0},
        {"all acknowledged: the most recent call", {211000051, 211000052}, 211000053, 51.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (uint64_t mmsi : c.acknowledged)
            ASSERT_NO_FATAL_FAILURE(acknowledge(mmsi));
        main->setCenter(QGeoCoordinate(50.0, 1.0));
        for (int click = 0; click < 2; ++click) {
            handler->centerOnFirstDistressTarget();
            unsigned long id = 0;
            const auto selected = lookup::targets()->getSelectedTarget();
            ASSERT_TRUE(selected && selected->getId(id)) << "click " << click;
            EXPECT_EQ(selected->getType(), ITarget::RadioStation);
            EXPECT_EQ(id, c.chosen) << "click " << click;
            EXPECT_EQ(handler->getSelectedTargetData().value("mmsi").toULongLong(), c.chosen) << "its page's data";
            EXPECT_DOUBLE_EQ(centre().latitude(), c.latitude);
            EXPECT_DOUBLE_EQ(centre().longitude(), 2.0);
        }
    }
}

// The banner flashes while a distress alarm waits for acknowledgement: the flag follows the
// alarms as the alert manager tells their changes.
TEST_F(UswTest, TheDistressStaysUnacknowledgedUntilEveryAlarmIsAcknowledged)
{
    const auto unacknowledged = [this] { return handler->property("distressUnacknowledged"); };
    EXPECT_EQ(unacknowledged(), QVariant(false));
    distress(211000055);
    EXPECT_EQ(unacknowledged(), QVariant(true));
    distress(211000056);
    acknowledge(211000055);
    EXPECT_EQ(unacknowledged(), QVariant(true)) << "the second still waits";
    acknowledge(211000056);
    EXPECT_EQ(unacknowledged(), QVariant(false));
    // Another nature of distress is a new call: its alarm waits again.
    distress(211000056, 8);
    EXPECT_EQ(unacknowledged(), QVariant(true));
    lookup::targets()->selectTarget(target(211000056));
    handler->stopSelectedTargetDistress();
    EXPECT_EQ(unacknowledged(), QVariant(false)) << "ended";
}

// ---- views, selection and the monitoring worker

TEST_F(UswTest, ViewsCompareByMmsiAndKindAndGoQuietWithTheirRecord)
{
    handler->handlePruvsInfo(report(211000060, 54.2, 3.1));
    const auto a = target(211000060);
    const auto b = target(211000060);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_FALSE(a->isEqual(nullptr));
    sim::InjectedTarget ais;
    ais.id = 211000060;
    ais.position = QGeoCoordinate(54.2, 3.1);
    EXPECT_FALSE(a->isEqual(env->sdk->fakeTargets().inject(ais))) << "an AIS target of the same MMSI";
    EXPECT_EQ(a->getSourceName(), "DSC");
    EXPECT_FALSE(attribute(a, 52043).isValid()) << "no name";
    QVariant untouched = 7;
    EXPECT_FALSE(a->getAttributeValue(52043, untouched));
    EXPECT_EQ(untouched.toInt(), 7);

    // 52407: only the selected one.
    EXPECT_FALSE(attribute(a, 52407).toBool());
    lookup::targets()->selectTarget(a);
    EXPECT_EQ(lookup::targets()->isTargetSelected(), 2);
    EXPECT_TRUE(attribute(b, 52407).toBool());
    QVariantMap data = handler->getSelectedTargetData();
    EXPECT_EQ(data.value("mmsi").toULongLong(), 211000060u);
    EXPECT_TRUE(data.contains("brg") && data.contains("dist"));
    EXPECT_TRUE(lookup::targets()->clearSelection());
    EXPECT_EQ(layer()->selected, 0u);
    EXPECT_TRUE(handler->getSelectedTargetData().isEmpty());

    now += 61;
    handler->tick();
    unsigned long id = 0;
    QGeoCoordinate p;
    EXPECT_FALSE(a->getId(id));
    EXPECT_FALSE(a->getPosition(p));
    EXPECT_FALSE(a->isEqual(b));
    EXPECT_FALSE(attribute(a, 52100).isValid());
    EXPECT_EQ(a->getType(), 2);
    EXPECT_EQ(a->getSourceName(), "DSC");
}

TEST_F(UswTest, MonitoringDropsTheSelectionOnceItsRecordAgedOut)
{
    Targets targets(std::chrono::hours(24), nullptr);
    handler->handlePruvsInfo(report(211000070, 54.2, 3.1));
    targets.selectTarget(target(211000070));
    targets.processTargets();
    EXPECT_TRUE(targets.getSelectedTarget());
    now += 61;
    handler->tick();
    targets.processTargets();
    EXPECT_FALSE(targets.getSelectedTarget());
}

TEST_F(UswTest, ConcurrentReadsOfTheWorkerWhileRecordsChangeAndAge)
{
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread worker([&] {
        while (!stop) {
            std::shared_ptr<ITarget> t;
            if (handler->getTarget(211000080 + unsigned(reads % 3), t)) {
                QVariant v;
                QGeoCoordinate p;
                unsigned long id = 0;
                t->getAttributeValue(52002, v);
                t->getAttributeValue(52446, v);
                t->getAttributeValue(52407, v);
                t->getPosition(p);
                t->getId(id);
            }
            ++reads;
        }
    });
    // The writes go on until the worker has read alongside them: on a busy machine it may first
    // run after the 300th.
    for (int i = 0; i < 300 || reads.load() < 300; ++i) {
        handler->handlePruvsInfo(report(211000080 + unsigned(i % 3), 54.0 + (i % 300) * 0.001, 3.0, i % 360, 5.0));
        if (i % 7 == 0)
            distress(211000081, i % 13);
        if (i % 50 == 0) {
            now += 61;
            handler->tick();
        }
    }
    stop = true;
    worker.join();
}

// ---- the store

TEST_F(UswTest, StoreKeepsShipsInDistressWithTheirAlarmAcrossARestart)
{
    handler->initialize();
    EXPECT_FALSE(env->logger->contains("failed to load usw targets")) << "first start: no file, no error";
    handler->handlePruvsInfo(report(211000090, 54.2, 3.1, 12.5, 3.0));
    distress(211000091, 9);
    const QJsonArray array = stored();
    ASSERT_EQ(array.size(), 2);
    const QJsonObject ship = array.at(1).toObject();
    EXPECT_EQ(ship.keys(),
              (QStringList{"calledAt", "cog", "distCode", "lat", "lon", "mmsi", "positionTime", "sog", "time"}));
    EXPECT_EQ(ship.value("mmsi").toString(), "211000091");
    EXPECT_EQ(ship.value("time").toString(), QString::number(kUswStart));
    EXPECT_TRUE(ship.value("cog").isNull() && ship.value("sog").isNull());
    EXPECT_EQ(ship.value("distCode").toInt(), 9);

    // Nothing changed: no write (an injected failure would show one).
    handler->writer().setFault(AtomicWriter::failAt(AtomicWriter::Step::Open));
    handler->tick();
    EXPECT_FALSE(env->logger->contains("failed to write"));
    // A change whose write fails keeps the previous file.
    now += 5;
    handler->handlePruvsInfo(report(211000090, 54.4, 3.1, 12.5, 3.0));
    handler->tick();
    EXPECT_TRUE(env->logger->contains("failed to write"));
    EXPECT_EQ(stored(), array);
    handler->writer().setFault({});

    // A restart: a new handler reads the file; the ship in distress is back with its alarm.
    env->alerts->clearJournal();
    UswRadioStationHandler restarted;
    restarted.setClock([this] { return now; });
    restarted.initialize();
    std::shared_ptr<ITarget> back;
    ASSERT_TRUE(restarted.getTarget(211000091, back));
    EXPECT_EQ(attribute(back, 52446).toInt(), 9);
    EXPECT_TRUE(std::isnan(attribute(back, 52002).toDouble()));
    EXPECT_EQ(env->alerts->count("raise", 3097), 1u);
    // The banner stands, flashing, with the alarm: not only from the first tick.
    EXPECT_TRUE(restarted.hasDistressTarget());
    EXPECT_TRUE(restarted.distressUnacknowledged());
    now += 120;
    restarted.tick();
    EXPECT_TRUE(restarted.hasDistressTarget());
    EXPECT_FALSE(restarted.getTarget(211000090, back)) << "quiet and old: gone at the first tick";
}

// Bearing and distance are own ship's as much as the ship's: at each read from where own ship is
// then, whether the ship reports, only called, or comes back from the store after a restart
// (whose "brg" and "dist", written by other code or an earlier version, are not shown); the page
// has how old the position is and when the ship called, across the restart too.
TEST_F(UswTest, BearingAndDistanceFollowOwnShipAndThePageSaysHowOldThePositionIs)
{
    handler->initialize();
    handler->handlePruvsInfo(report(211000110, 54.1, 3.1, 0.0, 0.0));  // reports, then calls
    now += 30;
    distress(211000110, 1);
    now += 40;
    handler->handlePruvsInfo(report(211000110, 54.1, 3.1, 0.0, 0.0));  // reports on
    distress(211000111, 5);  // heard only in its call, at 54°30' N 3°15' E
    const QGeoCoordinate reporting(54.1, 3.1), calling(54.5, 3.25);
    const auto geodesic = [](const QGeoCoordinate& from, const QGeoCoordinate& to, bool bearing) {
        double distance = 0, azimuth = 0, back = 0;
        lookup::sdkManager()->inverseGreatCircle(distance, azimuth, back, from.latitude(), from.longitude(),
                                                 to.latitude(), to.longitude());
        return bearing ? azimuth : distance;
    };
    const auto expectFromOwnShip = [&](UswRadioStationHandler& station, const char* when) {
        SCOPED_TRACE(when);
        const QGeoCoordinate own = lookup::ownShip()->position();
        for (const auto& [mmsi, at] : {std::pair<uint64_t, QGeoCoordinate>{211000110, reporting},
                                       std::pair<uint64_t, QGeoCoordinate>{211000111, calling}}) {
            std::shared_ptr<ITarget> t;
            ASSERT_TRUE(station.getTarget(mmsi, t));
            EXPECT_NEAR(attribute(t, 52044).toDouble(), geodesic(own, at, true), 1e-9) << mmsi;
            EXPECT_NEAR(attribute(t, 52046).toDouble(), geodesic(own, at, false), 1e-9) << mmsi;
            if (!t->isEqual(lookup::targets()->getSelectedTarget()))
                lookup::targets()->selectTarget(t);
            const QVariantMap data = station.getSelectedTargetData();
            EXPECT_NEAR(data.value("brg").toDouble(), geodesic(own, at, true), 1e-9) << mmsi;
            EXPECT_NEAR(data.value("dist").toDouble(), geodesic(own, at, false), 1e-9) << mmsi;
        }
    };
    // Own ship sails north-east at 12 kn, a fix every 10 s; no report, no call meanwhile.
    for (int fix = 1; fix <= 3; ++fix) {
        now += 10;
        lookup::ownShip()->SetPosition(54.0 + fix * 0.0014, 3.0 + fix * 0.0024, 0, 0, 0, 0);
        expectFromOwnShip(*handler, ("fix " + std::to_string(fix)).c_str());
    }
    // The page of the ship, selected as its mark's click selects it (a second click would take
    // the selection away).
    const auto page = [&](UswRadioStationHandler& station, uint64_t mmsi) {
        std::shared_ptr<ITarget> t;
        station.getTarget(mmsi, t);
        if (!t || !t->isEqual(lookup::targets()->getSelectedTarget()))
            lookup::targets()->selectTarget(t);
        return station.getSelectedTargetData();
    };
    // The reporting ship's position is from its last report, 30 s ago; it called 70 s ago. The
    // other's position is its call's.
    EXPECT_EQ(page(*handler, 211000110).value("positionAge").toLongLong(), 30);
    EXPECT_EQ(page(*handler, 211000110).value("calledAt").toULongLong(), kUswStart + 30);
    EXPECT_EQ(page(*handler, 211000111).value("positionAge").toLongLong(), 30);
    EXPECT_EQ(page(*handler, 211000111).value("calledAt").toULongLong(), kUswStart + 70);
    // Ended: the news is the End's, not a newer position.
    page(*handler, 211000110);
    handler->stopSelectedTargetDistress();
    EXPECT_EQ(page(*handler, 211000110).value("positionAge").toLongLong(), 30);
    EXPECT_EQ(handler->getSelectedTargetData().value("calledAt").toULongLong(), kUswStart + 30);
    handler->tick();  // written

    // A restart, own ship elsewhere by then: both ages and the call's time come back.
    lookup::targets()->clearSelection();
    now += 50;
    lookup::ownShip()->SetPosition(54.05, 3.2, 0, 0, 0, 0);
    {
        UswRadioStationHandler restarted;
        restarted.setClock([this] { return now; });
        restarted.initialize();
        expectFromOwnShip(restarted, "after a restart");
        EXPECT_EQ(page(restarted, 211000110).value("positionAge").toLongLong(), 80);
        EXPECT_EQ(page(restarted, 211000111).value("calledAt").toULongLong(), kUswStart + 70);
        EXPECT_EQ(page(restarted, 211000111).value("positionAge").toLongLong(), 80);
        lookup::targets()->clearSelection();
    }

    // A store with figures of its own and only the last news: the figures are own ship's now,
    // the ages from that news.
    writeStore(QByteArray(R"([{"mmsi": "211000111", "lat": 54.5, "lon": 3.25, "distCode": 5,
                               "time": "1700000100", "brg": 1.5, "dist": 99.0}])"));
    UswRadioStationHandler old;
    old.setClock([this] { return now; });
    old.initialize();
    std::shared_ptr<ITarget> back;
    ASSERT_TRUE(old.getTarget(211000111, back));
    const QGeoCoordinate own = lookup::ownShip()->position();
    EXPECT_NEAR(attribute(back, 52046).toDouble(), geodesic(own, calling, false), 1e-9) << "not the stored 99 NM";
    EXPECT_NEAR(attribute(back, 52044).toDouble(), geodesic(own, calling, true), 1e-9) << "not the stored 1.5°";
    EXPECT_EQ(page(old, 211000111).value("positionAge").toLongLong(), qlonglong(now - 1700000100));
    EXPECT_EQ(page(old, 211000111).value("calledAt").toULongLong(), 1700000100u);
    // Without own ship's position there is no bearing, nor a distance.
    lookup::ownShip()->setNoPosition();
    EXPECT_FALSE(attribute(back, 52044).isValid());
    EXPECT_FALSE(attribute(back, 52046).isValid());
    EXPECT_TRUE(std::isnan(old.getSelectedTargetData().value("dist").toDouble()));
    lookup::targets()->clearSelection();
}

TEST_F(UswTest, StoreReadSkipsWhatWouldMislead)
{
    // Held before the load: kept, and the stored record of that MMSI is skipped.
    handler->handlePruvsInfo(report(211000100, 54.2, 3.1));
    writeStore(QByteArray(R"([
        {"mmsi": "211000100", "lat": 10, "lon": 10, "distCode": 3},
        {"mmsi": "211000101", "lat": 54.5, "lon": 3.5, "cog": null, "time": "1700000000"},
        {"mmsi": "211000102", "lat": 54.6, "lon": 3.6, "distCode": 3.5},
        {"mmsi": 211000103, "lat": 54.7, "lon": 3.7},
        {"mmsi": "abc", "lat": 54.7, "lon": 3.7},
        {"mmsi": "211000104", "lat": 54.8},
        {"lon": 3.8, "lat": 54.8, "mmsi": "211000105", "distCode": 6},
        {"mmsi": "211000105", "lat": 54.9, "lon": 3.9},
        "not an object"
    ])") + QByteArray("\0garbage", 8));
    handler->initialize();
    std::vector<std::shared_ptr<ITarget>> all;
    handler->getAllTargets(all);
    std::vector<unsigned long> ids;
    for (const auto& t : all) {
        unsigned long id = 0;
        t->getId(id);
        ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<unsigned long>{211000100, 211000101, 211000105, 211000105}));
    EXPECT_EQ(attribute(all[0], 52446).toInt(), -1) << "the held record wins";
    EXPECT_EQ(attribute(all[1], 52446).toInt(), -1) << "no distCode: not in distress";
    EXPECT_TRUE(std::isnan(attribute(all[1], 52006).toDouble())) << "no sog: unknown";
    EXPECT_EQ(attribute(all[2], 52446).toInt(), 6);
    EXPECT_FALSE(alarmStands(211000102)) << "3.5 raises no false alarm";
    EXPECT_TRUE(alarmStands(211000105));
    EXPECT_TRUE(env->logger->contains("no whole \"distCode\""));
    EXPECT_TRUE(env->logger->contains("no decimal \"mmsi\""));
    EXPECT_TRUE(env->logger->contains("is no object"));
}

// The stations heard before, distress calls among them, are not read back: the officer is told
// until he has seen it.
TEST_F(UswTest, UnreadableStoreIsKeptAsideAndTheRecordsHeldSurvive)
{
    auto* board = env->app->GetGui()->messagesModel();
    struct Case
    {
        const char* what;
        QByteArray content;
    };
    const Case cases[] = {{"not JSON", "[{\"mmsi\": "}, {"not an array", "{\"mmsi\": \"1\"}"}};
    for (const Case& c : cases) {
        distress(211000110);
        writeStore(c.content);
        UswRadioStationHandler reader;
        reader.setClock([this] { return now; });
        reader.initialize();
        const QStringList aside =
            QDir(QFileInfo(storeFile()).path()).entryList({"uswTargets.json.corrupt-*"}, QDir::Files);
        EXPECT_EQ(aside.size(), 1) << c.what;
        const QString told = board->permanentMessage("FileLost:" + storeFile());
        EXPECT_TRUE(told.startsWith("Radio-station targets file uswTargets.json could not be read (")) << c.what;
        EXPECT_TRUE(told.contains("the DSC stations heard before, distress calls among them, are not shown until "
                                  "heard again."))
            << told.toStdString();
        EXPECT_EQ(board->answersOf("FileLost:" + storeFile()), QStringList{"Seen"});
        board->removePermanentMessage("FileLost:" + storeFile());
        for (const QString& name : aside)
            QFile::remove(QFileInfo(storeFile()).path() + "/" + name);
        EXPECT_FALSE(QFile::exists(storeFile())) << c.what;
        // The core's handler, which read before, still holds its ship and alarm.
        EXPECT_TRUE(target(211000110)) << c.what;
        EXPECT_TRUE(alarmStands(211000110)) << c.what;
    }
}

TEST_F(UswTest, VectorSettingsApplyWithoutAStoreAndFollowTheirKeysOnly)
{
    ChartSettings* chart = lookup::settings()->chartSettings();
    chart->setSetting(ChartSettings::AIS_VELOCITY_VECTOR_OVER_GROUND, true);
    chart->setSetting(ChartSettings::AIS_VELOCITY_VECTOR_LENGTH, 600);
    chart->setSetting(ChartSettings::AIS_VELOCITY_VECTOR_TIME_MARK_STEP, 60);
    handler->initialize();  // first start: no file
    EXPECT_TRUE(layer()->vectorsShown);
    EXPECT_EQ(layer()->vectorLengthSec, 600);
    EXPECT_EQ(layer()->timeMarkStepSec, 60);
    EXPECT_FALSE(layer("overview")->vectorsShown) << "main only";
    chart->setSetting(ChartSettings::AIS_VELOCITY_VECTOR_LENGTH, 300);
    EXPECT_EQ(layer()->vectorLengthSec, 300);
}

TEST(UswHandlerWithoutHostTest, MissingServicesAreLoggedAndNothingIsStored)
{
    testsupport::HostEnv env(false);
    UswRadioStationHandler handler;
    handler.initialize();
    EXPECT_TRUE(env.logged("settings nullptr", 4));
    EXPECT_TRUE(handler.storageDir().isEmpty());
    EXPECT_FALSE(handler.saveJson()) << "no store before initialize";
    handler.addDistressInfo(firstHalf(211000120));
    handler.addDistressInfo(secondHalf(211000120));
    EXPECT_TRUE(env.logged("alert manager is nullptr", 4));
    std::shared_ptr<ITarget> t;
    ASSERT_TRUE(handler.getTarget(211000120, t));
    QVariant selected;
    EXPECT_FALSE(t->getAttributeValue(52407, selected)) << "no Targets: no answer";
    handler.stopSelectedTargetDistress();
    EXPECT_TRUE(env.logged("targets is nullptr", 4));
    EXPECT_TRUE(handler.getSelectedTargetData().isEmpty());
}

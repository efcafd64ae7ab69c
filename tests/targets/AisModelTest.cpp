// The AIS panel's model over the engine stand-in: the selected target's map by the kind of
// station, the status and TCPA texts, the dictionary lookups, own ship as its transponder reports
// it, and the rendezvous of event 39 with the chart's rendezvous layer.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <set>

#include <GeographicLib/Geodesic.hpp>

#include "FakeLayers.h"
#include "FakeTargets.h"
#include "TargetsCoreFixture.h"
#include "SceneFBO.h"
#include "common/HostFixture.h"
#include "common/TestSupport.h"
#include "core/Lookup.h"
#include "sensors/OwnShip.h"
#include "sdk/CustomLayers.h"
#include "sdk/ISDKScene.h"
#include "targets/AisModel.h"
#include "targets/RadarTargetModel.h"
#include "targets/Targets.h"

ECS_STARTS_THREADS;

using korvel::ecs::gui::AisModel;
using korvel::ecs::gui::RadarTargetModel;
namespace lookup = korvel::ecs::lookup;

namespace {

using testsupport::kNaN;

class AisModelTest : public targetstest::TargetsCoreFixture
{
protected:
    void SetUp() override
    {
        TargetsCoreFixture::SetUp();
        // Lines logged while the fixture was set up are dropped, so a later check that something
        // was or was not logged concerns the test's own calls.
        env->logger->clear();
    }
    void TearDown() override
    {
        // The model goes while the core is still up, because it reaches targets, own ship and
        // scenes through the core's lookups.
        model.reset();
        endCore();
    }

    // An AIS target of that kind, selected.
    std::shared_ptr<sim::FakeTarget> select(int kind, unsigned long mmsi = 211000001)
    {
        sim::InjectedTarget t;
        t.id = mmsi;
        t.kind = kind;
        t.name = "SKARVEL";
        t.position = QGeoCoordinate(54.1, 3.1);
        t.cog = 90.0;
        t.sog = 10.0;
        t.heading = 88.0;
        auto target = env->sdk->fakeTargets().inject(t);
        lookup::targets()->selectTargetInt(target);
        return target;
    }
    // Gives the exact set of keys, for tests in which an extra key is as wrong as a missing one.
    static std::set<QString> keys(const QVariantMap& map) { return {map.keyBegin(), map.keyEnd()}; }
    // Own ship at 54° N 3° E, making 12 kn due east.
    static void sailEast()
    {
        lookup::ownShip()->initialize();
        lookup::ownShip()->SetPosition(54.0, 3.0, 0, 0, 0, 0);
        lookup::ownShip()->setCog(90.0);
        lookup::ownShip()->setSog(12.0);
    }
    // The main scene's rendezvous layer, added.
    static sim::FakeRendezvousLayer* rendezvousLayer()
    {
        ISDKScene* main = lookup::sdkScene("main");
        if (!main)
            return nullptr;
        main->addCustomLayer(CLT_Rendezvous);
        return dynamic_cast<sim::FakeRendezvousLayer*>(main->getLayer(CLT_Rendezvous));
    }

    // Built together with the fixture, before SetUp runs, so constructing the model must not
    // depend on anything SetUp provides.
    std::unique_ptr<AisModel> model = std::make_unique<AisModel>();
};

}  // namespace

// ---- the selected target

TEST_F(AisModelTest, TheKindOfStationShapesTheMap)
{
    EXPECT_TRUE(model->getSelectedTargetData().isEmpty());  // nothing selected
    EXPECT_EQ(model->getSelectedTargetType(), -1);

    // Keys in present must be there and keys in absent must not. A key in neither list is not
    // checked, so a new key in the map does not fail a row unless it is named as absent.
    struct Case
    {
        int kind;
        std::set<QString> present;
        std::set<QString> absent;
    };
    // Kinds 1 and 12 have no required keys and must lack even a name, yet the type read below
    // still returns their number. An empty or nameless map therefore does not mean that nothing is
    // selected.
    const Case cases[] = {
        {2, {"name", "brg", "dist", "cog", "sog", "hdg", "mmsi", "coords", "stsnam"}, {"alt", "virt"}},
        {10, {"name", "mmsi", "stsnam"}, {"alt"}},
        {11, {"name", "mmsi", "stsnam"}, {"alt"}},
        {4, {"name", "brg", "dist", "mmsi", "coords"}, {"cog", "sog", "hdg", "msg", "stsnam"}},
        {5, {"name", "cog", "sog", "mmsi", "coords"}, {"callsign", "stsnam"}},
        {7, {"name", "cog", "mmsi", "coords"}, {"stsnam", "tcpa"}},
        {1, {}, {"name"}},
        {12, {}, {"name"}},
    };
    for (const Case& c : cases) {
        // The MMSI differs by kind, for example 211000107 for kind 7, so the targets of earlier
        // rounds, which stay injected, are not confused with this one.
        auto target = select(c.kind, 211000100 + static_cast<unsigned long>(c.kind));
        // Every kind gets the same attributes. A key missing from the map is then due to the kind
        // of station and not to a value the target lacked.
        target->pinAttribute(TA_TrueBearing, 120.0);
        target->pinAttribute(TA_Distance, 2.5);
        target->pinAttribute(TA_Altitude, 300.0);
        target->pinAttribute(TA_VirtualAton, true);
        target->pinAttribute(TA_CallSign, "LAPA");
        target->pinAttribute(TA_UnreadMessages, true);
        const QVariantMap map = model->getSelectedTargetData();
        EXPECT_EQ(model->getSelectedTargetType(), c.kind);
        for (const QString& key : c.present)
            EXPECT_TRUE(map.contains(key)) << c.kind << " lacks " << key.toStdString();
        for (const QString& key : c.absent)
            EXPECT_FALSE(map.contains(key)) << c.kind << " has " << key.toStdString();
        if (c.kind == 5) {
            EXPECT_EQ(map.value("alt").toDouble(), 300.0);
        }
        if (c.kind == 7) {
            EXPECT_TRUE(map.value("virt").toBool());
        }
    }

    // A target whose kind cannot be read gives nothing.
    auto unread = select(2, 211000200);
    // An invalid QVariant stands for an attribute the target cannot answer. The type then falls
    // back to -1, the same answer as with no selection.
    unread->pinAttribute(TA_AisKind, QVariant());
    EXPECT_TRUE(model->getSelectedTargetData().isEmpty());
    EXPECT_EQ(model->getSelectedTargetType(), -1);
}

TEST_F(AisModelTest, StatusLineNamesTheDeviceOrTheNavigationalStatus)
{
    struct Case
    {
        int kind;
        unsigned long mmsi;
        QVariant status;  // 52102; invalid: unreadable
        QString caption;
        QVariant sts;  // invalid: no "sts"
    };
    // For kind 6 the first three digits of the MMSI choose the text: 970, 972 and 974 name a
    // device whatever the status says, while 971 falls through to the text of status 14. In the
    // last row the expected value is invalid, which equals the lookup of a missing key, so the
    // caption must be there without any "sts".
    const Case cases[] = {
        {6, 970123456, 14, "Type of device", "AIS-SART"},
        {6, 972123456, 14, "Type of device", "AIS MOB"},
        {6, 974123456, 14, "Type of device", "EPIRB-AIS"},
        {6, 971123456, 14, "Type of device", "AIS-SART active"},  // other prefix: the status
        {2, 211000001, 5, "Nav.status", "Moored"},
        {2, 211000002, 12, "Nav.status", "Reserved"},
        {2, 211000003, 44, "Nav.status", "N/D"},  // a code without a text
        {2, 211000004, QVariant(), "Nav.status", QVariant()},
    };
    for (const Case& c : cases) {
        auto target = select(c.kind, c.mmsi);
        target->pinAttribute(TA_NavigationalStatus, c.status);
        const QVariantMap map = model->getSelectedTargetData();
        EXPECT_EQ(map.value("stsnam").toString(), c.caption) << c.mmsi;
        EXPECT_EQ(map.value("sts"), c.sts) << c.mmsi;
    }
    // A device whose MMSI cannot be read falls back to its status.
    auto device = select(6, 970000001);
    device->pinAttribute(TA_Mmsi, QVariant());
    device->pinAttribute(TA_NavigationalStatus, 14);
    EXPECT_EQ(model->getSelectedTargetData().value("sts").toString(), "AIS-SART active");
}

TEST_F(AisModelTest, TcpaTextOfAVessel)
{
    // Minutes are rounded to whole seconds before they are split: 59.999 min is 3599.94 s, which
    // becomes 3600 s and reads 60min 0sec, never 59min 60sec. Hours are not split off. The sign is
    // written apart from the number, since -0.5 min has a minute part of 0 that could not carry
    // it.
    const std::pair<double, const char*> cases[] = {
        {12.5, "12min 30sec"}, {0.0, "0min 0sec"},     {-2.5, "-2min 30sec"},
        {-0.5, "-0min 30sec"}, {59.999, "60min 0sec"}, {2.999, "3min 0sec"},
    };
    auto target = select(2);
    for (const auto& [minutes, text] : cases) {
        target->pinAttribute(TA_AisTcpa, minutes);
        EXPECT_EQ(model->getSelectedTargetData().value("tcpa").toString(), text) << minutes;
    }
    // An undefined TCPA leaves the key out, unlike the ARPA model, which gives the text N/D.
    target->pinAttribute(TA_AisTcpa, kNaN);
    EXPECT_FALSE(model->getSelectedTargetData().contains("tcpa"));
}

TEST_F(AisModelTest, AtonStatusPagesAddTheirOwnKeys)
{
    auto aton = select(7, 992570001);
    aton->pinAttribute(TA_AtonType, 20);
    // Attribute 52144 is the page number and decides which of the other attributes are shown. On
    // page 5 these are 52145 as "mon" and 52146 as "dir", each left out while it is not reported.
    aton->pinAttribute(52144, 5);
    aton->pinAttribute(52145, true);
    QVariantMap map = model->getSelectedTargetData();
    EXPECT_EQ(map.value("type").toString(), "Cardinal mark N");
    EXPECT_EQ(map.value("page").toInt(), 5);
    EXPECT_EQ(map.value("pageStr").toString(), "Mobile AtoN, movement");
    EXPECT_EQ(map.value("mon").toString(), "Monitored");
    EXPECT_FALSE(map.contains("dir"));  // 52146 not reported
    aton->pinAttribute(52146, 1);
    EXPECT_EQ(model->getSelectedTargetData().value("dir").toString(), "Off position, drifting");

    // Going to page 7 leaves 52145 and 52146 pinned, so the missing "mon" below shows that the
    // page hides it and not a lack of data.
    aton->pinAttribute(52144, 7);
    aton->pinAttribute(52132, 2);
    aton->pinAttribute(52133, 1);
    aton->pinAttribute(52134, 0);
    map = model->getSelectedTargetData();
    EXPECT_EQ(map.value("racon").toString(), "RACON operational");
    EXPECT_EQ(map.value("light").toString(), "Light on");
    EXPECT_EQ(map.value("hlth").toString(), "Good health");
    EXPECT_FALSE(map.contains("mon"));

    // All five attributes are still pinned here, but page 3 has no keys of its own beyond the
    // number and its text.
    aton->pinAttribute(52144, 3);
    map = model->getSelectedTargetData();
    EXPECT_EQ(map.value("page").toInt(), 3);
    EXPECT_TRUE(map.contains("pageStr"));
    for (const char* key : {"dir", "mon", "racon", "light", "hlth"})
        EXPECT_FALSE(map.contains(key)) << key;
}

TEST_F(AisModelTest, DictionaryLookupsAndTheirDefaults)
{
    EXPECT_EQ(model->getNavigationalStatusString(0), "Under way using engine");
    EXPECT_EQ(model->getNavigationalStatusString(16), "");  // unknown: empty, the list's end
    // The two lookups treat the same unknown code 16 differently. This one gives a text fit to
    // show, while the one above gives an empty string that callers can use to stop.
    EXPECT_EQ(model->getAtoNStatusString(TA_NavigationalStatus, 16), "N/D");
    EXPECT_EQ(model->getAtoNTypeString(31), "Light vessel, LANBY or rig");
    const QVariantMap types = model->getVisibleShipTypes();
    // Codes 20 to 99 inclusive make 80 entries, keyed by the code as a string.
    EXPECT_EQ(types.size(), 80);
    EXPECT_TRUE(types.contains("20") && types.contains("99") && !types.contains("19"));
    EXPECT_EQ(types.value("70").toString(), "Cargo");

    auto& dictionary = env->sdk->fakeDictionaryManager().fakeVesselDictionary();
    // Two failures are tried in turn: a dictionary that refuses to answer, then no dictionary
    // manager at all. The defaults must be the same as for an unknown code, and the list of types
    // must be empty and not partly filled.
    dictionary.setFailing(true);
    EXPECT_EQ(model->getNavigationalStatusString(0), "");
    EXPECT_EQ(model->getAtoNStatusString(TA_NavigationalStatus, 0), "N/D");
    EXPECT_TRUE(model->getVisibleShipTypes().isEmpty());
    dictionary.setFailing(false);
    env->sdk->setDictionaryManagerPresent(false);
    EXPECT_TRUE(model->getVisibleShipTypes().isEmpty());
    EXPECT_FALSE(env->logger->countContaining("nullptr") > 0);  // the lookups fail silently
}

TEST_F(AisModelTest, AtonByMmsiDeactivationAndTheRequestsForMore)
{
    // The vessel is selected last, so the first check below passes only if the question is
    // answered by MMSI and not from the selection.
    select(7, 992570001);
    select(2, 211000001);
    EXPECT_TRUE(model->isAisAtonByMmsi(992570001));
    EXPECT_FALSE(model->isAisAtonByMmsi(211000001));
    EXPECT_FALSE(model->isAisAtonByMmsi(123));  // the manager cannot answer
    env->sdk->setAisManagerPresent(false);
    EXPECT_FALSE(model->isAisAtonByMmsi(992570001));
    model->deactivateAllAisTargets();
    EXPECT_TRUE(env->logged("ais manager is nullptr"));
    env->sdk->setAisManagerPresent(true);
    model->deactivateAllAisTargets();
    // The log is not cleared between the two calls, so this line would also catch a failure
    // message from the call made without a manager. That call may report just the missing manager.
    EXPECT_FALSE(env->logged("deactivate all ais targets failed"));

    // More information goes to the targets table of the GUI root.
    model->openTargetDetailedInfoPage();
    EXPECT_FALSE(env->logged("targets table is nullptr"));
    model->initialize();
    EXPECT_FALSE(env->logged("settings is nullptr"));
}

// ---- own ship and the rendezvous

TEST_F(AisModelTest, OwnShipAsTheTransponderReportsIt)
{
    // Before the transponder is heard: nothing to show, and no error line each second.
    EXPECT_TRUE(model->getAisOwnshipData().isEmpty());
    EXPECT_TRUE(env->logged("failed to get ownship", 1));
    EXPECT_FALSE(env->logged("failed to get ownship", 4));

    auto own = env->sdk->fakeTargets().injectOwnShip(257999000);
    own->pinAttribute(TA_Mmsi, 257999000u);
    own->pinAttribute(TA_Name, "SKARVEL EXPLORER");
    // Course and heading are given different values so that a mix-up of the two fails the test.
    own->pinAttribute(TA_Cog, 97.5);
    own->pinAttribute(TA_Heading, 90.0);
    own->pinAttribute(TA_DimensionA, 40);
    own->pinAttribute(TA_Draught, 6.2);
    QVariantMap map = model->getAisOwnshipData();
    EXPECT_EQ(map.value("mmsi").toUInt(), 257999000u);
    EXPECT_EQ(map.value("name").toString(), "SKARVEL EXPLORER");
    EXPECT_EQ(map.value("cog").toDouble(), 97.5);  // course over ground, not the heading
    EXPECT_EQ(map.value("hdg").toDouble(), 90.0);
    EXPECT_EQ(map.value("ccrpA").toInt(), 40);
    // Arrival time and position source have not been pinned yet, and their keys stay out of the
    // map instead of holding a default.
    EXPECT_FALSE(map.contains("timeArrival"));
    EXPECT_FALSE(map.contains("src"));

    // A reported code without a known source, such as 15, reads N/D, whereas a source that is not
    // reported has no key at all.
    const std::pair<unsigned, const char*> sources[] = {
        {0, "N/D"}, {1, "N/D"}, {2, "GPS"}, {4, "GPS/GLONASS"}, {10, "Internal GNSS"}, {15, "N/D"}};
    for (const auto& [code, text] : sources) {
        own->pinAttribute(TA_PositionSource, code);
        EXPECT_EQ(model->getAisOwnshipData().value("src").toString(), text) << code;
    }

    // The arrival time needs all four parts. Three of them give no key, so a half-entered time is
    // never shown with a made-up minute.
    own->pinAttribute(TA_EtaMonth, 12);
    own->pinAttribute(TA_EtaDay, 31);
    own->pinAttribute(TA_EtaHour, 23);
    EXPECT_FALSE(model->getAisOwnshipData().contains("timeArrival"));  // the minute is missing
    own->pinAttribute(TA_EtaMinute, 59);
    EXPECT_EQ(model->getAisOwnshipData().value("timeArrival").toString(), "31.12 23:59");
    // One-digit values check the zero padding and the order: month 3, day 5, 7 h 0 min becomes
    // 05.03 07:00, the day first.
    own->pinAttribute(TA_EtaMonth, 3);
    own->pinAttribute(TA_EtaDay, 5);
    own->pinAttribute(TA_EtaHour, 7);
    own->pinAttribute(TA_EtaMinute, 0);
    EXPECT_EQ(model->getAisOwnshipData().value("timeArrival").toString(), "05.03 07:00");

    // Own ship's target is still injected, so the empty map comes from the missing manager alone.
    env->sdk->setAisManagerPresent(false);
    EXPECT_TRUE(model->getAisOwnshipData().isEmpty());
    EXPECT_TRUE(env->logged("ais manager is nullptr"));
}

TEST_F(AisModelTest, SendingToTheAisDevicesLogsOnlyItsFailures)
{
    model->sendDataToAisDevices();
    EXPECT_FALSE(env->logged("data server is nullptr"));
    EXPECT_FALSE(env->logged("failed to send data to AIS"));
}

// Without a started core: the sending, the rendezvous and the ARPA page's request for more.
TEST(AisModelWithoutCoreTest, FailuresAreLoggedAndTheRecordIsKept)
{
    // This environment has no started core, unlike the fixture's, so the data server and the GUI
    // are absent and the model has to report each of them.
    testsupport::HostEnv bare;
    AisModel lone;
    lone.sendDataToAisDevices();
    EXPECT_TRUE(bare.logged("data server is nullptr"));

    QSignalSpy received(&lone, &AisModel::rendezvousInfoReceived);
    RendezvousInfo info;
    info.id = 9;
    info.founded = true;
    // The record is stored before the GUI is looked up. The id can therefore be read back although
    // the hand-over fails, and the signal is not sent because no layer received the point.
    lone.setRendezvousInfo(info);
    EXPECT_EQ(lone.rendezvousInfo().id, 9u);
    EXPECT_EQ(received.count(), 0);
    EXPECT_TRUE(bare.logged("gui is nullptr"));
    EXPECT_FALSE(lone.centerToRendezvous());

    // Cleared so that the last check covers the radar model alone, which must stay silent when
    // there is no GUI to ask.
    bare.logger->clear();
    RadarTargetModel radar;
    radar.openTargetDetailedInfoPage();
    EXPECT_TRUE(bare.logger->lines().empty());
}

// The host's record names the ship and its warnings; CPA, TCPA, time and point are the target's
// and own ship's when the page reads them: the time now plus the TCPA, own ship that far ahead.
TEST_F(AisModelTest, RendezvousIsWorkedOutWhenItIsRead)
{
    constexpr int64_t kNowMs = 1700000000000;
    // A fixed clock makes the expected date exact. The clock gives milliseconds, while the
    // expected time below is built from whole seconds.
    model->setClock([] { return qint64(kNowMs); });
    sailEast();
    RendezvousInfo info;
    info.id = 0;
    info.founded = false;
    model->setRendezvousInfo(info);
    EXPECT_TRUE(model->getRendezvousInfo().isEmpty());
    EXPECT_FALSE(model->centerToRendezvous());  // nothing to centre on

    // The host's figures, all of them out of date.
    info.founded = true;
    info.id = 211000003;
    info.position = QGeoCoordinate(54.2, 3.3);
    // These figures differ from what the target and own ship give below, so any value copied from
    // the record instead of worked out shows up: CPA 0.25 here against 0.4 on the target.
    info.cpaDistance = 0.25;
    info.tcpaSeconds = 9999;
    info.dateTime = 1600000000;
    info.shipName = L"NORDKAP";
    auto ship = select(ATK_ClassA, 211000003);
    ship->pinAttribute(TA_AisCpa, 0.4);
    // The steps are checked on both sides. Up to and including 60 s the text is plain seconds, up
    // to and including 3600 s it is minutes and seconds, and above that hours and minutes with the
    // seconds dropped: 3661 s reads 1h 1m.
    const std::pair<uint64_t, const char*> times[] = {
        {0, "0s"}, {45, "45s"}, {60, "60s"}, {61, "1m 1sec"}, {3600, "60m 0sec"}, {3661, "1h 1m"}, {7200, "2h 0m"}};
    for (const auto& [seconds, text] : times) {
        // The target reports minutes, so 61 s goes in as 1.01666… and has to come back as 61 s.
        // Cutting off instead of rounding could lose a second.
        ship->pinAttribute(TA_AisTcpa, double(seconds) / 60.0);
        model->setRendezvousInfo(info);
        const QVariantMap map = model->getRendezvousInfo();
        EXPECT_EQ(map.value("TCPA").toString(), text) << seconds;
        EXPECT_EQ(map.value("CPA").toDouble(), 0.4) << seconds;
        EXPECT_EQ(
            map.value("DateTime").toString(),
            QDateTime::fromSecsSinceEpoch(kNowMs / 1000 + int64_t(seconds)).toLocalTime().toString("hh:mm dd/MM/yyyy"))
            << seconds;
        double lat = 0, lon = 0;
        // Distance run is speed times time in nautical miles, turned into metres: 3600 s at 12 kn
        // is 12 nautical miles, or 22224 m. The point lies on the geodesic that starts due east,
        // so its latitude moves slightly off 54°, and a plain step along the parallel would miss
        // the tolerance on the longer times.
        GeographicLib::Geodesic::WGS84().Direct(54.0, 3.0, 90.0, 12.0 * double(seconds) / 3600.0 * 1852.0, lat, lon);
        EXPECT_NEAR(map.value("LAT").toDouble(), lat, 1e-9) << seconds;
        EXPECT_NEAR(map.value("LON").toDouble(), lon, 1e-9) << seconds;
        EXPECT_FALSE(map.contains("NOTE"));
    }
    const struct
    {
        int a, b;
        bool warning;
    } warnings[] = {{1, 0, false}, {0, 3, false}, {2, 2, true}};
    // Both numbers must be non-zero for a warning. One alone, as in 1,0 or 0,3, gives none.
    for (const auto& w : warnings) {
        info.warningA = w.a;
        info.warningB = w.b;
        model->setRendezvousInfo(info);
        EXPECT_EQ(model->getRendezvousInfo().value("HAS_WARNING").toBool(), w.warning) << w.a << "," << w.b;
    }
    EXPECT_EQ(model->getRendezvousInfo().value("SHIP_NAME").toString(), "NORDKAP");
    // Centred on the point as it is now: 2 h at 12 kn east.
    EXPECT_TRUE(model->centerToRendezvous());
    QGeoCoordinate centre;
    ASSERT_TRUE(lookup::sdkScene("main")->getCenter(centre));
    EXPECT_NEAR(centre.longitude(), model->getRendezvousInfo().value("LON").toDouble(), 1e-9);
    // The target still has the 120 min of the last time above. That is 24 nautical miles, about
    // 0.68° of longitude at 54° N, which puts the centre near 3.68. The host's point at 3.3 would
    // fail.
    EXPECT_GT(centre.longitude(), 3.5);

    // Not found but with data: still centred on the host's point.
    info.founded = false;
    model->setRendezvousInfo(info);
    EXPECT_TRUE(model->centerToRendezvous());
    ASSERT_TRUE(lookup::sdkScene("main")->getCenter(centre));
    EXPECT_NEAR(centre.latitude(), 54.2, 1e-9);
}

// What cannot be worked out now is said, never shown from the host's record: on the page, on the
// chart (no point drawn) and by the centring.
TEST_F(AisModelTest, RendezvousThatCannotBeWorkedOutNowSaysWhy)
{
    sailEast();
    auto* layer = rendezvousLayer();
    ASSERT_TRUE(layer);
    auto ship = select(ATK_ClassA, 211000004);
    RendezvousInfo info;
    info.founded = true;
    info.id = 211000004;
    info.position = QGeoCoordinate(54.2, 3.3);
    info.cpaDistance = 0.25;
    info.tcpaSeconds = 600;
    info.shipName = L"NORDKAP";
    info.warningA = info.warningB = 1;

    struct Case
    {
        const char* what;
        std::function<void()> make;
        const char* note;
    };
    // The lambdas capture by reference, so they change the record and target used by the round
    // that calls them. Each spoils one input and leaves the others good.
    const Case cases[] = {
        {"the target gone", [&] { info.id = 211000099; }, "The target is no longer received"},
        {"no CPA", [&] { ship->pinAttribute(TA_AisCpa, QVariant()); }, "CPA and TCPA of the target are unknown"},
        {"TCPA undefined", [&] { ship->pinAttribute(TA_AisTcpa, kNaN); }, "CPA and TCPA of the target are unknown"},
        {"own speed unknown", [&] { lookup::ownShip()->setSog(kNaN); }, "CPA and TCPA of the target are unknown"},
        {"passed", [&] { ship->pinAttribute(TA_AisTcpa, -2.0); }, "The closest approach has passed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Everything a case may have spoiled is set right first. Without this the missing id of
        // the first case would carry over and every later note would say that the target is gone.
        info.id = 211000004;
        ship->pinAttribute(TA_AisCpa, 0.3);
        ship->pinAttribute(TA_AisTcpa, 5.0);
        lookup::ownShip()->setSog(12.0);
        c.make();
        model->setRendezvousInfo(info);
        const QVariantMap map = model->getRendezvousInfo();
        // The exact set is compared because a left-over CPA, time or coordinate beside the note
        // would be a stale figure shown as current.
        EXPECT_EQ(keys(map), (std::set<QString>{"NOTE", "SHIP_NAME", "HAS_WARNING"}));
        EXPECT_EQ(map.value("NOTE").toString(), c.note);
        ASSERT_TRUE(layer->rendezvous);
        // The host's record says it was found, but the layer is given one marked as not found,
        // which keeps the chart from drawing the host's old point.
        EXPECT_FALSE(layer->rendezvous->founded);
        EXPECT_FALSE(model->centerToRendezvous());
    }
}

// The chart's point is handed over again as own ship moves, once for the values of a fix.
TEST_F(AisModelTest, RendezvousPointFollowsOwnShipOnTheChart)
{
    sailEast();
    // This test relies on the model reacting to own ship without a new record, so the model is
    // initialised before own ship moves.
    model->initialize();
    auto* layer = rendezvousLayer();
    ASSERT_TRUE(layer);
    auto ship = select(ATK_ClassA, 211000005);
    ship->pinAttribute(TA_AisCpa, 0.3);
    ship->pinAttribute(TA_AisTcpa, 30.0);
    RendezvousInfo info;
    info.founded = true;
    info.id = 211000005;
    model->setRendezvousInfo(info);
    ASSERT_TRUE(layer->rendezvous && layer->rendezvous->founded);
    EXPECT_EQ(layer->rendezvous->tcpaSeconds, 1800u);

    // A fix: position, course and speed, the target's figures then.
    lookup::ownShip()->SetPosition(54.1, 3.0, 0, 0, 0, 0);
    lookup::ownShip()->setCog(0.0);
    lookup::ownShip()->setSog(10.0);
    ship->pinAttribute(TA_AisTcpa, 12.0);
    QCoreApplication::processEvents();
    ASSERT_TRUE(layer->rendezvous && layer->rendezvous->founded);
    double lat = 0, lon = 0;
    // 12 min at 10 kn is 2 nautical miles, here due north from the new position.
    GeographicLib::Geodesic::WGS84().Direct(54.1, 3.0, 0.0, 2.0 * 1852.0, lat, lon);
    EXPECT_NEAR(layer->rendezvous->position.latitude(), lat, 1e-9);
    EXPECT_NEAR(layer->rendezvous->position.longitude(), lon, 1e-9);
    EXPECT_EQ(layer->rendezvous->tcpaSeconds, 720u);

    // Once the host finds none, own ship's moves bring no point back.
    info.founded = false;
    model->setRendezvousInfo(info);
    lookup::ownShip()->SetPosition(54.11, 3.0, 0, 0, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(layer->rendezvous->founded);
}

TEST_F(AisModelTest, RendezvousReachesTheLayerBeforeItIsAnnounced)
{
    QSignalSpy received(model.get(), &AisModel::rendezvousInfoReceived);
    sailEast();
    auto ship = select(ATK_ClassA, 211000009);
    ship->pinAttribute(TA_AisCpa, 0.3);
    ship->pinAttribute(TA_AisTcpa, 1.5);
    RendezvousInfo info;
    info.id = 211000009;
    info.founded = true;
    // No rendezvous layer on the scene yet: kept, not announced, still given out.
    model->setRendezvousInfo(info);
    // A count of 0 means the signal waits for a layer that took the record. The page can still
    // read the rendezvous, and 1.5 min is 90 s, or 1m 30sec.
    EXPECT_EQ(received.count(), 0);
    EXPECT_EQ(model->getRendezvousInfo().value("TCPA").toString(), "1m 30sec");

    auto* layer = rendezvousLayer();
    ASSERT_TRUE(layer);
    // The check runs inside the signal, so it sees the layer as any listener would. Comparing
    // after the call could not tell which of the two steps came first.
    QObject::connect(model.get(), &AisModel::rendezvousInfoReceived,
                     [&] { EXPECT_TRUE(layer->rendezvous.has_value()); });
    model->setRendezvousInfo(info);
    ASSERT_EQ(received.count(), 1);
    EXPECT_TRUE(received[0][0].toBool());
    EXPECT_EQ(layer->rendezvous->id, 211000009u);
    info.founded = false;
    // A record marked as not found is announced as well, with false, so that listeners can
    // withdraw what they show.
    model->setRendezvousInfo(info);
    ASSERT_EQ(received.count(), 2);
    EXPECT_FALSE(received[1][0].toBool());
}

// ---- the ARPA panel's model

TEST_F(AisModelTest, ArpaTargetMapAndItsTcpaText)
{
    RadarTargetModel radar;
    EXPECT_TRUE(radar.getSelectedTargetData().isEmpty());
    EXPECT_TRUE(env->logged("selected target is nullptr"));

    // Rounding and sign follow the same rules as the AIS text, with spaces before the units:
    // -2.999 min is -179.94 s, which becomes -180 s and reads -3 min 0 sec.
    const std::pair<double, const char*> times[] = {
        {0.0, "0 min 0 sec"},     {12.5, "12 min 30 sec"},  {59.999, "60 min 0 sec"},
        {-0.25, "-0 min 15 sec"}, {-2.999, "-3 min 0 sec"}, {-2.5, "-2 min 30 sec"},
        {5.0, "5 min 0 sec"},     {-5.0, "-5 min 0 sec"},   {kNaN, "N/D"},
    };
    for (const auto& [minutes, text] : times)
        EXPECT_EQ(RadarTargetModel::tcpaText(minutes), text) << minutes;

    sim::InjectedTarget t;
    t.type = ITarget::Arpa;
    t.id = 4;
    t.position = QGeoCoordinate(54.1, 3.1);
    auto target = env->sdk->fakeTargets().inject(t);
    target->pinAttribute(TA_ArpaTcpa, 12.5);
    target->pinAttribute(TA_ArpaReference, true);
    target->pinAttribute(TA_ArpaReferenceValue, 2u);
    lookup::targets()->selectTargetInt(target);
    QVariantMap map = radar.getSelectedTargetData();
    EXPECT_EQ(map.value("number").toInt(), 4);
    EXPECT_EQ(map.value("Status").toUInt(), 3u);
    EXPECT_TRUE(map.value("isRef").toBool());
    EXPECT_EQ(map.value("tcpa").toString(), "12 min 30 sec");
    EXPECT_EQ(map.value("lat").toDouble(), 54.1);

    // A target that answers nothing: only the TCPA, not available.
    for (int code : {TA_Name, TA_ArpaNumber, TA_ArpaCpa, TA_Cog, TA_Sog, TA_TrueBearing, TA_RelativeBearing,
                     TA_Distance, TA_ArpaStatus, TA_ArpaReference, TA_ArpaReferenceValue, TA_ArpaTcpa})
        target->pinAttribute(code, QVariant());
    map = radar.getSelectedTargetData();
    // The position was given at injection and is not among the codes withdrawn above, so both
    // coordinates are taken out before the comparison.
    map.remove("lat");
    map.remove("lon");
    // The whole map is compared: an unreadable attribute must leave no key behind, not even one
    // with an empty value.
    EXPECT_EQ(map, (QVariantMap{{"tcpa", "N/D"}}));
}

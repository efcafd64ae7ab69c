// The route of every host event the module takes: one row per id, sending the payload fields
// that change what happens and checking the receiver's answer; a payload of another type
// reaches no receiver. A route broken in the event processor fails its row.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "FakeAlertsManager.h"
#include "FakeSensorManager.h"
#include "FakeServices.h"
#include "SceneFBO.h"
#include "common/CoreFixture.h"
#include "common/HostFixture.h"
#include "core/App.h"
#include "core/EventSenders.h"
#include "gui/GuiBase.h"
#include "korvel/bam/IAlertsManager.h"
#include "korvel/bridge/IBridgeModule.h"
#include "korvel/payloads/EventPayloads.h"
#include "korvel/sensors/SensorData.h"
#include "korvel/sensors/SensorEvents.h"
#include "korvel/sync/ISynchronizationPlugin.h"
#include "plugin/EventProcessor.h"
#include "plugin/Gui.h"
#include "chartdata/CertificatesWatcher.h"
#include "planning/RouteTransferModel.h"
#include "routes/VoyageProcessor.h"
#include "safety/AlertModel.h"
#include "system/ExternalDevices.h"
#include "widgets/WaterpostsModel.h"
#include "safety/SARModel.h"
#include "sensors/DataServer.h"
#include "FakeLogBook.h"
#include "sensors/MasterSlaveHandler.h"
#include "sensors/Sensors.h"
#include "sensors/SensorsListModel.h"
#include "sensors/SyncModel.h"
#include "shell/MessagesModel.h"
#include "shell/SystemStatusModel.h"
#include "targets/AisMessagesModel.h"
#include "core/Lookup.h"
#include "sdk/CustomLayers.h"
#include "sdk/ISDKScene.h"
#include "targets/AisModel.h"
#include "targets/RadarRecordModel.h"
#include "targets/RadarSensorSettingsModel.h"
#include "targets/UswRadioStationHandler.h"
#include "widgets/NavigationWidgetModel.h"
#include "common/TestSupport.h"

// Drives the event processor directly with numbered events and judges each one by the state its
// receiver ends up in and by a tally kept per receiver name. Qt signals tied to those names when
// the module starts raise the tally; rows whose effect has no watched signal set it themselves. A
// single table pairs each id with the code that sends and checks it. One test compares the table's
// ids with the ids the processor accepts, and another runs the rows from top to bottom on one
// started module, so a row may build on state left by a row above it.
ECS_STARTS_THREADS;

using korvel::event_dispatch::EventIdentity;
using namespace korvel::sensors;

namespace {

using korvel::ecs::gui::Gui;

// The module started on the stand-in host, its receivers watched.
struct Routing
{
    // Declared before the processor, so it is built first and destroyed after it.
    testsupport::HostEnv host;
    korvel::ecs::EventProcessorEcdis processor;
    // Borrowed from the host, as is gui below; both stay null until the constructor body has
    // started the core.
    korvel::ecs::App* app = nullptr;
    Gui* gui = nullptr;
    QTemporaryDir dir;
    // Tallies accumulate over the whole life of the object. Nothing resets them between rows, so a
    // row that needs an exact number compares with a value it read earlier or sets the entry
    // itself.
    std::map<std::string, int> reached;  // receiver → calls seen

    // Brings the module up in a fixed order: QML types, sensor configurations, core, master/slave
    // handler, and the signal counters last. Because watch() comes at the end, signals emitted
    // during start-up are not tallied, and it needs app and gui to be set already.
    Routing()
    {
        sim::registerEngineQmlTypes();
        // Later rows depend on these ids: 12 expects its write on bam-1, 17 names bam-1 as the
        // differing sensor, and 22 deletes echo-1, the only echo sounder.
        host.sensorManager->setConfigs({testsupport::sensor("bam-1", SensorType::Bam),
                                        testsupport::sensor("echo-1", SensorType::Echo, true, false)});
        host.initializeCore();
        app = host.app;
        // watch() calls through gui straight away, so this cast has to yield a real Gui.
        gui = qobject_cast<Gui*>(app->GetGui());
        app->GetMasterSlaveHandler()->initialize();
        watch();
    }

    // Ties one signal to one name in the tally. The lambda takes no parameters, which Qt allows
    // for a signal with any argument list, so the same helper fits all the receivers. A null
    // object is skipped, and its name then stays at zero.
    template<class Object, class Signal> void count(Object* object, Signal signal, const std::string& receiver)
    {
        if (object)
            QObject::connect(object, signal, [this, receiver] { ++reached[receiver]; });
    }

    // The names used here must match the receiver strings in the table letter for letter, since
    // the string is the only link between a signal and its row. Several ids may share a name, as
    // 47 and 56 do with radarMap.
    void watch()
    {
        auto* sensors = app->GetSensors();
        count(sensors, &korvel::ecs::sensorsProc::Sensors::sensorSwitched, "sensorSwitched");
        count(sensors, &korvel::ecs::sensorsProc::Sensors::sensorDataReceived, "sensorData");
        count(sensors, &korvel::ecs::sensorsProc::Sensors::sensorConfigChanged, "sensorConfig");
        count(sensors, &korvel::ecs::sensorsProc::Sensors::dataFromMasterAvaliableChanged, "fromMaster");
        count(app, &korvel::ecs::App::pluginReady, "pluginReady");
        count(app->GetVoyageProcessor(), &korvel::ecs::voyage::VoyageProcessor::isVoyageActivatedChanged, "voyage");
        count(app->GetMasterSlaveHandler(), &korvel::ecs::MasterSlaveHandler::isMasterChanged, "master");
        count(gui, &korvel::ecs::gui::GuiBase::openWidget, "openWidget");
        count(gui->alertModel(), &korvel::ecs::gui::AlertModel::mostDangerousAlertChanged, "alertList");
        count(gui->systemStatusModel(), &korvel::ecs::gui::SystemStatusModel::isAlertsSilencedChanged,
              "statusIndicators");
        count(gui->sensorsListModel(), &korvel::ecs::gui::SensorsListModel::sensorDiscrepancyChanged, "discrepancy");
        count(gui->navigationWidgetModel(), &korvel::ecs::gui::NavigationWidgetModel::sensorsStatusChanged, "troubles");
        count(gui->aisModel(), &korvel::ecs::gui::AisModel::rendezvousInfoReceived, "rendezvous");
        count(gui->radarSensorSettingsModel(), &korvel::ecs::gui::RadarSensorSettingsModel::radarsListChanged,
              "radarMap");
        count(gui->radarSensorSettingsModel(), &korvel::ecs::gui::RadarSensorSettingsModel::infoChanged, "radarInfo");
        count(gui->radarSensorSettingsModel(), &korvel::ecs::gui::RadarSensorSettingsModel::settingSaved,
              "radarSetting");
        count(gui->syncModel(), &korvel::ecs::gui::SyncModel::syncInProgressChanged, "sync");
        count(gui->sarModel(), &korvel::ecs::gui::SARModel::isMOBActiveChanged, "mob");
        count(gui->radarRecordModel(), &korvel::ecs::gui::RadarRecordModel::isRecordingChanged, "recording");
    }

    // Calls ProcessEvent directly, without asking isEventAcceptable first. Only the sender is
    // filled into the identity; the default differs from the module's own bridge name, which
    // matters to row 61. The std::any keeps the exact type passed in, so rows spell types out,
    // such as std::string instead of a bare literal.
    void send(int id, const std::any& payload, const std::string& sender = "other")
    {
        EventIdentity identity = EventIdentity::empty();
        identity.sender = sender;
        processor.ProcessEvent(id, identity, payload);
    }

    // Messages the GUI root shows.
    QStringList messages() const { return gui->messagesModel()->messageTexts(); }
    // Looks the name up without inserting it. A zero entry added by a mere query would make two
    // snapshots of the map unequal although no receiver was called.
    int at(const std::string& receiver) const
    {
        const auto it = reached.find(receiver);
        return it == reached.end() ? 0 : it->second;
    }
};

// One line of the routing table: the event id, how its arrival is recognised, and the code that
// proves it. The deliver function gets the shared Routing, so it sees what earlier rows changed.
struct Route
{
    int id;
    // What a call of the receiver is counted as; empty where the module has no receiver.
    std::string receiver;
    // False for the events whose payload is never read.
    bool readsPayload;
    // Sends the right payloads and checks what the receiver made of their fields.
    std::function<void(Routing&)> deliver;
};

// Builds the position fix that row 14 sends. The datatype tag and the concrete record have to
// agree, because that row casts the data back to GnssLatLon by reference, and a mismatch would
// throw.
SensorDataEvent position()
{
    SensorDataEvent event;
    event.dataType = SensorDatatype::GnssLatLon;
    auto record = std::make_shared<GnssLatLon>();
    record->latitude = 54.5;
    record->longitude = 3.0;
    event.data = record;
    event.source = "GPS1";
    return event;
}

// Built once on first use and shared by both tests. The order of rows is part of the contract: 8
// needs the post from 7, 24 clears the trouble from 23, 37 ends the voyage begun by 36, and 75
// stops the recording begun by 73.
const std::vector<Route>& routes()
{
    static const std::vector<Route> table = {
        // The water posts, in the order the data source answers.
        {6, "waterposts", true,
         [](Routing& r) {
             r.send(6, Credentials{"192.0.2.30:4610", "gauge", "demo"});
             EXPECT_EQ(r.gui->waterpostsModel()->address(), "192.0.2.30:4610");
             EXPECT_EQ(r.gui->waterpostsModel()->login(), "gauge");
             // No signal of this model is watched, so the row marks its own arrival once its
             // checks have run.
             ++r.reached["waterposts"];
         }},
        {7, "waterposts", true,
         [](Routing& r) {
             // The last value, 1.0, is what row 8 measures its water level against.
             r.send(7, std::vector<WaterPost>{{L"p1", L"Pier", 54.5, 3.0, 1.0}});
             EXPECT_EQ(r.gui->waterpostsModel()->postsList(), QStringList{"Pier"});
             // Without a started chart window the posts reach no layer; that is not this row's concern.
             r.host.logger->clear();
             ++r.reached["waterposts"];
         }},
        {8, "waterposts", true,
         [](Routing& r) {
             // Selects the post that row 7 delivered; the marks sent below carry the same id, p1.
             r.gui->waterpostsModel()->postSelected(0);
             WaterMarkInfo info;
             info.postId = L"p1";
             info.marks = {{3600, 3.5}};
             r.send(8, info);
             ASSERT_EQ(r.gui->waterpostsModel()->getMarks().size(), 1u);
             // The mark arrives as 3.5 and is read back as 2.5, that is 3.5 minus the 1.0 given
             // with the post in row 7.
             EXPECT_DOUBLE_EQ(r.gui->waterpostsModel()->getMarks()[0].level, 2.5);
             ++r.reached["waterposts"];
         }},
        {9, "waterposts", true,
         [](Routing& r) {
             // Both outcomes are sent, so a receiver that ignored the status and merely noted the
             // event would fail one of the two checks.
             r.send(9, Status::Connected);
             EXPECT_TRUE(r.gui->waterpostsModel()->waterpostsConnect());
             r.send(9, Status::Timeout);
             EXPECT_FALSE(r.gui->waterpostsModel()->waterpostsConnect());
             ++r.reached["waterposts"];
         }},
        {10, "waterposts", true,
         [](Routing& r) {
             r.send(10, true);
             EXPECT_TRUE(r.app->GetExternalDevices()->openConnections().contains("WaterpostsDevice"));
             r.send(10, false);
             EXPECT_FALSE(r.app->GetExternalDevices()->openConnections().contains("WaterpostsDevice"));
             ++r.reached["waterposts"];
         }},
        {11, "alertList", true,
         [](Routing& r) {
             auto alert = r.host.alerts->preload("Anchor watch", 3031, 2);
             r.host.alerts->silenceAll();
             // The list rebuilds on its own turn of the event loop: only its turn is taken here.
             const auto rebuild = [&r] { QCoreApplication::sendPostedEvents(r.gui->alertModel(), QEvent::MetaCall); };
             // Takes any rebuild already queued by the preparation above, so that the tallies read
             // next are a settled baseline.
             rebuild();
             const int list = r.at("alertList"), status = r.at("statusIndicators");
             // An update of an alert's text (kind 1) leaves the status indicators alone.
             r.send(11, korvel::bam::AlertEventInfo{korvel::bam::ReasonUpdated, alert});
             rebuild();
             EXPECT_EQ(r.at("alertList"), list + 1);
             EXPECT_EQ(r.at("statusIndicators"), status);
             // The same alert with another reason moves both tallies: the list goes from list + 1
             // to list + 2, and the status indicators change for the first time since the
             // baseline.
             r.send(11, korvel::bam::AlertEventInfo{korvel::bam::ReasonRaised, alert});
             rebuild();
             EXPECT_EQ(r.at("alertList"), list + 2);
             EXPECT_EQ(r.at("statusIndicators"), status + 1);

             // A distress alarm acknowledged reaches the radio station's targets: the SOS banner
             // stops flashing.
             auto* usw = r.app->GetUswRadioStationHandler();
             // The number given here returns in the alert's source: 257400001 is looked up below
             // as USW257400001 with alert id 3097.
             auto call = std::make_shared<DistressInfo>();
             call->mmsi = 257400001;
             call->natureCode = 1;
             call->callCode = "12";
             call->latDegrees = 54;
             call->lonDegrees = 3;
             SensorDataEvent event;
             event.dataType = SensorDatatype::DistressInfo;
             event.data = call;
             // Handed to the handler directly, not sent as an event, because the call is only the
             // preparation for the acknowledgement under test.
             usw->addDistressInfo(event);
             ASSERT_EQ(usw->property("distressUnacknowledged"), QVariant(true));
             const auto distress = r.host.alerts->alert("USW257400001", 3097);
             ASSERT_TRUE(distress);
             // Changes the alert in the fake manager only. The handler still reports the distress
             // as unacknowledged until event 11 carries the news, which the checks on either side
             // of the send show.
             r.host.alerts->acknowledge(distress->key());
             EXPECT_EQ(usw->property("distressUnacknowledged"), QVariant(true)) << "not told yet";
             r.send(11, korvel::bam::AlertEventInfo{korvel::bam::ReasonAcknowledged, distress});
             EXPECT_EQ(usw->property("distressUnacknowledged"), QVariant(false));
         }},
        {12, "bam", true,
         [](Routing& r) {
             r.send(12, std::string("$EIALR,,,,*00"));
             const auto writes = r.host.sensorManager->writes();
             // Exactly one write is expected at this point, so a row placed above this one must
             // not write to a sensor.
             ASSERT_EQ(writes.size(), 1u);
             EXPECT_EQ(writes[0].sensorId, "bam-1");
             EXPECT_EQ(writes[0].data, "$EIALR,,,,*00");
             ++r.reached["bam"];
         }},
        {13, "sensorSwitched", true,
         [](Routing& r) {
             // Ties the connection to this row. When the context goes out of scope the connection
             // is cut, so the lambda cannot run in a later row with a reference to the dead local
             // string.
             QObject context;
             std::string source;
             QObject::connect(r.app->GetSensors(), &korvel::ecs::sensorsProc::Sensors::sensorSwitched, &context,
                              [&](const SwitchSensor& s) { source = s.source; });
             // The two names differ on purpose: the check tells the fourth value, GPS2, apart from
             // the third.
             r.send(13, SwitchSensor{SensorType::Position, SensorDatatype::GnssLatLon, "GPS1", "GPS2"});
             EXPECT_EQ(source, "GPS2");
         }},
        {14, "sensorData", true,
         [](Routing& r) {
             // As in row 13, the context ends the connection before latitude goes out of scope.
             QObject context;
             double latitude = 0;
             QObject::connect(
                 r.app->GetSensors(), &korvel::ecs::sensorsProc::Sensors::sensorDataReceived, &context,
                 [&](const SensorDataEvent& e) { latitude = dynamic_cast<const GnssLatLon&>(*e.data).latitude; });
             r.send(14, position());
             EXPECT_DOUBLE_EQ(latitude, 54.5);
         }},
        {16, "receivedRoute", true,
         [](Routing& r) {
             // Creates an empty file that really exists at the path the event will name; its
             // content plays no part in the checks.
             QFile file(r.dir.filePath("Harbour.rtz"));
             file.open(QIODevice::WriteOnly);
             file.close();
             SensorBinaryDataEvent event;
             event.path = file.fileName().toStdString();
             event.properties[MEIProperty::SenderSfi] = std::string("II0002");
             event.properties[MEIProperty::MimeType] = std::string("application/zip");
             // The block number shows up in hexadecimal behind an N: 26 is 1a, so the block id
             // checked below is N1a.
             event.properties[MEIProperty::BlockNumber] = uint32_t(26);
             // Compared as a difference, so routes already in the model would not upset the check.
             const int before = r.gui->routeTransferModel()->rowCount();
             r.send(16, event);
             ASSERT_EQ(r.gui->routeTransferModel()->rowCount(), before + 1);
             const auto& received = r.gui->routeTransferModel()->receivedRoutes().front();
             EXPECT_EQ(received.SenderSfi, "II0002");
             EXPECT_EQ(received.BlockId, "N1a");
             EXPECT_TRUE(received.IsZipped);
             EXPECT_EQ(received.TransferStatus, -1);
             // The arrival is a normal event: logged as information, not as an error.
             EXPECT_TRUE(r.host.logger->contains("GET ROUTE  FROM SFI II0002", 2));
             r.host.logger->clear();
             ++r.reached["receivedRoute"];
         }},
        {17, "discrepancy", true,
         [](Routing& r) {
             SensorDataDifferenceEvent event;
             // The event carries the datatype as a plain int, hence the cast from the enum.
             event.dataType = static_cast<int>(SensorDatatype::CompassHeading);
             event.sensorId = "bam-1";
             r.send(17, event);
         }},
        {18, "vdrTransfer", true,
         [](Routing& r) {
             const QString file = r.dir.filePath("vdr.bin");
             QFile(file).open(QIODevice::WriteOnly);
             // Two transfers wait, numbered 7 and 8. The status sent below names 7, so only that
             // entry may go, and its file with it, while 8 has to remain.
             r.app->GetDataServer()->addPendingVdrTransfer(7, file);
             r.app->GetDataServer()->addPendingVdrTransfer(8, file + ".other");
             r.send(18, SensorWriteStatus{7, true, {}});
             // The message number picks the transfer.
             EXPECT_EQ(r.app->GetDataServer()->pendingVdrTransfers().count(7), 0u);
             EXPECT_EQ(r.app->GetDataServer()->pendingVdrTransfers().count(8), 1u);
             EXPECT_FALSE(QFile::exists(file));
             ++r.reached["vdrTransfer"];
         }},
        // The sensors list takes the port status and does nothing with it.
        {19, "", true, [](Routing& r) { r.send(19, std::string("COM1 open")); }},
        {20, "sensorConfig", true, [](Routing& r) { r.send(20, testsupport::sensor("gps-2", SensorType::Position)); }},
        {22, "echoDeleted", true,
         [](Routing& r) {
             // Only the deletion of an echo sounder matters: with none left the depth alerts end.
             const auto ended = [&r] { r.reached["echoDeleted"] = int(r.host.alerts->count("terminate", 3025)); };
             // Deleting a position sensor must end nothing, so the number of terminate calls for
             // alert 3025 is still 0. The deletion of echo-1 that follows brings it to exactly 1.
             r.send(22, SensorInfo{SensorType::Position, "gps-2", "GPS 2"});
             ended();
             EXPECT_EQ(r.at("echoDeleted"), 0);
             r.send(22, SensorInfo{SensorType::Echo, "echo-1", "Echo"});
             ended();
             EXPECT_EQ(r.at("echoDeleted"), 1);
         }},
        {23, "troubles", true,
         [](Routing& r) {
             // Leaves one trouble in the model for row 24 to remove.
             r.send(23, SensorTrouble{"GPS1", 3, SensorDatatype::GnssLatLon, "GGA"});
             ASSERT_EQ(r.gui->navigationWidgetModel()->troubles().size(), 1u);
             EXPECT_EQ(r.gui->navigationWidgetModel()->troubles().front().kind, 3);
         }},
        {24, "troubles", true,
         [](Routing& r) {
             // Carries the same four values as the trouble raised in row 23; afterwards the list
             // must be empty.
             r.send(24, SensorTrouble{"GPS1", 3, SensorDatatype::GnssLatLon, "GGA"});
             EXPECT_TRUE(r.gui->navigationWidgetModel()->troubles().empty());
         }},
        {36, "voyage", true,
         [](Routing& r) {
             // The result is given by its number; with 0 the voyage counts as activated.
             r.send(36, static_cast<StartVoyageResult>(0));
             EXPECT_TRUE(r.app->GetVoyageProcessor()->isVoyageActivated());
         }},
        {37, "voyage", false,
         [](Routing& r) {
             // Only meaningful while the voyage from row 36 is active, since the check looks for
             // the change back to inactive.
             r.send(37, std::any());
             EXPECT_FALSE(r.app->GetVoyageProcessor()->isVoyageActivated());
         }},
        {38, "atonRead", true,
         [](Routing& r) {
             // An aid to navigation's text stands unread on its target until the officer read it.
             auto logBook = std::make_shared<sim::FakeLogBook>();
             // Installed for this row alone and taken out again at its end, so later rows run
             // without a log book.
             r.app->setLogBook(logBook);
             sim::InjectedTarget aton;
             aton.id = 992570001;
             aton.kind = ATK_RealAton;
             aton.position = QGeoCoordinate(54.5, 3.0);
             const auto target = r.host.sdk->fakeTargets().inject(aton);
             AisTextMessage text;
             // Must equal the id of the injected target, because the unread mark is looked up on
             // that target afterwards.
             text.sourceMmsi = 992570001;
             text.text = "LIGHT UNLIT";
             text.messageNumber = 14;
             ASSERT_TRUE(r.gui->aisMessagesModel()->addNewMessage(text));
             // The number names the station whose text was read.
             r.send(38, 992570001u);
             QVariant unread;
             ASSERT_TRUE(target->getAttributeValue(TA_UnreadMessages, unread));
             // Turns the mark into a tally: still unread gives 0 and fails the row's receiver
             // check, read gives 1 and passes.
             r.reached["atonRead"] = unread.toBool() ? 0 : 1;
             r.send(38, 992570001u);  // read already: nothing more
             r.app->setLogBook({});
         }},
        {39, "rendezvous", true,
         [](Routing& r) {
             // Announced once the chart's rendezvous layer took the record.
             if (ISDKScene* main = korvel::ecs::lookup::sdkScene("main"))
                 main->addCustomLayer(CLT_Rendezvous);
             RendezvousInfo info;
             info.id = 5;
             info.cpaDistance = 0.4;
             r.send(39, info);
             EXPECT_DOUBLE_EQ(r.gui->aisModel()->rendezvousInfo().cpaDistance, 0.4);
         }},
        {41, "certificates", false,
         [](Routing& r) {
             // The event has no payload to read, so an empty std::any is enough, and the
             // wrong-type probe is skipped for such rows.
             r.send(41, std::any());
             EXPECT_TRUE(r.app->certificatesWatcher()->isRunning());
             ++r.reached["certificates"];
         }},
        {42, "routeCheck", false,
         [](Routing& r) {
             r.send(42, std::any());
             const auto calls = r.host.routesDb->database()->calls();
             // Counts by name among all recorded calls and wants exactly one, so a second reset
             // anywhere earlier in the run would fail here too.
             EXPECT_EQ(std::count(calls.begin(), calls.end(), "resetAllRouteStatuses"), 1);
             ++r.reached["routeCheck"];
         }},
        // The module's own exit request coming back: no handler of its own.
        {43, "", false, [](Routing& r) { r.send(43, std::any()); }},
        {46, "pluginReady", true,
         [](Routing& r) {
             QObject context;
             std::string name;
             QObject::connect(r.app, &korvel::ecs::App::pluginReady, &context,
                              [&](const InterfaceInfo& info) { name = info.name; });
             r.send(46, InterfaceInfo{"1", "id", "IRadar", "v1.0.0", "radar", {}});
             EXPECT_EQ(name, "IRadar");
         }},
        {47, "radarMap", true,
         [](Routing& r) {
             // The outer key is a radar index and the inner key a setting name; the current
             // radar's number sits under the outer key -1.
             QMap<int, QMap<QString, QVariant>> map;
             map[-1][korvel::ecs::gui::RadarSensorSettingsModel::key(
                 korvel::ecs::gui::RadarSensorSettingsModel::RadarCurrentId)] = 2;
             r.send(47, map);
             EXPECT_EQ(r.gui->radarSensorSettingsModel()->currentRadarIndex(), 2);
         }},
        {52, "", false, [](Routing& r) { r.send(52, std::any()); }},
        {53, "", true, [](Routing& r) { r.send(53, 5); }},
        {55, "radarInfo", true,
         [](Routing& r) {
             // The tally only shows that the signal fired. The spy also keeps its arguments, so
             // the three fields can be checked one by one and in order.
             QSignalSpy spy(r.gui->radarSensorSettingsModel(),
                            &korvel::ecs::gui::RadarSensorSettingsModel::infoChanged);
             r.send(55, RadarSettingMsg{1, 1111, QVariant(12.5)});
             ASSERT_EQ(spy.count(), 1);
             EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
             EXPECT_EQ(spy.at(0).at(1).toInt(), 1111);
             EXPECT_EQ(spy.at(0).at(2), QVariant(12.5));
         }},
        {56, "radarMap", true,
         [](Routing& r) {
             QMap<int, QMap<QString, QVariant>> map;
             // Uses 3 where row 47 used 2, so the index read below can only come from this event.
             map[-1][korvel::ecs::gui::RadarSensorSettingsModel::key(
                 korvel::ecs::gui::RadarSensorSettingsModel::RadarCurrentId)] = 3;
             r.send(56, map);
             EXPECT_EQ(r.gui->radarSensorSettingsModel()->currentRadarIndex(), 3);
         }},
        {57, "radarSetting", true,
         [](Routing& r) {
             QSignalSpy spy(r.gui->radarSensorSettingsModel(),
                            &korvel::ecs::gui::RadarSensorSettingsModel::settingSaved);
             r.send(57, RadarSettingMsg{2, 1032, QVariant(true)});
             ASSERT_EQ(spy.count(), 1);
             EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
             EXPECT_EQ(spy.at(0).at(1).toInt(), 1032);
         }},
        {59, "sync", true,
         [](Routing& r) {
             korvel::sync::SyncProcessStatusStruct status;
             status.status = korvel::sync::SyncProcessStatusStruct::InProgress;
             r.send(59, status);
             EXPECT_TRUE(r.gui->syncModel()->syncInProgress());
         }},
        {60, "openWidget", true,
         [](Routing& r) {
             QSignalSpy spy(r.gui, &korvel::ecs::gui::GuiBase::openWidget);
             // The text is translated on the way: PWR_PRESSED goes in and the widget asked for is
             // OffDialog.
             r.send(60, std::string("PWR_PRESSED"));
             ASSERT_EQ(spy.count(), 1);
             EXPECT_EQ(spy.at(0).at(0).toString(), "OffDialog");
         }},
        {61, "master", true,
         [](Routing& r) {
             BridgeEvent event;
             event.type = static_cast<int32_t>(BridgeEventType::RoleAssigned);
             event.result = true;
             // Our own messages come back with our name and are not handled.
             r.reached["master"] = 0;
             // The tally was set to zero just above, so any role change from before this row is
             // forgotten and the receiver check needs a new one.
             r.send(61, event, korvel::ecs::kBridgeSenderName);
             EXPECT_FALSE(r.app->GetMasterSlaveHandler()->isMaster());
             // The very same event under the default sender name now takes effect, which shows
             // that the sender alone decided the first outcome.
             r.send(61, event);
             EXPECT_TRUE(r.app->GetMasterSlaveHandler()->isMaster());
         }},
        {65, "mob", true,
         [](Routing& r) {
             r.send(65, MobEvent{59.5, 10.25, true});
             EXPECT_TRUE(r.gui->sarModel()->isMOBActive());
             EXPECT_EQ(r.host.sdk->fakeOwnShipManager().mobMark(), QGeoCoordinate(59.5, 10.25));
             // The flag decides, not the coordinates: with false the mark is withdrawn.
             r.send(65, MobEvent{0, 0, false});
             EXPECT_FALSE(r.gui->sarModel()->isMOBActive());
         }},
        {66, "fromMaster", true,
         [](Routing& r) {
             // Tells three cases apart: no entry, true and false. The second check below therefore
             // demands that the entry stays in the map with false, not that it disappears.
             const auto supplied = [&r] {
                 const auto map = r.app->GetSensors()->getDataFromMasetrAvaliable();
                 const auto it = map.find(SensorDatatype::CompassHeading);
                 return it == map.end() ? std::optional<bool>() : std::optional<bool>(it->second);
             };
             r.send(66, SensorStatusEvent{SensorDatatype::CompassHeading, true});
             EXPECT_EQ(supplied(), std::optional<bool>(true));
             r.send(66, SensorStatusEvent{SensorDatatype::CompassHeading, false});
             EXPECT_EQ(supplied(), std::optional<bool>(false));
         }},
        {70, "navtexMessage", false,
         [](Routing& r) {
             r.send(70, std::any());
             EXPECT_TRUE(r.messages().contains("NAVTEX message received"));
             ++r.reached["navtexMessage"];
         }},
        {73, "recording", true,
         [](Routing& r) {
             r.send(73, std::filesystem::path("/var/radar/record-1"));
             EXPECT_TRUE(r.gui->radarRecordModel()->isRecording());
             EXPECT_EQ(r.gui->radarRecordModel()->recordingPath(), "/var/radar/record-1");
         }},
        {75, "recording", false,
         [](Routing& r) {
             // Row 73 left a recording running; this event has to end it.
             r.send(75, std::any());
             EXPECT_FALSE(r.gui->radarRecordModel()->isRecording());
         }},
    };
    return table;
}

// Checks the accepted list against the table in both directions over -200 to 200: an accepted id
// without a row fails, and so does a row whose id is refused. Id 69 has no row, so it must be
// refused even though ProcessEvent handles it. Whoever adds an accepted id has to add a row as
// well.
TEST(EventRouting, EveryAcceptedIdHasItsRow)
{
    korvel::ecs::EventProcessorEcdis processor;
    std::set<int> rows;
    for (const Route& route : routes())
        rows.insert(route.id);
    for (int id = -200; id <= 200; ++id)
        EXPECT_EQ(processor.isEventAcceptable(id), rows.count(id) == 1) << id;
}

// Runs the whole table on one Routing. Each row that reads its payload is first sent a wrong type
// and must leave the tallies untouched; then its own delivery runs, the receiver must have been
// counted, and nothing serious may have been logged.
TEST(EventRouting, EachEventReachesItsReceiverWithTheFieldsThatMatter)
{
    Routing r;
    for (const Route& route : routes()) {
        // Adds the event number to any failure reported inside this turn, which the shared lambdas
        // and helpers would not show by themselves.
        SCOPED_TRACE("event " + std::to_string(route.id));
        // Another payload type is dropped before any receiver.
        if (route.readsPayload) {
            const auto before = r.reached;
            // No row expects a float, so this value is the wrong type for all of them.
            r.send(route.id, std::any(2.5f));
            EXPECT_EQ(r.reached, before);
        }

        // Drops whatever the rejected payload caused to be logged, so the check at the end sees
        // only the messages of the real delivery.
        r.host.logger->clear();
        // A failed ASSERT inside a row returns from its lambda only. The loop goes on with the
        // remaining rows, and a row that marks its tally on its last line is then left unmarked.
        route.deliver(r);
        if (!route.receiver.empty()) {
            EXPECT_GE(r.at(route.receiver), 1) << route.receiver;
        }
        // The right payload is taken without complaint.
        EXPECT_EQ(coretest::countAtLeast(*r.host.logger, 4), 0u);
    }
}

// Handled, though no dispatcher that honours the accepted list delivers it.
TEST(EventRouting, MasterChartUpdateIsShown)
{
    // A fresh module, so the message looked for cannot stem from another test.
    Routing r;
    r.send(69, std::any());
    EXPECT_TRUE(r.messages().contains("ENCs collection has been updated on the master"));
}

}  // namespace

/*
 * Turns numbered host events into calls on the core's services and the GUI's models.
 * isEventAcceptable answers from a table built out of kAccepted; ProcessEvent works from its own
 * switch, so an id to be both asked for and handled needs a place in each. A case typically checks
 * the payload's type, looks up its receiver through the application or its GUI root, and calls it
 * directly. Receivers may be absent at any time, so each is tested before use and the event is
 * otherwise dropped, in most cases without a log line.
 */
#include "plugin/EventProcessor.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

#include <array>
#include <exception>
#include <filesystem>
#include <string>

#include "core/App.h"
#include "core/EventSenders.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "plugin/Gui.h"
#include "korvel/bam/IAlertsManager.h"
#include "korvel/bridge/IBridgeModule.h"
#include "korvel/event_dispatch/Events.h"
#include "korvel/payloads/EventPayloads.h"
#include "korvel/sensors/SensorData.h"
#include "korvel/sensors/SensorEvents.h"
#include "korvel/sync/ISynchronizationPlugin.h"

#include "chartdata/CertificatesWatcher.h"
#include "planning/RouteTransferModel.h"
#include "safety/AlertModel.h"
#include "safety/EchoSounderDiagramModel.h"
#include "safety/SARModel.h"
#include "sensors/SensorsListModel.h"
#include "sensors/SyncModel.h"
#include "shell/SystemStatusModel.h"
#include "targets/AisMessagesModel.h"
#include "targets/AisModel.h"
#include "targets/RadarRecordModel.h"
#include "targets/RadarSensorSettingsModel.h"
#include "targets/TargetsTableModel.h"
#include "targets/UswRadioStationHandler.h"
#include "widgets/NavigationWidgetModel.h"
#include "widgets/NavtexModel.h"
#include "widgets/WaterpostsModel.h"
#include "routes/Routes.h"
#include "routes/VoyageProcessor.h"
#include "sensors/DataServer.h"
#include "sensors/MasterSlaveHandler.h"
#include "sensors/Sensors.h"
#include "system/ExternalDevices.h"

namespace korvel::ecs {

using korvel::event_dispatch::EventIdentity;

namespace {

// Receivers take the payload by reference: it is read in place, never copied, per event.
template<class T, class Deliver> void unpackTo(const std::any& payload, const char* failure, Deliver deliver)
{
    // Given a pointer, any_cast returns null for an empty payload or another type instead of
    // throwing. The type must match exactly; nothing is converted. The result points into the
    // payload, so a receiver that wants to keep the record must copy it.
    const T* record = std::any_cast<T>(&payload);
    if (!record) {
        LOG_E << failure;
        return;
    }
    // Called before unpackTo returns, which is why the callers' lambdas can capture their locals
    // by reference.
    deliver(*record);
}

// The ids the module takes from the bus; 52 and 53 have no name.
constexpr Events kAccepted[] = {
    Events::WaterpostsCredentials,
    Events::WaterpostsList,
    Events::WaterpostsWaterMarks,
    Events::WaterpostsConnectionStatus,
    Events::WaterpostsNetworkingStatus,
    Events::AlertsChanged,
    Events::SendToBam,
    Events::SensorSwitched,
    Events::SensorData,
    Events::SensorBinaryData,
    Events::SensorDataDifference,
    Events::SensorWriteStatus,
    Events::PortConnectionStatus,
    Events::SensorConfigChanged,
    Events::SensorDeleted,
    Events::SensorTroubleAdded,
    Events::SensorTroubleRemoved,
    Events::VoyageActivated,
    Events::VoyageDeactivated,
    Events::AtonMessageRead,
    Events::RendezvousInfo,
    Events::CertificatesChanged,
    Events::RoutesCheckReset,
    Events::ExitApplication,
    Events::PluginReady,
    Events::RadarSettingsMap,
    static_cast<Events>(52),
    static_cast<Events>(53),
    Events::RadarInfo,
    Events::RadarSettingsMapUpdate,
    Events::RadarSetting,
    Events::SyncStatus,
    Events::ExternalButton,
    Events::Bridge,
    Events::ManOverboard,
    Events::MasterDataAvailability,
    Events::NavtexMessageReceived,
    Events::RadarRecordStarted,
    Events::RadarRecordStopped,
};

// The dispatcher asks before every event: a table lookup rather than a search of the list.
constexpr int kIdLimit = 128;
// Built at compile time: an accepted id of 128 or more would index past the array, which a
// constant expression does not allow, so the build fails instead of the lookup. Entries not named
// in the list stay false.
constexpr std::array<bool, kIdLimit> kAcceptedById = [] {
    std::array<bool, kIdLimit> table{};
    for (Events id : kAccepted)
        table[static_cast<size_t>(id)] = true;
    return table;
}();

}  // namespace

bool EventProcessorEcdis::isEventAcceptable(int id) const
{
    // The range is tested before the index is used: -100 and 128 are both refused without touching
    // the table.
    return id >= 0 && id < kIdLimit && kAcceptedById[static_cast<size_t>(id)];
}

// Returns true on every path, also for an unknown id, a payload of the wrong type or a missing
// receiver. The result therefore does not tell whether anything was delivered. Exceptions from
// receivers pass through to the caller, except where a case catches them itself.
bool EventProcessorBase::ProcessEvent(int id, const EventIdentity& identity, const std::any& payload)
{
    App* app = nullptr;
    // Settles the ids that need no application before the instance is fetched. -100, -50 and 52
    // are taken and nothing is done with them.
    switch (id) {
    case -100:
    case -50:
    case 52: return true;
    case 53: {
        // Carries a bare number nothing here uses; only its type is checked.
        if (!std::any_cast<int>(&payload))
            LOG_E << "cast error";
        return true;
    }
    default: app = App::GetInstance(); break;
    }
    // The application's GUI root holds the view models the events go to.
    auto* gui = qobject_cast<gui::Gui*>(app ? app->GetGui() : nullptr);

    // The cast does not check that the number has a name; one without a case ends in the default
    // branch and is logged.
    switch (static_cast<Events>(id)) {
    case Events::WaterpostsCredentials:
        // Here and in the four waterposts cases that follow, a payload of the wrong type is
        // dropped silently, unlike in most cases further down. The first any_cast tests the type,
        // the second reads the value.
        if (auto* posts = gui ? gui->waterpostsModel() : nullptr; posts && std::any_cast<Credentials>(&payload))
            posts->setCredentials(*std::any_cast<Credentials>(&payload));
        break;
    case Events::WaterpostsList:
        if (auto* posts = gui ? gui->waterpostsModel() : nullptr;
            posts && std::any_cast<std::vector<WaterPost>>(&payload))
            posts->setPosts(*std::any_cast<std::vector<WaterPost>>(&payload));
        break;
    case Events::WaterpostsWaterMarks:
        if (auto* posts = gui ? gui->waterpostsModel() : nullptr; posts && std::any_cast<WaterMarkInfo>(&payload))
            posts->setWaterMarks(*std::any_cast<WaterMarkInfo>(&payload));
        break;
    case Events::WaterpostsConnectionStatus:
        if (auto* posts = gui ? gui->waterpostsModel() : nullptr; posts && std::any_cast<Status>(&payload))
            posts->connectionStatusChanged(*std::any_cast<Status>(&payload));
        break;
    case Events::WaterpostsNetworkingStatus:
        // The payload must hold a real bool: an int of 1 does not match and is dropped, not read
        // as true.
        if (auto* posts = gui ? gui->waterpostsModel() : nullptr; posts && std::any_cast<bool>(&payload))
            posts->networkingStatusChanged(*std::any_cast<bool>(&payload));
        break;
    case Events::AlertsChanged: {
        const auto* info = std::any_cast<korvel::bam::AlertEventInfo>(&payload);
        if (!info) {
            LOG_D << "Error: alert_changed cast error";
            break;
        }
        // One event feeds up to four receivers. Each is looked up and tested by itself, so a
        // missing model does not keep the others from hearing of the change.
        if (auto* alerts = gui ? gui->alertModel() : nullptr)
            alerts->onAlertsChanged(*info);
        // A distress alarm acknowledged: the SOS banner stops flashing.
        if (auto* usw = app ? app->GetUswRadioStationHandler() : nullptr)
            usw->alertsChanged();
        // The targets behind the alerts are marked whatever the table's refresh interval.
        if (auto* table = gui ? gui->targetsTableModel() : nullptr)
            table->alertsChanged();
        // An update of an alert's text leaves the status indicators alone.
        if (info->reason != korvel::bam::ReasonUpdated) {
            if (auto* status = gui ? gui->systemStatusModel() : nullptr)
                status->alertsChanged();
        }
        break;
    }
    case Events::SendToBam: {
        const auto* text = std::any_cast<std::string>(&payload);
        if (!text) {
            LOG_E << "cast error";
            break;
        }
        if (DataServer* server = app ? app->GetDataServer() : nullptr)
            server->sendDataToBam(*text);
        break;
    }
    // Both a wrong payload and missing sensors are logged, with different texts.
    case Events::SensorSwitched: {
        const auto* sw = std::any_cast<korvel::sensors::SwitchSensor>(&payload);
        if (!sw) {
            LOG_E << "cast failed";
            break;
        }
        if (auto* sensors = app ? app->GetSensors() : nullptr)
            sensors->setSensorSwitched(*sw);
        else
            LOG_E << "sensors is nullptr";
        break;
    }
    case Events::SensorData: {
        const auto* data = std::any_cast<korvel::sensors::SensorDataEvent>(&payload);
        if (!data) {
            LOG_E << "cast failed";
            break;
        }
        if (auto* sensors = app ? app->GetSensors() : nullptr) {
            // setData may throw on a reading, and the event is then given up here. The text is the
            // same as for a wrong payload above, so the log alone does not tell the two apart.
            // Something thrown that is not a std::exception still goes on to the caller.
            try {
                sensors->setData(*data);
            } catch (const std::exception&) {
                LOG_E << "cast failed";
            }
        }
        break;
    }
    case Events::SensorBinaryData:
        // The payload is checked before the model is looked up, so a wrong type is logged even
        // when there is no GUI to receive it. The same holds for the other cases that use
        // unpackTo.
        unpackTo<korvel::sensors::SensorBinaryDataEvent>(
            payload, "failed to cast event to BinaryFileData", [&](const auto& event) {
                if (auto* transfer = gui ? gui->routeTransferModel() : nullptr)
                    transfer->addNewReceivedRoute(event);
            });
        break;
    case Events::SensorDataDifference:
        unpackTo<korvel::sensors::SensorDataDifferenceEvent>(payload, "cast error", [&](const auto& event) {
            if (auto* list = gui ? gui->sensorsListModel() : nullptr)
                list->setDiscrepansy(event);
        });
        break;
    // Two independent receivers: the data server and the route transfer model each get the status,
    // whether or not the other exists.
    case Events::SensorWriteStatus: {
        const auto* status = std::any_cast<korvel::sensors::SensorWriteStatus>(&payload);
        if (!status) {
            LOG_E << "failed to cast event to SensorWriteStatus";
            break;
        }
        if (DataServer* server = app ? app->GetDataServer() : nullptr)
            server->setSensorsWriteStatus(*status);
        if (auto* transfer = gui ? gui->routeTransferModel() : nullptr)
            transfer->updateSendRouteStatus(*status);
        break;
    }
    // Wrong payload, no GUI and no list model each leave a line of their own in the log, where
    // most cases pass over a missing receiver silently.
    case Events::PortConnectionStatus: {
        const auto* text = std::any_cast<std::string>(&payload);
        if (!text) {
            LOG_E << "cast failed";
            break;
        }
        if (!gui)
            LOG_E << "gui is nullptr";
        else if (auto* list = gui->sensorsListModel())
            list->portConnectionStatusChanged(*text);
        else
            LOG_E << "sensorsListModel is nullptr";
        break;
    }
    case Events::SensorConfigChanged: {
        const auto* config = std::any_cast<korvel::sensors::SensorConfig>(&payload);
        if (!config) {
            LOG_E << "cast error";
            break;
        }
        if (auto* sensors = app ? app->GetSensors() : nullptr)
            sensors->setSensorConfigChanged(*config);
        break;
    }
    case Events::SensorDeleted:
        // Only the type is passed on: the model learns which kind of sensor went, not which one.
        unpackTo<korvel::sensors::SensorInfo>(payload, "cast error", [&](const auto& info) {
            if (auto* echo = gui ? gui->echoSounderDiagramModel() : nullptr)
                echo->onSensorDeleted(info.type);
        });
        break;
    // Added and removed carry the same record type, so only the event id tells them apart. A
    // sender using the wrong id would get the opposite call with no error logged.
    case Events::SensorTroubleAdded:
        unpackTo<korvel::sensors::SensorTrouble>(
            payload, "failed to cast event to sensors_status_added", [&](const auto& trouble) {
                if (auto* navigation = gui ? gui->navigationWidgetModel() : nullptr)
                    navigation->sensorStatusAdded(trouble);
            });
        break;
    case Events::SensorTroubleRemoved:
        unpackTo<korvel::sensors::SensorTrouble>(
            payload, "failed to cast event to sensors_status_removed", [&](const auto& trouble) {
                if (auto* navigation = gui ? gui->navigationWidgetModel() : nullptr)
                    navigation->sensorStatusRemoved(trouble);
            });
        break;
    // A payload of another type is dropped here without a log line.
    case Events::VoyageActivated: {
        const auto* result = std::any_cast<StartVoyageResult>(&payload);
        if (!result)
            break;
        if (auto* voyage = app ? app->GetVoyageProcessor() : nullptr)
            voyage->onVoyageActivated(*result);
        break;
    }
    // The payload is not read, so whatever it holds cannot stop the call.
    case Events::VoyageDeactivated:
        if (auto* voyage = app ? app->GetVoyageProcessor() : nullptr)
            voyage->onVoyageDeactivated();
        break;
    case Events::AtonMessageRead: {
        // Must be sent as unsigned int: a plain int fails the cast even when its value is
        // positive, and is logged.
        const auto* mmsi = std::any_cast<unsigned int>(&payload);
        if (!mmsi) {
            LOG_E << "cast error";
            break;
        }
        if (auto* messages = gui ? gui->aisMessagesModel() : nullptr)
            messages->atonsMessageRead(*mmsi);
        break;
    }
    // The enumerator and the record share a name: with Events:: in front it is the id, alone it is
    // the payload type.
    case Events::RendezvousInfo:
        unpackTo<RendezvousInfo>(payload, "cast error", [&](const auto& info) {
            if (auto* ais = gui ? gui->aisModel() : nullptr)
                ais->setRendezvousInfo(info);
        });
        break;
    // This event and the next act as bare signals: their payloads are ignored and only the
    // receiver has to exist.
    case Events::CertificatesChanged:
        if (auto* watcher = app ? app->certificatesWatcher() : nullptr)
            watcher->updateCertificates();
        break;
    case Events::RoutesCheckReset:
        if (auto* routes = app ? app->GetRoutes() : nullptr)
            routes->resetAllRoutesCheckStatus();
        break;
    case Events::ExitApplication:
        // The module's own exit request coming back from the bus.
        LOG_D << "exit application event ignored";
        break;
    // Passed on as a signal of the application, so this code need not know the receivers. Slots
    // connected directly run before the call returns and can use the record in place; nothing is
    // emitted without an application.
    case Events::PluginReady: {
        const auto* info = std::any_cast<InterfaceInfo>(&payload);
        if (!info) {
            LOG_E << "cast error";
            break;
        }
        if (app)
            emit app->pluginReady(*info);
        break;
    }
    // Both ids carry the same map type and end in the same call, so the model cannot tell which of
    // them brought the map. The sender has to use exactly this nesting of QMap; any other
    // container fails the cast.
    case Events::RadarSettingsMap:
    case Events::RadarSettingsMapUpdate:
        unpackTo<QMap<int, QMap<QString, QVariant>>>(payload, "cast error", [&](const auto& map) {
            if (auto* radar = gui ? gui->radarSensorSettingsModel() : nullptr)
                radar->setSettingsMap(map);
        });
        break;
    // Shares its record type with RadarSetting below; the id alone decides whether the model gets
    // setInfo or setRadarSetting.
    case Events::RadarInfo:
        unpackTo<RadarSettingMsg>(payload, "cast error", [&](const auto& msg) {
            if (auto* radar = gui ? gui->radarSensorSettingsModel() : nullptr)
                radar->setInfo(msg);
        });
        break;
    case Events::RadarSetting:
        unpackTo<RadarSettingMsg>(payload, "cast error", [&](const auto& msg) {
            if (auto* radar = gui ? gui->radarSensorSettingsModel() : nullptr)
                radar->setRadarSetting(msg);
        });
        break;
    case Events::SyncStatus:
        unpackTo<korvel::sync::SyncProcessStatusStruct>(payload, "cast error", [&](const auto& status) {
            if (auto* sync = gui ? gui->syncModel() : nullptr)
                sync->onSyncStatusChanged(status);
        });
        break;
    case Events::ExternalButton: {
        // The name travels as a std::string and is read as UTF-8 when turned into a QString.
        const auto* button = std::any_cast<std::string>(&payload);
        if (!button) {
            LOG_E << "cast error";
            break;
        }
        if (auto* devices = app ? app->GetExternalDevices() : nullptr)
            devices->onReceivedSignalFromExternalButton(QString::fromStdString(*button));
        break;
    }
    // The one case that looks at the sender. The test comes before the cast, so an echo of our own
    // costs no unpacking and logs nothing, whatever it carries.
    case Events::Bridge: {
        // Our own messages come back with our sender name: not even unpacked.
        if (identity.sender == kBridgeSenderName)
            break;
        const auto* event = std::any_cast<BridgeEvent>(&payload);
        if (!event) {
            LOG_E << "Failed to cast event";
            break;
        }
        if (auto* handler = app ? app->GetMasterSlaveHandler() : nullptr)
            handler->handleBridgeEvent(*event);
        break;
    }
    case Events::ManOverboard: {
        // Every console sends under the same name: our own echo is refused by the model itself
        // (the mark is already on, or already off).
        const auto* mob = std::any_cast<MobEvent>(&payload);
        if (!mob) {
            LOG_E << "cast error";
            break;
        }
        if (auto* sar = gui ? gui->sarModel() : nullptr) {
            // The position counts only when the mark is set; for a mark taken off, the latitude
            // and longitude in the record are ignored.
            if (mob->active)
                sar->activateMOB(mob->latitude, mob->longitude);
            else
                sar->deactivateMOB();
        }
        break;
    }
    // Availability is reported per data type, so one event changes the state of the type it names
    // and says nothing of the others.
    case Events::MasterDataAvailability: {
        const auto* status = std::any_cast<korvel::sensors::SensorStatusEvent>(&payload);
        if (!status) {
            LOG_E << "cast error";
            break;
        }
        if (auto* sensors = app ? app->GetSensors() : nullptr)
            sensors->setDataFromMasterAvaliable(status->dataType, status->available);
        break;
    }
    case Events::MasterEncsUpdated:
        if (IMessageSink* messages = lookup::messages())
            messages->addMessage(QObject::tr("ENCs collection has been updated on the master"), 60);
        break;
    // The payload is not read. The notice and the refresh of the headers do not depend on each
    // other: without a NAVTEX model the message is still shown, and without a message sink the
    // headers are still refreshed.
    case Events::NavtexMessageReceived:
        if (IMessageSink* messages = lookup::messages())
            messages->addMessage(QObject::tr("NAVTEX message received"), 15);
        if (auto* navtex = gui ? gui->navtexModel() : nullptr)
            navtex->refreshHeaders();
        break;
    case Events::RadarRecordStarted: {
        // Without a recordings model the payload is not even read.
        auto* record = gui ? gui->radarRecordModel() : nullptr;
        if (!record)
            break;
        // Has to be a filesystem path: the same path sent as a std::string does not match and is
        // logged. The model itself receives it converted to a string.
        const auto* path = std::any_cast<std::filesystem::path>(&payload);
        if (!path) {
            LOG_E << "cast error";
            break;
        }
        record->recordingStarted(path->string());
        break;
    }
    // Needs no payload, so a stop reaches the model even if the start before it was dropped for a
    // wrong type.
    case Events::RadarRecordStopped:
        if (auto* record = gui ? gui->radarRecordModel() : nullptr)
            record->recordingStopped();
        break;
    // Logged but not treated as a failure: the caller still gets true.
    default: LOG_E << "Unknown eventId: " << id; break;
    }
    return true;
}

}  // namespace korvel::ecs

#include "core/EventProcessor.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <exception>
#include <filesystem>
#include <string>

#include "core/App.h"
#include "core/Log.h"
#include "gui/Gui.h"
#include "korvel/bam/IAlertsManager.h"
#include "korvel/bridge/IBridgeModule.h"
#include "korvel/event_dispatch/Events.h"
#include "korvel/payloads/EventPayloads.h"
#include "korvel/payloads/Waterposts.h"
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
#include "widgets/NavigationWidgetModel.h"
#include "widgets/NavtexModel.h"
#include "routes/Routes.h"
#include "routes/VoyageProcessor.h"
#include "sensors/DataServer.h"
#include "sensors/MasterSlaveHandler.h"
#include "sensors/Sensors.h"
#include "system/ExternalDevices.h"

namespace korvel::ecs {

using korvel::event_dispatch::can_any_cast;
using korvel::event_dispatch::EventIdentity;

namespace {

// Payloads read by their exact type rather than through can_any_cast.
template<class T>
bool readDirect(const std::any& payload, T& out)
{
    const T* value = std::any_cast<T>(&payload);
    if (!value)
        return false;
    out = *value;
    return true;
}

// The payload is copied and checked; no receiver holds it in this module (water posts).
template<class T>
void unpackOnly(const std::any& payload, const char* failure)
{
    T record{};
    if (!can_any_cast(payload, record) && failure)
        LOG_E << failure;
}

// Unpacks into a record and hands it to `deliver`; the failure line when the payload is wrong.
template<class T, class Deliver>
void unpackTo(const std::any& payload, const char* failure, Deliver deliver)
{
    T record{};
    if (!can_any_cast(payload, record)) {
        if (failure)
            LOG_E << failure;
        return;
    }
    deliver(record);
}

}  // namespace

bool EventProcessorEcdis::isEventAcceptable(int id) const
{
    static const QVector<Events> accepted{
        Events::WaterpostsCredentials,  Events::WaterpostsList,
        Events::WaterpostsWaterMarks,   Events::WaterpostsConnectionStatus,
        Events::WaterpostsNetworkingStatus, Events::AlertsChanged,
        Events::SendToBam,              Events::SensorSwitched,
        Events::SensorData,             Events::SensorBinaryData,
        Events::SensorDataDifference,   Events::SensorWriteStatus,
        Events::PortConnectionStatus,   Events::SensorConfigChanged,
        Events::SensorDeleted,          Events::SensorTroubleAdded,
        Events::SensorTroubleRemoved,   Events::VoyageActivated,
        Events::VoyageDeactivated,      Events::AtonMessageRead,
        Events::RendezvousInfo,         Events::CertificatesChanged,
        Events::RoutesCheckReset,       Events::ExitApplication,
        Events::PluginReady,            Events::RadarSettingsMap,
        static_cast<Events>(52),        static_cast<Events>(53),
        Events::RadarInfo,              Events::RadarSettingsMapUpdate,
        Events::RadarSetting,           Events::SyncStatus,
        Events::ExternalButton,         Events::Bridge,
        Events::ManOverboard,           Events::MasterDataAvailability,
        Events::NavtexMessageReceived,  Events::RadarRecordStarted,
        Events::RadarRecordStopped,
    };
    return accepted.contains(static_cast<Events>(id));
}

bool EventProcessorBase::ProcessEvent(int id, const EventIdentity& identity, const std::any& payload)
{
    App* app = nullptr;
    switch (id) {
    case -100:
    case -50:
    case 52:
        return true;
    case 53: {
        // Carries a bare number nothing here uses; only its type is checked.
        int value = 0;
        if (!readDirect(payload, value))
            LOG_E << "cast error";
        return true;
    }
    default:
        app = App::GetInstance();
        break;
    }
    gui::GuiBase* gui = app ? app->GetGui() : nullptr;
    // The models only this application holds.
    auto* appGui = qobject_cast<gui::Gui*>(gui);

    switch (static_cast<Events>(id)) {
    case Events::WaterpostsCredentials:
        unpackOnly<Credentials>(payload, nullptr);
        break;
    case Events::WaterpostsList:
        unpackOnly<std::vector<WaterPost>>(payload, nullptr);
        break;
    case Events::WaterpostsWaterMarks:
        unpackOnly<WaterMarkInfo>(payload, nullptr);
        break;
    case Events::WaterpostsConnectionStatus: {
        Status status{};
        readDirect(payload, status);
        break;
    }
    case Events::WaterpostsNetworkingStatus: {
        bool on = false;
        readDirect(payload, on);
        break;
    }
    case Events::AlertsChanged: {
        korvel::bam::AlertEventInfo info{};
        if (!can_any_cast(payload, info)) {
            LOG_D << "Error: alert_changed cast error";
            break;
        }
        if (auto* alerts = gui ? gui->alertModel() : nullptr)
            alerts->onAlertsChanged(info);
        // An update of an alert's text leaves the status indicators alone.
        if (info.reason != korvel::bam::ReasonUpdated) {
            if (auto* status = gui ? gui->systemStatusModel() : nullptr)
                status->alertsChanged();
        }
        break;
    }
    case Events::SendToBam: {
        std::string text;
        if (!can_any_cast(payload, text)) {
            LOG_E << "cast error";
            break;
        }
        if (DataServer* server = app ? app->GetDataServer() : nullptr)
            server->sendDataToBam(text);
        break;
    }
    case Events::SensorSwitched: {
        korvel::sensors::SwitchSensor sw{};
        if (!can_any_cast(payload, sw)) {
            LOG_E << "cast failed";
            break;
        }
        if (auto* sensors = app ? app->GetSensors() : nullptr)
            sensors->setSensorSwitched(sw);
        else
            LOG_E << "sensors is nullptr";
        break;
    }
    case Events::SensorData: {
        korvel::sensors::SensorDataEvent data{};
        if (!can_any_cast(payload, data)) {
            LOG_E << "cast failed";
            break;
        }
        if (auto* sensors = app ? app->GetSensors() : nullptr) {
            try {
                sensors->setData(data);
            } catch (const std::exception&) {
                LOG_E << "cast failed";
            }
        }
        break;
    }
    case Events::SensorBinaryData:
        unpackTo<korvel::sensors::SensorBinaryDataEvent>(
            payload, "failed to cast event to BinaryFileData", [&](const auto& event) {
                if (auto* transfer = appGui ? appGui->routeTransferModel() : nullptr)
                    transfer->addNewReceivedRoute(event);
            });
        break;
    case Events::SensorDataDifference:
        unpackTo<korvel::sensors::SensorDataDifferenceEvent>(payload, "cast error", [&](const auto& event) {
            if (auto* list = gui ? gui->sensorsListModel() : nullptr)
                list->setDiscrepansy(event);
        });
        break;
    case Events::SensorWriteStatus: {
        korvel::sensors::SensorWriteStatus status{};
        if (!can_any_cast(payload, status)) {
            LOG_E << "failed to cast event to SensorWriteStatus";
            break;
        }
        if (DataServer* server = app ? app->GetDataServer() : nullptr)
            server->setSensorsWriteStatus(status);
        if (auto* transfer = appGui ? appGui->routeTransferModel() : nullptr)
            transfer->updateSendRouteStatus(status);
        break;
    }
    case Events::PortConnectionStatus: {
        std::string text;
        if (!can_any_cast(payload, text)) {
            LOG_E << "cast failed";
            break;
        }
        if (!gui)
            LOG_E << "gui is nullptr";
        else if (auto* list = gui->sensorsListModel())
            list->portConnectionStatusChanged(text);
        else
            LOG_E << "sensorsListModel is nullptr";
        break;
    }
    case Events::SensorConfigChanged: {
        korvel::sensors::SensorConfig config{};
        if (!can_any_cast(payload, config)) {
            LOG_E << "cast error";
            break;
        }
        if (auto* sensors = app ? app->GetSensors() : nullptr)
            sensors->setSensorConfigChanged(config);
        break;
    }
    case Events::SensorDeleted:
        unpackTo<korvel::sensors::SensorInfo>(payload, "cast error", [&](const auto& info) {
            if (auto* echo = gui ? gui->echoSounderDiagramModel() : nullptr)
                echo->onSensorDeleted(info.type);
        });
        break;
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
    case Events::VoyageActivated: {
        StartVoyageResult result{};
        if (!readDirect(payload, result))
            break;
        if (auto* voyage = app ? app->GetVoyageProcessor() : nullptr)
            voyage->onVoyageActivated(result);
        break;
    }
    case Events::VoyageDeactivated:
        if (auto* voyage = app ? app->GetVoyageProcessor() : nullptr)
            voyage->onVoyageDeactivated();
        break;
    case Events::AtonMessageRead: {
        unsigned int mmsi = 0;
        if (!readDirect(payload, mmsi)) {
            LOG_E << "cast error";
            break;
        }
        if (auto* messages = appGui ? appGui->aisMessagesModel() : nullptr)
            messages->atonsMessageRead(mmsi);
        break;
    }
    case Events::RendezvousInfo:
        unpackTo<RendezvousInfo>(payload, "cast error", [&](const auto& info) {
            if (auto* ais = gui ? gui->aisModel() : nullptr)
                ais->setRendezvousInfo(info);
        });
        break;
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
    case Events::PluginReady: {
        InterfaceInfo info;
        if (!can_any_cast(payload, info)) {
            LOG_E << "cast error";
            break;
        }
        if (app)
            emit app->pluginReady(info);
        break;
    }
    case Events::RadarSettingsMap:
    case Events::RadarSettingsMapUpdate:
        unpackTo<QMap<int, QMap<QString, QVariant>>>(payload, "cast error", [&](const auto& map) {
            if (auto* radar = gui ? gui->radarSensorSettingsModel() : nullptr)
                radar->setSettingsMap(map);
        });
        break;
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
            if (auto* sync = appGui ? appGui->syncModel() : nullptr)
                sync->onSyncStatusChanged(status);
        });
        break;
    case Events::ExternalButton: {
        std::string button;
        if (!can_any_cast(payload, button)) {
            LOG_E << "cast error";
            break;
        }
        if (auto* devices = app ? app->GetExternalDevices() : nullptr)
            devices->onReceivedSignalFromExternalButton(QString::fromStdString(button));
        break;
    }
    case Events::Bridge: {
        // Our own messages come back with our sender name: not even unpacked.
        if (identity.sender == kBridgeSenderName)
            break;
        BridgeEvent event{};
        if (!can_any_cast(payload, event)) {
            LOG_E << "Failed to cast event";
            break;
        }
        if (auto* handler = app ? app->GetMasterSlaveHandler() : nullptr)
            handler->handleBridgeEvent(event);
        break;
    }
    case Events::ManOverboard: {
        // Our own man-overboard mark echoed back would raise the alarm a second time.
        if (identity.sender == kManOverboardSenderName)
            break;
        MobEvent mob{};
        if (!readDirect(payload, mob)) {
            LOG_E << "cast error";
            break;
        }
        if (auto* sar = gui ? gui->sarModel() : nullptr) {
            if (mob.active)
                sar->activateMOB(mob.latitude, mob.longitude);
            else
                sar->deactivateMOB();
        }
        break;
    }
    case Events::MasterDataAvailability: {
        korvel::sensors::SensorStatusEvent status{};
        if (!readDirect(payload, status)) {
            LOG_E << "cast error";
            break;
        }
        if (auto* sensors = app ? app->GetSensors() : nullptr)
            sensors->setDataFromMasterAvaliable(status.dataType, status.available);
        break;
    }
    case Events::MasterEncsUpdated:
        if (gui)
            gui->addMessage(QObject::tr("ENCs collection has been updated on the master"), 60);
        break;
    case Events::NavtexMessageReceived:
        if (gui)
            gui->addMessage(QObject::tr("NAVTEX message received"), 15);
        if (auto* navtex = appGui ? appGui->navtexModel() : nullptr)
            navtex->refreshHeaders();
        break;
    case Events::RadarRecordStarted: {
        // Without a recordings model the payload is not even read.
        auto* record = gui ? gui->radarRecordModel() : nullptr;
        if (!record)
            break;
        std::filesystem::path path;
        if (!can_any_cast(payload, path)) {
            LOG_E << "cast error";
            break;
        }
        record->recordingStarted(path.string());
        break;
    }
    case Events::RadarRecordStopped:
        if (auto* record = gui ? gui->radarRecordModel() : nullptr)
            record->recordingStopped();
        break;
    default:
        LOG_E << "Unknown eventId: " << id;
        break;
    }
    return true;
}

}  // namespace korvel::ecs

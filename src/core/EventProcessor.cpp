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
#include "gui/GuiBase.h"
#include "korvel/bam/IAlertsManager.h"
#include "korvel/bridge/IBridgeModule.h"
#include "korvel/event_dispatch/Events.h"
#include "korvel/payloads/EventPayloads.h"
#include "korvel/payloads/Waterposts.h"
#include "korvel/sensors/SensorData.h"
#include "korvel/sensors/SensorEvents.h"
#include "korvel/sync/ISynchronizationPlugin.h"

#include "chartdata/CertificatesWatcher.h"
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

// The payload is copied and checked; its receiver in the GUI root comes with the view models.
template<class T>
void unpackOnly(const std::any& payload, const char* failure)
{
    T record{};
    if (!can_any_cast(payload, record) && failure)
        LOG_E << failure;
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
    default:
        app = App::GetInstance();
        break;
    }
    gui::GuiBase* gui = app ? app->GetGui() : nullptr;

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
        // The alert list and the status indicator (not for ReasonUpdated) come with the GUI
        // shell's view models.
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
        unpackOnly<korvel::sensors::SensorBinaryDataEvent>(payload,
                                                          "failed to cast event to BinaryFileData");
        break;
    case Events::SensorDataDifference:
        unpackOnly<korvel::sensors::SensorDataDifferenceEvent>(payload, "cast error");
        break;
    case Events::SensorWriteStatus: {
        korvel::sensors::SensorWriteStatus status{};
        if (!can_any_cast(payload, status)) {
            LOG_E << "failed to cast event to SensorWriteStatus";
            break;
        }
        if (DataServer* server = app ? app->GetDataServer() : nullptr)
            server->setSensorsWriteStatus(status);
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
        unpackOnly<korvel::sensors::SensorInfo>(payload, "cast error");
        break;
    case Events::SensorTroubleAdded:
        unpackOnly<korvel::sensors::SensorTrouble>(payload,
                                                   "failed to cast event to sensors_status_added");
        break;
    case Events::SensorTroubleRemoved:
        unpackOnly<korvel::sensors::SensorTrouble>(payload,
                                                   "failed to cast event to sensors_status_removed");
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
        if (!readDirect(payload, mmsi))
            LOG_E << "cast error";
        break;
    }
    case Events::RendezvousInfo:
        unpackOnly<RendezvousInfo>(payload, "cast error");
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
        unpackOnly<QMap<int, QMap<QString, QVariant>>>(payload, "cast error");
        break;
    case static_cast<Events>(53): {
        int value = 0;
        if (!readDirect(payload, value))
            LOG_E << "cast error";
        break;
    }
    case Events::RadarInfo:
    case Events::RadarSetting:
        unpackOnly<RadarSettingMsg>(payload, "cast error");
        break;
    case Events::SyncStatus:
        unpackOnly<korvel::sync::SyncProcessStatusStruct>(payload, "cast error");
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
        if (!readDirect(payload, mob))
            LOG_E << "cast error";
        // The mark itself is set by the search-and-rescue view model of the GUI root.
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
        break;
    case Events::RadarRecordStarted:
        // Read only when the radar recordings model exists, which comes with the radar pages.
        break;
    case Events::RadarRecordStopped:
        break;
    default:
        LOG_E << "Unknown eventId: " << id;
        break;
    }
    return true;
}

}  // namespace korvel::ecs

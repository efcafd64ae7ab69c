#pragma once
// The components and host services the core holds, named for App.h and Lookup.h: the core knows
// them by name only (their folders lie above it).
class QQmlApplicationEngine;
class QQmlContext;
class ISdkManager;
class IMarkersDatabase;
class IRoutesDatabaseManager;
class ILogBook;
class IRadarPlugin;
class IBridgeModule;
class UswRadioStationHandler;

namespace korvel::event_dispatch {
class IEventDispatcher;
}
namespace korvel::bam {
class IAlertsManager;
}
namespace korvel::sensors {
class ISensorManager;
}
namespace korvel::sync {
class ISynchronizationPlugin;
}
namespace korvel::logger {
class ILoggerSettings;
}  // namespace korvel::logger
namespace korvel {
class INavtex;
}

namespace korvel::ecs {

class App;
class IGuiRoot;
class IMessageSink;
class IVoyageState;
class IUnderKeelClearance;
class IOwnShipPosition;
class IRadarOverlay;
class ISensorsList;
class IStationSfi;
class Routes;
class DataServer;
class Backup;
class MasterSlaveHandler;
class AppModeManager;
class CertificatesWatcher;
class SystemBus;
class UKCManager;
class GroundingCheckBase;
class GroundingCheck;
namespace vessel {
class OwnShip;
class Targets;
}  // namespace vessel
namespace devices {
class ExternalDevices;
}
namespace voyage {
class VoyageProcessor;
}
namespace sensorsProc {
class Sensors;
}
namespace settings {
class Settings;
}
namespace gui {
class GuiBase;
class DeviceNodesSettings;
}  // namespace gui

}  // namespace korvel::ecs

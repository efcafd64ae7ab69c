#pragma once
// The pages of the inland application's settings menu, each by the file name of its document
// without ".qml": one name per page, which the demo host's --open-page Settings/<page> takes
// and lists before the module is loaded. SettingsModel's tree holds exactly these leaves.
#include <array>

namespace korvel::ecs::gui {

// The main window's bottom-panel pages (qml/Ecdis/Basement.qml) by the names it opens them by;
// "Settings" holds the pages below.
inline constexpr std::array<const char*, 16> kPanelPageNames = {"navtexWidget",
                                                                "alertsWidget",
                                                                "SencWidget",
                                                                "ObservationWidget",
                                                                "Settings",
                                                                "Routes",
                                                                "Logbook",
                                                                "ObjectInfo",
                                                                "Markers",
                                                                "Help",
                                                                "ManualUpdateRoot",
                                                                "Radar",
                                                                "OperationalSettings",
                                                                "SAR",
                                                                "TargetsTableWidget",
                                                                "waterpostsWidget"};

inline constexpr std::array<const char*, 39> kSettingsPageNames = {
    "Portrayal",
    "Navigation",
    "ChartObjects",
    "Certificates",
    "Vectors",
    "AISSettings",
    "CPA_TCPA",
    "AISFilter",
    "AISOwnShip",
    "GroundCheck",
    "AlarmFilter",
    "RoutesAlarms",
    "Depth",
    "AisMessagesList",
    "AisSendMessagePage",
    "NavtexFilterPage",
    "GeoCalcWidget",
    "Echosounder",
    "DeadReconing",
    "VesselDimensions",
    "Registration",
    "Odometer",
    "Interface",
    "Shortcuts",
    "Backup",
    "VNC",
    "MediaDevices",
    "SettingsManage",
    "Units",
    "Information",
    "Logger",
    "Licenses",
    "Sensors",
    "Waterposts",
    "DeviceNodesSettings",
    "RadarsSettingsWidget",
    "Communication",
    "NetConnectionsPage",
    "NetDevicesPage",
};

}  // namespace korvel::ecs::gui

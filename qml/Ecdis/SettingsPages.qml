import QtQuick 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// The "Settings" page of the bottom panel until the settings menu exists: one button per
// settings page, the chosen page beside the buttons.
PageFrame {
    id: root

    readonly property string pagesRoot: "qrc:/common/qml/Settings/TamrixSettingsPages/"
    // One row per settings page: its name, button text and file under pagesRoot.
    readonly property var entries: [
        { name: "Units", text: qsTranslate("korvel::ecs::gui::Gui", "Units"), file: "Units.qml" },
        { name: "Navigation", text: qsTranslate("korvel::ecs::gui::Gui", "Navigation"), file: "Navigation.qml" },
        { name: "Portrayal", text: qsTranslate("korvel::ecs::gui::Gui", "Portrayal"), file: "Portrayal.qml" },
        { name: "ChartObjects", text: qsTranslate("korvel::ecs::gui::Gui", "Chart objects"), file: "ChartObjects.qml" },
        { name: "Vectors", text: qsTranslate("korvel::ecs::gui::Gui", "Vectors"), file: "Vectors.qml" },
        { name: "Dimensions", text: qsTranslate("korvel::ecs::gui::Gui", "Vessel dimensions"),
          file: "VesselDimensions.qml" },
        { name: "Odometer", text: qsTranslate("korvel::ecs::gui::Gui", "Odometer"), file: "Odometer.qml" },
        { name: "DeadReckoning", text: qsTranslate("korvel::ecs::gui::Gui", "Dead reckoning"),
          file: "DeadReconing.qml" },
        { name: "GroundCheck", text: qsTranslate("korvel::ecs::gui::Gui", "Grounding check"),
          file: "Alarms/GroundCheck.qml" },
        { name: "GcFilter", text: qsTranslate("korvel::ecs::gui::Gui", "Alarm filter"),
          file: "Alarms/AlarmFilter.qml" },
        { name: "RoutesAlarms", text: qsTranslate("korvel::ecs::gui::Gui", "Route alarms"),
          file: "Alarms/RoutesAlarms.qml" },
        { name: "Depth", text: qsTranslate("korvel::ecs::gui::Gui", "Depth alarms"), file: "Alarms/Depth.qml" },
        { name: "Echosounder", text: qsTranslate("korvel::ecs::gui::Gui", "Echo sounder"), file: "Echosounder.qml" },
        { name: "AisFilter", text: qsTranslate("korvel::ecs::gui::Gui", "AIS filter"),
          file: "TargetsPages/AISFilter.qml" },
        { name: "AisSettings", text: qsTranslate("korvel::ecs::gui::Gui", "AIS settings"),
          file: "TargetsPages/AISSettings.qml" },
        { name: "CpaTcpa", text: "CPA/TCPA", file: "TargetsPages/CPA_TCPA.qml" },
        { name: "AisMessages", text: qsTranslate("korvel::ecs::gui::Gui", "AIS messages"),
          file: "TargetsPages/AisMessagesList.qml" },
        { name: "AisOwnShip", text: qsTranslate("korvel::ecs::gui::Gui", "AIS own ship"),
          file: "TargetsPages/AISOwnShip.qml" },
        { name: "Registration", text: qsTranslate("korvel::ecs::gui::Gui", "Registration"),
          file: "Registration.qml" },
        { name: "Certificates", text: qsTranslate("korvel::ecs::gui::Gui", "Certificates"),
          file: "Certificates.qml" },
        { name: "DeviceNodes", text: qsTranslate("korvel::ecs::gui::Gui", "Workstations"),
          file: "DeviceNodesSettings.qml" },
        { name: "SettingsManage", text: qsTranslate("korvel::ecs::gui::Gui", "Settings management"),
          file: "SettingsManage.qml" },
        { name: "VNC", text: qsTranslate("korvel::ecs::gui::Gui", "Remote assistance"), file: "VNC.qml" },
        { name: "Communication", text: qsTranslate("korvel::ecs::gui::Gui", "Communication"),
          file: "Communication.qml" },
        { name: "Sensors", text: qsTranslate("korvel::ecs::gui::Gui", "Sensors"), file: "Sensors.qml" },
        { name: "Radars", text: qsTranslate("korvel::ecs::gui::Gui", "Radars"), file: "RadarsSettingsWidget.qml" },
        { name: "Interface", text: qsTranslate("korvel::ecs::gui::Gui", "Interface"), file: "Interface.qml" },
        { name: "Information", text: qsTranslate("korvel::ecs::gui::Gui", "System information"),
          file: "Information.qml" },
        { name: "Logger", text: qsTranslate("korvel::ecs::gui::Gui", "System log"), file: "Logger.qml" },
        { name: "Licenses", text: qsTranslate("korvel::ecs::gui::Gui", "Software licenses"), file: "Licenses.qml" },
        { name: "NavtexFilter", text: qsTranslate("korvel::ecs::gui::Gui", "NAVTEX filter"),
          file: "Navtex/NavtexFilterPage.qml" },
        { name: "GeoCalc", text: qsTranslate("korvel::ecs::gui::Gui", "Geodetic calculators"),
          file: "GeoCalcWidget.qml" },
        { name: "Waterposts", text: qsTranslate("korvel::ecs::gui::Gui", "Water levels"), file: "Waterposts.qml" },
        { name: "NetworkDevices", text: qsTranslate("korvel::ecs::gui::Gui", "Network devices"),
          file: "../NetworkPages/NetDevicesPage.qml" },
        { name: "NetworkConnections", text: qsTranslate("korvel::ecs::gui::Gui", "Network connections"),
          file: "../NetworkPages/NetConnectionsPage.qml" },
        { name: "Backup", text: qsTranslate("korvel::ecs::gui::Gui", "Backup"), file: "Backup.qml" },
        { name: "MediaDevices", text: qsTranslate("korvel::ecs::gui::Gui", "Removable media"),
          file: "MediaDevices.qml" }
    ]
    property string current: ""
    readonly property alias currentPage: pageLoader.item
    readonly property var menu: typeof SettingsModel !== "undefined" ? SettingsModel : null

    // Shows the page of that name; false for a name that is no page.
    function open(name) {
        for (var i = 0; i < entries.length; ++i) {
            if (entries[i].name === name) {
                current = name
                pageLoader.source = pagesRoot + entries[i].file
                return true
            }
        }
        return false
    }

    Flickable {
        id: list
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: styles.fieldWidth
        contentHeight: buttons.implicitHeight
        clip: true
        Column {
            id: buttons
            width: list.width
            spacing: styles.spacing / 2
            Repeater {
                model: root.entries
                delegate: SmartButtonZintra {
                    objectName: "settingsPage_" + modelData.name
                    width: buttons.width
                    text: modelData.text
                    buttonHighlighted: root.current === modelData.name
                    onClicked: root.open(modelData.name)
                }
            }
        }
    }
    Loader {
        id: pageLoader
        objectName: "settingsPageLoader"
        anchors.left: list.right
        anchors.leftMargin: styles.spacing
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
    }
}

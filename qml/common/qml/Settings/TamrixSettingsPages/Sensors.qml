import QtQuick 2.15

// The sensors settings page: the list of sensors or the editor of one, as the page model says.
Item {
    id: page
    objectName: "sensorsPage"

    readonly property var sensors: typeof SensorsSettings !== "undefined" ? SensorsSettings : null
    readonly property alias currentPage: loader.item
    // The settings menu's back button belongs to the list; the editors have their own "Back".
    readonly property bool backVisible: String(loader.source).endsWith("/DevicesList.qml")
    readonly property var menu: typeof SettingsModel !== "undefined" ? SettingsModel : null
    onBackVisibleChanged: if (menu) menu.btnBackIsVisible = backVisible

    Loader {
        id: loader
        objectName: "sensorsPageLoader"
        anchors.fill: parent
        source: page.sensors ? page.sensors.settingsPage : ""
    }
}

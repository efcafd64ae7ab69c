import QtQuick 2.15

// The sensors settings page: the list of sensors or the editor of one, as the page model says.
Item {
    id: page
    objectName: "sensorsPage"

    readonly property var sensors: typeof SensorsSettings !== "undefined" ? SensorsSettings : null
    readonly property alias currentPage: loader.item
    // The settings menu's back button belongs to the list; the editors have their own "Back".
    // LATER(settings menu): the menu's back button follows backVisible.
    readonly property bool backVisible: String(loader.source).endsWith("/DevicesList.qml")

    Loader {
        id: loader
        objectName: "sensorsPageLoader"
        anchors.fill: parent
        source: page.sensors ? page.sensors.settingsPage : ""
    }
}

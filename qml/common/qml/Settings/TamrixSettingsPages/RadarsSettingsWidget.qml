import QtQuick 2.15
import "qrc:/common/qml/Components/Controls"

// The radar settings page: the document the radar settings model names (the radar list, a
// radar's settings or the recordings), back at the list whenever the page is shown or hidden.
PageFrame {
    id: page
    objectName: "radarsSettingsWidget"
    padding: 0
    property var model: typeof RadarSensorSettingsModel !== "undefined" ? RadarSensorSettingsModel : null

    Component.onCompleted: if (model) model.cancelEditing()
    onVisibleChanged: if (model) model.cancelEditing()

    Loader {
        id: loader
        objectName: "radarPageLoader"
        anchors.fill: parent
        source: page.model ? page.model.radarSource : ""
    }
}

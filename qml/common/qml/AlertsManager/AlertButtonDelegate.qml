import QtQuick 2.15
import "qrc:/common/qml/Components"

// Acknowledges the alert of the chosen row of the alert table.
SmartButtonZintra {
    id: root

    property var model: (typeof AlertModel !== "undefined") ? AlertModel : null
    property int row: -1

    objectName: "acknowledgeRow"
    text: qsTr("ACK")
    enabled: model !== null && row >= 0
    onClicked: model.acknoledge(row)
}

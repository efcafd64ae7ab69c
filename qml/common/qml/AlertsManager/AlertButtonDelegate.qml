import QtQuick 2.15
import "qrc:/common/qml/Components"

// Acknowledges the alert of the chosen row of the alert table, while it waits for that.
SmartButtonZintra {
    id: root

    property var model: (typeof AlertModel !== "undefined") ? AlertModel : null
    property int row: -1
    property bool acknowledgeable: true

    objectName: "acknowledgeRow"
    text: qsTr("ACK")
    enabled: model !== null && row >= 0 && acknowledgeable
    onClicked: model.acknoledge(row)
}

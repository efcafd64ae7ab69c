import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// The alert row above the right panel: silence, the most dangerous alert's message in its
// colour, and acknowledge.
Rectangle {
    id: root

    readonly property alias source: alerts

    implicitHeight: styles.controlHeight
    color: alerts.lit ? alerts.priorityColor(alerts.priority) : styles.alertMostDangerousWidget.colorBackground

    AlertSource { id: alerts }

    RowLayout {
        anchors.fill: parent
        spacing: styles.spacing / 2
        SmartButtonZintra {
            objectName: "silence"
            Layout.preferredHeight: root.height
            text: "\u266a"
            buttonHighlighted: alerts.silenced
            onClicked: alerts.silence()
        }
        LabelZintra {
            objectName: "message"
            Layout.fillWidth: true
            elide: Text.ElideRight
            font.pixelSize: styles.smallFontSize
            color: styles.alertMostDangerousWidget.colorText
            text: alerts.present ? alerts.timeText(alerts.raisedMs) + " " + alerts.message : qsTr("No alerts")
        }
        SmartButtonZintra {
            objectName: "acknowledge"
            Layout.preferredHeight: root.height
            visible: alerts.present
            text: alerts.priority === 0 ? qsTr("Read") : qsTr("ACK")
            onClicked: alerts.acknowledge()
        }
    }
}

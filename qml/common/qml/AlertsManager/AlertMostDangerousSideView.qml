import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// The alert row above the right panel: silence, the time of the alert shown and acknowledge, and
// under them its whole message, wrapped to the panel's width; in the alert's colour, flashing
// only while an alarm waits for acknowledgement.
Rectangle {
    id: root

    readonly property alias source: alerts
    readonly property color textColor: alerts.lit ? styles.textOn(color) : styles.alertMostDangerousWidget.colorText

    implicitHeight: Math.max(styles.controlHeight, column.implicitHeight + styles.padding)
    color: alerts.lit ? alerts.priorityColor(alerts.priority) : styles.alertMostDangerousWidget.colorBackground

    AlertSource { id: alerts }

    // A column, not a layout: the wrapped message takes the row's width and gives its height.
    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: styles.padding / 2
        RowLayout {
            width: parent.width
            spacing: styles.spacing / 2
            SmartButtonZintra {
                objectName: "silence"
                text: "\u266a"
                textColor: root.textColor
                buttonHighlighted: alerts.silenced
                onClicked: alerts.silence()
            }
            LabelZintra {
                objectName: "time"
                Layout.fillWidth: true
                font.pixelSize: styles.smallFontSize
                color: root.textColor
                text: alerts.timeText(alerts.raisedMs)
            }
            SmartButtonZintra {
                objectName: "acknowledge"
                visible: alerts.present
                enabled: alerts.awaitsAction
                textColor: root.textColor
                text: alerts.priority === 0 ? qsTr("Read") : qsTr("ACK")
                onClicked: alerts.acknowledge()
            }
        }
        LabelZintra {
            objectName: "message"
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: styles.smallFontSize
            color: root.textColor
            text: alerts.present ? alerts.message : qsTr("No alerts")
        }
    }
}

import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// The alert row above the right panel: silence, the icon of the alert shown (its kind and state),
// its time and state and acknowledge, and under them its whole message, wrapped to the panel's
// width; in the alert's colour, flashing only while an active alarm waits for acknowledgement. A
// rectified alert keeps the plain face: it is over, only the acknowledgement waits.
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
            // On the plain face: the icon has the kind's colour itself.
            Rectangle {
                objectName: "stateIcon"
                visible: alerts.present
                Layout.preferredWidth: icon.implicitWidth
                Layout.preferredHeight: icon.implicitHeight
                radius: styles.radius
                color: styles.alertMostDangerousWidget.colorBackground
                AlertIconDelegate {
                    id: icon
                    anchors.fill: parent
                    value: alerts.iconCode
                }
            }
            // The time whole on its line, never broken; the state under it in what room is left.
            Column {
                Layout.fillWidth: true
                Layout.minimumWidth: time.implicitWidth
                LabelZintra {
                    id: time
                    objectName: "time"
                    font.pixelSize: styles.smallFontSize
                    color: root.textColor
                    text: alerts.timeText(alerts.raisedMs)
                }
                LabelZintra {
                    objectName: "state"
                    width: parent.width
                    visible: text !== ""
                    font.pixelSize: styles.smallFontSize
                    color: root.textColor
                    wrapMode: Text.Wrap
                    text: alerts.stateText()
                }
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

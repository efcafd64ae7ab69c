import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// The alert shown in full: its kind on a face of its colour (only an outline once rectified),
// the icon of its kind and state, time, state and message, the counts by kind, and the
// acknowledge and silence buttons. "No alerts" only while none is active.
Rectangle {
    id: root

    readonly property alias source: alerts

    implicitHeight: column.implicitHeight + 2 * styles.padding
    color: styles.alertMostDangerousWidget.colorBackground
    border.color: alerts.lit ? alerts.priorityColor(alerts.priority) : styles.alertMostDangerousWidget.colorBorder
    border.width: 2 * sdkView.sf

    AlertSource { id: alerts }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: styles.padding
        spacing: styles.padding / 2

        RowLayout {
            Layout.fillWidth: true
            Rectangle {
                id: kindFace
                objectName: "kindFace"
                implicitWidth: kind.implicitWidth + 2 * styles.padding
                implicitHeight: kind.implicitHeight + styles.padding / 2
                radius: styles.radius
                color: alerts.present && alerts.lit ? alerts.priorityColor(alerts.priority) : "transparent"
                border.width: alerts.present ? 1 : 0
                border.color: alerts.present ? alerts.priorityColor(alerts.priority) : "transparent"
                LabelZintra {
                    id: kind
                    objectName: "kind"
                    anchors.centerIn: parent
                    text: alerts.present ? alerts.priorityText(alerts.priority) : qsTr("No alerts")
                    color: alerts.present && alerts.lit ? styles.textOn(kindFace.color)
                                                        : styles.alertMostDangerousWidget.colorText
                }
            }
            AlertIconDelegate {
                objectName: "stateIcon"
                visible: alerts.present
                value: alerts.iconCode
            }
            LabelZintra {
                objectName: "time"
                text: {
                    var state = alerts.stateText()
                    var time = alerts.timeText(alerts.raisedMs)
                    return state !== "" ? time + " " + state : time
                }
                color: styles.alertMostDangerousWidget.colorText
            }
            Item { Layout.fillWidth: true }
            LabelZintra {
                objectName: "counts"
                text: qsTr("A %1  W %2  C %3").arg(alerts.counts[2]).arg(alerts.counts[1]).arg(alerts.counts[0])
                color: styles.alertMostDangerousWidget.colorText
            }
        }
        LabelZintra {
            objectName: "message"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: alerts.message
            color: styles.alertMostDangerousWidget.colorText
        }
        RowLayout {
            Layout.fillWidth: true
            SmartButtonZintra {
                objectName: "acknowledge"
                text: alerts.priority === 0 ? qsTr("Read") : qsTr("ACK")
                enabled: alerts.awaitsAction
                onClicked: alerts.acknowledge()
            }
            SmartButtonZintra {
                objectName: "silence"
                text: qsTr("Silence")
                buttonHighlighted: alerts.silenced
                onClicked: alerts.silence()
            }
        }
    }
}

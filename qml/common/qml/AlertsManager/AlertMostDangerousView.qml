import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// The alert shown in full: its kind on a face of its colour (only an outline once rectified),
// the icon of its kind and state, time, state and message, the counts by kind, and the
// acknowledge and silence buttons. "No alerts" only while none is active.
Rectangle {
    id: root

    readonly property alias source: alerts
    // The alerts standing by kind, as the box shows them.
    readonly property string countsText: qsTr("A %1  W %2  C %3").arg(alerts.counts[2]).arg(alerts.counts[1])
                                                                .arg(alerts.counts[0])
    readonly property real gap: styles.padding / 2

    // Read off the parts, each line as high as its tallest: a layout knows its size only once a
    // frame has laid it out, and the page asks for its room from this height before its first frame.
    implicitHeight: 2 * styles.padding + head.height + gap + message.height + gap + buttons.height
    color: styles.alertMostDangerousWidget.colorBackground
    border.color: alerts.lit ? alerts.priorityColor(alerts.priority) : styles.alertMostDangerousWidget.colorBorder
    border.width: 2 * sdkView.sf

    AlertSource { id: alerts }

    RowLayout {
        id: head
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: styles.padding
        // By what is shown, not by `visible`, which the hidden box's parts take too.
        height: Math.max(kindFace.implicitHeight, alerts.present ? stateIcon.implicitHeight : 0, time.implicitHeight,
                         counts.implicitHeight)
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
            id: stateIcon
            objectName: "stateIcon"
            visible: alerts.present
            value: alerts.iconCode
        }
        LabelZintra {
            id: time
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
            id: counts
            objectName: "counts"
            text: root.countsText
            color: styles.alertMostDangerousWidget.colorText
        }
    }
    LabelZintra {
        id: message
        objectName: "message"
        anchors.top: head.bottom
        anchors.topMargin: root.gap
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: styles.padding
        anchors.rightMargin: styles.padding
        wrapMode: Text.Wrap
        text: alerts.message
        color: styles.alertMostDangerousWidget.colorText
    }
    RowLayout {
        id: buttons
        anchors.top: message.bottom
        anchors.topMargin: root.gap
        anchors.left: parent.left
        anchors.leftMargin: styles.padding
        height: Math.max(acknowledge.implicitHeight, silence.implicitHeight)
        SmartButtonZintra {
            id: acknowledge
            objectName: "acknowledge"
            text: alerts.priority === 0 ? qsTr("Read") : qsTr("ACK")
            enabled: alerts.awaitsAction
            onClicked: alerts.acknowledge()
        }
        SmartButtonZintra {
            id: silence
            objectName: "silence"
            text: qsTr("Silence")
            buttonHighlighted: alerts.silenced
            onClicked: alerts.silence()
        }
    }
}

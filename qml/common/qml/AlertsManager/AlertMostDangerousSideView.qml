import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// The alert row above the right panel: silence, the icon of the alert shown (its kind and state)
// and acknowledge, its time and state beside the icon where they fit whole, else on lines of
// their own below, and under them its whole message, wrapped to the panel's width; in the
// alert's colour, flashing only while an active alarm waits for acknowledgement. A rectified
// alert keeps the plain face: it is over, only the acknowledgement waits. However narrow the
// panel and large the buttons (a touch screen's), no button leaves it and no word is broken.
Rectangle {
    id: root

    readonly property alias source: alerts
    readonly property color textColor: alerts.lit ? styles.textOn(color) : styles.alertMostDangerousWidget.colorText
    readonly property real gap: styles.spacing / 2
    // The time and the state need this much beside the buttons on the first line.
    readonly property bool timeBeside: {
        var buttons = silence.implicitWidth + (stateIcon.visible ? stateIcon.implicitWidth + gap : 0)
                      + (acknowledge.visible ? acknowledge.implicitWidth + gap : 0)
        var texts = Math.max(time.implicitWidth, state.visible ? state.implicitWidth : 0)
        return buttons + gap + texts <= column.width
    }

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
        GridLayout {
            width: parent.width
            columns: 4
            columnSpacing: root.gap
            rowSpacing: 0
            SmartButtonZintra {
                id: silence
                objectName: "silence"
                Layout.row: 0
                Layout.column: 0
                text: "\u266a"
                textColor: root.textColor
                buttonHighlighted: alerts.silenced
                onClicked: alerts.silence()
            }
            // On the plain face: the icon has the kind's colour itself.
            Rectangle {
                id: stateIcon
                objectName: "stateIcon"
                Layout.row: 0
                Layout.column: 1
                visible: alerts.present
                implicitWidth: icon.implicitWidth
                implicitHeight: icon.implicitHeight
                radius: styles.radius
                color: styles.alertMostDangerousWidget.colorBackground
                AlertIconDelegate {
                    id: icon
                    anchors.fill: parent
                    value: alerts.iconCode
                }
            }
            // The time whole on its line, never broken; the state under it.
            Column {
                Layout.row: root.timeBeside ? 0 : 1
                Layout.column: root.timeBeside ? 2 : 0
                Layout.columnSpan: root.timeBeside ? 1 : 4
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
                    id: state
                    objectName: "state"
                    width: parent.width
                    visible: text !== ""
                    font.pixelSize: styles.smallFontSize
                    color: root.textColor
                    wrapMode: Text.WordWrap
                    text: alerts.stateText()
                }
            }
            // Keeps acknowledge at the right edge while the time is on a line of its own.
            Item {
                Layout.row: 0
                Layout.column: 2
                Layout.fillWidth: true
                visible: !root.timeBeside
            }
            SmartButtonZintra {
                id: acknowledge
                objectName: "acknowledge"
                Layout.row: 0
                Layout.column: 3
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

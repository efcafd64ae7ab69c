import QtQuick 2.15
import "qrc:/common/qml/Components"

// The standing messages, folded into a badge with the number of messages that opens the list,
// one below the other, each with the answers it waits for; the badge counts the transient message
// too, and lights while one waits folded away. Opened, it shows everything. Right-aligned: as
// wide as the badge while folded.
Column {
    id: root

    property var model: typeof MessagesModel !== "undefined" ? MessagesModel : null
    readonly property var texts: model ? model.permanentMessagesList : []
    // The list is open (the officer's choice).
    property bool open: false
    // A transient message is there, and folded into the badge.
    property bool transientShown: false
    property bool holding: false
    readonly property int count: texts.length + (transientShown ? 1 : 0)
    // What the column takes when the list shows.
    readonly property real openWidth: 300 * sdkView.sf
    readonly property real badgeHeight: badgeFace.height
    readonly property real listHeight: list.height

    visible: count > 0
    width: open && texts.length > 0 ? openWidth : badgeFace.width
    spacing: 2

    Rectangle {
        id: badgeFace
        objectName: "messagesBadge"
        anchors.right: parent.right
        width: badge.implicitWidth
        height: badge.implicitHeight
        radius: 3 * sdkView.sf
        color: styles.controls.colorMessageBackground
        SmartButtonZintra {
            id: badge
            objectName: "messagesBadgeButton"
            anchors.fill: parent
            buttonHighlighted: root.open || root.holding
            text: (root.open ? "\u25b4 " : "\u25be ") + qsTr("Messages: %1").arg(root.count)
            onClicked: root.open = !root.open
        }
    }

    Rectangle {
        id: list
        objectName: "permanentMessageList"
        visible: root.open && root.texts.length > 0
        anchors.right: parent.right
        width: root.openWidth
        height: column.height + 8 * sdkView.sf
        color: "transparent"

        Rectangle {
            objectName: "messageBackground"
            anchors.fill: parent
            color: styles.controls.colorMessageBackground
            opacity: 0.3
        }
        Column {
            id: column
            x: 4 * sdkView.sf
            y: 4 * sdkView.sf
            width: parent.width - 8 * sdkView.sf
            spacing: 3
            Repeater {
                model: root.texts
                Column {
                    id: line
                    readonly property int row: index
                    readonly property var answers: root.model && root.model.permanentAnswers[index]
                                                   ? root.model.permanentAnswers[index] : []
                    width: column.width
                    spacing: 2
                    Text {
                        width: column.width
                        text: modelData
                        wrapMode: Text.WordWrap
                        font.family: fontBold.name
                        font.bold: true
                        font.pixelSize: 16 * sdkView.sf
                        color: styles.bottomWidget.colorText
                    }
                    // A line that waits for the officer: it stays until he answers.
                    Flow {
                        width: column.width
                        spacing: 4 * sdkView.sf
                        visible: line.answers.length > 0
                        Repeater {
                            model: line.answers
                            SmartButtonZintra {
                                objectName: "messageAnswer"
                                text: modelData
                                onClicked: root.model.answer(line.row, index)
                            }
                        }
                    }
                }
            }
        }
    }
}

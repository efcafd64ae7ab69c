import QtQuick 2.15
import "qrc:/common/qml/Components"

// The newest transient message with the time it has been shown and a close button. Folded, it
// waits unseen (the column counts it on its badge) until it may show or is gone.
Rectangle {
    id: root

    property var model: typeof MessagesModel !== "undefined" ? MessagesModel : null
    property alias text: label.text
    property alias timeText: time.text
    // A message is there to show.
    property bool shown: false
    property bool folded: false

    // "+ " and the hours (when above 0), the minutes (when above 0) and the seconds.
    function timeString(seconds) {
        var h = Math.floor(seconds / 3600)
        var m = Math.floor(seconds % 3600 / 60)
        var s = seconds % 60
        var pad = function(n) { return n < 10 ? "0" + n : String(n) }
        return "+ " + (h > 0 ? pad(h) + ":" : "") + (m > 0 ? pad(m) + ":" : "") + pad(s)
    }

    visible: shown && !folded
    width: 300 * sdkView.sf
    height: column.height + 8 * sdkView.sf
    color: "transparent"

    Connections {
        target: root.model
        function onShowMessage(message) {
            if (message === "") {
                root.shown = false
                return
            }
            label.text = message
            time.text = ""
            root.age = undefined
            root.shown = true
        }
        // The age ticks each second: shown on the display's pace, it costs no frame of its own.
        function onMessageTimeChanged(seconds) { root.age = seconds }
    }
    property var age: undefined
    Connections {
        target: styles
        function onPaced() {
            if (root.age === undefined)
                return
            time.text = root.timeString(root.age)
            root.age = undefined
        }
    }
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
        Text {
            id: label
            objectName: "messageText"
            width: parent.width
            height: Math.max(implicitHeight, 30 * sdkView.sf)
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            font.family: fontBold.name
            font.bold: true
            font.pixelSize: 16 * sdkView.sf
            color: styles.bottomWidget.colorText
        }
        // The time and the close button; the button a finger's size on a touch screen. The row is
        // as tall as the button, which does not shrink with the scale, so it never reaches the text.
        Item {
            width: parent.width
            height: Math.max(27 * sdkView.sf, closeButton.height)
            Text {
                id: time
                objectName: "messageTime"
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                font.family: fontBold.name
                font.bold: true
                font.pixelSize: 12 * sdkView.sf
                color: styles.bottomWidget.colorText
            }
            ImageButton {
                id: closeButton
                objectName: "messageCloseButton"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: Math.max(40, styles.touchTarget)
                height: Math.max(27, styles.touchTarget)
                source: "qrc:/common/icons/close.svg"
                color: styles.bottomWidget.colorText
                onClicked: if (root.model) root.model.removeNewestMessage()
            }
        }
    }
}

import QtQuick 2.15
import QtQuick.Window 2.15

// The base of every dialog: an item of its page, hidden until `open()`, which grows it from
// 0.7 and transparent in 200 ms; `close()` runs the reverse and hides it at the end. Centred on
// its page, and moved from there no further than needed to lie whole in the window: a dialog
// taller than a page of the bottom panel would otherwise run off the bottom of the screen.
Rectangle {
    id: root

    property bool opened: false
    // The texts of the house controls placed on it take the dialog's text colour.
    readonly property bool dialogFace: true
    default property alias content: body.data
    property real contentMargins: 12 * sdkView.sf

    function open() {
        closing.stop()
        keepOnScreen()
        visible = true
        opened = true
        opening.restart()
        forceActiveFocus()
    }
    function close() {
        if (!visible)
            return
        opening.stop()
        opened = false
        closing.restart()
    }

    // Where the centred dialog would leave the window, the shift that brings it back in.
    property real shiftX: 0
    property real shiftY: 0
    readonly property size windowSize: Qt.size(Window.width, Window.height)
    function keepOnScreen() {
        if (!parent || windowSize.width <= 0 || windowSize.height <= 0) {
            shiftX = 0
            shiftY = 0
            return
        }
        var centred = parent.mapToItem(null, (parent.width - width) / 2, (parent.height - height) / 2)
        shiftX = Math.max(0, Math.min(centred.x, windowSize.width - width)) - centred.x
        shiftY = Math.max(0, Math.min(centred.y, windowSize.height - height)) - centred.y
    }
    onWidthChanged: keepOnScreen()
    onHeightChanged: keepOnScreen()
    onWindowSizeChanged: keepOnScreen()

    visible: false
    anchors.centerIn: parent
    anchors.horizontalCenterOffset: shiftX
    anchors.verticalCenterOffset: shiftY
    implicitWidth: 400 * sdkView.sf
    implicitHeight: body.childrenRect.height + 2 * contentMargins
    color: styles.controls.colorDialogBackground
    border.width: 3
    border.color: styles.controls.colorDialogBorder
    z: 100

    ParallelAnimation {
        id: opening
        NumberAnimation { target: root; property: "scale"; from: 0.7; to: 1; duration: 200 }
        NumberAnimation { target: root; property: "opacity"; from: 0; to: 1; duration: 200 }
    }
    SequentialAnimation {
        id: closing
        ParallelAnimation {
            NumberAnimation { target: root; property: "scale"; to: 0.7; duration: 200 }
            NumberAnimation { target: root; property: "opacity"; to: 0; duration: 200 }
        }
        ScriptAction { script: root.visible = false }
    }
    // The dialog keeps the clicks that fall on it.
    MouseArea {
        anchors.fill: parent
    }
    Item {
        id: body
        anchors.fill: parent
        anchors.margins: root.contentMargins
    }
}

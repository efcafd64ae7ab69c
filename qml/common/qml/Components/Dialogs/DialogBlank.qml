import QtQuick 2.15

// The base of every dialog: an item of its page, hidden until `open()`, which grows it from
// 0.7 and transparent in 200 ms; `close()` runs the reverse and hides it at the end.
Rectangle {
    id: root

    property bool opened: false
    // The texts of the house controls placed on it take the dialog's text colour.
    readonly property bool dialogFace: true
    default property alias content: body.data
    property real contentMargins: 12 * sdkView.sf

    function open() {
        closing.stop()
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

    visible: false
    anchors.centerIn: parent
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

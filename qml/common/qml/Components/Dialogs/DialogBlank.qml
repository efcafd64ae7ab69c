import QtQuick 2.15
import QtQuick.Window 2.15

// The base of every dialog: declared in the page that asks, hidden until `open()`, which grows it
// from 0.7 and transparent in 200 ms; `close()` runs the reverse and hides it at the end.
// While open it stands on the window's content item, not in its page: a page clips what it holds
// (a side page beside the chart is narrower than a dialog), and a dialog must show whole over every
// panel and take its clicks there. It is centred on its page, moved from there no further than
// needed to lie whole in the window, shows only while its page shows, and goes back into the page
// when it has closed.
Rectangle {
    id: root

    property bool opened: false
    // The texts of the house controls placed on it take the dialog's text colour.
    readonly property bool dialogFace: true
    default property alias content: body.data
    property real contentMargins: 12 * sdkView.sf
    // The item the dialog belongs to, while it is lifted out of it.
    property Item home: null

    function open() {
        closing.stop()
        lift()
        place()
        visible = homeShown()
        opened = true
        opening.restart()
        forceActiveFocus()
    }
    function close() {
        if (!opened && !visible)
            return
        opening.stop()
        opened = false
        if (visible)
            closing.restart()
        else
            land()
    }

    function homeShown() {
        return !home || home.visible
    }
    function lift() {
        var layer = Window.contentItem
        if (!layer)
            return
        if (parent !== layer) {
            home = parent
            parent = layer
        } else if (!home) {
            home = layer
        }
    }
    function land() {
        if (home && parent !== home && home !== Window.contentItem)
            parent = home
        home = null
    }
    // Centred on its page, kept whole in the window.
    function place() {
        var layer = parent
        if (!home || !layer)
            return
        var centre = home.mapToItem(layer, home.width / 2, home.height / 2)
        x = Math.max(0, Math.min(centre.x - width / 2, layer.width - width))
        y = Math.max(0, Math.min(centre.y - height / 2, layer.height - height))
    }

    readonly property size windowSize: Qt.size(Window.width, Window.height)
    onWidthChanged: if (opened) place()
    onHeightChanged: if (opened) place()
    onWindowSizeChanged: if (opened) Qt.callLater(place)
    // The page hidden (another side page, the panel closed) hides its dialog; shown again, the
    // question stands again where the page now is.
    Connections {
        target: root.opened ? root.home : null
        function onVisibleChanged() {
            root.visible = root.homeShown()
            if (root.visible)
                root.place()
        }
        function onWidthChanged() { Qt.callLater(root.place) }
        function onHeightChanged() { Qt.callLater(root.place) }
    }

    visible: false
    implicitWidth: 400 * sdkView.sf
    implicitHeight: body.childrenRect.height + 2 * contentMargins
    color: styles.controls.colorDialogBackground
    border.width: 3
    border.color: styles.controls.colorDialogBorder
    // Over the panels and what floats over the chart; under the modal items and the on-screen
    // keyboard.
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
        ScriptAction {
            script: {
                root.visible = false
                root.land()
            }
        }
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

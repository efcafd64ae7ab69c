import QtQuick 2.15

// The on-screen keyboard's panel: the model's key page in a loader, 470 wide on the Cyrillic page
// and 400 otherwise, over an area that keeps taps from whatever lies beneath.
Rectangle {
    id: widget

    property var keyboard: typeof KeyboardModel !== "undefined" ? KeyboardModel : null
    property bool shownOnce: false
    readonly property Item page: loader.item

    width: (page ? page.keyboardWidth : 400) * sdkView.sf
    height: 160 * sdkView.sf
    color: styles.virtKbdWidget.colorBackground
    border.width: 1
    border.color: styles.virtKbdWidget.colorBorder

    function load() {
        loader.source = keyboard ? keyboard.kbdSource : ""
    }

    MouseArea {
        objectName: "tapGuard"
        anchors.fill: parent
        onWheel: wheel.accepted = true
    }
    Loader {
        id: loader
        objectName: "kbdLoader"
        anchors.fill: parent
        onLoaded: item.keyboard = Qt.binding(function() { return widget.keyboard })
    }
    Connections {
        target: widget.keyboard
        function onKbdSourceChanged() { widget.load() }
    }
    // A page chosen before the panel was first shown is loaded then.
    onVisibleChanged: {
        if (visible && !shownOnce) {
            shownOnce = true
            load()
        }
    }
    Component.onCompleted: {
        if (visible) {
            shownOnce = true
            load()
        }
    }
}

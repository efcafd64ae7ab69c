import QtQuick 2.15

// The picture an attribute names: pinch or wheel (10 % a notch) to zoom, a double click
// zooms by 1.5.
Flickable {
    id: view
    objectName: "objectInfoPicture"

    property real zoom: 1
    readonly property real minZoom: 0.1
    readonly property real maxZoom: 20

    function zoomBy(factor) {
        zoom = Math.max(minZoom, Math.min(maxZoom, zoom * factor))
    }

    clip: true
    contentWidth: Math.max(width, picture.width)
    contentHeight: Math.max(height, picture.height)

    Image {
        id: picture
        objectName: "objectInfoImage"
        anchors.centerIn: parent
        source: typeof ObjectTableModel !== "undefined" ? ObjectTableModel.picSource : ""
        // Decoded by Qt's loader thread: a picture of up to 32 MiB never holds the GUI thread.
        asynchronous: true
        width: implicitWidth * view.zoom
        height: implicitHeight * view.zoom
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
    PinchArea {
        anchors.fill: parent
        property real startZoom: 1
        onPinchStarted: startZoom = view.zoom
        onPinchUpdated: view.zoom = Math.max(view.minZoom, Math.min(view.maxZoom, startZoom * pinch.scale))
        MouseArea {
            anchors.fill: parent
            onDoubleClicked: view.zoomBy(1.5)
            onWheel: view.zoomBy(Math.pow(1.1, wheel.angleDelta.y / 120))
        }
    }
}

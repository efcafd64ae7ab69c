import QtQuick 2.15

// A title-bar picture of the help page, drawn for each palette: grows while hovered, shrinks
// while pressed.
Image {
    id: root

    signal clicked()
    readonly property alias pressed: area.pressed

    width: 24 * sdkView.sf
    height: width
    sourceSize.width: width
    sourceSize.height: height
    fillMode: Image.PreserveAspectFit
    smooth: true
    opacity: enabled ? 1 : 0.5
    scale: area.pressed ? 0.8 : area.containsMouse ? 1.2 : 1
    Behavior on scale { NumberAnimation { duration: 100 } }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
}

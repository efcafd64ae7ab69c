import QtQuick 2.15

// A tinted picture used as a button: grows while hovered, shrinks while pressed.
ImageColored {
    id: root

    signal clicked()
    readonly property alias hovered: area.containsMouse
    readonly property alias pressed: area.pressed

    opacity: enabled ? 1 : 0.5
    imageScale: area.pressed ? 0.8 : area.containsMouse ? 1.2 : 1
    Behavior on imageScale { NumberAnimation { duration: 100 } }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
}

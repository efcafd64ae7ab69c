import QtQuick 2.15

// Icon on a face that takes the side panel's hover colour while pressed.
Rectangle {
    id: root

    property alias source: icon.source
    property color imageColor: styles.sideWidget.colorIcon
    readonly property alias pressed: area.pressed
    signal clicked()

    implicitWidth: Math.max(30 * sdkView.sf, styles.touchTarget)
    implicitHeight: implicitWidth
    color: area.pressed ? styles.sideWidget.colorHover : "transparent"
    opacity: enabled ? 1 : 0.5
    scale: area.pressed ? 0.8 : 1
    Behavior on scale { NumberAnimation { duration: 100 } }

    ImageColored {
        id: icon
        anchors.fill: parent
        anchors.margins: 3 * sdkView.sf
        color: root.imageColor
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: root.clicked()
    }
}

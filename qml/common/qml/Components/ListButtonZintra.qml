import QtQuick 2.15

// Square icon button (30; a finger's 9 mm on a touch screen) in the table button colours.
Rectangle {
    id: root

    property alias source: icon.source
    readonly property alias hovered: area.containsMouse
    signal clicked()

    implicitWidth: Math.max(30 * sdkView.sf, styles.touchTarget)
    implicitHeight: implicitWidth
    radius: 2 * sdkView.sf
    color: !enabled ? styles.tableWidget.colorButtonBackgroundDisabled
                    : area.containsMouse ? styles.tableWidget.colorButtonBackgroundHovered
                                         : styles.tableWidget.colorHeaderBackground
    border.width: area.containsMouse ? 1 : 0
    border.color: styles.controls.colorBorder
    opacity: enabled ? 1 : 0.5
    scale: area.pressed ? 0.8 : 1
    Behavior on scale { NumberAnimation { duration: 100 } }

    ImageColored {
        id: icon
        anchors.fill: parent
        anchors.margins: 4 * sdkView.sf
        color: styles.tableWidget.colorButtonIcon
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
}

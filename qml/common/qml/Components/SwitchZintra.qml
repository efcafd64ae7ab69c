import QtQuick 2.15

// Switch (32 by 20; on a touch screen as high as a finger needs) that shows `active`; it does
// not toggle itself, a click only emits `clicked`. Stretched by a layout it keeps its own size
// at its left, so that it never reads as a slider.
Item {
    id: root

    property bool active: false
    property bool isTableColors: false
    readonly property alias hovered: area.containsMouse
    signal clicked()

    readonly property real grooveHeight: Math.max(20 * sdkView.sf, styles.touchTarget)
    readonly property real grooveWidth: Math.round(grooveHeight * 1.6)

    implicitWidth: grooveWidth
    implicitHeight: grooveHeight
    opacity: enabled ? 1 : 0.5

    Rectangle {
        id: groove
        objectName: "switchGroove"
        width: root.grooveWidth
        height: root.grooveHeight
        anchors.verticalCenter: parent.verticalCenter
        radius: height / 2
        color: root.active ? (root.isTableColors ? styles.tableWidget.colorSwitchBackgroundActive
                                                 : styles.controls.colorSwitchBackgroundActive)
                           : (root.isTableColors ? styles.tableWidget.colorSwitchBackground
                                                 : styles.controls.colorSwitchBackground)
        border.width: area.containsMouse ? 1 : 0
        border.color: styles.controls.colorBorder

        Rectangle {
            objectName: "switchKnob"
            width: groove.height - 4 * sdkView.sf
            height: width
            radius: width / 2
            y: 2 * sdkView.sf
            x: root.active ? groove.width - width - 2 * sdkView.sf : 2 * sdkView.sf
            color: root.isTableColors ? styles.tableWidget.colorSwitchKnob : styles.controls.colorSwitchKnob
            Behavior on x { NumberAnimation { duration: 100 } }
        }
        MouseArea {
            id: area
            objectName: "switchArea"
            anchors.fill: parent
            hoverEnabled: true
            onClicked: root.clicked()
        }
    }
}

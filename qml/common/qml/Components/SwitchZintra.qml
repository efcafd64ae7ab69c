import QtQuick 2.15

// Switch (32 by 20) that shows `active`; it does not toggle itself, a click only emits
// `clicked`.
Item {
    id: root

    property bool active: false
    property bool isTableColors: false
    readonly property alias hovered: area.containsMouse
    signal clicked()

    implicitWidth: 32 * sdkView.sf
    implicitHeight: 20 * sdkView.sf
    opacity: enabled ? 1 : 0.5

    Rectangle {
        objectName: "switchGroove"
        anchors.fill: parent
        radius: height / 2
        color: root.active ? (root.isTableColors ? styles.tableWidget.colorSwitchBackgroundActive
                                                 : styles.controls.colorSwitchBackgroundActive)
                           : (root.isTableColors ? styles.tableWidget.colorSwitchBackground
                                                 : styles.controls.colorSwitchBackground)
        border.width: area.containsMouse ? 1 : 0
        border.color: styles.controls.colorBorder
    }
    Rectangle {
        objectName: "switchKnob"
        width: root.height - 4 * sdkView.sf
        height: width
        radius: width / 2
        y: 2 * sdkView.sf
        x: root.active ? root.width - width - 2 * sdkView.sf : 2 * sdkView.sf
        color: root.isTableColors ? styles.tableWidget.colorSwitchKnob : styles.controls.colorSwitchKnob
        Behavior on x { NumberAnimation { duration: 100 } }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
}

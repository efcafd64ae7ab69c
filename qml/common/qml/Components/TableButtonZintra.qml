import QtQuick 2.15

// Icon button (24; a finger's 9 mm on a touch screen) inside a table row; its colour follows the
// row's selection and hover.
Item {
    id: root

    property alias source: icon.source
    property bool rowSelected: false
    property bool rowHovered: false
    readonly property alias hovered: area.containsMouse
    signal clicked()

    implicitWidth: Math.max(24 * sdkView.sf, styles.touchTarget)
    implicitHeight: implicitWidth
    opacity: enabled ? 1 : 0.5
    scale: area.pressed ? 0.8 : 1
    Behavior on scale { NumberAnimation { duration: 100 } }

    ImageColored {
        id: icon
        anchors.fill: parent
        anchors.margins: 2 * sdkView.sf
        color: root.rowSelected || root.rowHovered || area.containsMouse
               ? styles.tableWidget.colorButtonIconHighlighted : styles.tableWidget.colorButtonIcon
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
}

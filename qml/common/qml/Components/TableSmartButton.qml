import QtQuick 2.15
import QtQuick.Controls 2.15

// Icon button of a table row: dark icon by day, light at dusk and night, lighter still when
// the row is highlighted.
Button {
    id: control

    property url buttonIconSource: ""
    property bool buttonHighlighted: false
    readonly property color iconColor: buttonHighlighted ? styles.tableWidget.colorButtonIconHighlighted
                                                         : styles.tableWidget.colorButtonIcon

    implicitWidth: Math.max(24 * sdkView.sf, styles.touchTarget)
    implicitHeight: implicitWidth
    padding: 2 * sdkView.sf
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    opacity: enabled ? 1 : 0.3
    scale: down ? 0.8 : 1
    Behavior on scale { NumberAnimation { duration: 100 } }

    contentItem: ImageColored {
        source: control.buttonIconSource
        color: control.iconColor
    }
    background: Rectangle {
        radius: 3
        color: Qt.rgba(control.iconColor.r, control.iconColor.g, control.iconColor.b,
                       control.down ? 0.5 : control.hovered ? 0.2 : 0)
    }
}

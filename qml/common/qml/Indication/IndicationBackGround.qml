import QtQuick 2.15

// The cell behind an indicator: as large as the item it decorates (`target`, its child), in the
// hover colour while the pointer is over it. A press
// shrinks the item to 0.8 and the release brings it back; the release is a `clicked` unless the
// press was held 1200 ms or more, so that a resting finger changes nothing.
Rectangle {
    id: cell

    property Item target: null
    readonly property alias hovered: area.containsMouse
    readonly property alias pressed: area.pressed
    // The press under way has lasted long enough to count as held.
    property bool held: false
    property int holdInterval: 1200

    signal clicked()

    width: target ? target.width : 0
    height: target ? target.height : 0
    radius: 2 * sdkView.sf
    color: hovered ? styles.indicationWidget.colorCellHover : styles.indicationWidget.colorCellBackground

    NumberAnimation { id: shrink; target: cell.target; property: "scale"; to: 0.8; duration: 100 }
    NumberAnimation { id: grow; target: cell.target; property: "scale"; to: 1.0; duration: 100 }
    Timer {
        id: hold
        interval: cell.holdInterval
        onTriggered: cell.held = true
    }

    function release() {
        hold.stop()
        shrink.stop()
        grow.restart()
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onPressed: {
            cell.held = false
            hold.restart()
            grow.stop()
            shrink.restart()
        }
        onReleased: {
            var tap = !cell.held && containsMouse
            cell.release()
            cell.held = false
            if (tap)
                cell.clicked()
        }
        onCanceled: {
            cell.release()
            cell.held = false
        }
    }
}

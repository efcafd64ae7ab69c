import QtQuick 2.15
import QtQuick.Controls 2.15

// The bar along a view that holds more than it shows (`ScrollBar.vertical: ScrollBarZintra {}`):
// always shown while anything lies beyond the view, without a touch or a hover first, so that the
// officer sees that more lies below; gone while everything shows. The pointer drags its handle, a
// finger the view itself or the handle: on a touch screen the bar is a finger's 9 mm across and
// its handle never shorter. The view's content keeps clear of it by `room`.
ScrollBar {
    id: control

    readonly property bool cut: size < 0.999
    readonly property real thickness: Math.max(styles.padding, styles.touchTarget)
    // What the bar takes of its view across while it shows. It follows the bar a moment later:
    // content whose height follows its width would otherwise wait on its own height.
    property real room: 0
    readonly property real length: orientation === Qt.Vertical ? height : width

    function settleRoom() { room = visible ? thickness : 0 }
    onVisibleChanged: Qt.callLater(settleRoom)
    onThicknessChanged: Qt.callLater(settleRoom)
    Component.onCompleted: settleRoom()

    width: orientation === Qt.Vertical ? thickness : implicitWidth
    height: orientation === Qt.Horizontal ? thickness : implicitHeight
    padding: 0
    minimumSize: length > 0 ? Math.min(1, Math.max(0.1, thickness / length)) : 0.1
    policy: cut ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    visible: cut
    contentItem: Rectangle {
        implicitWidth: control.thickness
        implicitHeight: control.thickness
        radius: Math.min(width, height) / 2
        color: control.pressed ? styles.bottomWidget.colorScrollBarPressed : styles.bottomWidget.colorScrollBar
    }
    background: Rectangle {
        color: styles.bottomWidget.colorScrollBarBackground
    }
}

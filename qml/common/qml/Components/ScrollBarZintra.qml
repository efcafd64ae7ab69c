import QtQuick 2.15
import QtQuick.Controls 2.15

// The bar along a view that holds more than it shows (`ScrollBar.vertical: ScrollBarZintra {}`):
// always shown while anything lies beyond the view, without a touch or a hover first, so that the
// officer sees that more lies below; gone while everything shows. The pointer drags its handle,
// a finger the view itself.
ScrollBar {
    id: control

    readonly property bool cut: size < 0.999

    width: orientation === Qt.Vertical ? styles.padding : implicitWidth
    height: orientation === Qt.Horizontal ? styles.padding : implicitHeight
    padding: 0
    minimumSize: 0.1
    policy: cut ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    visible: cut
    contentItem: Rectangle {
        implicitWidth: styles.padding
        implicitHeight: styles.padding
        radius: styles.padding / 2
        color: control.pressed ? styles.bottomWidget.colorScrollBarPressed : styles.bottomWidget.colorScrollBar
    }
    background: Rectangle {
        color: styles.bottomWidget.colorScrollBarBackground
    }
}

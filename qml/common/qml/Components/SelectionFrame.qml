import QtQuick 2.15
import "Controls/Faces.js" as Faces

// The mark of a chosen row, laid over its cells as the row's last child: a frame that stands
// apart from the rows around it in every palette, where the chosen face alone is too close to
// them at dusk and night. On a dialog's dark face it takes the dialog's text colour.
Rectangle {
    id: frame

    property bool standsOnDialog: false

    objectName: "selectionFrame"
    anchors.fill: parent
    z: 1
    color: "transparent"
    border.width: styles.focusWidth
    border.color: standsOnDialog ? styles.controls.colorDialogText : styles.colorChosenRowFrame
    onParentChanged: standsOnDialog = Faces.onDialog(frame)
    Component.onCompleted: standsOnDialog = Faces.onDialog(frame)
}

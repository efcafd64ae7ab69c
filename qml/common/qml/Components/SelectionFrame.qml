import QtQuick 2.15
import QtQml 2.15
import "Controls/Faces.js" as Faces

// The mark of a chosen row, laid over its cells as the row's last child: a frame that stands
// apart from the rows around it in every palette, where the chosen face alone is too close to
// them at dusk and night. On a dialog's dark face it takes the dialog's text colour.
Rectangle {
    id: frame

    property bool standsOnDialog: false
    // A table's or tree's row delegate, where the frame is declared: the row's cells lie over it
    // and may paint faces of their own (a button), so the frame goes on the row itself, above
    // them, where the delegate lies (the view's width, following a sideways scroll).
    property Item rowFace: null
    readonly property Item cover: rowFace && rowFace.parent && rowFace.parent.parent
                                  && typeof rowFace.parent.parent.rowIndex === "number" ? rowFace.parent : null

    objectName: "selectionFrame"
    x: cover ? cover.x : 0
    y: cover ? cover.y : 0
    width: cover ? cover.width : parent ? parent.width : 0
    height: cover ? cover.height : parent ? parent.height : 0
    z: 1
    color: "transparent"
    border.width: styles.focusWidth
    border.color: standsOnDialog ? styles.controls.colorDialogText : styles.colorChosenRowFrame
    onParentChanged: standsOnDialog = Faces.onDialog(frame)
    Component.onCompleted: standsOnDialog = Faces.onDialog(frame)

    Binding {
        target: frame
        property: "parent"
        value: frame.cover ? frame.cover.parent : null
        when: frame.cover !== null
        restoreMode: Binding.RestoreBindingOrValue
    }
}

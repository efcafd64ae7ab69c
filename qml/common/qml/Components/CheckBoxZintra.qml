import QtQuick 2.15
import QtQuick.Controls 2.15
import "Controls"
import "Controls/Faces.js" as Faces

// Box (20): an empty outline, with a dot of the outline's colour while checked (the chosen one is
// the filled one), and an optional text beside it. A click toggles `checked` (unless
// `ignoreClick`) and then emits `clicked`.
Item {
    id: root

    property bool checked: false
    property string text: ""
    property bool isTextLeft: false
    property bool ignoreClick: false
    property alias tooltipId: abbreviation.tooltipId
    readonly property alias hovered: area.containsMouse
    property alias font: label.font
    // The label's colour: the panels' text, or the dialogs' on a dialog.
    property bool standsOnDialog: false
    property color textColor: standsOnDialog ? styles.controls.colorDialogText : styles.bottomWidget.colorText
    // The outline and the dot: the dialogs' text colour on a dialog's dark face.
    readonly property color boxColor: standsOnDialog ? styles.controls.colorDialogText
                                                     : styles.controls.colorCheckBoxIndicator
    readonly property color dotColor: standsOnDialog ? styles.controls.colorDialogText
                                                     : styles.controls.colorCheckBoxDot
    signal clicked()

    implicitWidth: Math.max(box.width + (text !== "" ? 6 * sdkView.sf + label.implicitWidth : 0), styles.touchTarget)
    implicitHeight: Math.max(box.height, label.implicitHeight, styles.touchTarget)
    opacity: enabled ? 1 : 0.5
    onParentChanged: standsOnDialog = Faces.onDialog(root)
    Component.onCompleted: standsOnDialog = Faces.onDialog(root)

    AbbreviationText { id: abbreviation }

    Rectangle {
        id: box
        objectName: "checkBoxIndicator"
        width: 20 * sdkView.sf
        height: 20 * sdkView.sf
        x: root.isTextLeft && root.text !== "" ? root.width - width : 0
        anchors.verticalCenter: parent.verticalCenter
        radius: 2 * sdkView.sf
        // Hovered, a tint of the outline: lighter than the dot, never taken for it.
        color: area.containsMouse ? Qt.rgba(root.boxColor.r, root.boxColor.g, root.boxColor.b, 0.2) : "transparent"
        border.width: Math.max(2, Math.round(2 * sdkView.sf))
        border.color: root.boxColor
        Rectangle {
            objectName: "checkBoxDot"
            anchors.centerIn: parent
            width: 10 * sdkView.sf
            height: width
            radius: width / 2
            visible: root.checked
            color: root.dotColor
        }
    }
    Text {
        id: label
        visible: root.text !== ""
        anchors.verticalCenter: parent.verticalCenter
        x: root.isTextLeft ? 0 : box.width + 6 * sdkView.sf
        width: Math.max(0, root.width - box.width - 6 * sdkView.sf)
        text: root.text
        elide: Text.ElideRight
        font.family: fontBold.name
        font.bold: true
        font.pixelSize: 12 * sdkView.sf
        color: root.textColor
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: {
            if (!root.ignoreClick)
                root.checked = !root.checked
            root.clicked()
        }
    }
    ToolTip.visible: area.containsMouse && abbreviation.text !== ""
    ToolTip.text: abbreviation.text
    ToolTip.delay: 500
}

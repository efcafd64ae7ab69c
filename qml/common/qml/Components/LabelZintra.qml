import QtQuick 2.15
import QtQuick.Controls 2.15
import "Controls"
import "Controls/Faces.js" as Faces

// Standard text: bold 12, in the panels' text colour, or the dialogs' on a dialog. With
// `tooltipId` it explains its abbreviation while hovered.
Label {
    id: control

    property alias tooltipId: abbreviation.tooltipId
    readonly property alias hovered: hover.containsMouse
    property bool standsOnDialog: false

    font.family: fontBold.name
    font.bold: true
    font.pixelSize: 12 * sdkView.sf
    color: standsOnDialog ? styles.controls.colorDialogText : styles.bottomWidget.colorText
    onParentChanged: standsOnDialog = Faces.onDialog(control)
    Component.onCompleted: standsOnDialog = Faces.onDialog(control)
    opacity: enabled ? 1 : 0.5

    AbbreviationText { id: abbreviation }
    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: abbreviation.tooltipId >= 0
        acceptedButtons: Qt.NoButton
    }
    ToolTip.visible: hover.containsMouse && abbreviation.text !== ""
    ToolTip.text: abbreviation.text
    ToolTip.delay: 500
}

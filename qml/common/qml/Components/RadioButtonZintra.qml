import QtQuick 2.15
import QtQuick.Controls 2.15
import "Controls/Faces.js" as Faces

// Round indicator (20): an empty ring, with a dot (10) of the ring's colour while checked, so
// that the chosen one of a group is the filled one on any face.
RadioButton {
    id: control

    // The label's colour: the panels' text, or the dialogs' on a dialog.
    property bool standsOnDialog: false
    property color textColor: standsOnDialog ? styles.controls.colorDialogText : styles.bottomWidget.colorText
    onParentChanged: standsOnDialog = Faces.onDialog(control)
    Component.onCompleted: standsOnDialog = Faces.onDialog(control)

    implicitHeight: Math.max(implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding, styles.touchTarget)
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    opacity: enabled ? 1 : 0.5
    spacing: 6 * sdkView.sf
    font.family: fontBold.name
    font.bold: true
    font.pixelSize: 12 * sdkView.sf

    // The ring and the dot: the dialogs' text colour on a dialog's dark face.
    readonly property color ringColor: standsOnDialog ? styles.controls.colorDialogText
                                                      : styles.controls.colorRadioIndicator
    readonly property color dotColor: standsOnDialog ? styles.controls.colorDialogText : styles.controls.colorRadioDot

    indicator: Rectangle {
        objectName: "radioIndicator"
        implicitWidth: 20 * sdkView.sf
        implicitHeight: 20 * sdkView.sf
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: width / 2
        // Hovered, a tint of the ring: lighter than the dot, never taken for it.
        color: control.hovered ? Qt.rgba(control.ringColor.r, control.ringColor.g, control.ringColor.b, 0.2)
                               : "transparent"
        border.width: Math.max(2, Math.round(2 * sdkView.sf))
        border.color: control.ringColor
        Rectangle {
            objectName: "radioDot"
            anchors.centerIn: parent
            width: 10 * sdkView.sf
            height: width
            radius: width / 2
            color: control.dotColor
            visible: control.checked
        }
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: control.textColor
        verticalAlignment: Text.AlignVCenter
    }
}

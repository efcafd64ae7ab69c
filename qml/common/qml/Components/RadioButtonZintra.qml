import QtQuick 2.15
import QtQuick.Controls 2.15
import "Controls/Faces.js" as Faces

// Round indicator (20) with a dot (10) while checked.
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

    indicator: Rectangle {
        objectName: "radioIndicator"
        implicitWidth: 20 * sdkView.sf
        implicitHeight: 20 * sdkView.sf
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: width / 2
        color: styles.controls.colorRadioIndicator
        border.width: control.hovered ? 1 : 0
        border.color: styles.controls.colorBorder
        Rectangle {
            objectName: "radioDot"
            anchors.centerIn: parent
            width: 10 * sdkView.sf
            height: width
            radius: width / 2
            color: styles.controls.colorRadioDot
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

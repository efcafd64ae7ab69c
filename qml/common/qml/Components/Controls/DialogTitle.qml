import QtQuick 2.15

// The bold, centred, wrapping title of a dialog.
Text {
    objectName: "dialogTitle"
    width: parent ? parent.width : 0
    wrapMode: Text.WordWrap
    horizontalAlignment: Text.AlignHCenter
    font.family: fontBold.name
    font.bold: true
    font.pixelSize: 16 * sdkView.sf
    color: styles.controls.colorDialogText
}

import QtQuick 2.15

// The bold, centred, wrapping title of a dialog. Titles carry names from files and other
// stations: shown as they are, never as markup.
Text {
    objectName: "dialogTitle"
    textFormat: Text.PlainText
    width: parent ? parent.width : 0
    wrapMode: Text.WordWrap
    horizontalAlignment: Text.AlignHCenter
    font.family: fontBold.name
    font.bold: true
    font.pixelSize: 16 * sdkView.sf
    color: styles.controls.colorDialogText
}

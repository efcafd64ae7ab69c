import QtQuick 2.15

// A message without buttons; the page closes it itself.
DialogBlank {
    id: root

    property string title: ""

    Text {
        objectName: "dialogTitle"
        width: parent.width
        text: root.title
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        font.family: fontBold.name
        font.bold: true
        font.pixelSize: 16 * sdkView.sf
        color: styles.controls.colorDialogText
    }
}

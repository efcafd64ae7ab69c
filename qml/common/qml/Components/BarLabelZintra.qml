import QtQuick 2.15

// Caption of a bar: bold 16.
Text {
    font.family: fontBold.name
    font.bold: true
    font.pixelSize: 16 * sdkView.sf
    color: styles.bottomWidget.colorTitle
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
}

import QtQuick 2.15
import QtQuick.Controls 2.15

// The latitude of a marker row: degrees and minutes in a mask, the hemisphere a label that
// toggles when tapped. Ending an edit, or a tap on the label, hands "DD°MM.mmm'H" to `edited`.
Row {
    id: root

    property string value: ""   // as the model shows it: "DD°MM.mmm'N"
    property string mask: "00°00.000;0"
    property string positive: "'N"
    property string negative: "'S"
    property string hemisphere: value.slice(-2) === negative ? negative : positive
    signal edited(string text)

    function digits() { return value.length > 2 ? value.slice(0, -2) : "" }
    // The blank character of the mask is "0": the shown text keeps every digit.
    function send() { root.edited(field.displayText + root.hemisphere) }

    spacing: 2 * sdkView.sf
    onValueChanged: {
        field.text = digits()
        hemisphere = value.slice(-2) === negative ? negative : positive
    }

    TextField {
        id: field
        objectName: "coordinateField"
        width: 110 * sdkView.sf
        height: 26 * sdkView.sf
        inputMask: root.mask
        text: root.digits()
        font.family: fontRegular.name
        font.pixelSize: 14 * sdkView.sf
        color: styles.bottomWidget.colorText
        background: Rectangle { color: styles.bottomWidget.colorTextControlBackground }
        onEditingFinished: root.send()
    }
    Text {
        objectName: "hemisphereLabel"
        height: field.height
        verticalAlignment: Text.AlignVCenter
        text: root.hemisphere
        font.family: fontBold.name
        font.pixelSize: 14 * sdkView.sf
        color: styles.bottomWidget.colorText
        MouseArea {
            anchors.fill: parent
            onClicked: {
                root.hemisphere = root.hemisphere === root.positive ? root.negative : root.positive
                root.send()
            }
        }
    }
}

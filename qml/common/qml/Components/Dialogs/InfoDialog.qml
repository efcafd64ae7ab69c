import QtQuick 2.15
import ".."

// A message with one button; Return applies.
DialogBlank {
    id: root

    property string title: ""
    property string applyText: qsTranslate("InfoDialog", "Ok")
    signal apply()

    Keys.onReturnPressed: if (visible) apply()
    Keys.onEnterPressed: if (visible) apply()

    Column {
        width: parent.width
        spacing: 12 * sdkView.sf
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
        ButtonDialogZintra {
            objectName: "applyButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.applyText
            onClicked: root.apply()
        }
    }
}

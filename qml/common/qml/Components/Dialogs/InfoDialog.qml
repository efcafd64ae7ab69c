import QtQuick 2.15
import ".."

// A message with one button; Return applies. Items declared inside it stand between the title
// and the button.
DialogBlank {
    id: root

    property string title: ""
    property string applyText: qsTranslate("InfoDialog", "Ok")
    default property alias extra: extraColumn.data
    signal apply()

    Keys.onReturnPressed: if (visible) apply()
    Keys.onEnterPressed: if (visible) apply()

    content: Column {
        width: parent ? parent.width : 0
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
        Column {
            id: extraColumn
            width: parent.width
            spacing: 8 * sdkView.sf
        }
        ButtonDialogZintra {
            objectName: "applyButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.applyText
            onClicked: root.apply()
        }
    }
}

import QtQuick 2.15
import "../Controls"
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
        DialogTitle {
            text: root.title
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

import QtQuick 2.15
import "../Controls"
import ".."

// A question with an apply button and "Cancel"; Return applies while it is shown. Items
// declared inside it stand between the title and the buttons.
DialogBlank {
    id: root

    property string title: ""
    property int wrapMode: Text.WordWrap
    property string applyText: qsTranslate("SimpleDialog", "Apply")
    property string cancelText: qsTranslate("SimpleDialog", "Cancel")
    property bool isVertical: false
    property bool applyEnabled: true
    default property alias extra: extraColumn.data
    signal apply()
    signal cancel()

    Keys.onReturnPressed: if (visible && applyEnabled) apply()
    Keys.onEnterPressed: if (visible && applyEnabled) apply()

    content: Column {
        width: parent ? parent.width : 0
        spacing: 12 * sdkView.sf
        DialogTitle {
            text: root.title
            wrapMode: root.wrapMode
        }
        Column {
            id: extraColumn
            width: parent.width
            spacing: 8 * sdkView.sf
        }
        Grid {
            anchors.horizontalCenter: parent.horizontalCenter
            columns: root.isVertical ? 1 : 2
            spacing: 12 * sdkView.sf
            ButtonDialogZintra {
                objectName: "applyButton"
                text: root.applyText
                enabled: root.applyEnabled
                onClicked: root.apply()
            }
            ButtonDialogZintra {
                objectName: "cancelButton"
                text: root.cancelText
                onClicked: root.cancel()
            }
        }
    }
}

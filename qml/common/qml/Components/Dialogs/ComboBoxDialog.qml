import QtQuick 2.15
import "../Controls"
import ".."

// A choice from a list.
DialogBlank {
    id: root

    property string title: ""
    property alias model: combo.model
    property alias textRole: combo.textRole
    property alias currentIndex: combo.currentIndex
    readonly property alias currentText: combo.currentText
    property alias editable: combo.editable
    property var validator: null
    property string applyText: qsTranslate("ComboBoxDialog", "Apply")
    property bool btnApplyEnabled: true
    property bool btnCancelVisible: true
    property bool showEditField: false
    property alias editText: field.text
    signal apply()
    signal cancel()

    function setFocus() { combo.forceActiveFocus() }

    Column {
        width: parent.width
        spacing: 12 * sdkView.sf
        DialogTitle {
            text: root.title
        }
        ComboBoxZintra {
            id: combo
            objectName: "dialogCombo"
            autoWidth: false
            width: parent.width
            textValidator: root.validator
        }
        TextEditZintra {
            id: field
            objectName: "dialogTextField"
            visible: root.showEditField
            width: parent.width
            validator: root.validator
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12 * sdkView.sf
            ButtonDialogZintra {
                objectName: "applyButton"
                text: root.applyText
                enabled: root.btnApplyEnabled
                onClicked: root.apply()
            }
            ButtonDialogZintra {
                objectName: "cancelButton"
                visible: root.btnCancelVisible
                text: qsTranslate("ComboBoxDialog", "Cancel")
                onClicked: root.cancel()
            }
        }
    }
}

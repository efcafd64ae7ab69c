import QtQuick 2.15
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// The object being edited: its geometry beside its attributes. "Save" goes back only when the
// object was stored; otherwise the page says so and the edit stays open.
PageFrame {
    id: page
    objectName: "ManUpdEditPage"

    property var editor: typeof ManualUpdatesObjectEditorModel !== "undefined" ? ManualUpdatesObjectEditorModel : null
    property bool saveFailed: false
    property bool created: false

    function goBack() {
        if (page.StackView.view)
            page.StackView.view.pop()
    }
    function save() {
        saveFailed = !editor.btnSaveClicked()
        if (!saveFailed)
            goBack()
    }

    title: qsTr("Object")
    Component.onCompleted: {
        created = true
        if (editor)
            editor.setWidgetActive(true)
    }
    onVisibleChanged: if (created && editor) editor.setWidgetActive(visible)
    Component.onDestruction: if (editor) editor.btnCancelClicked()

    Connections {
        target: page.editor
        function onObjectLoaded(success) {
            if (!success) {
                page.editor.btnCancelClicked()
                page.goBack()
                return
            }
            page.saveFailed = false
            geometry.reload()
        }
    }

    Row {
        id: bar
        anchors.top: parent.top
        anchors.left: parent.left
        spacing: styles.spacing
        CheckBoxZintra {
            objectName: "showOnEnc"
            text: qsTr("Show on ENC")
            // The box shows the editor's flag; a click changes the flag.
            ignoreClick: true
            checked: page.editor ? page.editor.visibility : false
            onClicked: page.editor.visibility = !page.editor.visibility
        }
        ButtonZintra {
            objectName: "slavesButton"
            text: qsTr("Slaves")
            onClicked: {
                page.editor.btnSlavesClicked()
                if (page.StackView.view)
                    page.StackView.view.push("qrc:/common/qml/ManualUpdates/ManUpdSlavesPage.qml")
            }
        }
        ButtonZintra {
            objectName: "cancelButton"
            text: qsTr("Cancel")
            onClicked: {
                page.editor.btnCancelClicked()
                page.goBack()
            }
        }
        ButtonZintra {
            objectName: "saveButton"
            text: qsTr("Save")
            enabled: geometry.pointCount > 0
            onClicked: page.save()
        }
        LabelZintra {
            objectName: "saveFailed"
            height: 24 * sdkView.sf
            verticalAlignment: Text.AlignVCenter
            visible: page.saveFailed
            color: styles.naviWidget.colorAlarm
            text: qsTr("The object could not be saved.")
        }
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.topMargin: styles.spacing
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        width: parent.width * 0.55
        clip: true
        contentHeight: geometry.height
        ManUpdGeometryEditor {
            id: geometry
            objectName: "geometryEditor"
            width: parent.width
            editor: page.editor
        }
    }

    ManUpdAttributesList {
        objectName: "objectAttributes"
        anchors.top: bar.bottom
        anchors.topMargin: styles.spacing
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: parent.width * 0.43
        model: typeof ManualUpdatesObjectAttributesModel !== "undefined" ? ManualUpdatesObjectAttributesModel : null
    }
}

import QtQuick 2.15
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// The slave objects of the edited object: those created, with delete buttons, the classes that
// can be added, and the attributes of the slave chosen. "Save" hands them to the object;
// "Back" leaves them.
PageFrame {
    id: page
    objectName: "ManUpdSlavesPage"

    readonly property var editor: typeof ManualUpdatesObjectEditorModel !== "undefined"
                                  ? ManualUpdatesObjectEditorModel : null
    readonly property var slaves: typeof ManualUpdatesSlavesEditorModel !== "undefined"
                                  ? ManualUpdatesSlavesEditorModel : null
    property var created: []
    property var available: []
    property int selected: -1
    property bool shown: false

    function reload() {
        created = slaves ? slaves.listCreatedSlaves() : []
        available = slaves ? slaves.listAvailableSlaves() : []
        selected = -1
    }
    function goBack() {
        if (page.StackView.view)
            page.StackView.view.pop()
    }

    title: qsTr("Slave objects")
    Component.onCompleted: {
        shown = true
        if (editor)
            editor.setWidgetActive(true)
        reload()
    }
    onVisibleChanged: {
        if (!shown)
            return
        if (editor)
            editor.setWidgetActive(visible)
        if (!visible && slaves)
            slaves.clearModel()
    }
    Component.onDestruction: {
        if (editor)
            editor.setWidgetActive(false)
        if (slaves)
            slaves.clearModel()
    }

    Connections {
        target: page.slaves
        function onListCreatedSlavesChanged() { page.reload() }
        function onListAvailableSlavesChanged() { page.available = page.slaves.listAvailableSlaves() }
    }

    Row {
        id: bar
        anchors.top: parent.top
        anchors.left: parent.left
        spacing: styles.spacing
        ButtonZintra {
            objectName: "selectSlaves"
            text: qsTr("Select slaves")
            enabled: page.available.length > 0
            onClicked: {
                selectDialog.listModel = page.available
                selectDialog.clearSelection()
                selectDialog.open()
            }
        }
        ButtonZintra {
            objectName: "saveSlaves"
            text: qsTr("Save")
            onClicked: {
                page.slaves.btnSaveClicked()
                page.editor.btnSaveSlavesClicked()
                page.goBack()
            }
        }
        ButtonZintra {
            objectName: "backButton"
            text: qsTr("Back")
            onClicked: page.goBack()
        }
    }

    ListViewZintra {
        id: list
        objectName: "createdSlaves"
        anchors.top: bar.bottom
        anchors.topMargin: styles.spacing
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        width: parent.width * 0.35
        clip: true
        model: page.created
        delegate: Rectangle {
            width: list.width
            height: 28 * sdkView.sf
            color: index === page.selected ? styles.controls.colorComboBoxRowHighlighted : "transparent"
            LabelZintra {
                anchors.left: parent.left
                anchors.leftMargin: styles.spacing
                anchors.verticalCenter: parent.verticalCenter
                text: modelData
            }
            TapArea {
                anchors.fill: parent
                onTapped: {
                    page.selected = index
                    page.slaves.switchToSlave(index)
                }
            }
            ButtonZintra {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Delete")
                onClicked: page.slaves.deleteSlave(index)
            }
            SelectionFrame { visible: index === page.selected }
        }
    }

    ManUpdAttributesList {
        objectName: "slaveAttributes"
        anchors.top: bar.bottom
        anchors.topMargin: styles.spacing
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: parent.width * 0.6
        enabled: page.selected >= 0
        model: typeof ManualUpdatesSlaveAttributesModel !== "undefined" ? ManualUpdatesSlaveAttributesModel : null
    }

    ListDialog {
        id: selectDialog
        title: qsTr("Select slaves")
        multyselect: true
        isApplyEnabledOnEmptyList: false
        onApply: {
            var names = []
            for (var i = 0; i < selectedItems.length; ++i)
                names.push(listModel[selectedItems[i]])
            page.slaves.createSlaves(names)
            close()
        }
        onCancel: close()
    }
}

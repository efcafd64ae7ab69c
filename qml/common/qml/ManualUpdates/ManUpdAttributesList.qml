import QtQuick 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"

// The attributes of an object or slave (`model`, an attribute editor model): one editor per row
// by its type, and "Select attributes" for the optional ones not there yet.
Item {
    id: root

    property var model: null
    readonly property var editors: ({
        "Text": "ManUpdTextEdit.qml", "Combobox": "ManUpdCbEdit.qml", "Number": "ManUpdNumberEdit.qml",
        "Date": "ManUpdDateEdit.qml", "PerDate": "ManUpdPerDateEdit.qml"
    })

    ButtonZintra {
        id: selectButton
        objectName: "selectAttributes"
        anchors.top: parent.top
        anchors.right: parent.right
        text: qsTr("Select attributes")
        enabled: root.enabled && root.model !== null && root.model.availableAttributes.length > 0
        onClicked: {
            selectDialog.listModel = root.model.availableAttributes
            selectDialog.clearSelection()
            selectDialog.open()
        }
    }

    ListViewZintra {
        id: rows
        objectName: "attributeRows"
        anchors.top: selectButton.bottom
        anchors.topMargin: styles.spacing
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        spacing: styles.spacing
        model: root.model
        delegate: Row {
            width: rows.width
            spacing: styles.spacing
            LabelZintra {
                width: rows.width * 0.35
                height: 24 * sdkView.sf
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: AttrNameRole + (IsMandotaryRole ? " *" : "")
            }
            Loader {
                width: rows.width * 0.65 - styles.spacing
                // No editor for a type it does not know.
                source: root.editors[TypeRole] !== undefined ? root.editors[TypeRole] : ""
                onLoaded: {
                    item.attributesModel = Qt.binding(function() { return root.model })
                    item.attrName = Qt.binding(function() { return AttrNameRole })
                    item.isEditable = Qt.binding(function() { return !ReadOnlyRole })
                    item.isListed = Qt.binding(function() { return ListedRole })
                    item.isMandotary = Qt.binding(function() { return IsMandotaryRole })
                    item.availableData = Qt.binding(function() { return AvailableDataRole })
                    item.currData = Qt.binding(function() { return DataRole })
                }
            }
        }
    }

    ListDialog {
        id: selectDialog
        objectName: "selectAttributesDialog"
        title: qsTr("Select attributes")
        multyselect: true
        isApplyEnabledOnEmptyList: false
        applyText: qsTr("Add")
        onApply: {
            var names = []
            for (var i = 0; i < selectedItems.length; ++i)
                names.push(listModel[selectedItems[i]])
            root.model.addNewAttributes(names)
            close()
        }
        onCancel: close()
    }
}

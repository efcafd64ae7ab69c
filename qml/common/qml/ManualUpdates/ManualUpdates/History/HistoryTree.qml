import QtQuick 2.15
import QtQuick.Controls 1.4 as C1
import QtQuick.Controls 2.15
import QtQml.Models 2.2
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/ComponentStyle"
import "qrc:/common/qml/Components/Dialogs"

// The tree of the history and from-chart pages: cells, their objects and the objects' slaves,
// with locate, edit and delete buttons. Expanded cells stay expanded across rebuilds.
TreeViewZintra {
    id: tree

    // The stack the object page is pushed on.
    property var stackView: null
    // Cells the officer expanded, by the name shown.
    property var expandedNames: []
    property bool highlighted: false
    // A deletion ended: true when the object went.
    signal deleted(bool success)

    function tr(text) { return qsTranslate("ManualUpdatesHistoryTreeModel", text) }
    function reexpand() {
        if (!model)
            return
        for (var i = 0; i < expandedNames.length; ++i) {
            var index = model.getIndexByName(expandedNames[i])
            if (index.valid)
                expand(index)
        }
    }
    function toggle(index) {
        var name = model.data(index, 257)
        var top = model.rootIsParent(index)
        var names = expandedNames.slice()
        if (isExpanded(index)) {
            collapse(index)
            if (top && names.indexOf(name) >= 0)
                names.splice(names.indexOf(name), 1)
        } else {
            expand(index)
            if (top && names.indexOf(name) < 0)
                names.push(name)
        }
        expandedNames = names
    }

    selectionMode: C1.SelectionMode.SingleSelection
    selection: ItemSelectionModel { model: tree.model }
    onDoubleClicked: toggle(index)

    Connections {
        target: tree.model
        function onModelReseted() { tree.reexpand() }
    }

    C1.TableViewColumn { role: "nameRole"; title: tree.tr("NAME"); width: 260 * sdkView.sf }
    C1.TableViewColumn { role: "editTimeRole"; title: tree.tr("OPERATION"); width: 260 * sdkView.sf }
    C1.TableViewColumn {
        role: "nameRole"
        title: ""
        width: 140 * sdkView.sf
        delegate: Row {
            spacing: 4 * sdkView.sf
            readonly property int kind: tree.model ? tree.model.nodeType(styleData.index) : -1
            readonly property bool deleted: tree.model ? tree.model.getObjectDeleted(styleData.index) : true
            SmartButtonZintra {
                objectName: "locateObject"
                visible: kind === 1
                text: "\u2295"
                onClicked: tree.highlighted = tree.model.locateSceneToObject(styleData.index)
            }
            SmartButtonZintra {
                objectName: "editObject"
                visible: (kind === 1 || kind === 2) && !deleted
                text: "\u270E"
                onClicked: {
                    if (tree.model.editObject(styleData.index) && tree.stackView)
                        tree.stackView.push("qrc:/common/qml/ManualUpdates/ManUpdEditPage.qml")
                }
            }
            SmartButtonZintra {
                objectName: "deleteObject"
                visible: kind === 1 && !deleted
                text: "\u2716"
                onClicked: deleteDialog.ask(styleData.index)
            }
        }
    }

    SimpleDialog {
        id: deleteDialog
        objectName: "deleteObjectDialog"
        property var index: null
        function ask(row) {
            index = row
            title = tree.tr("Delete object") + " " + tree.model.getObjectNameByIndex(row) + "?"
            open()
        }
        parent: tree.parent
        applyText: tree.tr("Delete")
        onApply: {
            close()
            tree.deleted(tree.model.removeObject(deleteDialog.index))
        }
        onCancel: close()
    }
}

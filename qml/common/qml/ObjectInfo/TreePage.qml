import QtQuick 2.15
import QtQuick.Controls 1.4 as C1
import QtQml.Models 2.2
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/ComponentStyle"

// The inspected spot as a tree: "Chart" with the cells, "Object" with the features. A row
// shows the name (bold) and alias, the summary below them; the frame button draws the cell's
// frame or marks the feature on the chart. A double click opens the node's attributes.
TreeViewZintra {
    id: tree
    objectName: "objectInfoTree"

    readonly property var treeModel: typeof ObjectTreeModel !== "undefined" ? ObjectTreeModel : null
    readonly property real rowHeight: 40 * sdkView.sf

    // A role's text of a row; "" for a row the view is taking down.
    function roleText(index, role) {
        var value = treeModel && index.valid ? treeModel.data(index, role) : undefined
        return value === undefined || value === null ? "" : String(value)
    }
    function expandShown() {
        if (treeModel)
            expand(treeModel.getObjectsNodeIndex())
    }

    model: treeModel
    headerVisible: false
    selectionMode: C1.SelectionMode.SingleSelection
    selection: ItemSelectionModel { model: tree.model }
    rowDelegate: Rectangle {
        id: rowFace
        height: tree.rowHeight
        color: styleData.selected ? styles.controls.colorBackgroundHighlighted : "transparent"
        SelectionFrame {
            visible: styleData.selected
            rowFace: rowFace
        }
    }
    onDoubleClicked: {
        if (isExpanded(index))
            collapse(index)
        else
            expand(index)
        treeModel.extendedInfoClicked(index)
    }
    Component.onCompleted: expandShown()

    Connections {
        target: tree.treeModel
        // After the view has taken the new rows.
        function onModelReset() { Qt.callLater(tree.expandShown) }
    }

    C1.TableViewColumn {
        role: "nameRole"
        width: tree.width - 40 * sdkView.sf
        delegate: Item {
            readonly property string alias: tree.roleText(styleData.index, 258)
            Component.onCompleted: if (alias !== "") tree.expand(styleData.index)
            Row {
                id: title
                spacing: 6 * sdkView.sf
                LabelZintra { text: styleData.value !== undefined && styleData.value !== null ? styleData.value : "" }
                LabelZintra {
                    text: alias
                    font.bold: false
                    font.family: fontRegular.name
                    font.pixelSize: 10 * sdkView.sf
                    anchors.baseline: parent.children[0].baseline
                }
            }
            LabelZintra {
                anchors.top: title.bottom
                width: parent.width
                elide: Text.ElideRight
                font.bold: false
                font.family: fontRegular.name
                font.pixelSize: 10 * sdkView.sf
                text: tree.roleText(styleData.index, 259)
            }
        }
    }
    C1.TableViewColumn {
        role: "highlightRole"
        width: 36 * sdkView.sf
        delegate: ImageButton {
            objectName: "frameButton"
            readonly property string alias: tree.roleText(styleData.index, 258)
            visible: alias !== ""
            width: 24 * sdkView.sf
            height: 24 * sdkView.sf
            source: styleData.value ? "qrc:/common/icons/Common/Frame_full.svg"
                                    : "qrc:/common/icons/Common/Frame_off.svg"
            onClicked: tree.treeModel.changeObjectHighlight(styleData.index)
        }
    }
}

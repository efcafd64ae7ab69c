import QtQuick 2.15
import QtQuick.Controls 1.4 as C1
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components"

// The cells in the chart's view that can take a manual update: one is chosen for a new update,
// or the objects already on the chart are picked ("From ENC").
Item {
    id: page
    objectName: "DatasetsTable"

    readonly property var table: typeof ManualUpdatesDatasetTableModel !== "undefined"
                                 ? ManualUpdatesDatasetTableModel : null
    readonly property var dictionaryModel: typeof ManualUpdatesDictionaryModel !== "undefined"
                                           ? ManualUpdatesDictionaryModel : null
    readonly property int currentRow: cells.currentRow

    function push(source, properties) {
        if (page.StackView.view)
            page.StackView.view.push(source, properties || {})
    }
    function refresh() {
        if (table)
            table.refreshTable()
        cells.selection.clear()
        cells.currentRow = -1
    }

    onVisibleChanged: if (visible) refresh()
    Component.onCompleted: refresh()

    Component {
        id: textCell
        TableColumnDelegateZintra { text: styleData.value !== undefined ? styleData.value : "" }
    }

    TableViewZintra {
        id: cells
        objectName: "DatasetsTableView"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bar.top
        anchors.bottomMargin: styles.spacing
        model: page.table

        C1.TableViewColumn { role: "DatasetRole"; title: qsTr("CELL"); delegate: textCell; width: 200 * sdkView.sf }
        C1.TableViewColumn {
            role: "CompileScaleRole"
            title: qsTr("COMPILATION SCALE")
            delegate: textCell
            width: 200 * sdkView.sf
        }
        C1.TableViewColumn {
            role: "DatasetRole"
            title: ""
            width: 50 * sdkView.sf
            delegate: SmartButtonZintra {
                objectName: "locateCell" + styleData.row
                text: "\u2295"
                onClicked: page.table.locateSceneToCell(styleData.row)
            }
        }
    }

    Row {
        id: bar
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        spacing: styles.spacing
        ButtonZintra {
            objectName: "fromEncButton"
            text: qsTr("From ENC")
            onClicked: page.push("qrc:/common/qml/ManualUpdates/ManualUpdates/FromMap/FromMapTable.qml")
        }
        ButtonZintra {
            objectName: "updateButton"
            text: qsTr("Update")
            onClicked: page.refresh()
        }
        ButtonZintra {
            objectName: "selectButton"
            text: qsTr("Select")
            enabled: page.currentRow >= 0 && page.currentRow < cells.rowCount
            onClicked: {
                page.table.selectDataset(page.currentRow)
                page.push("qrc:/common/qml/ManualUpdates/ManUpdDictionary.qml", {"forManualUpdate": true})
            }
        }
    }
}

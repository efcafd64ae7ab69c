import QtQuick 2.15
import QtQuick.Controls 1.4 as C1
import QtQuick.Controls 2.15 as Q
import QtQml.Models 2.2
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/ComponentStyle"
import "qrc:/common/qml/Components/Dialogs"

// The installed datasets and their cells, with frame, display and locate switches.
Item {
    id: page

    property var senc: null           // SencModel
    property var tree: null           // SencTreeModel
    property bool master: true        // this workstation holds the master role
    property string dateFormat: "dd.MM.yyyy"
    property var columnWidths: null   // the table-view manager, when it offers widths
    // The engine changes one thing at a time: a deletion would hold the GUI until an installation ends.
    readonly property bool installing: senc ? senc.isInstalling : false
    readonly property alias view: treeView

    // Another mode of the chart-data widget.
    signal openMode(int mode)

    function tr(text) {
        return qsTranslate("SencTreeModel", text)
    }
    function stateIcon(value) {
        return value === 0 ? "\u25a0" : value === 2 ? "\u25a3" : "\u25a1"
    }
    function reload() {
        if (senc)
            senc.loadDatasets()
    }
    function selectedIndex() {
        return treeView.selection.hasSelection ? treeView.currentIndex : null
    }

    onVisibleChanged: if (visible) reload()
    Component.onCompleted: reload()

    component StateButton: SmartButtonZintra {
        property int value: 1
        text: page.stateIcon(value)
    }

    TreeViewZintra {
        id: treeView
        objectName: "ChartCollectionTree"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: bar.top
        anchors.bottomMargin: styles.spacing
        model: page.tree
        selectionMode: C1.SelectionMode.SingleSelection
        selection: ItemSelectionModel { model: page.tree }
        onDoubleClicked: isExpanded(index) ? collapse(index) : expand(index)

        // Widths are stored once the stored ones are taken: the columns' first widths, set while
        // the view is made, are no choice of the officer's.
        property bool widthsRestored: false
        function storeWidths() {
            if (!widthsRestored || !page.columnWidths || typeof page.columnWidths.setColumnsWidth !== "function")
                return
            var widths = []
            for (var i = 0; i < columnCount; ++i)
                widths.push(getColumn(i).width)
            page.columnWidths.setColumnsWidth(objectName, widths)
        }
        Component.onCompleted: {
            if (page.columnWidths && typeof page.columnWidths.getColumnsWidth === "function") {
                var widths = page.columnWidths.getColumnsWidth(objectName)
                if (widths && widths.length === columnCount)
                    for (var i = 0; i < columnCount; ++i)
                        getColumn(i).width = widths[i]
            }
            widthsRestored = true
        }

        // The tree indents this column's cells, a step a level (datasets and their cells): a
        // button whole beside its indentation on either level.
        C1.TableViewColumn {
            role: "coverRole"
            title: ""
            width: Math.round(2 * 20 * sdkView.sf + Math.max(30 * sdkView.sf, styles.touchTarget))
            onWidthChanged: treeView.storeWidths()
            // The tree moves this column's cells right by their indentation without narrowing
            // them: the button keeps its own width inside.
            delegate: Item {
                StateButton {
                    objectName: "frameButton"
                    width: implicitWidth
                    height: parent.height
                    value: styleData.value === undefined ? 1 : styleData.value
                    onClicked: page.tree.setDatasetFrameVisibility(styleData.index, value !== 0)
                }
            }
        }
        C1.TableViewColumn {
            role: "showRole"
            title: ""
            width: 44
            onWidthChanged: treeView.storeWidths()
            delegate: StateButton {
                objectName: "displayButton"
                value: styleData.value === undefined ? 0 : styleData.value
                onClicked: page.tree.setDatasetVisibility(styleData.index, value !== 0)
            }
        }
        C1.TableViewColumn {
            role: "nameRole"
            title: ""
            width: 44
            onWidthChanged: treeView.storeWidths()
            delegate: SmartButtonZintra {
                objectName: "locateButton"
                visible: page.tree !== null && !page.tree.rootIsParent(styleData.index)
                text: "\u2295"
                onClicked: page.tree.goToChart(styleData.index)
            }
        }
        C1.TableViewColumn {
            role: "nameRole"
            title: page.tr("NAME")
            width: 220
            onWidthChanged: treeView.storeWidths()
        }
        C1.TableViewColumn {
            role: "scaleRole"
            title: page.tr("SCALE")
            width: 90
            onWidthChanged: treeView.storeWidths()
        }
        C1.TableViewColumn {
            role: "editionRole"
            title: page.tr("EDITION")
            width: 80
            onWidthChanged: treeView.storeWidths()
        }
        C1.TableViewColumn {
            role: "editionDateRole"
            title: page.tr("ISSUE DATE")
            width: 110
            onWidthChanged: treeView.storeWidths()
        }
        C1.TableViewColumn {
            role: "updateRole"
            title: page.tr("UPDATE NUMBER")
            width: 170
            onWidthChanged: treeView.storeWidths()
            delegate: Item {
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: styleData.value === undefined ? "" : styleData.value
                    color: styles.bottomWidget.colorText
                }
                SmartButtonZintra {
                    objectName: "historyButton"
                    anchors.right: parent.right
                    height: parent.height
                    visible: styleData.value > 0
                    text: "\u2630"
                    onClicked: {
                        page.senc.prepareDatasetUpdateHistory(styleData.index)
                        page.openMode(6)
                    }
                }
            }
        }
        C1.TableViewColumn {
            role: "lastUpdateRole"
            title: page.tr("UPDATE APP DATE")
            width: 170
            onWidthChanged: treeView.storeWidths()
        }
        C1.TableViewColumn {
            role: "officialRole"
            title: page.tr("OFFICIAL")
            width: 100
            onWidthChanged: treeView.storeWidths()
            delegate: TableColumnDelegateZintra {
                text: styleData.value === undefined ? "" : styleData.value === true ? page.tr("official") : page.tr("unofficial")
            }
        }
        C1.TableViewColumn {
            role: "infoRole"
            title: page.tr("INFORMATION")
            width: 260
            onWidthChanged: treeView.storeWidths()
        }
        C1.TableViewColumn {
            role: "actualRole"
            title: page.tr("FOR") + " " + Qt.formatDate(new Date(), page.dateFormat)
            width: 150
            onWidthChanged: treeView.storeWidths()
            delegate: TableColumnDelegateZintra {
                text: styleData.value === undefined ? "" : styleData.value
                font.bold: styleData.value === page.tr("Outdated")
            }
        }
    }

    Row {
        id: bar
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        spacing: styles.spacing
        ButtonZintra {
            objectName: "deleteButton"
            text: page.tr("Delete")
            enabled: page.master && !page.installing && page.tree !== null && page.selectedIndex() !== null
                     && page.tree.availableToModify(treeView.currentIndex)
            onClicked: deleteDialog.ask(treeView.currentIndex)
        }
        LabelZintra {
            anchors.verticalCenter: parent.verticalCenter
            text: page.tr("Install:")
        }
        ButtonZintra {
            objectName: "installChartButton"
            text: page.tr("Chart")
            enabled: page.master
            onClicked: page.openMode(1)
        }
        ButtonZintra {
            objectName: "installCertificateButton"
            text: page.tr("Certificates")
            enabled: page.master
            onClicked: page.openMode(3)
        }
        ButtonZintra {
            objectName: "journalButton"
            text: page.tr("Installation logbook")
            onClicked: page.openMode(4)
        }
    }

    SimpleDialog {
        id: deleteDialog
        objectName: "deleteDatasetDialog"
        property var index: null
        function ask(row) {
            index = row
            title = page.tr("Delete dataset: ") + page.tree.getNameByIndex(row) + "?"
            open()
        }
        applyText: page.tr("Delete")
        onApply: {
            close()
            page.tree.deleteDataset(deleteDialog.index)
            treeView.selection.clear()
        }
        onCancel: close()
    }
}

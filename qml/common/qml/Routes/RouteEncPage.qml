import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"

// The ENC cells a route crosses at a chosen date (route widget mode 4): their editions, updates
// and status, centring on a cell, its border on the chart, and the list as a CSV file.
Rectangle {
    id: page

    readonly property var encs: typeof RoutesEncsModel !== "undefined" ? RoutesEncsModel : null
    readonly property bool busy: !!encs && encs.isBusy
    property int currentRow: -1
    property var selectedRows: []
    readonly property var columnWidths: [110, 150, 70, 70, 100, 90, 110]
    signal requestWidgetMode(int mode)

    function toggleSelected(row) {
        var rows = selectedRows.slice()
        var at = rows.indexOf(row)
        if (at >= 0)
            rows.splice(at, 1)
        else
            rows.push(row)
        selectedRows = rows
        currentRow = row
    }
    // The frame button: every selected row (or this one) takes the opposite of this row's state.
    function toggleBorders(row, shown) {
        var rows = selectedRows.length > 0 ? selectedRows : [row]
        for (var i = 0; i < rows.length; ++i)
            encs.showCellBorder(rows[i], !shown)
    }
    function number(value) {
        return value === undefined || value === -1 || value === "-1" ? "" : String(value)
    }

    color: styles.sideWidget.colorBackground

    Connections {
        target: page.encs
        function onModelReset() {
            page.currentRow = -1
            page.selectedRows = []
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.padding
        spacing: styles.padding
        enabled: !page.busy

        LabelZintra {
            objectName: "title"
            Layout.fillWidth: true
            elide: Text.ElideRight
            text: qsTr("Charts by route:") + " " + (page.encs && page.visible ? page.encs.routeName() : "")
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            Repeater {
                model: [qsTr("SET"), qsTr("NAME"), qsTr("EDITION"), qsTr("UPDATE"), qsTr("UPDATE DATE"),
                        qsTr("OFFICIAL"), qsTr("STATUS"), ""]
                delegate: LabelZintra {
                    Layout.preferredWidth: (index < page.columnWidths.length ? page.columnWidths[index] : 60) * sdkView.sf
                    Layout.fillWidth: index === 7
                    font.pixelSize: 10 * sdkView.sf
                    elide: Text.ElideRight
                    text: modelData
                }
            }
        }
        ListViewZintra {
            id: table
            objectName: "cellTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.encs
            delegate: Rectangle {
                id: row
                readonly property int rowIndex: index
                objectName: "cellRow" + index
                width: table.width
                height: 24 * sdkView.sf
                color: page.selectedRows.indexOf(index) >= 0 || index === page.currentRow
                       ? styles.controls.colorBackgroundHighlighted : "transparent"
                RowLayout {
                    anchors.fill: parent
                    spacing: 0
                    Repeater {
                        model: [dsNameRole, nameRole, page.number(editionRole), page.number(updateRole),
                                lastUpdateRole, officialRole === true ? qsTr("official")
                                                : officialRole === false ? qsTr("unofficial") : String(officialRole),
                                actualRole === undefined ? "" : actualRole]
                        delegate: RouteTableCell {
                            Layout.preferredWidth: page.columnWidths[index] * sdkView.sf
                            text: modelData === undefined ? "" : modelData
                            onClicked: page.toggleSelected(row.rowIndex)
                        }
                    }
                    Item { Layout.fillWidth: true }
                    ButtonZintra {
                        objectName: "locate"
                        Layout.preferredWidth: 60 * sdkView.sf
                        text: qsTr("Centre")
                        onClicked: page.encs.centerCell(index)
                    }
                    ButtonZintra {
                        objectName: "frame"
                        Layout.preferredWidth: 60 * sdkView.sf
                        text: coverRole ? qsTr("Unframe") : qsTr("Frame")
                        onClicked: page.toggleBorders(index, coverRole)
                    }
                }
                SelectionFrame { visible: page.selectedRows.indexOf(index) >= 0 || index === page.currentRow }
            }
        }
        ShowInfoZintra { objectName: "info"; Layout.fillWidth: true; target: page.encs }
        RowLayout {
            Layout.fillWidth: true
            BusyIndicatorRoute { running: page.busy }
            Item { Layout.fillWidth: true }
            ButtonZintra {
                objectName: "findCharts"; text: qsTr("Find charts"); enabled: !!page.encs
                onClicked: dateDialog.open()
            }
            ButtonZintra {
                objectName: "export"; text: qsTr("Export"); enabled: !!page.encs && table.count > 0
                onClicked: {
                    mediaDialog.listModel = page.encs.getExportMedia()
                    mediaDialog.clearSelection()
                    mediaDialog.open()
                }
            }
            ButtonZintra {
                objectName: "back"; text: qsTr("Back")
                onClicked: {
                    if (page.encs)
                        page.encs.clear()
                    page.requestWidgetMode(0)
                }
            }
        }
    }

    RangePickerDialog {
        id: dateDialog
        objectName: "dateDialog"
        title: qsTr("Select route date")
        applyText: qsTr("Find")
        onApply: {
            close()
            page.encs.findCharts(secondsSinceEpoche)
        }
        onCancel: close()
    }
    ListDialog {
        id: mediaDialog
        objectName: "mediaDialog"
        title: qsTr("Select a device to export:")
        applyText: qsTr("Export")
        isApplyEnabledOnEmptyList: false
        onApply: {
            close()
            page.encs.exportEncs(listModel[selectedItems[0]])
        }
        onCancel: close()
    }
}

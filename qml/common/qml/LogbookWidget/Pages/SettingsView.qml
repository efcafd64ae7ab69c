import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Controls 2.15 as Controls2
import "qrc:/common/qml/Components"

// The settings snapshots side by side, twenty a page: the row titles, then one column per
// snapshot. The columns are built anew whenever the model resets its table.
Item {
    id: page

    property string title: qsTr("Settings log")
    readonly property bool hasSettings: false
    readonly property bool canDraw: false
    readonly property bool paged: true
    readonly property var pagedModel: LogbookSettingsModel
    property bool updating: LogbookSettingsModel.isBusy()
    property bool objectsVisible: LogbookSettingsModel.isObjectsVisible()
    // The title column keeps the width it was dragged to across rebuilds.
    property real titleWidth: 300 * sdkView.sf
    readonly property Item table: tableLoader.item

    function refresh(from, to, offset) { LogbookSettingsModel.refresh(String(from), String(to), offset) }
    function getDateFrom() { return Number(LogbookSettingsModel.getFrom()) }
    function getDateTo() { return Number(LogbookSettingsModel.getTo()) }
    function getOffset() { return LogbookSettingsModel.getOffset() }
    function reload() {
        tableLoader.active = false
        tableLoader.active = true
    }

    Connections {
        target: LogbookSettingsModel
        function onBusyChanged(busy) {
            page.updating = busy
            if (!busy)
                page.objectsVisible = LogbookSettingsModel.isObjectsVisible()
        }
        function onResetTable() { page.reload() }
    }

    readonly property var tooltips: typeof TooltipControllerObj !== "undefined" ? TooltipControllerObj : null

    Component {
        id: column
        TableViewColumn {}
    }
    Component {
        id: cell
        Item {
            id: cellItem
            // The display-group rows hold a list (or "--" without one).
            readonly property bool groups: styleData.column > 0 && (styleData.row === 11 || styleData.row === 12)
                                            && typeof styleData.value === "object" && styleData.value !== null
            readonly property string tooltip: styleData.column === 0 && page.tooltips && page.tooltips.enabled
                                              ? LogbookSettingsModel.getTooltip(styleData.row) : ""
            TableColumnDelegateZintra {
                anchors.fill: parent
                visible: !cellItem.groups
                text: typeof styleData.value === "string" ? styleData.value : ""
            }
            ComboBoxZintra {
                objectName: "groups_" + styleData.row + "_" + styleData.column
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 4 * sdkView.sf
                autoWidth: false
                visible: cellItem.groups
                model: cellItem.groups ? Array.prototype.slice.call(styleData.value) : []
                // A list to look through: it always shows its first entry.
                onActivated: currentIndex = 0
            }
            HoverHandler { id: hover }
            Controls2.ToolTip.visible: hover.hovered && cellItem.tooltip !== ""
            Controls2.ToolTip.text: cellItem.tooltip
            Controls2.ToolTip.delay: 500
        }
    }

    Loader {
        id: tableLoader
        anchors.fill: parent
        sourceComponent: TableViewZintra {
            id: settingsTable
            objectName: "LogbookSettingsTable"
            model: LogbookSettingsModel
            headerDelegate: Rectangle {
                height: 54 * sdkView.sf
                color: styles.tableWidget.colorHeaderBackground
                Text {
                    anchors.fill: parent
                    anchors.leftMargin: 4 * sdkView.sf
                    verticalAlignment: Text.AlignVCenter
                    text: styleData.value !== undefined ? styleData.value : ""
                    elide: Text.ElideRight
                    font.family: fontBold.name
                    font.bold: true
                    font.pixelSize: 14 * sdkView.sf
                    color: styles.tableWidget.colorHeaderText
                }
            }
            Component.onCompleted: {
                var count = LogbookSettingsModel.columnCount()
                for (var i = 0; i < count; ++i) {
                    var c = settingsTable.addColumn(column.createObject(settingsTable, {
                        role: "value" + i,
                        title: LogbookSettingsModel.getColumnTitle(i),
                        width: i === 0 ? page.titleWidth : 100 * sdkView.sf,
                        delegate: cell
                    }))
                    if (i === 0)
                        c.widthChanged.connect(function() { page.titleWidth = settingsTable.getColumn(0).width })
                }
            }
        }
    }
}

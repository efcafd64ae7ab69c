import QtQuick 2.15
import QtQuick.Controls 1.4
import QtTest 1.15
import "qrc:/common/qml/Components"

Item {
    id: page
    width: 700
    height: 500

    // A width store that records what the tables give it.
    QtObject {
        id: store
        property var stored: ({})
        property var writes: []
        function getColumnsWidth(id) { return stored[id] !== undefined ? stored[id] : [] }
        function setColumnsWidth(id, widths) { writes.push({ id: id, widths: widths }) }
    }
    ListModel {
        id: rows
        Component.onCompleted: {
            for (var i = 0; i < 8; ++i)
                append({ time: "12:0" + i, text: "Event mark " + (i + 1), source: i % 2 ? "GNSS" : "Manual" })
        }
    }
    Component {
        id: storedTable
        TolvekTableView {
            width: 600
            height: 300
            widthStore: store
            TableViewColumn { role: "time"; title: "Time"; width: 100 }
            TableViewColumn { role: "text"; title: "Text"; width: 200 }
            TableViewColumn { role: "source"; title: "Source"; width: 120 }
        }
    }
    Component {
        id: logbookTable
        TableViewZintra {
            objectName: "LogbookEventsTable"
            width: 600
            height: 300
            widthStore: store
            model: rows
            TableViewColumn { role: "time"; title: "UTC"; width: 100; delegate: TableColumnDelegateZintra {} }
            TableViewColumn { role: "text"; title: "Text"; width: 300; delegate: TableColumnDelegateZintra {} }
            TableViewColumn { role: "source"; title: "Source"; width: 150; delegate: TableColumnDelegateZintra {} }
        }
    }

    TestCase {
        name: "Tables"
        when: windowShown

        function init() {
            store.stored = {}
            store.writes = []
        }

        function test_storedWidths_data() {
            return [ { tag: "one per column", stored: [150, 5, 90], widths: [150, 200, 90] },
                     { tag: "too few", stored: [150, 90], widths: [100, 200, 120] },
                     { tag: "too many", stored: [150, 90, 60, 60], widths: [100, 200, 120] },
                     { tag: "none", stored: [], widths: [100, 200, 120] } ]
        }
        function test_storedWidths(data) {
            store.stored = { "LogbookENCsTable": data.stored }
            var table = createTemporaryObject(storedTable, page, { objectName: "LogbookENCsTable" })
            compare(table.currentWidths(), data.widths)
            compare(store.writes.length, 0)
            table.getColumn(1).width = 260
            compare(store.writes.length, 1)
            compare(store.writes[0].id, "LogbookENCsTable")
            compare(store.writes[0].widths, [data.widths[0], 260, data.widths[2]])
        }

        function test_noObjectNameNoStore() {
            var table = createTemporaryObject(storedTable, page)
            table.getColumn(0).width = 50
            compare(store.writes.length, 0)
        }

        function rowPoint(table, row) {
            return { x: 250, y: 32 + row * 30 + 15 }
        }
        function click(table, row, modifiers) {
            var p = rowPoint(table, row)
            mouseClick(table, p.x, p.y, Qt.LeftButton, modifiers === undefined ? Qt.NoModifier : modifiers)
            tryVerify(function() { return !table.clickPending }, 3000)
        }

        // The view's current row follows the clicks, for the pages that act on it.
        function test_selection() {
            var table = createTemporaryObject(logbookTable, page)
            waitForRendering(table)
            compare(table.currentRow, -1)
            click(table, 2)
            compare(table.selectedRows, [2])
            compare(table.currentRow, 2)
            verify(!table.multiSelection)
            click(table, 2)  // a plain click on the selected row deselects it
            compare(table.selectedRows, [])
            compare(table.currentRow, -1)
            click(table, 1)
            click(table, 4, Qt.ShiftModifier)
            compare(table.selectedRows, [1, 2, 3, 4])
            compare(table.currentRow, 4)
            verify(table.multiSelection)
            // In multi-selection every other click toggles its row.
            click(table, 3)
            compare(table.selectedRows, [1, 2, 4])
            compare(table.currentRow, 4, "the toggled-off row is current no more")
            click(table, 6)
            compare(table.selectedRows, [1, 2, 4, 6])
            compare(table.currentRow, 6)
            table.clearSelection()
            compare(table.currentRow, -1)
            verify(!table.multiSelection)
            click(table, 0)
            click(table, 5, Qt.ControlModifier)
            compare(table.selectedRows, [0, 5])
            verify(table.multiSelection)
        }

        // A row chosen from elsewhere (a chart pick, a location button) as a click chooses it.
        function test_selectRow() {
            var table = createTemporaryObject(logbookTable, page)
            click(table, 1)
            click(table, 3, Qt.ControlModifier)
            table.selectRow(5)
            compare(table.selectedRows, [5])
            compare(table.currentRow, 5)
            verify(!table.multiSelection)
            verify(table.selection.contains(5))
            table.selectRow(-1)
            compare(table.selectedRows, [])
            compare(table.currentRow, -1)
        }

        function test_doubleClickSelectsFromTheAnchor() {
            var table = createTemporaryObject(logbookTable, page)
            waitForRendering(table)
            click(table, 1)
            // Two presses within the 200 ms, however busy the machine.
            table.press(4, Qt.NoModifier)
            table.press(4, Qt.NoModifier)
            compare(table.selectedRows, [1, 2, 3, 4])
            verify(table.multiSelection)
            compare(table.anchorRow, 4)
        }

        function test_ctrlASelectsAll() {
            var table = createTemporaryObject(logbookTable, page)
            table.forceActiveFocus()
            keyClick(Qt.Key_A, Qt.ControlModifier)
            compare(table.selectedRows.length, 8)
            verify(table.multiSelection)
        }

        // The zebra rows (the first colour on rows 1, 3, 5 ...), the header, and the look in each
        // palette, saved for review when ECS_SCREENSHOT_DIR is set.
        function test_looks_data() {
            return [ { tag: "day", palette: 0 }, { tag: "dusk", palette: 1 }, { tag: "night", palette: 2 } ]
        }
        function test_looks(data) {
            sdkView.palette = data.palette
            var table = createTemporaryObject(logbookTable, page)
            table.setRows([3])
            waitForRendering(table)
            var image = grabImage(table)
            compare(String(image.pixel(590 - 20, 32 + 0 * 30 + 15)), String(styles.tableWidget.colorRowBackgroundSecond))
            compare(String(image.pixel(590 - 20, 32 + 1 * 30 + 15)), String(styles.tableWidget.colorRowBackgroundFirst))
            compare(String(image.pixel(590 - 20, 32 + 3 * 30 + 15)), String(styles.tableWidget.colorRowBackgroundHighlighted))
            compare(String(image.pixel(590 - 20, 5)), String(styles.tableWidget.colorHeaderBackground))
            if (screenshotDir !== "")
                image.save(screenshotDir + "/table-" + data.tag + ".png")
            sdkView.palette = -1
        }
        readonly property string screenshotDir: typeof ScreenshotDir !== "undefined" ? ScreenshotDir : ""
    }
}

import QtQuick 2.15
import QtQuick.Controls 1.4
import "ComponentStyle"

// Table with row selection (on a touch screen by a tap: a swipe scrolls): a click starts a 200 ms timer; a second click in it selects from
// the anchor; otherwise single selection takes plain, Shift and Ctrl clicks, and in
// multi-selection every click but Shift toggles its row. Ctrl+A selects all. Rows 30 high in
// the zebra colours, a chosen one framed. The row delegates take the presses, so the view's own `currentRow` would
// never move: it follows the pressed row here, and falls to -1 when a click leaves nothing
// selected, so that pages acting on the current row work by touch.
TolvekTableView {
    id: table

    property var selectedRows: []
    property int anchorRow: -1
    property bool multiSelection: false
    property int pendingRow: -1
    property int pendingModifiers: 0
    // A click waits for a second one before it counts.
    readonly property bool clickPending: clickTimer.running
    // The face of a row that must stand apart from the rest (a target in an alarm), or undefined:
    // `function (row) { … }`. The row's face lies under every cell and moves with the view, so
    // that the row shows it however far the table is scrolled sideways.
    property var rowMark: null
    signal rowClicked(int row)

    function isRowSelected(row) { return selectedRows.indexOf(row) >= 0 }
    function setRows(rows) {
        rows.sort(function(a, b) { return a - b })
        selectedRows = rows
        if (rows.length === 0)
            multiSelection = false
        selection.clear()
        for (var i = 0; i < rows.length; ++i) {
            if (rows[i] < rowCount)
                selection.select(rows[i])
        }
    }
    function range(from, to) {
        var rows = []
        var a = Math.min(from < 0 ? to : from, to), b = Math.max(from < 0 ? to : from, to)
        for (var r = a; r <= b; ++r)
            rows.push(r)
        return rows
    }
    function clearSelection() {
        setRows([])
        anchorRow = -1
        currentRow = -1
    }
    // Selects one row (none for -1) as a click would, for pages that select from elsewhere (a
    // chart pick, a location button): highlight, selection and current row agree.
    function selectRow(row) {
        clearSelection()
        if (row < 0 || row >= rowCount)
            return
        setRows([row])
        anchorRow = row
        currentRow = row
    }
    // The clicked row stays current while selected; otherwise the last selected row, or none.
    function settleCurrent(row) {
        if (!isRowSelected(row))
            currentRow = selectedRows.length > 0 ? selectedRows[selectedRows.length - 1] : -1
    }
    function selectAll() {
        setRows(range(0, rowCount - 1))
        multiSelection = rowCount > 0
    }
    function toggled(row) {
        var rows = selectedRows.slice()
        var at = rows.indexOf(row)
        if (at >= 0)
            rows.splice(at, 1)
        else
            rows.push(row)
        return rows
    }
    function press(row, modifiers) {
        forceActiveFocus()
        currentRow = row
        if (clickTimer.running) {
            clickTimer.stop()
            var rows = selectedRows.slice()
            var span = range(anchorRow, row)
            for (var i = 0; i < span.length; ++i)
                if (rows.indexOf(span[i]) < 0)
                    rows.push(span[i])
            multiSelection = true
            setRows(rows)
            anchorRow = row
            return
        }
        pendingRow = row
        pendingModifiers = modifiers
        clickTimer.restart()
    }
    function settle(row, modifiers) {
        var shift = modifiers & Qt.ShiftModifier
        var ctrl = modifiers & Qt.ControlModifier
        if (multiSelection) {
            if (shift) {
                setRows(range(anchorRow, row))
                multiSelection = true
                return
            }
            setRows(toggled(row))
            anchorRow = row
            settleCurrent(row)
            return
        }
        if (shift) {
            setRows(range(anchorRow, row))
            multiSelection = true
        } else if (ctrl) {
            setRows(toggled(row))
            multiSelection = true
        } else if (isRowSelected(row)) {
            setRows([])
        } else {
            setRows([row])
        }
        anchorRow = row
        settleCurrent(row)
        rowClicked(row)
    }

    // Rows chosen before the model had them (or kept over a reset) take the view's selection once
    // they are there, so that their cells' text and their face agree.
    onRowCountChanged: setRows(selectedRows.slice())

    selectionMode: SelectionMode.NoSelection
    style: TableViewZintraStyle {}
    Keys.onPressed: {
        if (event.key === Qt.Key_A && (event.modifiers & Qt.ControlModifier)) {
            selectAll()
            event.accepted = true
        }
    }

    Timer {
        id: clickTimer
        interval: 200
        onTriggered: table.settle(table.pendingRow, table.pendingModifiers)
    }
    rowDelegate: Rectangle {
        id: rowFace
        objectName: "tableRow"
        readonly property var mark: typeof table.rowMark === "function" ? table.rowMark(styleData.row) : undefined
        height: Math.max(30 * sdkView.sf, styles.touchTarget)
        color: mark !== undefined ? mark
               : table.isRowSelected(styleData.row) ? styles.tableWidget.colorRowBackgroundHighlighted
               : styleData.row % 2 ? styles.tableWidget.colorRowBackgroundFirst
                                   : styles.tableWidget.colorRowBackgroundSecond
        // The mouse chooses at the press; a finger at the tap, so that a finger swiping the
        // table scrolls it and chooses nothing.
        TapArea {
            anchors.fill: parent
            enabled: styleData.row !== undefined && styleData.row >= 0 && styleData.row < table.rowCount
            onPressed: if (!styles.touch) table.press(styleData.row, mouse.modifiers)
            onTapped: if (styles.touch) table.press(styleData.row, modifiers)
        }
        SelectionFrame {
            visible: table.isRowSelected(styleData.row)
            rowFace: rowFace
        }
    }
}

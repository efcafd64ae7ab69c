import QtQuick 2.15
import QtQuick.Controls 1.4

// Table whose column widths stay per table (its objectName) across restarts: stored widths are
// taken only when there is one for every column, and only those of at least 10; every later
// change of a width stores them all.
TableView {
    id: table

    // The column-width store; tests give their own.
    property var widthStore: typeof TableViewManager !== "undefined" ? TableViewManager : null
    property bool widthsRestored: false

    function currentWidths() {
        var widths = []
        for (var i = 0; i < columnCount; ++i)
            widths.push(Math.round(getColumn(i).width))
        return widths
    }
    function storeWidths() {
        if (widthsRestored && widthStore && objectName !== "")
            widthStore.setColumnsWidth(objectName, currentWidths())
    }
    function restoreWidths() {
        if (!widthStore || objectName === "")
            return
        var stored = widthStore.getColumnsWidth(objectName)
        if (stored && stored.length === columnCount) {
            for (var i = 0; i < columnCount; ++i) {
                if (stored[i] >= 10)
                    getColumn(i).width = stored[i]
            }
        }
    }

    Component.onCompleted: {
        restoreWidths()
        for (var i = 0; i < columnCount; ++i)
            getColumn(i).widthChanged.connect(storeWidths)
        widthsRestored = true
    }
}

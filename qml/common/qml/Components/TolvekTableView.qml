import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQml 2.15

// Table whose column widths stay per table (its objectName) across restarts: stored widths are
// taken only when there is one for every column, and only those of at least 10; every later
// change of a width stores them all. On a touch screen a finger scrolls it.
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

    // On a touch screen a finger scrolls the table (Qt's own switch looks for a touch device the
    // console may not report; the console's setting says).
    Binding {
        target: table.flickableItem
        property: "interactive"
        value: true
        when: styles.touch && table.flickableItem !== null
        restoreMode: Binding.RestoreBindingOrValue
    }
    Binding {
        target: table.flickableItem
        property: "boundsBehavior"
        value: Flickable.StopAtBounds
        when: table.flickableItem !== null
        restoreMode: Binding.RestoreBindingOrValue
    }
    // As the house's lists: a finger swipes the view from any row it shows.
    Binding {
        target: table.flickableItem
        property: "pressDelay"
        value: 120
        when: styles.touch && table.flickableItem !== null
        restoreMode: Binding.RestoreBindingOrValue
    }
    // Across too: a row wider than the view is scrolled sideways by the finger (a list view of
    // its own flicks only down).
    Binding {
        target: table.flickableItem
        property: "flickableDirection"
        value: Flickable.AutoFlickDirection
        when: table.flickableItem !== null
        restoreMode: Binding.RestoreBindingOrValue
    }

    Component.onCompleted: {
        restoreWidths()
        for (var i = 0; i < columnCount; ++i)
            getColumn(i).widthChanged.connect(storeWidths)
        widthsRestored = true
    }
}

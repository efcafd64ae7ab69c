import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQml 2.15
import "ComponentStyle"

// Tree in the house style. On a touch screen a finger scrolls it, and a tap (no swipe) chooses
// a row, opens or closes a branch at its mark, and a double tap does what a double click does:
// Qt's tree does so only where it finds a touch device itself, which the console may not report,
// and else chooses at the press, under a finger that only meant to scroll.
TreeView {
    id: tree

    style: TreeViewZintraStyle {}

    Binding {
        target: tree.__listView
        property: "interactive"
        value: true
        when: styles.touch
        restoreMode: Binding.RestoreBindingOrValue
    }
    Binding {
        target: tree.__listView
        property: "boundsBehavior"
        value: Flickable.StopAtBounds
        restoreMode: Binding.RestoreBindingOrValue
    }
    // As the house's lists: a finger swipes the view from any row it shows.
    Binding {
        target: tree.__listView
        property: "pressDelay"
        value: 120
        when: styles.touch && tree.__listView !== null
        restoreMode: Binding.RestoreBindingOrValue
    }
    // Across too: a row wider than the view is scrolled sideways by the finger (a list view of
    // its own flicks only down).
    Binding {
        target: tree.__listView
        property: "flickableDirection"
        value: Flickable.AutoFlickDirection
        when: tree.__listView !== null
        restoreMode: Binding.RestoreBindingOrValue
    }
    // Over Qt's own press area of the rows (which keeps the keys), under the rows' cells.
    TapArea {
        objectName: "treeTapArea"
        parent: tree.__listView
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        z: -0.5
        enabled: styles.touch
        visible: enabled
        function rowAt(y) { return tree.__listView.indexAt(0, y + tree.__listView.contentY) }
        onTapped: {
            var row = rowAt(y)
            if (row < 0)
                return
            var index = tree.__model.mapRowToModelIndex(row)
            if (tree.__mouseArea.branchDecorationContains(x, y)) {
                if (tree.isExpanded(index))
                    tree.collapse(index)
                else
                    tree.expand(index)
            } else {
                tree.__listView.forceActiveFocus()
                tree.__listView.currentIndex = row
                tree.__mouseArea.mouseSelect(index, modifiers, false)
                if (tree.__activateItemOnSingleClick && !modifiers)
                    tree.activated(index)
            }
            tree.clicked(index)
        }
        onDoubleClicked: {
            var row = rowAt(mouse.y)
            if (row < 0)
                return
            var index = tree.__model.mapRowToModelIndex(row)
            if (!tree.__activateItemOnSingleClick)
                tree.activated(index)
            tree.doubleClicked(index)
        }
    }
}

import QtQuick 2.15
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components"
import "../History"

// The objects picked on the chart: picking is switched on with "Select from chart"; each pick
// replaces the list.
Item {
    id: page
    objectName: "FromMapTable"

    readonly property var history: typeof ManualUpdatesHistoryModel !== "undefined" ? ManualUpdatesHistoryModel : null
    property bool picking: false

    function tr(text) { return qsTranslate("ManualUpdatesHistoryTreeModel", text) }
    function setPicking(on) {
        if (!history || picking === on)
            return
        picking = on
        if (on)
            history.activateStatePickToObjectsFromChart()
        else
            history.deactivateStatePickToObjectsFromChart()
    }
    function leave() {
        setPicking(false)
        if (history)
            history.clearHighlight()
    }

    Component.onCompleted: if (history) history.reset()
    Component.onDestruction: leave()
    onVisibleChanged: {
        if (visible && history)
            history.reset()
        else if (!visible)
            leave()
    }

    HistoryTree {
        id: tree
        objectName: "fromMapTree"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bar.top
        anchors.bottomMargin: styles.spacing
        model: page.history
        stackView: page.StackView.view
        onDeleted: {
            if (success)
                page.history.refresh()
            else
                info.showInfo(page.tr("Deletion error"))
        }
    }

    Row {
        id: bar
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        spacing: styles.spacing
        ButtonZintra {
            objectName: "pickButton"
            text: page.picking ? page.tr("Cancel") : page.tr("Select from chart")
            onClicked: page.setPicking(!page.picking)
        }
        ButtonZintra {
            objectName: "deselectButton"
            visible: tree.highlighted
            text: page.tr("Deselect")
            onClicked: {
                page.history.clearHighlight()
                tree.highlighted = false
            }
        }
        ButtonZintra {
            objectName: "backButton"
            text: page.tr("Back")
            onClicked: if (page.StackView.view) page.StackView.view.pop()
        }
    }

    ShowInfoZintra {
        id: info
        anchors.bottom: bar.top
        anchors.right: parent.right
    }
}

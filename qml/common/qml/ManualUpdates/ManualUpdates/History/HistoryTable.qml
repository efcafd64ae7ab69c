import QtQuick 2.15
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/RangePicker"

// Every manual update and user-chart object, by cell, with the operation and its time; filtered
// by name and by a date range.
Item {
    id: page
    objectName: "HistoryTable"

    readonly property var history: typeof ManualUpdatesHistoryModel !== "undefined" ? ManualUpdatesHistoryModel : null
    property bool loading: false

    function tr(text) { return qsTranslate("ManualUpdatesHistoryTreeModel", text) }
    function openRangePicker() {
        var picker = sdkView.openComponentAsModal(rangeComponent)
        if (picker) {
            picker.setStartDateFromString(rangeLabel.startDate, rangeLabel.startTime)
            picker.setStopDateFromString(rangeLabel.stopDate, rangeLabel.stopTime)
        }
    }

    Component.onCompleted: if (history) history.refresh()
    Component.onDestruction: if (history) history.clearHighlight()

    Connections {
        target: page.history
        function onRefreshStart() { page.loading = true }
        function onRefreshEnd(earlier, latest) {
            page.loading = false
            rangeLabel.setRangeFromSeconds(earlier.getTime() / 1000, latest.getTime() / 1000)
        }
    }

    Component {
        id: rangeComponent
        Calendars {
            id: picker
            anchors.centerIn: parent
            isTime: true
            onAcceptClick: {
                rangeLabel.setRangeFromSeconds(start, stop)
                sdkView.closeComponentAsModal(picker)
                if (page.history)
                    page.history.setTimeFilter(start * 1000, stop * 1000)
            }
            onCancelClick: sdkView.closeComponentAsModal(picker)
        }
    }

    HistoryTree {
        id: tree
        objectName: "historyTree"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bar.top
        anchors.bottomMargin: styles.spacing
        enabled: !page.loading
        model: page.history
        stackView: page.StackView.view
        onDeleted: info.showInfo(success ? page.tr("The object has been deleted") : page.tr("Deletion error"))
    }

    Row {
        id: bar
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        spacing: styles.spacing
        enabled: !page.loading
        ButtonZintra {
            objectName: "updateButton"
            anchors.verticalCenter: parent.verticalCenter
            text: page.tr("Update")
            onClicked: page.history.refresh()
        }
        LabelZintra {
            anchors.verticalCenter: parent.verticalCenter
            text: page.tr("Filter:")
        }
        TextEditZintra {
            id: filterField
            objectName: "filterField"
            anchors.verticalCenter: parent.verticalCenter
            width: 160 * sdkView.sf
            text: page.history ? page.history.filter : ""
            onEditingFinished: if (page.history) page.history.setFilter(text)
        }
        CalendarRangeLabel {
            id: rangeLabel
            objectName: "historyRange"
            anchors.verticalCenter: parent.verticalCenter
            isTime: true
            onClicked: page.openRangePicker()
        }
        ButtonZintra {
            objectName: "deselectButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: tree.highlighted
            text: page.tr("Deselect")
            onClicked: {
                page.history.clearHighlight()
                tree.highlighted = false
            }
        }
    }

    ShowInfoZintra {
        id: info
        anchors.bottom: bar.top
        anchors.right: parent.right
    }
}

import QtQuick 2.15
import QtQuick.Controls 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"

// The manual-updates page of the bottom panel: "History", "User chart" and "Manual update",
// each the first page of a stack the later pages are pushed on.
Rectangle {
    id: root
    objectName: "ManualUpdateRootWidget"

    readonly property var controller: typeof ManualUpdates !== "undefined" ? ManualUpdates : null
    readonly property var editor: typeof ManualUpdatesObjectEditorModel !== "undefined"
                                  ? ManualUpdatesObjectEditorModel : null
    readonly property var dictionaryModel: typeof ManualUpdatesDictionaryModel !== "undefined"
                                           ? ManualUpdatesDictionaryModel : null
    readonly property var pageNames: [qsTr("History"), qsTr("User chart"), qsTr("Manual update")]
    readonly property var pageSources: ["qrc:/common/qml/ManualUpdates/ManualUpdates/History/HistoryTable.qml",
        "qrc:/common/qml/ManualUpdates/ManUpdDictionary.qml", "qrc:/common/qml/ManualUpdates/DatasetsTable.qml"]
    property int currentPage: -1
    readonly property alias stack: stack
    // The user chart's own pages (import) only over its class list, not while a manual update is edited.
    readonly property bool userChartShown: currentPage === 1 && stack.depth === 1
                                           && !(dictionaryModel && dictionaryModel.isMU)

    function openPage(page) {
        if (editor)
            editor.clear()
        currentPage = page
        stack.clear()
        stack.push(pageSources[page])
    }
    // A NAVTEX message becomes a user-chart object.
    function loadEditorFromNavtex() {
        openPage(1)
    }

    color: styles.bottomWidget.colorBackground
    Component.onCompleted: openPage(2)

    Row {
        id: bar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: styles.spacing
        spacing: styles.spacing
        Repeater {
            model: root.pageNames
            TabButtonZintra {
                objectName: "page " + modelData
                text: modelData
                width: 160 * sdkView.sf
                checkable: false
                isCurrentTab: root.currentPage === index
                onClicked: root.openPage(index)
            }
        }
        ButtonZintra {
            objectName: "importButton"
            visible: root.userChartShown
            text: qsTr("Import")
            onClicked: stack.push("qrc:/common/qml/ManualUpdates/UserChartImport.qml", {"title": qsTr("User chart import")})
        }
        ButtonZintra {
            objectName: "exportButton"
            visible: root.userChartShown
            text: qsTr("Export")
            onClicked: {
                exportDialog.listModel = root.controller ? root.controller.getExportMedia() : []
                exportDialog.clearSelection()
                exportDialog.open()
            }
        }
    }

    StackView {
        id: stack
        objectName: "manualUpdatesStack"
        anchors.top: bar.bottom
        anchors.topMargin: styles.spacing
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: info.top
        clip: true
    }

    ShowInfoZintra {
        id: info
        objectName: "manualUpdatesInfo"
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        target: root.controller
    }

    ListDialog {
        id: exportDialog
        objectName: "exportDialog"
        title: qsTr("Select a device to export:")
        applyText: qsTr("Export")
        isApplyEnabledOnEmptyList: false
        onApply: {
            close()
            if (root.controller && selectedItems.length > 0)
                root.controller.exportUserChart(listModel[selectedItems[0]])
        }
        onCancel: close()
    }
}

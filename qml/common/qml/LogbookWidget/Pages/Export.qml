import QtQuick 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"

// Which tables go to a removable medium, in which formats; the frame's "Export" asks for the
// medium.
Item {
    id: page

    property string title: qsTr("Export")
    readonly property bool hasSettings: false
    readonly property bool canDraw: false
    readonly property bool paged: false
    property bool updating: false
    property bool objectsVisible: false
    property var media: []
    // The boxes' own width follows their text's before the fonts have loaded.
    readonly property real boxWidth: 220 * sdkView.sf

    // The keywords in the order the host takes them.
    readonly property var tables: [
        { key: "track", text: qsTr("Track") },
        { key: "enc", text: qsTr("ENC") },
        { key: "alerts", text: qsTr("Alerts") },
        { key: "events", text: qsTr("Event") },
        { key: "settings", text: qsTr("Settings") },
        { key: "observations", text: qsTr("Manual observations") },
        { key: "sentences", text: qsTr("Sentences") }
    ]
    // The boxes in the order they are shown.
    readonly property var shownOrder: ["track", "alerts", "events", "settings", "enc", "observations", "sentences"]
    property var chosen: ({ "track": true, "enc": true, "alerts": true, "events": true, "settings": true,
                            "observations": true, "sentences": true })

    function textOf(key) {
        for (var i = 0; i < tables.length; ++i)
            if (tables[i].key === key)
                return tables[i].text
        return key
    }
    function chosenTables() {
        var list = []
        for (var i = 0; i < tables.length; ++i)
            if (chosen[tables[i].key])
                list.push(tables[i].key)
        return list
    }
    function refillMedia() { media = LogbookModel.getExportMedia() }
    function openDeviceDialog() {
        refillMedia()
        deviceDialog.clearSelection()
        deviceDialog.open()
    }
    function exportTo(medium) {
        LogbookModel.processExport(medium, chosenTables(), dbBox.checked, textBox.checked, false)
    }

    Column {
        anchors.fill: parent
        anchors.margins: 12 * sdkView.sf
        spacing: 8 * sdkView.sf
        LabelZintra { text: qsTr("Tables for export:") }
        Repeater {
            model: page.shownOrder
            delegate: CheckBoxZintra {
                objectName: "export_" + modelData
                width: page.boxWidth
                text: page.textOf(modelData)
                checked: page.chosen[modelData] === true
                onClicked: {
                    var next = Object.assign({}, page.chosen)
                    next[modelData] = checked
                    page.chosen = next
                }
            }
        }
        CheckBoxZintra { id: dbBox; objectName: "exportDb"; width: page.boxWidth; text: qsTr("DB export"); checked: true }
        CheckBoxZintra {
            id: textBox
            objectName: "exportText"
            width: page.boxWidth
            text: qsTr("Text file export")
            checked: true
        }
    }

    ListDialog {
        id: deviceDialog
        objectName: "deviceDialog"
        width: 360 * sdkView.sf
        title: qsTr("Select a device to export:")
        applyText: qsTr("Export")
        listModel: page.media
        isApplyEnabledOnEmptyList: false
        onOpenedChanged: page.refillMedia()
        onApply: {
            if (selectedItems.length > 0)
                page.exportTo(page.media[selectedItems[0]])
            close()
        }
        onCancel: close()
    }
}

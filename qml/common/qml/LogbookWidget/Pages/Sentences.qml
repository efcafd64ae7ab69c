import QtQuick 2.15
import QtQuick.Controls 1.4
import Tooltips 1.0
import "qrc:/common/qml/Components"
import "../Components"

// The raw sentences of the sensors, one row per sentence; the officer chooses the columns, and a
// double click shows the whole sentence.
Item {
    id: page

    property string title: qsTr("Sentences")
    readonly property bool hasSettings: true
    readonly property bool canDraw: false
    readonly property bool paged: false
    property bool updating: LogbookSentencesModel.isBusy()
    property bool objectsVisible: LogbookSentencesModel.isObjectsVisible()
    property bool settingsShown: false
    readonly property var columns: LogbookSentencesModel.visibilityColumns

    function refresh(from, to, offset) { LogbookSentencesModel.refresh(String(from), String(to), offset) }
    function getDateFrom() { return Number(LogbookSentencesModel.getFrom()) }
    function getDateTo() { return Number(LogbookSentencesModel.getTo()) }
    function getOffset() { return LogbookSentencesModel.getOffset() }
    function showSettings() { settingsShown = true }
    function hideSettings() { settingsShown = false }
    function shown(key) { return columns[key] === true }
    // The whole sentence of a row, as text.
    function openContent(row) {
        table.selectRow(row)
        contentText.text = LogbookSentencesModel.data(LogbookSentencesModel.index(row, 0), 266) || ""
        contentBox.visible = true
    }

    Connections {
        target: LogbookSentencesModel
        function onBusyChanged(busy) {
            page.updating = busy
            if (!busy)
                page.objectsVisible = LogbookSentencesModel.isObjectsVisible()
        }
    }

    Component {
        id: textCell
        ClickableCell {
            onRowClicked: table.selectRow(row)
            onRowDoubleClicked: page.openContent(row)
        }
    }

    TableViewZintra {
        id: table
        objectName: "LogbookSentencesTable"
        anchors.fill: parent
        visible: !page.settingsShown
        model: LogbookSentencesModel
        section.property: "dateRole"
        section.delegate: DateSection { table: table }
        headerDelegate: HeaderCell { tooltips: [TooltipController.UTC, TooltipController.LAMBDA] }

        TableViewColumn { role: "timeRole"; title: qsTr("UTC"); delegate: textCell; width: 70 * sdkView.sf }
        TableViewColumn {
            role: "timeZoneRole"; title: "\u03BB"; delegate: textCell; width: 70 * sdkView.sf
            visible: page.shown("cbTimeZone")
        }
        TableViewColumn {
            role: "sensorIdRole"; title: qsTr("Sensor ID"); delegate: textCell; width: 100 * sdkView.sf
            visible: page.shown("cbSensorId")
        }
        TableViewColumn {
            role: "sensorNameRole"; title: qsTr("Sensor name"); delegate: textCell; width: 100 * sdkView.sf
            visible: page.shown("cbSensorName")
        }
        TableViewColumn {
            role: "sensorPriorityRole"; title: qsTr("Sensor priority"); delegate: textCell; width: 50 * sdkView.sf
            visible: page.shown("cbSensorPriority")
        }
        TableViewColumn {
            role: "sensorActiveRole"; title: qsTr("Sensor act."); delegate: textCell; width: 70 * sdkView.sf
            visible: page.shown("cbSensorActive")
        }
        TableViewColumn {
            role: "datatypeRole"; title: qsTr("Data type"); delegate: textCell; width: 100 * sdkView.sf
            visible: page.shown("cbDatatype")
        }
        TableViewColumn {
            role: "contentRole"; title: qsTr("Content"); delegate: textCell; width: 250 * sdkView.sf
            visible: page.shown("cbContent")
        }
    }

    Flickable {
        objectName: "sentencesSettings"
        anchors.fill: parent
        anchors.margins: 12 * sdkView.sf
        visible: page.settingsShown
        contentHeight: switches.height
        clip: true
        Column {
            id: switches
            spacing: 8 * sdkView.sf
            Repeater {
                model: [
                    { key: "cbTimeZone", text: qsTr("Time Zone") },
                    { key: "cbSensorId", text: qsTr("Sensor ID") },
                    { key: "cbSensorName", text: qsTr("Sensor name") },
                    { key: "cbSensorPriority", text: qsTr("Sensor priority") },
                    { key: "cbSensorActive", text: qsTr("Sensor act.") },
                    { key: "cbDatatype", text: qsTr("Datatype") },
                    { key: "cbContent", text: qsTr("Content") }
                ]
                delegate: CheckBoxZintra {
                    objectName: modelData.key
                    text: modelData.text
                    checked: page.shown(modelData.key)
                    onClicked: LogbookSentencesModel.setVisibilityColumn(modelData.key, checked)
                }
            }
        }
    }

    // The whole sentence: read only, half the page; a click outside closes it.
    MouseArea {
        objectName: "contentBox"
        id: contentBox
        anchors.fill: parent
        visible: false
        onClicked: visible = false
        Rectangle {
            anchors.centerIn: parent
            width: page.width / 2
            height: page.height / 2
            color: styles.bottomWidget.colorBackground
            border.color: styles.controls.colorBorder
            MouseArea { anchors.fill: parent }  // a click inside stays inside
            TextAreaZintra {
                id: contentText
                objectName: "contentText"
                anchors.fill: parent
                anchors.margins: 8 * sdkView.sf
                readOnly: true
                textFormat: TextEdit.PlainText
            }
        }
    }
}

import QtQuick 2.15
import QtQuick.Controls 1.4
import Tooltips 1.0
import "qrc:/common/qml/Components"
import "qrc:/common/qml/AlertsManager"
import "../Components"

// The alarms the logbook kept for the window, under their dates; drawn on the chart, a row's
// location button centres the chart on it, and a drawn alarm clicked on the chart selects its row.
Item {
    id: page

    property string title: qsTr("Alerts log")
    readonly property bool hasSettings: false
    readonly property bool canDraw: true
    readonly property bool paged: false
    property bool updating: LogbookAlertsModel.isBusy()
    property bool objectsVisible: LogbookAlertsModel.isObjectsVisible()

    function refresh(from, to, offset) { LogbookAlertsModel.refresh(String(from), String(to), offset) }
    function getDateFrom() { return Number(LogbookAlertsModel.getFrom()) }
    function getDateTo() { return Number(LogbookAlertsModel.getTo()) }
    function getOffset() { return LogbookAlertsModel.getOffset() }
    function showObjects() {
        LogbookAlertsModel.setObjectsVisibility(true)
        objectsVisible = LogbookAlertsModel.isObjectsVisible()
    }
    function hideObjects() {
        LogbookAlertsModel.setObjectsVisibility(false)
        objectsVisible = LogbookAlertsModel.isObjectsVisible()
    }
    // Highlighted as a click would, so that the row's text stays readable.
    function select(row) { table.selectRow(row) }

    Connections {
        target: LogbookAlertsModel
        function onBusyChanged(busy) {
            page.updating = busy
            if (!busy)
                page.objectsVisible = LogbookAlertsModel.isObjectsVisible()
        }
        function onSelectRow(row) {
            page.select(row)
            table.positionViewAtRow(row, ListView.Center)
        }
    }

    Component {
        id: textCell
        TableColumnDelegateZintra { text: styleData.value !== undefined ? styleData.value : "" }
    }
    Component {
        id: iconCell
        AlertIconDelegate { value: styleData.value }
    }
    Component {
        id: locationCell
        Item {
            TableButtonZintra {
                objectName: "alarmLocation_" + styleData.row
                anchors.centerIn: parent
                source: "qrc:/common/images/Components/Day/Location.png"
                rowSelected: styleData.selected
                enabled: page.objectsVisible
                onClicked: {
                    page.select(styleData.row)
                    LogbookAlertsModel.centerByAlarm(styleData.row)
                }
            }
        }
    }

    TableViewZintra {
        id: table
        objectName: "LogbookAlertsTable"
        anchors.fill: parent
        model: LogbookAlertsModel
        section.property: "dateRole"
        section.delegate: DateSection { table: table }
        headerDelegate: HeaderCell {
            tooltips: [TooltipController.UTC, TooltipController.LAMBDA, -1, -1, -1, TooltipController.CATEGORY,
                TooltipController.ID]
        }

        TableViewColumn { role: "utcRole"; title: qsTr("UTC"); delegate: textCell; width: 90 * sdkView.sf }
        TableViewColumn { role: "timeZoneRole"; title: "\u03BB"; delegate: textCell; width: 70 * sdkView.sf }
        TableViewColumn { role: "latRole"; title: qsTr("LAT"); delegate: textCell; width: 120 * sdkView.sf }
        TableViewColumn { role: "lonRole"; title: qsTr("LON"); delegate: textCell; width: 120 * sdkView.sf }
        TableViewColumn { role: "typeRole"; title: qsTr("TYPE"); delegate: iconCell; width: 60 * sdkView.sf }
        TableViewColumn { role: "categoryRole"; title: qsTr("CAT."); delegate: textCell; width: 60 * sdkView.sf }
        TableViewColumn { role: "idRole"; title: qsTr("ID"); delegate: textCell; width: 70 * sdkView.sf }
        TableViewColumn { role: "descrRole"; title: qsTr("ALERT"); delegate: textCell; width: 360 * sdkView.sf }
        TableViewColumn { role: "idRole"; title: ""; delegate: locationCell; width: 30 * sdkView.sf }
    }
}

import QtQuick 2.15
import QtQuick.Controls 1.4
import Tooltips 1.0
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Settings/Other"
import "../Components"
import "qrc:/common/js/Methods.js" as Methods

// The officer's manual fixes, one row per observation; a double click lays the observation's
// lines of position over the table until "Back".
Item {
    id: page

    property string title: qsTr("Observations log")
    readonly property bool hasSettings: false
    readonly property bool canDraw: true
    readonly property bool paged: false
    property bool updating: LogbookObservationsModel.isBusy()
    property bool objectsVisible: LogbookObservationsModel.isObjectsVisible()
    property bool lopsShown: false
    // Asks the frame for its state (LOPS while the lines of position are shown).
    signal modeRequested(string mode)

    function refresh(from, to, offset) { LogbookObservationsModel.refresh(String(from), String(to), offset) }
    function getDateFrom() { return Number(LogbookObservationsModel.getFrom()) }
    function getDateTo() { return Number(LogbookObservationsModel.getTo()) }
    function getOffset() { return LogbookObservationsModel.getOffset() }
    function showObjects() {
        LogbookObservationsModel.setObjectsVisibility(true)
        objectsVisible = LogbookObservationsModel.isObjectsVisible()
    }
    function hideObjects() {
        LogbookObservationsModel.setObjectsVisibility(false)
        objectsVisible = LogbookObservationsModel.isObjectsVisible()
    }
    function openLops(row) {
        select(row)
        if (LogbookObservationsModel.loadLOPs(row)) {
            lopsShown = true
            modeRequested("LOPS")
        }
    }
    function back() { lopsShown = false }

    // -1 is a value the record does not hold.
    function oneDecimal(value) { return value === -1 || value === undefined ? qsTr("N/D") : Number(value).toFixed(1) }
    function directionText(value) {
        return value === -1 || value === undefined ? qsTr("N/D") : Methods.directionText(value, 1)
    }
    function speedText(value) {
        return value === -1 || value === undefined ? qsTr("N/D") : help.checkVesselSpeedRead(Number(value)).toFixed(1)
    }
    // Bearing and distance from the recorded position to the fix; the distance (NM) in the
    // small-distance unit.
    function misclosureText(value) {
        if (!value || value.length !== 2)
            return qsTr("N/D")
        var bearing = directionText(value[0])
        var distance = value[1] === -1 ? qsTr("N/D")
                                       : help.checkSmallDistanceRead(Number(value[1])).toFixed(help.smallDistanceIsCbl ? 1 : 0)
        return bearing + " - " + distance + " " + help.unitSmallDistanceLabel()
    }

    HelpMethods { id: help }

    Connections {
        target: LogbookObservationsModel
        function onBusyChanged(busy) {
            page.updating = busy
            if (!busy)
                page.objectsVisible = LogbookObservationsModel.isObjectsVisible()
        }
        function onSelectRow(row) {
            table.selectRow(row)
            table.positionViewAtRow(row, ListView.Center)
        }
    }
    Component.onDestruction: LogbookObservationsModel.clear()

    function select(row) { table.selectRow(row) }

    Component {
        id: textCell
        ClickableCell {
            text: styleData.value !== undefined && styleData.value !== null ? String(styleData.value) : ""
            onRowClicked: page.select(row)
            onRowDoubleClicked: page.openLops(row)
        }
    }
    Component {
        id: decimalCell
        ClickableCell {
            text: page.oneDecimal(styleData.value)
            onRowClicked: page.select(row)
            onRowDoubleClicked: page.openLops(row)
        }
    }
    Component {
        id: directionCell
        ClickableCell {
            text: page.directionText(styleData.value)
            onRowClicked: page.select(row)
            onRowDoubleClicked: page.openLops(row)
        }
    }
    Component {
        id: speedCell
        ClickableCell {
            text: page.speedText(styleData.value)
            onRowClicked: page.select(row)
            onRowDoubleClicked: page.openLops(row)
        }
    }
    Component {
        id: misclosureCell
        ClickableCell {
            text: page.misclosureText(styleData.value)
            onRowClicked: page.select(row)
            onRowDoubleClicked: page.openLops(row)
        }
    }

    TableViewZintra {
        id: table
        objectName: "LogbookObservationsTable"
        anchors.fill: parent
        visible: !page.lopsShown
        model: LogbookObservationsModel
        section.property: "dateRole"
        section.delegate: DateSection { table: table }
        headerDelegate: HeaderCell { tooltips: [TooltipController.UTC, TooltipController.LAMBDA] }

        TableViewColumn { role: "timeRole"; title: qsTr("Time"); delegate: textCell; width: 80 * sdkView.sf }
        TableViewColumn { role: "timeZoneRole"; title: "\u03BB"; delegate: textCell; width: 60 * sdkView.sf }
        TableViewColumn { role: "latRole"; title: qsTr("LAT"); delegate: textCell; width: 110 * sdkView.sf }
        TableViewColumn { role: "lonRole"; title: qsTr("LON"); delegate: textCell; width: 110 * sdkView.sf }
        TableViewColumn { role: "modeIndicatorRole"; title: qsTr("GNSS mode"); delegate: textCell; width: 110 * sdkView.sf }
        TableViewColumn { role: "hdopRole"; title: qsTr("HDOP"); delegate: textCell; width: 60 * sdkView.sf }
        TableViewColumn { role: "cogRole"; title: qsTr("COG (°)"); delegate: directionCell; width: 70 * sdkView.sf }
        TableViewColumn {
            role: "sogRole"
            title: help.vesselSpeedIsKmh ? qsTr("SOG (km/h)") : qsTr("SOG (kn)")
            delegate: speedCell
            width: 80 * sdkView.sf
        }
        TableViewColumn {
            role: "stwRole"
            title: help.vesselSpeedIsKmh ? qsTr("STW (km/h)") : qsTr("STW (kn)")
            delegate: speedCell
            width: 80 * sdkView.sf
        }
        TableViewColumn { role: "hdgRole"; title: qsTr("HDG (°)"); delegate: directionCell; width: 70 * sdkView.sf }
        TableViewColumn { role: "encRole"; title: qsTr("ENC"); delegate: textCell; width: 100 * sdkView.sf }
        TableViewColumn { role: "observedLatRole"; title: qsTr("LAT obs."); delegate: textCell; width: 110 * sdkView.sf }
        TableViewColumn { role: "observedLonRole"; title: qsTr("LON obs."); delegate: textCell; width: 110 * sdkView.sf }
        TableViewColumn { role: "discrepancyRole"; title: qsTr("Misclosure"); delegate: misclosureCell; width: 150 * sdkView.sf }
        TableViewColumn { role: "applyStatusRole"; title: qsTr("Status"); delegate: textCell; width: 100 * sdkView.sf }
    }

    Loader {
        objectName: "lopsLoader"
        anchors.fill: parent
        active: page.lopsShown
        source: "LOPsTable.qml"
    }
}

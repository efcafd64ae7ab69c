import QtQuick 2.15
import QtQuick.Controls 1.4
import Tooltips 1.0
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"
import "qrc:/common/qml/Settings/Other"
import "../Components"

// The own ship's track positions: the table of the logbook window, its column switches and the
// distance of the rows shown.
Item {
    id: page

    property string title: qsTr("Track")
    readonly property bool hasSettings: true
    readonly property bool canDraw: true
    readonly property bool paged: false
    property bool updating: LogbookTrackModel.isBusy()
    property bool objectsVisible: LogbookTrackModel.isObjectsVisible()
    property bool settingsShown: false
    readonly property var columns: LogbookTrackModel.visibilityColumns

    function refresh(from, to, offset) { LogbookTrackModel.refresh(String(from), String(to), offset) }
    function getDateFrom() { return Number(LogbookTrackModel.getFrom()) }
    function getDateTo() { return Number(LogbookTrackModel.getTo()) }
    function getOffset() { return LogbookTrackModel.getOffset() }
    function showObjects() {
        LogbookTrackModel.setObjectsVisibility(true)
        objectsVisible = LogbookTrackModel.isObjectsVisible()
    }
    function hideObjects() {
        LogbookTrackModel.setObjectsVisibility(false)
        objectsVisible = LogbookTrackModel.isObjectsVisible()
    }
    function showSettings() { settingsShown = true }
    function hideSettings() { settingsShown = false }
    function shown(key) { return columns[key] === true }
    // -1 is a speed the record does not hold; others are knots, shown in the chosen unit.
    function speedText(value) {
        if (value === -1 || value === undefined)
            return qsTr("N/D")
        var knots = Number(value)
        return (help.vesselSpeedIsKmh ? knots * 1.852 : knots).toFixed(2)
    }

    HelpMethods { id: help }

    Connections {
        target: LogbookTrackModel
        function onBusyChanged(busy) {
            page.updating = busy
            if (!busy)
                page.objectsVisible = LogbookTrackModel.isObjectsVisible()
        }
        function onSelectRow(row) {
            table.selectRow(row)
            table.positionViewAtRow(row, ListView.Center)
        }
        function onTrackDistanceCalculated(nm) {
            distanceDialog.title = qsTr("Selected track distance") + ": " + help.checkDistanceRead(nm).toFixed(2)
                    + " " + (help.distanceIsNm ? qsTr("NM") : qsTr("km"))
            distanceDialog.open()
        }
    }

    Component {
        id: textCell
        TableColumnDelegateZintra { text: styleData.value !== undefined ? styleData.value : "" }
    }
    Component {
        id: speedCell
        TableColumnDelegateZintra { text: page.speedText(styleData.value) }
    }

    TableViewZintra {
        id: table
        objectName: "LogbookTrackTable"
        anchors.fill: parent
        visible: !page.settingsShown
        model: LogbookTrackModel
        // By column: UTC, lambda, LAT, LON, NAV MODE, HDOP, COG, SOG, STW, HDG, RPM, pitch, ROT,
        // DEPTH, RMS.
        headerDelegate: HeaderCell {
            tooltips: [TooltipController.UTC, TooltipController.LAMBDA, -1, -1, -1, TooltipController.HDOP,
                TooltipController.COG, TooltipController.SOG, TooltipController.STW, TooltipController.HDG, -1, -1,
                TooltipController.ROT, TooltipController.DPTH, TooltipController.RMS]
        }
        section.property: "dateRole"
        section.delegate: Rectangle {
            width: table.width
            height: 24 * sdkView.sf
            color: styles.bottomWidget.colorHeader
            LabelZintra {
                anchors.verticalCenter: parent.verticalCenter
                x: 8 * sdkView.sf
                text: section
            }
        }

        TableViewColumn { role: "timeRole"; title: qsTr("UTC"); delegate: textCell; width: 90 * sdkView.sf }
        TableViewColumn { role: "timeZoneRole"; title: "\u03BB"; delegate: textCell; width: 60 * sdkView.sf }
        TableViewColumn { role: "latRole"; title: qsTr("LAT"); delegate: textCell; width: 110 * sdkView.sf }
        TableViewColumn { role: "lonRole"; title: qsTr("LON"); delegate: textCell; width: 110 * sdkView.sf }
        TableViewColumn { role: "navModeRole"; title: qsTr("NAV MODE"); delegate: textCell; visible: page.shown("cbNavMode") }
        TableViewColumn { role: "hdopRole"; title: qsTr("HDOP"); delegate: textCell; visible: page.shown("cbHDOP") }
        TableViewColumn { role: "cogRole"; title: qsTr("COG (°)"); delegate: textCell; visible: page.shown("cbCOG") }
        TableViewColumn {
            role: "speedRole"
            title: help.vesselSpeedIsKmh ? qsTr("SOG (km/h)") : qsTr("SOG (kn)")
            delegate: speedCell
            visible: page.shown("cbSOG")
        }
        TableViewColumn {
            role: "stwRole"
            title: help.vesselSpeedIsKmh ? qsTr("STW (km/h)") : qsTr("STW (kn)")
            delegate: speedCell
            visible: page.shown("cbStw")
        }
        TableViewColumn { role: "hdgRole"; title: qsTr("HDG (°)"); delegate: textCell; visible: page.shown("cbHDG") }
        TableViewColumn {
            role: "bladeRotationRole"
            title: qsTr("RPM (r/min")
            delegate: textCell
            visible: page.shown("cbBladeRotation")
        }
        TableViewColumn {
            role: "bladeReversalRole"
            title: qsTr("Pitch of VPP")
            delegate: textCell
            visible: page.shown("cbBladeReversal")
        }
        TableViewColumn { role: "rotRole"; title: qsTr("ROT"); delegate: textCell; visible: page.shown("cbRotRole") }
        TableViewColumn { role: "dptRole"; title: qsTr("DEPTH"); delegate: textCell; visible: page.shown("cbDpt") }
        TableViewColumn { role: "rmsRole"; title: qsTr("RMS (m)"); delegate: textCell; visible: page.shown("cbRms") }
        TableViewColumn { role: "crcRole"; title: qsTr("CRC"); delegate: textCell; visible: false }
    }

    Flickable {
        objectName: "trackSettings"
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
                    { key: "cbNavMode", text: qsTr("Nav mode") },
                    { key: "cbHDOP", text: qsTr("HDOP") },
                    { key: "cbCOG", text: qsTr("COG") },
                    { key: "cbSOG", text: qsTr("Speed") },
                    { key: "cbStw", text: qsTr("STW") },
                    { key: "cbHDG", text: qsTr("Heading") },
                    { key: "cbBladeRotation", text: qsTr("RPM") },
                    { key: "cbBladeReversal", text: qsTr("Pitch of VPP") },
                    { key: "cbRotRole", text: qsTr("ROT") },
                    { key: "cbDpt", text: qsTr("Depth from transducer") },
                    { key: "cbRms", text: qsTr("RMS") },
                    { key: "cbTimeMarks", text: qsTr("Show timestamps") }
                ]
                delegate: CheckBoxZintra {
                    objectName: modelData.key
                    text: modelData.text
                    checked: page.shown(modelData.key)
                    onClicked: LogbookTrackModel.setVisibilityColumn(modelData.key, checked)
                }
            }
        }
    }

    InfoDialog {
        id: distanceDialog
        objectName: "distanceDialog"
        width: 360 * sdkView.sf
        applyText: qsTr("OK")
        onApply: close()
    }
}

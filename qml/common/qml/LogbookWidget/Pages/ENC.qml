import QtQuick 2.15
import QtQuick.Controls 1.4
import Tooltips 1.0
import "qrc:/common/qml/Components"
import "../Components"

// The chart cells own ship has sailed in, one row per cell change of the window.
Item {
    id: page

    property string title: qsTr("ENC log")
    readonly property bool hasSettings: false
    readonly property bool canDraw: false
    readonly property bool paged: false
    property bool updating: LogbookENCModel.isBusy()
    property bool objectsVisible: LogbookENCModel.isObjectsVisible()

    function refresh(from, to, offset) { LogbookENCModel.refresh(String(from), String(to), offset) }
    function getDateFrom() { return Number(LogbookENCModel.getFrom()) }
    function getDateTo() { return Number(LogbookENCModel.getTo()) }
    function getOffset() { return LogbookENCModel.getOffset() }

    Connections {
        target: LogbookENCModel
        function onBusyChanged(busy) {
            page.updating = busy
            if (!busy)
                page.objectsVisible = LogbookENCModel.isObjectsVisible()
        }
    }

    Component {
        id: textCell
        TableColumnDelegateZintra {}
    }

    TableViewZintra {
        id: table
        objectName: "LogbookENCsTable"
        anchors.fill: parent
        model: LogbookENCModel
        section.property: "dateRole"
        section.delegate: DateSection { table: table }
        headerDelegate: HeaderCell { tooltips: [TooltipController.UTC, TooltipController.LAMBDA] }

        TableViewColumn { role: "timeRole"; title: qsTr("UTC"); delegate: textCell; width: 90 * sdkView.sf }
        TableViewColumn { role: "timeZoneRole"; title: "\u03BB"; delegate: textCell; width: 70 * sdkView.sf }
        TableViewColumn { role: "latRole"; title: qsTr("LAT"); delegate: textCell; width: 120 * sdkView.sf }
        TableViewColumn { role: "lonRole"; title: qsTr("LON"); delegate: textCell; width: 120 * sdkView.sf }
        TableViewColumn { role: "nameRole"; title: qsTr("NAME"); delegate: textCell; width: 120 * sdkView.sf }
        TableViewColumn { role: "mapReleaseDateRole"; title: qsTr("ISSUE DATE"); delegate: textCell; width: 120 * sdkView.sf }
        TableViewColumn { role: "numberEditionRole"; title: qsTr("Edition No"); delegate: textCell; width: 100 * sdkView.sf }
        TableViewColumn { role: "numberReleaseRole"; title: qsTr("Update No"); delegate: textCell; width: 100 * sdkView.sf }
        TableViewColumn { role: "dateReleaseRole"; title: qsTr("Update date"); delegate: textCell; width: 120 * sdkView.sf }
    }
}

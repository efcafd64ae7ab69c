import QtQuick 2.15
import QtQuick.Controls 1.4
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Settings/Other"
import "qrc:/common/js/Methods.js" as Methods

// The lines of position of the observation chosen in the observations table.
TableViewZintra {
    id: table

    objectName: "LogbookLOPsTable"
    model: LogbookLOPsModel

    HelpMethods { id: help }

    Component {
        id: textCell
        TableColumnDelegateZintra {}
    }
    Component {
        id: distanceCell
        TableColumnDelegateZintra { text: help.checkDistanceRead(Number(styleData.value)).toFixed(2) }
    }
    Component {
        id: bearingCell
        TableColumnDelegateZintra {
            text: styleData.value === -1 ? qsTr("N/D") : Methods.directionText(styleData.value, 1)
        }
    }

    TableViewColumn { role: "dateTimeRole"; title: qsTr("Date"); delegate: textCell; width: 150 * sdkView.sf }
    TableViewColumn { role: "sensorNameRole"; title: qsTr("Sensor"); delegate: textCell; width: 100 * sdkView.sf }
    TableViewColumn { role: "typeRole"; title: qsTr("Type"); delegate: textCell; width: 150 * sdkView.sf }
    TableViewColumn {
        role: "distanceRole"
        title: qsTr("Distance") + " (" + help.unitDistanceLabel() + ")"
        delegate: distanceCell
        width: 110 * sdkView.sf
    }
    TableViewColumn { role: "bearingRole"; title: qsTr("Bearing (°)"); delegate: bearingCell; width: 100 * sdkView.sf }
    TableViewColumn { role: "encRole"; title: qsTr("ENC"); delegate: textCell; width: 250 * sdkView.sf }
    TableViewColumn { role: "markRole"; title: qsTr("Ref. point name"); delegate: textCell; width: 130 * sdkView.sf }
    TableViewColumn { role: "markLatRole"; title: qsTr("Ref. point LAT"); delegate: textCell; width: 120 * sdkView.sf }
    TableViewColumn { role: "markLonRole"; title: qsTr("Ref. point LON"); delegate: textCell; width: 120 * sdkView.sf }
}

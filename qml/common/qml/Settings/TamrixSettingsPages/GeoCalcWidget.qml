import QtQuick 2.15
import QtQuick.Layouts 1.15
import HelpMethods 1.0
import "qrc:/common/js/Methods.js" as Methods
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// The geodetic calculators: from a position, a direction and a distance to the end position, and
// from two positions to the distance and both directions, along a great circle or a rhumb line.
PageFrame {
    id: page
    objectName: "geoCalcPage"
    title: qsTr("Geodetic calculators")

    readonly property var tools: typeof ToolsModel !== "undefined" ? ToolsModel : null
    property string endLatitude: ""
    property string endLongitude: ""
    property var inverse: []

    HelpMethods { id: help }

    function directionText(value) {
        return typeof value === "number" && isFinite(value) ? Methods.directionText(value, 1) + "°" : qsTr("N/D")
    }
    function solveDirect() {
        if (!tools)
            return
        var answer = tools.calcDirectGeoTask(startLat.getLatDouble(), startLon.getLonDouble(), direction.value,
                                             help.checkDistanceWrite(distance.value), rhumbDirect.checked)
        if (answer.length !== 2)
            return
        endLatitude = answer[0]
        endLongitude = answer[1]
    }
    function solveInverse() {
        if (!tools)
            return
        var answer = tools.calcReverseGeoTask(fromLat.getLatDouble(), fromLon.getLonDouble(), toLat.getLatDouble(),
                                              toLon.getLonDouble(), rhumbInverse.checked)
        if (answer.length === 3)
            inverse = answer
    }

    // Scrolls where the panel is lower than the page.
    Flickable {
        id: pageScroller
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentHeight: pageColumn.height

        ColumnLayout {
            id: pageColumn
            width: parent.width
            height: implicitHeight
            spacing: styles.spacing * 2

            GroupFrame {
                Layout.fillWidth: true
                title: qsTr("Direct problem")
                GridLayout {
                    columns: 4
                    columnSpacing: styles.spacing
                    rowSpacing: styles.spacing
                    LabelZintra { text: qsTr("Start") + ":" }
                    LatitudeEdit { id: startLat; objectName: "directLatitude" }
                    LongitudeEdit { id: startLon; objectName: "directLongitude" }
                    Item { width: 1 }
                    LabelZintra { text: qsTr("Direction") + ":" }
                    SpinBoxZintra {
                        id: direction
                        objectName: "directDirection"
                        decimals: 1
                        from: 0
                        to: 359.9
                        loop: true
                        Component.onCompleted: value = 0
                    }
                    LabelZintra { text: qsTr("Distance") + ", " + help.unitDistanceLabel() + ":" }
                    SpinBoxZintra {
                        id: distance
                        objectName: "directDistance"
                        decimals: 2
                        from: 0
                        to: 10000
                        Component.onCompleted: value = 10
                    }
                    CheckBoxZintra {
                        id: rhumbDirect
                        objectName: "directRhumbLine"
                        text: qsTr("Rhumb line")
                        onClicked: checked = !checked
                    }
                    ButtonZintra {
                        objectName: "solveDirect"
                        text: qsTr("Calculate")
                        onClicked: page.solveDirect()
                    }
                    LabelZintra { text: qsTr("End") + ":" }
                    LabelZintra { objectName: "directEnd"; text: page.endLatitude + "  " + page.endLongitude }
                }
            }

            GroupFrame {
                Layout.fillWidth: true
                title: qsTr("Inverse problem")
                GridLayout {
                    columns: 4
                    columnSpacing: styles.spacing
                    rowSpacing: styles.spacing
                    LabelZintra { text: qsTr("Position 1") + ":" }
                    LatitudeEdit { id: fromLat; objectName: "inverseLatitude1" }
                    LongitudeEdit { id: fromLon; objectName: "inverseLongitude1" }
                    Item { width: 1 }
                    LabelZintra { text: qsTr("Position 2") + ":" }
                    LatitudeEdit { id: toLat; objectName: "inverseLatitude2" }
                    LongitudeEdit { id: toLon; objectName: "inverseLongitude2" }
                    Item { width: 1 }
                    CheckBoxZintra {
                        id: rhumbInverse
                        objectName: "inverseRhumbLine"
                        text: qsTr("Rhumb line")
                        onClicked: checked = !checked
                    }
                    ButtonZintra {
                        objectName: "solveInverse"
                        text: qsTr("Calculate")
                        onClicked: page.solveInverse()
                    }
                    Item { width: 1 }
                    Item { width: 1 }
                    LabelZintra { text: qsTr("Distance") + ":" }
                    LabelZintra {
                        objectName: "inverseDistance"
                        text: page.inverse.length === 3
                              ? (isFinite(page.inverse[0]) ? help.checkDistanceRead(page.inverse[0]).toFixed(2) + " "
                                                             + help.unitDistanceLabel() : qsTr("N/D"))
                              : ""
                    }
                    LabelZintra { text: qsTr("Direction 1") + ":" }
                    LabelZintra {
                        objectName: "inverseDirection1"
                        text: page.inverse.length === 3 ? page.directionText(page.inverse[1]) : ""
                    }
                    LabelZintra { text: qsTr("Direction 2") + ":" }
                    LabelZintra {
                        objectName: "inverseDirection2"
                        text: page.inverse.length === 3 ? page.directionText(page.inverse[2]) : ""
                    }
                }
            }
        }
    }
}

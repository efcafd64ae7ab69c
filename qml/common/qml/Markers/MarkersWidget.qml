import QtQuick 2.15
import QtQuick.Controls 1.4 as C1
import tolvek.settings 1.3
import "qrc:/common/qml/Components"

// The user's position markers with distance and bearings from own ship. While the page is shown
// the chart places, drags and deletes markers (its user-marker tool).
Item {
    id: page
    objectName: "MarkersWidget"

    readonly property var markers: typeof MarkersModel !== "undefined" ? MarkersModel : null
    readonly property var ecs: typeof Settings !== "undefined" && Settings ? Settings.ECS : null
    readonly property var chartWindow: typeof sdkView !== "undefined" && sdkView
                                       && typeof sdkView.activateState === "function" ? sdkView : null
    readonly property int currentRow: table.currentRow

    // The distance units: 0 nautical miles (else kilometres); 0 cables (else metres).
    property int distanceUnit: 0
    property int smallDistanceUnit: 0

    function setting(key) {
        var v = ecs ? Number(ecs.getSetting(key)) : 0
        return isFinite(v) ? v : 0
    }
    function readUnits() {
        distanceUnit = setting(EcsSettings.UNITS_DISTANCE)
        smallDistanceUnit = setting(EcsSettings.UNITS_SMALL_DISTANCE)
    }
    // A distance in nautical miles as the page shows it: beyond 1000 m in NM or km, closer in
    // cables or metres.
    function distanceText(nm, bigUnit, smallUnit) {
        if (nm === undefined || nm === "")
            return ""
        var value = Number(nm)
        if (value * 1852 > 1000)
            return bigUnit === 0 ? value.toFixed(2) + " " + qsTr("NM") : (value * 1.852).toFixed(2) + " " + qsTr("km")
        return smallUnit === 0 ? (value * 10).toFixed(2) + " " + qsTr("cbl") : (value * 1852).toFixed(1) + " " + qsTr("m")
    }
    function deleteCurrent() {
        if (markers && currentRow >= 0 && currentRow < table.rowCount)
            markers.btnMarkerDeleteClicked(currentRow)
    }
    // The chart's user-marker tool (state 8) while the page is shown.
    property bool toolOn: false
    function switchTool(on) {
        if (!chartWindow || toolOn === on)
            return
        toolOn = on
        if (on)
            chartWindow.activateState(8)
        else
            chartWindow.deactivateState()
    }

    focus: true
    Keys.onDeletePressed: deleteCurrent()
    onVisibleChanged: {
        switchTool(visible)
        if (visible)
            readUnits()
    }
    Component.onCompleted: {
        readUnits()
        if (visible)
            switchTool(true)
    }
    Component.onDestruction: switchTool(false)

    Component {
        id: textCell
        TableColumnDelegateZintra { text: styleData.value !== undefined ? styleData.value : "" }
    }

    TableViewZintra {
        id: table
        objectName: "MarkersTable"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bar.top
        anchors.bottomMargin: styles.spacing
        model: page.markers

        C1.TableViewColumn {
            role: "IndexRole"
            title: qsTr("MARKER")
            width: 80 * sdkView.sf
            delegate: Item {
                Rectangle {
                    anchors.centerIn: parent
                    width: 18 * sdkView.sf
                    height: width
                    rotation: 45
                    color: "transparent"
                    border.width: 2
                    border.color: styles.bottomWidget.colorText
                }
                Text {
                    anchors.centerIn: parent
                    text: styleData.value !== undefined ? styleData.value : ""
                    font.family: fontBold.name
                    font.pixelSize: 12 * sdkView.sf
                    color: styles.bottomWidget.colorText
                }
            }
        }
        C1.TableViewColumn {
            role: "DistanceRole"
            title: qsTr("DISTANCE")
            width: 110 * sdkView.sf
            delegate: TableColumnDelegateZintra {
                text: page.distanceText(styleData.value, page.distanceUnit, page.smallDistanceUnit)
            }
        }
        C1.TableViewColumn { role: "PelengRole"; title: qsTr("BEARING"); delegate: textCell; width: 100 * sdkView.sf }
        C1.TableViewColumn {
            role: "ReversePelengRole"
            title: qsTr("REV. BEARING")
            delegate: textCell
            width: 120 * sdkView.sf
        }
        C1.TableViewColumn {
            role: "LatRole"
            title: qsTr("LAT")
            width: 150 * sdkView.sf
            delegate: MarkersLatEdit {
                value: styleData.value !== undefined ? styleData.value : ""
                onEdited: page.markers.setMarkerLatitude(styleData.row, text)
            }
        }
        C1.TableViewColumn {
            role: "LonRole"
            title: qsTr("LON")
            width: 160 * sdkView.sf
            delegate: MarkersLonEdit {
                value: styleData.value !== undefined ? styleData.value : ""
                onEdited: page.markers.setMarkerLongitude(styleData.row, text)
            }
        }
        C1.TableViewColumn {
            role: "IndexRole"
            title: ""
            width: 50 * sdkView.sf
            delegate: SmartButtonZintra {
                objectName: "locateMarker" + styleData.row
                text: "\u2295"
                onClicked: page.markers.markerCenterMap(styleData.row)
            }
        }
    }

    Row {
        id: bar
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        spacing: styles.spacing
        ButtonZintra {
            objectName: "setMarkerButton"
            text: qsTr("Set")
            enabled: page.markers !== null && table.rowCount < 4
            onClicked: page.markers.placeMarkerInCenter()
        }
        ButtonZintra {
            objectName: "moveMarkerButton"
            visible: false
            text: qsTr("Move")
            onClicked: page.markers.btnReplacePressed = !page.markers.btnReplacePressed
        }
        ButtonZintra {
            objectName: "deleteMarkerButton"
            text: qsTr("Delete")
            enabled: page.currentRow >= 0 && page.currentRow < table.rowCount
            onClicked: page.deleteCurrent()
        }
    }
}

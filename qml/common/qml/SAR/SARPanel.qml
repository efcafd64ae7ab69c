import QtQuick 2.15
import QtQuick.Layouts 1.15
import HelpMethods 1.0
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"
import "qrc:/common/js/Methods.js" as Methods

// The search pattern, its commence point (or, for parallel tracks, the area picked on the
// chart) and parameters, and the route generated from them. Distances and speed are entered in
// the units of the application settings and handed over in NM and knots.
Item {
    id: panel

    property var model: typeof SARModel !== "undefined" ? SARModel : null
    // 0 idle, 1 picking the commence point, 2 editing the area.
    readonly property int sarState: model ? model.state : 0
    readonly property real distanceTop: help.distanceIsNm ? 1000 : 1852
    readonly property real speedTop: help.vesselSpeedIsKmh ? 1852 : 1000

    // [code, name] of the last generation, shown in the result dialog.
    property var lastResult: []

    HelpMethods { id: help }

    function showCommencePoint() {
        if (!model)
            return
        latitudeEdit.coordinate = Methods.latString(model.commencePoint.latitude)
        longitudeEdit.coordinate = Methods.lonString(model.commencePoint.longitude)
    }
    // [radius, width, bearing, speed, side, latitude, longitude, pattern] in NM and knots.
    function values() {
        return [help.checkDistanceWrite(radius.value), help.checkDistanceWrite(searchWidth.value), bearing.value,
                help.checkVesselSpeedWrite(speed.value), side.currentIndex, latitudeEdit.getLatDouble(),
                longitudeEdit.getLonDouble(), pattern.currentIndex]
    }
    function resultText(result) {
        switch (result[0]) {
        case 0: return qsTr("Route") + " " + result[1] + " " + qsTr("created successfully")
        case 1: return qsTr("Failed to generate route.\nGeometry of route doesn\u2019t allow turning\nwith defined radius of turn circle")
        default: return qsTr("Failed to generate route.\nInternal error")
        }
    }
    function generate() {
        if (!model)
            return
        lastResult = model.btnGenerateRouteClicked(values())
        result.open()
    }

    Component.onCompleted: {
        // A point not chosen yet starts from own ship (when its position is valid), not 0°N 0°E.
        if (model && model.commencePoint.latitude === 0 && model.commencePoint.longitude === 0)
            model.setCommenceFromOwnship()
        showCommencePoint()
    }
    Connections {
        target: panel.model
        function onCommencePointChanged() { panel.showCommencePoint() }
    }

    // The form scrolls where the panel is lower than it.
    Flickable {
        id: formScroller
        objectName: "sarFormScroller"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentHeight: form.implicitHeight + 2 * styles.margin

        GridLayout {
            id: form
            x: styles.margin
            y: styles.margin
            columns: 3
            columnSpacing: styles.spacing
            rowSpacing: styles.spacing

            LabelZintra { text: qsTr("Pattern") }
            ComboBoxZintra {
                id: pattern
                objectName: "sarPattern"
                Layout.columnSpan: 2
                model: [qsTr("Square"), qsTr("Sector"), qsTr("Parallel track")]
            }

            LabelZintra { text: qsTr("Commence search point") }
            LatitudeEdit { id: latitudeEdit; objectName: "sarLatitude" }
            LongitudeEdit { id: longitudeEdit; objectName: "sarLongitude" }

            Item { width: 1; height: 1 }
            Row {
                Layout.columnSpan: 2
                spacing: styles.spacing
                ButtonZintra {
                    objectName: "fromOwnship"
                    text: qsTr("From ownship")
                    onClicked: if (panel.model) panel.model.setCommenceFromOwnship()
                }
                ButtonZintra {
                    objectName: "fromPob"
                    text: qsTr("From POB")
                    enabled: panel.model ? panel.model.isMOBActive : false
                    onClicked: if (panel.model) panel.model.setCommenceFromMOB()
                }
                ButtonZintra {
                    objectName: "fromCursor"
                    text: qsTr("From cursor")
                    highlighted: panel.sarState === 1
                    onClicked: if (panel.model) panel.model.setActiveState(panel.sarState === 1 ? 0 : 1)
                }
                ButtonZintra {
                    objectName: "selectArea"
                    text: qsTr("Select area")
                    visible: pattern.currentIndex === 2
                    onClicked: if (panel.model) panel.model.setActiveState(2)
                }
            }

            LabelZintra { text: qsTr("Search radius") }
            SpinBoxZintra {
                id: radius
                objectName: "sarRadius"
                from: 0.1; to: panel.distanceTop; step: 0.1; decimals: 1; value: 0.1
            }
            LabelZintra { text: help.unitDistanceLabel() }

            LabelZintra { text: qsTr("Search width") }
            SpinBoxZintra {
                id: searchWidth
                objectName: "sarWidth"
                from: 0.1; to: panel.distanceTop; step: 0.1; decimals: 1; value: 0.1
            }
            LabelZintra { text: help.unitDistanceLabel() }

            LabelZintra { text: qsTr("Leg bearing") }
            SpinBoxZintra {
                id: bearing
                objectName: "sarBearing"
                from: 0; to: 360; step: 0.1; decimals: 1; value: 0
            }
            LabelZintra { text: "\u00b0" }

            LabelZintra { text: qsTr("Speed") }
            SpinBoxZintra {
                id: speed
                objectName: "sarSpeed"
                from: 0.1; to: panel.speedTop; step: 0.1; decimals: 1; value: 0.1
            }
            Row {
                spacing: styles.spacing
                LabelZintra { text: help.unitVesselSpeedLabel() }
                ButtonZintra {
                    objectName: "veco"
                    text: qsTr("Veco")
                    onClicked: if (panel.model) speed.value = help.checkVesselSpeedRead(panel.model.getSpeedFromOwnship())
                }
            }

            LabelZintra { text: qsTr("Side") }
            ComboBoxZintra {
                id: side
                objectName: "sarSide"
                Layout.columnSpan: 2
                model: [qsTr("Right"), qsTr("Left")]
            }

            Item { width: 1; height: 1 }
            ButtonZintra {
                objectName: "generateRoute"
                Layout.columnSpan: 2
                text: qsTr("Generate route")
                onClicked: panel.generate()
            }
        }
    }

    SimpleDialog {
        id: result
        objectName: "sarResult"
        title: panel.lastResult.length > 0 ? panel.resultText(panel.lastResult) : ""
        applyText: panel.lastResult[0] === 0 ? qsTr("Open routes") : qsTr("Ok")
        cancelText: qsTr("Close")
        onApply: {
            close()
            if (panel.lastResult[0] === 0)
                sdkView.openWidget("Routes")
        }
        onCancel: close()
    }

    // While the area is edited on the chart.
    DialogBlank {
        id: areaDialog
        objectName: "sarAreaDialog"
        visible: panel.sarState === 2
        anchors.centerIn: undefined
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        Column {
            width: parent.width
            spacing: 12 * sdkView.sf
            DialogTitle { text: qsTr("Select area from chart") }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12 * sdkView.sf
                ButtonDialogZintra {
                    objectName: "areaClear"
                    text: qsTr("Clear")
                    onClicked: if (panel.model) panel.model.clearSearchArea()
                }
                ButtonDialogZintra {
                    objectName: "areaApply"
                    text: qsTr("Apply")
                    onClicked: if (panel.model) panel.model.saveEditSearchArea()
                }
                ButtonDialogZintra {
                    objectName: "areaCancel"
                    text: qsTr("Cancel")
                    onClicked: if (panel.model) panel.model.cancelEditSearchArea()
                }
            }
        }
    }
}

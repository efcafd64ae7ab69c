import QtQuick 2.15
import QtQuick.Layouts 1.15
import HelpMethods 1.0
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"
import "qrc:/common/js/Methods.js" as Methods

// Dead reckoning: the manual position, course and speed the sensor manager reckons from, the
// drift of the estimated position with its timer, and the corrections. While a manual value is
// off its field shows what the sensors give. Only the master workstation changes them.
PageFrame {
    id: page
    objectName: "deadReckoningPage"
    title: qsTr("Dead reckoning")

    readonly property var model: typeof DeadReconingModel !== "undefined" ? DeadReconingModel : null
    readonly property var master: typeof MasterSlaveHandler !== "undefined" ? MasterSlaveHandler : null
    readonly property var gui: typeof Gui !== "undefined" ? Gui : null
    readonly property bool isMaster: master ? master.isMaster : false
    readonly property bool tour: gui ? gui.getApplicationType() === 0 : true
    property bool positionOn: false
    property bool courseOn: false
    property bool stwOn: false
    property bool driftOn: false
    // Set while the page fills its fields, so that filling sends nothing back.
    property bool filling: false

    HelpMethods { id: units }

    function fill() {
        if (!model)
            return
        filling = true
        var p = model.getManualParameters()
        if (p.length === 11) {
            positionOn = p[0]
            latEdit.latitude = Methods.latString(p[1])
            lonEdit.longitude = Methods.lonString(p[2])
            courseOn = p[3]
            course.value = Math.round(p[4] * 10) / 10
            stwOn = p[5]
            stw.value = Math.round(units.checkVesselSpeedRead(p[6]) * 10) / 10
            driftOn = p[7]
            driftSpeed.value = Math.round(units.checkVesselSpeedRead(p[8]) * 10) / 10
            driftDirection.value = Math.round(p[9] * 10) / 10
            driftTimer.value = Math.round(p[10] * 10) / 10
        }
        var c = model.getCorrections()
        if (c.length === 4) {
            latCorrection.value = c[0]
            lonCorrection.value = c[1]
            hdgCorrection.value = c[2]
            speedCorrection.value = units.checkVesselSpeedRead(c[3])
        }
        filling = false
    }
    function sendPosition() {
        if (!filling && model)
            model.setManualPosition(latEdit.getLatDouble(), lonEdit.getLonDouble(), positionOn)
    }
    function sendCourse() {
        if (!filling && model)
            model.setManualHeading(course.value, courseOn)
    }
    function sendStw() {
        if (!filling && model)
            model.setManualSTW(units.checkVesselSpeedWrite(stw.value), stwOn)
    }
    function sendDrift() {
        if (!filling && model)
            model.setDriftData(units.checkVesselSpeedWrite(driftSpeed.value), driftDirection.value, driftTimer.value,
                               driftOn)
    }
    function sendPositionCorrection() {
        if (!filling && model)
            model.setPositionCorrection(latCorrection.value, lonCorrection.value)
    }

    Component.onCompleted: fill()
    onVisibleChanged: if (visible) fill()

    Connections {
        target: page.model
        function onPositionReceived(lat, lon) {
            if (!page.positionOn) {
                latEdit.latitude = Methods.latString(lat)
                lonEdit.longitude = Methods.lonString(lon)
            }
        }
        function onCourseReceived(value) {
            if (!page.courseOn)
                course.value = Math.round(value * 10) / 10
        }
        function onSpeedRecetived(value) {
            if (!page.stwOn)
                stw.value = Math.round(units.checkVesselSpeedRead(value) * 10) / 10
        }
        function onDriftDisabled() { page.driftOn = false }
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
            spacing: styles.spacing
            enabled: page.isMaster

            GridLayout {
                columns: 4
                columnSpacing: styles.spacing
                rowSpacing: styles.spacing

                LabelZintra { text: qsTr("Dead reckoning:") }
                SwitchZintra {
                    objectName: "positionSwitch"
                    active: page.positionOn
                    onClicked: {
                        page.positionOn = !page.positionOn
                        page.sendPosition()
                    }
                }
                RowLayout {
                    spacing: styles.spacing
                    LabelZintra { text: qsTr("LAT") }
                    LatitudeEdit { id: latEdit; objectName: "drLatitude"; readOnly: !page.positionOn }
                    LabelZintra { text: qsTr("LON") }
                    LongitudeEdit { id: lonEdit; objectName: "drLongitude"; readOnly: !page.positionOn }
                }
                ButtonZintra {
                    objectName: "applyPosition"
                    text: qsTr("Apply")
                    enabled: page.positionOn
                    onClicked: page.sendPosition()
                }

                LabelZintra { text: qsTr("Course") }
                SwitchZintra {
                    objectName: "courseSwitch"
                    active: page.courseOn
                    onClicked: {
                        page.courseOn = !page.courseOn
                        page.sendCourse()
                    }
                }
                SpinBoxZintra {
                    id: course
                    objectName: "drCourse"
                    editable: page.courseOn
                    from: 0
                    to: 359.9
                    decimals: 1
                    step: 1
                    onValueModified: page.sendCourse()
                }
                LabelZintra { text: "\u00b0" }

                LabelZintra { text: qsTr("STW") }
                SwitchZintra {
                    objectName: "stwSwitch"
                    active: page.stwOn
                    onClicked: {
                        page.stwOn = !page.stwOn
                        page.sendStw()
                    }
                }
                SpinBoxZintra {
                    id: stw
                    objectName: "drStw"
                    editable: page.stwOn
                    from: 0
                    to: 999
                    decimals: 1
                    step: 0.1
                    onValueModified: page.sendStw()
                }
                LabelZintra { text: units.unitVesselSpeedLabel() }
            }

            ButtonZintra {
                objectName: "manualObservation"
                text: qsTr("Manual observation")
                visible: !page.tour
                onClicked: if (page.gui) page.gui.openWidget("ObservationWidget")
            }

            GroupFrame {
                title: qsTr("Drift accounting:")
                Layout.fillWidth: true
                GridLayout {
                    columns: 3
                    columnSpacing: styles.spacing
                    rowSpacing: styles.spacing
                    SwitchZintra {
                        objectName: "driftSwitch"
                        Layout.columnSpan: 3
                        active: page.driftOn
                        onClicked: {
                            page.driftOn = !page.driftOn
                            page.sendDrift()
                        }
                    }
                    LabelZintra { text: qsTr("Drift speed") }
                    SpinBoxZintra {
                        id: driftSpeed
                        objectName: "driftSpeed"
                        // 9 kn in the speed unit shown
                        from: 0
                        to: units.vesselSpeedIsKmh ? 16.6 : 9
                        decimals: 1
                        step: 0.1
                        onValueModified: page.sendDrift()
                    }
                    LabelZintra { text: units.unitVesselSpeedLabel() }
                    LabelZintra { text: qsTr("Drift direction") }
                    SpinBoxZintra {
                        id: driftDirection
                        objectName: "driftDirection"
                        from: 0
                        to: 359.9
                        decimals: 1
                        step: 1
                        onValueModified: page.sendDrift()
                    }
                    LabelZintra { text: "\u00b0" }
                    LabelZintra { text: qsTr("Drift timer") }
                    SpinBoxZintra {
                        id: driftTimer
                        objectName: "driftTimer"
                        from: 0
                        to: 3
                        decimals: 1
                        step: 0.5
                        onValueModified: page.sendDrift()
                    }
                    LabelZintra { text: qsTr("h") }
                }
            }

            GroupFrame {
                title: qsTr("Correction:")
                Layout.fillWidth: true
                GridLayout {
                    columns: 3
                    columnSpacing: styles.spacing
                    rowSpacing: styles.spacing
                    LabelZintra { text: qsTr("LAT") }
                    SpinBoxZintra {
                        id: latCorrection
                        objectName: "latCorrection"
                        from: -85
                        to: 85
                        decimals: 3
                        step: 0.001
                        onValueModified: page.sendPositionCorrection()
                    }
                    LabelZintra { text: "\u00b0" }
                    LabelZintra { text: qsTr("LON") }
                    SpinBoxZintra {
                        id: lonCorrection
                        objectName: "lonCorrection"
                        from: -180
                        to: 180
                        decimals: 3
                        step: 0.001
                        onValueModified: page.sendPositionCorrection()
                    }
                    LabelZintra { text: "\u00b0" }
                    LabelZintra { text: qsTr("Course") }
                    SpinBoxZintra {
                        id: hdgCorrection
                        objectName: "hdgCorrection"
                        from: -180
                        to: 180
                        decimals: 1
                        step: 0.1
                        onValueModified: if (!page.filling && page.model) page.model.setHDGCorrection(value)
                    }
                    LabelZintra { text: "\u00b0" }
                    LabelZintra { text: qsTr("Speed") }
                    SpinBoxZintra {
                        id: speedCorrection
                        objectName: "speedCorrection"
                        from: -999
                        to: 999
                        decimals: 1
                        step: 0.1
                        onValueModified: if (!page.filling && page.model) page.model.setSpeedCorrection(units.checkVesselSpeedWrite(value))
                    }
                    LabelZintra { text: units.unitVesselSpeedLabel() }
                }
            }
        }
    }

    onIsMasterChanged: isMaster ? cover.close() : cover.open()

    UncloseDialog {
        id: cover
        objectName: "masterOnlyCover"
        title: qsTr("Use Master ECDIS for DR settings")
        Component.onCompleted: if (!page.isMaster) open()
    }
}

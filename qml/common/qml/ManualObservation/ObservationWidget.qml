import QtQuick 2.15
import QtQuick.Controls 1.4 as C1
import HelpMethods 1.0
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// "Manual observations": the ship's position fixed from bearings and distances to charted marks.
// The marks are picked on the chart, each line gets its device, value and time, the engine
// computes the fix, and the master workstation may take it as the DR origin; every completed
// fix goes to the logbook.
Item {
    id: page
    objectName: "ObservationWidget"

    readonly property string title: qsTr("Manual observations")
    readonly property var model: typeof ObservationModel !== "undefined" ? ObservationModel : null
    readonly property var master: typeof MasterSlaveHandler !== "undefined" ? MasterSlaveHandler : null
    readonly property int type: model ? model.calculationType : -1
    readonly property bool calculated: model ? model.isCalculated : false
    readonly property int rows: table.rowCount
    property var devices: []
    property var objects: []
    property string resultText: ""
    // The four results; "N/D" until a fix.
    property string fixLat: "N/D"
    property string fixLon: "N/D"
    property string fixBrg: "N/D"
    property string fixDist: "N/D"

    readonly property var resultTexts: ({
        "0": qsTr("The observation was completed successfully"),
        "1": qsTr("Not enough LOPs for calculaton"),
        "2": qsTr("No vessel speed or/and course"),
        "3": qsTr("Could not find intersection points"),
        "4": qsTr("An internal error has occurred"),
        "-3": qsTr("An internal error has occurred"),
        "-2": qsTr("The LOP has no date selected"),
        "-1": qsTr("The LOP has no sensor selected")
    })
    readonly property bool canCalculate: !calculated && (type === 2 ? rows === 1 : rows >= 2)
    readonly property int maxRows: type === 2 ? 1 : 3

    HelpMethods { id: units }

    function readDevices() { devices = model ? model.getAvalDevices() : [] }
    function readObjects() {
        var shown = []
        var texts = model ? model.getObjectsUnderCursor() : []
        for (var i = 0; i < texts.length; ++i) {
            var parts = texts[i].split(";")
            if (parts.length === 3)
                shown.push({ index: i, name: parts[0], lat: parts[1], lon: parts[2] })
        }
        objects = shown
    }
    function showResults() {
        if (!calculated) {
            fixLat = fixLon = fixBrg = fixDist = "N/D"
            return
        }
        var coords = model.getCalculatedCoords().split(";")
        fixLat = coords[0]
        fixLon = coords.length > 1 ? coords[1] : "N/D"
        var correction = model.getCorrection()
        fixBrg = correction.length === 2 ? units.toCourseFormat(correction[0]) : "N/D"
        fixDist = correction.length === 2
                ? units.checkDistanceRead(correction[1]).toFixed(1) + " " + units.unitDistanceLabel() : "N/D"
    }
    // The bearing as measured (towards the mark) from the stored one (from the mark).
    function shownBearing(stored) {
        var v = Number(stored) + 180
        return v >= 360 ? v - 360 : v
    }
    function storedBearing(shown) {
        var v = Number(shown) - 180
        return v < 0 ? v + 360 : v
    }
    function timeText(seconds) {
        if (!seconds || Number(seconds) === 0)
            return qsTr("Enter the time")
        var d = new Date(Number(seconds) * 1000)
        function two(n) { return (n < 10 ? "0" : "") + n }
        return two(d.getUTCHours()) + ":" + two(d.getUTCMinutes()) + ":" + two(d.getUTCSeconds()) + " "
                + two(d.getUTCDate()) + "/" + two(d.getUTCMonth() + 1) + "/" + d.getUTCFullYear()
    }
    function setRow(row, value, role) {
        if (model)
            model.setData(model.index(row, 0), value, role)
    }
    function calculate() {
        var code = model.calculate()
        var text = resultTexts[String(code)]
        resultText = text !== undefined ? text : resultTexts["4"]
        if (code !== 0)
            return
        showResults()
        if (master && master.isMaster)
            acceptDialog.open()
        else
            model.saveToLogbook(false)
    }
    function finish(accepted) {
        acceptDialog.close()
        if (accepted) {
            var applied = model.apply()
            model.saveToLogbook(applied)
            if (!applied)
                resultText = qsTr("The position could not be taken as the DR origin")
        } else {
            model.saveToLogbook(false)
        }
        model.reset()
        modeDialog.open()
    }
    function openTimeDialog(row) {
        var now = new Date()
        function two(n) { return (n < 10 ? "0" : "") + n }
        timeDialog.row = row
        timeField.text = two(now.getUTCHours()) + ":" + two(now.getUTCMinutes()) + ":" + two(now.getUTCSeconds())
        dateField.text = two(now.getUTCDate()) + "/" + two(now.getUTCMonth() + 1) + "/" + now.getUTCFullYear()
        timeDialog.open()
    }
    // Seconds since the epoch (UTC) of the dialog's fields; NaN when they are incomplete or name
    // no such moment ("25:99:99", "31/02/2024"), which Date.UTC would roll into another one.
    function enteredSeconds() {
        var t = timeField.text.split(":")
        var d = dateField.text.split("/")
        if (t.length !== 3 || d.length !== 3)
            return NaN
        var fields = t.concat(d)
        for (var i = 0; i < fields.length; ++i) {
            if (!/^[0-9]+$/.test(fields[i]))
                return NaN
            fields[i] = Number(fields[i])
        }
        var hour = fields[0], minute = fields[1], second = fields[2]
        var day = fields[3], month = fields[4], year = fields[5]
        if (hour > 23 || minute > 59 || second > 59 || month < 1 || month > 12 || day < 1)
            return NaN
        var ms = Date.UTC(year, month - 1, day, hour, minute, second)
        var back = new Date(ms)
        // 0 is "not entered"; Date.UTC takes a year below 100 as 19xx.
        if (!(ms > 0) || back.getUTCFullYear() !== year || back.getUTCMonth() !== month - 1 || back.getUTCDate() !== day)
            return NaN
        return Math.floor(ms / 1000)
    }
    // Both fields filled in.
    function timeComplete() {
        return timeField.text.replace(/[^0-9]/g, "").length === 6 && dateField.text.replace(/[^0-9]/g, "").length === 8
    }

    Component.onCompleted: {
        readDevices()
        readObjects()
        showResults()
        if (type === -1)
            modeDialog.open()
    }
    onVisibleChanged: if (visible) showResults()

    Connections {
        target: page.model
        function onDevicesListChanged() { page.readDevices() }
        function onObjectsUnderCursorChanged() { page.readObjects() }
        function onShowInfo(info) { page.resultText = info }
        function onIsCalculatedChanged(calculated) { page.showResults() }
    }

    TableViewZintra {
        id: table
        objectName: "lopTable"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: side.left
        anchors.bottom: strip.top
        anchors.margins: styles.spacing
        enabled: !modeDialog.opened && !page.calculated
        model: page.model

        C1.TableViewColumn {
            role: "NameRole"
            title: "\u2116"
            width: 40 * sdkView.sf
            delegate: TableColumnDelegateZintra { text: styleData.row + 1 }
        }
        C1.TableViewColumn {
            role: "NameRole"
            title: qsTr("NAME")
            width: 140 * sdkView.sf
            delegate: TextEditZintra {
                objectName: "lopName" + styleData.row
                text: styleData.value !== undefined ? styleData.value : ""
                onEditingFinished: page.setRow(styleData.row, text, 257)
            }
        }
        C1.TableViewColumn {
            role: "LatRole"
            title: qsTr("LAT")
            width: 130 * sdkView.sf
            delegate: LatitudeEdit {
                latitude: styleData.value !== undefined && styleData.value !== "N/D" ? styleData.value : "00\u00b000.000'N"
                onEditingFinish: page.setRow(styleData.row, latitude, 258)
            }
        }
        C1.TableViewColumn {
            role: "LonRole"
            title: qsTr("LON")
            width: 140 * sdkView.sf
            delegate: LongitudeEdit {
                longitude: styleData.value !== undefined && styleData.value !== "N/D" ? styleData.value : "000\u00b000.000'E"
                onEditingFinish: page.setRow(styleData.row, longitude, 259)
            }
        }
        C1.TableViewColumn {
            role: "SensorRole"
            title: qsTr("SENSOR")
            width: 140 * sdkView.sf
            delegate: ComboBoxZintra {
                objectName: "lopSensor" + styleData.row
                model: page.devices
                currentIndex: Number(styleData.value) || 0
                onActivated: page.setRow(styleData.row, index, 260)
            }
        }
        C1.TableViewColumn {
            role: "TimeRole"
            title: qsTr("TIME")
            width: 160 * sdkView.sf
            delegate: TableColumnDelegateZintra {
                objectName: "lopTime" + styleData.row
                text: page.timeText(styleData.value)
                MouseArea {
                    anchors.fill: parent
                    onClicked: page.openTimeDialog(styleData.row)
                }
            }
        }
        C1.TableViewColumn {
            role: "BearingRole"
            title: qsTr("BEARING (\u00b0)")
            width: 110 * sdkView.sf
            visible: page.type === 0 || page.type === 2
            delegate: SpinBoxZintra {
                objectName: "lopBearing" + styleData.row
                enabled: page.model !== null && page.model.data(page.model.index(styleData.row, 0), 260) > 0
                from: 0
                to: 359.9
                decimals: 1
                step: 1
                value: styleData.value !== undefined && isFinite(styleData.value) ? page.shownBearing(styleData.value) : unset
                onValueModified: page.setRow(styleData.row, page.storedBearing(value), 261)
            }
        }
        C1.TableViewColumn {
            role: "DistRole"
            title: qsTr("DIST") + " (" + units.unitDistanceLabel() + ")"
            width: 110 * sdkView.sf
            visible: page.type === 1 || page.type === 2
            delegate: SpinBoxZintra {
                objectName: "lopDistance" + styleData.row
                enabled: page.model !== null && page.model.data(page.model.index(styleData.row, 0), 260) > 0
                from: 0
                to: 999.99
                decimals: 2
                step: 0.1
                value: styleData.value !== undefined && isFinite(styleData.value) ? units.checkDistanceRead(styleData.value) : unset
                onValueModified: page.setRow(styleData.row, units.checkDistanceWrite(value), 262)
            }
        }
        C1.TableViewColumn {
            role: "NameRole"
            title: ""
            width: 40 * sdkView.sf
            delegate: SmartButtonZintra {
                objectName: "removeLop" + styleData.row
                text: "\u2715"
                onClicked: page.model.removeLop(styleData.row)
            }
        }
        C1.TableViewColumn {
            role: "NameRole"
            title: ""
            width: 40 * sdkView.sf
            delegate: SmartButtonZintra {
                objectName: "locateLop" + styleData.row
                text: "\u2295"
                onClicked: page.model.centerMapOnLop(styleData.row)
            }
        }
    }

    Column {
        id: side
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: styles.spacing
        width: 300 * sdkView.sf
        spacing: styles.spacing

        GroupFrame {
            objectName: "objectsUnderCursor"
            title: qsTr("Objects under cursor")
            width: parent.width
            Column {
                width: parent.width
                spacing: 2 * sdkView.sf
                Repeater {
                    model: page.objects
                    delegate: Row {
                        spacing: styles.spacing / 2
                        SmartButtonZintra {
                            objectName: "chooseObject" + index
                            text: "+"
                            width: 30 * sdkView.sf
                            enabled: !page.calculated && page.type !== -1 && page.rows < page.maxRows
                            onClicked: page.model.chooseObjectUnderCursor(modelData.index)
                        }
                        LabelZintra {
                            width: side.width - 40 * sdkView.sf
                            text: modelData.name + "  " + modelData.lat + " " + modelData.lon
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
        GroupFrame {
            title: qsTr("Calculations")
            width: parent.width
            Grid {
                columns: 2
                spacing: styles.spacing / 2
                LabelZintra { text: qsTr("LAT") }
                LabelZintra { objectName: "resultLat"; text: page.fixLat }
                LabelZintra { text: qsTr("LON") }
                LabelZintra { objectName: "resultLon"; text: page.fixLon }
                LabelZintra { text: qsTr("BRG") }
                LabelZintra { objectName: "resultBrg"; text: page.fixBrg }
                LabelZintra { text: qsTr("DIST") }
                LabelZintra { objectName: "resultDist"; text: page.fixDist }
            }
        }
        Row {
            spacing: styles.spacing
            SmartButtonZintra {
                objectName: "setRefPoint"
                text: qsTr("Set ref. point")
                enabled: !page.calculated && page.type !== -1
                buttonHighlighted: page.model !== null && page.model.isObjectSelectingMode
                onClicked: page.model.setIsObjectSelectingMode(true)
            }
            SmartButtonZintra {
                objectName: "calculate"
                text: qsTr("Calculate")
                enabled: page.canCalculate
                onClicked: page.calculate()
            }
            SmartButtonZintra {
                objectName: "reset"
                text: qsTr("Reset")
                onClicked: resetDialog.open()
            }
        }
    }

    LabelZintra {
        id: strip
        objectName: "resultText"
        anchors.left: parent.left
        anchors.right: side.left
        anchors.bottom: parent.bottom
        anchors.margins: styles.spacing
        text: page.resultText
        elide: Text.ElideRight
    }

    DialogBlank {
        id: modeDialog
        objectName: "modeDialog"
        width: 320 * sdkView.sf
        property int chosen: 0
        Column {
            width: parent.width
            spacing: 12 * sdkView.sf
            DialogTitle { text: qsTr("Select observation mode:") }
            Repeater {
                model: [qsTr("Bearings"), qsTr("Distances"), qsTr("Dist. & bearings")]
                delegate: RadioButtonZintra {
                    objectName: "mode" + index
                    textColor: styles.controls.colorDialogText
                    text: modelData
                    checked: modeDialog.chosen === index
                    onClicked: modeDialog.chosen = index
                }
            }
            ButtonDialogZintra {
                objectName: "selectMode"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Select")
                onClicked: {
                    page.model.setCalculationType(modeDialog.chosen)
                    modeDialog.close()
                }
            }
        }
    }

    SimpleDialog {
        id: acceptDialog
        objectName: "acceptDialog"
        width: 360 * sdkView.sf
        title: qsTr("Accept as DR origin?") + "\nLAT: " + page.fixLat + "; LON: " + page.fixLon
        onApply: page.finish(true)
        onCancel: page.finish(false)
    }

    SimpleDialog {
        id: resetDialog
        objectName: "resetDialog"
        width: 360 * sdkView.sf
        title: qsTr("The observation will be reset.\nContinue?")
        applyText: qsTr("Continue")
        onApply: {
            resetDialog.close()
            page.model.reset()
            page.resultText = ""
            modeDialog.open()
        }
        onCancel: resetDialog.close()
    }

    SimpleDialog {
        id: timeDialog
        objectName: "timeDialog"
        width: 360 * sdkView.sf
        property int row: -1
        title: qsTr("Time of the measurement (UTC)")
        readonly property bool valid: isFinite(page.enteredSeconds())
        applyEnabled: valid
        Row {
            spacing: styles.spacing
            TextEditZintra {
                id: timeField
                objectName: "timeField"
                width: 100 * sdkView.sf
                inputMask: "99:99:99"
            }
            TextEditZintra {
                id: dateField
                objectName: "dateField"
                width: 120 * sdkView.sf
                inputMask: "99/99/9999"
            }
        }
        LabelZintra {
            objectName: "timeRefusal"
            width: parent.width
            visible: !timeDialog.valid && page.timeComplete()
            text: qsTr("There is no such time or date.")
            color: styles.alertMostDangerousWidget.colorWarning
            wrapMode: Text.Wrap
        }
        onApply: {
            page.setRow(timeDialog.row, page.enteredSeconds(), 263)
            timeDialog.close()
        }
        onCancel: timeDialog.close()
    }
}

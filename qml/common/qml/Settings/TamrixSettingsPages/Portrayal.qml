import QtQuick 2.15
import QtQuick.Layouts 1.15
import HelpMethods 1.0
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// Chart portrayal: contours, presentation options and the water-level correction.
PageFrame {
    id: page
    title: qsTr("Portrayal")
    readonly property var chart: (typeof Settings !== "undefined" && Settings) ? Settings.Chart : null
    readonly property var ecs: (typeof Settings !== "undefined" && Settings) ? Settings.ECS : null
    readonly property var ukc: (typeof UKCManager !== "undefined") ? UKCManager : null
    // Polled: the manager has no signal for them.
    property var minutesLeft: 0
    property real ukcSafetyDepth: NaN
    // Why the last water level entered was refused; cleared once a level is stored.
    property string enteredLevelRefusal: ""

    HelpMethods { id: help }

    readonly property bool ukcOn: ukc !== null && ukc.ukcEnabled
    // Counts the chart settings' changes: what reads them follows.
    property int chartRevision: 0
    Connections {
        target: page.chart
        ignoreUnknownSignals: true
        function onSettingChanged() { ++page.chartRevision }
    }
    function depthText(metres) { return help.checkDepthRead(metres).toFixed(1) + " " + help.unitDepthLabel() }
    // Why an entered contour or safety value is not the one the chart uses; "" when it is.
    function noteOf(key) {
        var revision = chartRevision
        if (key === ChartSettings.SAFETY_CONTOUR || key === ChartSettings.SAFETY_DEPTH)
            return ukcOn ? qsTr("Not in force while UKC management is on: the value in force above is worked out from the draught, the clearance and the water level")
                         : ""
        var contour = ukc ? ukc.safetyContour : NaN
        var entered = chart ? Number(chart.getSetting(key)) : NaN
        if (!isFinite(contour) || !isFinite(entered))
            return ""
        // To the centimetre: a contour worked out from a sum equals the same value entered.
        var deeperBy = Math.round((entered - contour) * 100)
        if (key === ChartSettings.DEEP_CONTOUR && deeperBy < 0)
            return qsTr("In force: %1, the safety contour; a deep contour is never shallower").arg(depthText(contour))
        if (key === ChartSettings.SHALLOW_CONTOUR && deeperBy > 0)
            return qsTr("In force: %1, the safety contour; a shallow contour is never deeper").arg(depthText(contour))
        return ""
    }

    readonly property var depthRead: function (m) { return help.checkDepthRead(m) }
    readonly property var depthWrite: function (v) { return help.checkDepthWrite(v) }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true

        ColumnLayout {
            id: column
            width: parent.width
            spacing: styles.spacing

            GroupFrame {
                Layout.fillWidth: true
                title: qsTr("Depths")
                ColumnLayout {
                    width: parent.width
                    spacing: styles.spacing
                    // What the chart uses: the entered safety values, or with UKC management on
                    // those the manager works out (the entries then wait for it to go off).
                    Repeater {
                        model: [
                            { name: "safetyContourInForce", text: qsTr("Safety contour in force"), contour: true },
                            { name: "safetyDepthInForce", text: qsTr("Safety depth in force"), contour: false }
                        ]
                        RowLayout {
                            visible: page.ukc !== null
                            LabelZintra { text: modelData.text; Layout.fillWidth: true }
                            LabelZintra {
                                objectName: modelData.name
                                readonly property real metres: page.ukc ? (modelData.contour ? page.ukc.safetyContour
                                                                                            : page.ukc.safetyDepth)
                                                                        : NaN
                                text: isFinite(metres) ? help.checkDepthRead(metres).toFixed(1) + " " + help.unitDepthLabel()
                                                       : qsTr("N/D")
                            }
                        }
                    }
                    // The officer's entries, each with a word where another value is in force:
                    // the safety values while UKC management works them out, a shallow or deep
                    // contour that the safety contour in force overrides (the chart never draws
                    // a deep contour shallower than it, nor a shallow contour deeper).
                    Repeater {
                        model: [
                            { name: "shallowContour", text: qsTr("Shallow contour"), key: ChartSettings.SHALLOW_CONTOUR, ukc: false },
                            { name: "safetyContour", text: qsTr("Safety contour"), key: ChartSettings.SAFETY_CONTOUR, ukc: true },
                            { name: "deepContour", text: qsTr("Deep contour"), key: ChartSettings.DEEP_CONTOUR, ukc: false },
                            { name: "safetyDepth", text: qsTr("Safety depth"), key: ChartSettings.SAFETY_DEPTH, ukc: true }
                        ]
                        // A column, not a layout: the wrapped note takes the row's width and
                        // gives its height, without the layouts asking each other in turn.
                        Column {
                            Layout.fillWidth: true
                            SettingNumber {
                                objectName: modelData.name
                                width: parent.width
                                enabled: !(modelData.ukc && page.ukcOn)
                                label: modelData.text
                                unit: help.unitDepthLabel()
                                target: page.chart; key: modelData.key
                                toDisplay: page.depthRead; fromDisplay: page.depthWrite
                            }
                            LabelZintra {
                                objectName: modelData.name + "Note"
                                width: parent.width
                                wrapMode: Text.WordWrap
                                font.pixelSize: styles.smallFontSize
                                text: page.noteOf(modelData.key)
                                visible: text !== ""
                            }
                        }
                    }
                    SettingChoice {
                        Layout.fillWidth: true
                        label: qsTr("Colours")
                        target: page.chart; key: ChartSettings.COLOR_MODE
                        choices: [{ text: qsTr("Four shades"), value: 0 }, { text: qsTr("Two shades"), value: 1 }]
                    }
                }
            }

            GroupFrame {
                Layout.fillWidth: true
                title: qsTr("Water level")
                ColumnLayout {
                    width: parent.width
                    spacing: styles.spacing
                    SettingNumber {
                        objectName: "waterLevel"
                        Layout.fillWidth: true
                        label: qsTr("Water level correction")
                        unit: help.unitDepthLabel()
                        target: page.ecs; key: EcsSettings.EXCEEDING_WATER_LEVEL
                        toDisplay: page.depthRead; fromDisplay: page.depthWrite
                        refuse: function (metres) { return page.ukc ? page.ukc.refusalOf(metres) : "" }
                        onRefused: function (reason) { page.enteredLevelRefusal = reason }
                    }
                    LabelZintra {
                        objectName: "waterLevelRefusal"
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        color: styles.naviWidget.colorInvalidText
                        text: page.enteredLevelRefusal !== "" ? page.enteredLevelRefusal
                              : page.ukc && page.ukc.waterLevelRefusal !== ""
                                ? qsTr("The stored water level is not in force: %1").arg(page.ukc.waterLevelRefusal) : ""
                        visible: text !== ""
                    }
                    Connections {
                        target: page.ecs
                        ignoreUnknownSignals: true
                        function onSettingChanged(key, value) {
                            if (key === EcsSettings.EXCEEDING_WATER_LEVEL)
                                page.enteredLevelRefusal = ""
                        }
                    }
                    SettingNumber {
                        objectName: "waterLevelDuration"
                        Layout.fillWidth: true
                        label: qsTr("Correction holds for")
                        unit: qsTr("min")
                        target: page.ecs; key: EcsSettings.WATER_LEVEL_DURATION
                    }
                    RowLayout {
                        visible: page.ukc !== null
                        LabelZintra { text: qsTr("Correction valid for"); Layout.fillWidth: true }
                        LabelZintra { objectName: "waterLevelMinutesLeft"; text: qsTr("%1 min").arg(page.minutesLeft) }
                    }
                    SettingSwitch {
                        objectName: "ukcManagement"
                        Layout.fillWidth: true
                        text: qsTr("UKC management")
                        enabled: page.ukc !== null && page.ukc.canSwitchUKCEnabled()
                        target: page.ecs; key: EcsSettings.UKC_MANAGEMENT_ENABLED
                    }
                    RowLayout {
                        visible: page.ukc !== null
                        LabelZintra {
                            text: page.ukc && page.ukc.ukcEnabled ? qsTr("Safety depth in force") : qsTr("UKC safety depth")
                            Layout.fillWidth: true
                        }
                        LabelZintra {
                            objectName: "ukcSafetyDepth"
                            readonly property real metres: page.ukc && page.ukc.ukcEnabled ? page.ukc.safetyDepth
                                                                                            : page.ukcSafetyDepth
                            text: isFinite(metres) ? help.checkDepthRead(metres).toFixed(1) + " " + help.unitDepthLabel()
                                                   : qsTr("N/D")
                        }
                    }
                    Timer {
                        interval: 1000
                        repeat: true
                        triggeredOnStart: true
                        running: page.ukc !== null && page.visible
                        onTriggered: {
                            page.minutesLeft = page.ukc.getWlControlTimeRemainigMin()
                            page.ukcSafetyDepth = page.ukc.getUKCSafetyDepth()
                        }
                    }
                }
            }

            GroupFrame {
                Layout.fillWidth: true
                title: qsTr("Presentation")
                ColumnLayout {
                    width: parent.width
                    spacing: styles.spacing
                    SettingChoice {
                        Layout.fillWidth: true
                        label: qsTr("Style")
                        target: page.chart; key: ChartSettings.PORTRAYAL_STYLE
                        choices: [{ text: "S52", value: 0 }, { text: "INT1", value: 1 }]
                    }
                    Repeater {
                        model: [
                            { text: qsTr("Symbolized boundaries"), key: ChartSettings.SYMBOLIZED_BOUNDARIES },
                            { text: qsTr("Paper chart symbols"), key: ChartSettings.PAPER_CHART_SYMBOLS },
                            { text: qsTr("Danger symbols"), key: ChartSettings.DANGER_SYMBOL },
                            { text: qsTr("SCAMIN"), key: ChartSettings.SCAMIN },
                            { text: qsTr("Full light lines"), key: ChartSettings.FULL_LIGHT_LINES },
                            { text: qsTr("Shallow pattern"), key: ChartSettings.SHALLOW_PATTERN },
                            { text: qsTr("Latitude/longitude grid"), key: ChartSettings.LAT_LON_GRID },
                            { text: qsTr("Event marks"), key: ChartSettings.EVENTS },
                            { text: qsTr("Hide AIO hatching"), key: ChartSettings.DONT_USE_AIO_HATCHES },
                            { text: qsTr("National language"), key: ChartSettings.NATIONAL_LANGUAGE },
                            { text: qsTr("Dangers in shallow waters"), key: ChartSettings.DANGER_IN_SHALLOW_WATERS },
                            { text: qsTr("Safe hazards"), key: ChartSettings.SAFE_HAZARDS_SHOWN },
                            { text: qsTr("Safe depths"), key: ChartSettings.SAFE_DEPTHS_SHOWN }
                        ]
                        SettingSwitch {
                            Layout.fillWidth: true
                            text: modelData.text
                            target: page.chart; key: modelData.key
                        }
                    }
                }
            }
        }
    }
}

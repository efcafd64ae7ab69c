import QtQuick 2.15
import QtQuick.Layouts 1.15
import HelpMethods 1.0
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import ".."

// The grounding check: the zone it scans, how it alerts, and the safety values it checks with.
PageFrame {
    id: page
    title: qsTr("Grounding check")
    readonly property var groundingCheck: (typeof Settings !== "undefined" && Settings) ? Settings.GroundingCheck : null
    readonly property var ukc: (typeof UKCManager !== "undefined") ? UKCManager : null
    readonly property var widget: (typeof GroundCheckModel !== "undefined") ? GroundCheckModel : null

    HelpMethods { id: help }

    function setting(key) { return groundingCheck ? groundingCheck.getSetting(key) : undefined }
    property int distanceType: Number(setting(GroundingCheckSettings.DISTANCE_TYPE))
    property bool useCatzoc: Boolean(setting(GroundingCheckSettings.ALERT_USE_CATZOC))
    property bool manualCatzoc: Boolean(setting(GroundingCheckSettings.ALERT_USE_CATZOC_MANUAL_INPUT))

    Connections {
        target: page.groundingCheck
        ignoreUnknownSignals: true
        function onSettingChanged(key, value) {
            if (key === GroundingCheckSettings.DISTANCE_TYPE)
                page.distanceType = Number(value)
            else if (key === GroundingCheckSettings.ALERT_USE_CATZOC)
                page.useCatzoc = Boolean(value)
            else if (key === GroundingCheckSettings.ALERT_USE_CATZOC_MANUAL_INPUT)
                page.manualCatzoc = Boolean(value)
        }
    }

    function depthText(metres) {
        return isFinite(metres) ? help.checkDepthRead(metres).toFixed(1) + " " + help.unitDepthLabel() : qsTr("N/D")
    }
    function heightText(metres) {
        return isFinite(metres) ? help.checkVerticalMeasureRead(metres).toFixed(1) + " " + help.unitVerticalMeasureLabel()
                                : qsTr("N/D")
    }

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
                title: qsTr("Check zone")
                ColumnLayout {
                    width: parent.width
                    spacing: styles.spacing
                    Repeater {
                        model: [
                            { text: qsTr("Draw safety zone"), key: GroundingCheckSettings.DRAW_CHECK_ZONE },
                            { text: qsTr("Draw sector"), key: GroundingCheckSettings.DRAW_SECTOR },
                            { text: qsTr("Draw alert limits"), key: GroundingCheckSettings.DRAW_ALERT_BEAMS }
                        ]
                        SettingSwitch {
                            Layout.fillWidth: true
                            text: modelData.text
                            target: page.groundingCheck; key: modelData.key
                        }
                    }
                    SettingChoice {
                        objectName: "distanceType"
                        Layout.fillWidth: true
                        label: qsTr("Zone length")
                        target: page.groundingCheck; key: GroundingCheckSettings.DISTANCE_TYPE
                        choices: [{ text: qsTr("Detection time"), value: 0 }, { text: qsTr("Detection range"), value: 1 }]
                    }
                    SettingNumber {
                        objectName: "detectionTime"
                        Layout.fillWidth: true
                        visible: page.distanceType === 0
                        label: qsTr("Detection time"); unit: qsTr("min")
                        target: page.groundingCheck; key: GroundingCheckSettings.DISTANCE_TIME_VALUE
                    }
                    SettingNumber {
                        objectName: "detectionRange"
                        Layout.fillWidth: true
                        visible: page.distanceType !== 0
                        label: qsTr("Detection range"); unit: help.unitDistanceLabel()
                        target: page.groundingCheck; key: GroundingCheckSettings.DISTANCE_LENGTH_VALUE
                        toDisplay: function (nm) { return help.checkDistanceRead(nm) }
                        fromDisplay: function (v) { return help.checkDistanceWrite(v) }
                    }
                    SettingNumber {
                        objectName: "sectorAngle"
                        Layout.fillWidth: true
                        label: qsTr("Sector angle"); unit: "°"
                        target: page.groundingCheck; key: GroundingCheckSettings.GUARD_ZONE_ANGLE
                    }
                }
            }

            GroupFrame {
                Layout.fillWidth: true
                title: qsTr("Alerts")
                ColumnLayout {
                    width: parent.width
                    spacing: styles.spacing
                    SettingChoice {
                        Layout.fillWidth: true
                        label: qsTr("Alert priority")
                        target: page.groundingCheck; key: GroundingCheckSettings.ALERT_PRIORITY
                        choices: [{ text: qsTr("Warning"), value: 0 }, { text: qsTr("Caution"), value: 1 }]
                    }
                    SettingSwitch {
                        Layout.fillWidth: true
                        text: qsTr("Account the ENC accuracy")
                        target: page.groundingCheck; key: GroundingCheckSettings.ALERT_USE_CATZOC
                    }
                    SettingSwitch {
                        objectName: "manualInput"
                        Layout.fillWidth: true
                        Layout.leftMargin: styles.margin * 2
                        enabled: page.useCatzoc
                        text: qsTr("Manual Input")
                        target: page.groundingCheck; key: GroundingCheckSettings.ALERT_USE_CATZOC_MANUAL_INPUT
                    }
                    SettingNumber {
                        objectName: "manualCatzoc"
                        Layout.fillWidth: true
                        Layout.leftMargin: styles.margin * 2
                        enabled: page.useCatzoc && page.manualCatzoc
                        label: qsTr("Position error"); unit: help.unitDepthLabel()
                        target: page.groundingCheck; key: GroundingCheckSettings.ALERT_CATZOC_MANUAL_INPUT_VALUE
                        toDisplay: function (m) { return help.checkDepthRead(m) }
                        fromDisplay: function (v) { return help.checkDepthWrite(v) }
                    }
                    RowLayout {
                        visible: page.useCatzoc && page.widget !== null && typeof page.widget.catzoc === "function"
                        LabelZintra { text: qsTr("CATZOC at own ship"); Layout.fillWidth: true }
                        LabelZintra { objectName: "catzocValue"; text: parent.visible ? String(page.widget.catzoc()) : "" }
                    }
                }
            }

            GroupFrame {
                Layout.fillWidth: true
                title: qsTr("Safety values")
                GridLayout {
                    width: parent.width
                    columns: 2
                    columnSpacing: styles.spacing
                    LabelZintra { text: qsTr("Safety depth"); Layout.fillWidth: true }
                    LabelZintra { objectName: "safetyDepth"; text: page.ukc ? page.depthText(page.ukc.safetyDepth) : qsTr("N/D") }
                    LabelZintra { text: qsTr("Safety contour"); Layout.fillWidth: true }
                    LabelZintra { objectName: "safetyContour"; text: page.ukc ? page.depthText(page.ukc.safetyContour) : qsTr("N/D") }
                    LabelZintra { text: qsTr("Safety height"); Layout.fillWidth: true }
                    LabelZintra { objectName: "safetyHeight"; text: page.ukc ? page.heightText(page.ukc.safetyHeight) : qsTr("N/D") }
                }
            }
        }
    }
}

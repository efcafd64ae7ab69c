import QtQuick 2.15
import QtQuick.Layouts 1.15
import HelpMethods 1.0
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import ".."

// The grounding check: how far ahead it looks and which hazard classes it watches.
PageFrame {
    id: page
    title: qsTr("Alarm filter")
    readonly property var groundingCheck: (typeof Settings !== "undefined" && Settings) ? Settings.GroundingCheck : null

    HelpMethods { id: help }

    // The summary flags of the two area groups follow their group switches.
    function groupChanged() {
        if (groundingCheck)
            groundingCheck.calcSpecialAndUserAreasChecked()
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true

        ColumnLayout {
            id: column
            width: parent.width
            spacing: styles.spacing

            LabelZintra { text: qsTr("Check zone"); font.bold: true }
            SettingNumber {
                objectName: "sectorAngle"
                Layout.fillWidth: true
                label: qsTr("Sector angle"); unit: "°"
                target: page.groundingCheck; key: GroundingCheckSettings.GUARD_ZONE_ANGLE
            }
            SettingChoice {
                Layout.fillWidth: true
                label: qsTr("Zone length")
                target: page.groundingCheck; key: GroundingCheckSettings.DISTANCE_TYPE
                choices: [{ text: qsTr("By time"), value: 0 }, { text: qsTr("By distance"), value: 1 }]
            }
            SettingNumber {
                objectName: "lookAheadTime"
                Layout.fillWidth: true
                label: qsTr("Look-ahead time"); unit: qsTr("min")
                target: page.groundingCheck; key: GroundingCheckSettings.DISTANCE_TIME_VALUE
            }
            SettingNumber {
                objectName: "lookAheadDistance"
                Layout.fillWidth: true
                label: qsTr("Look-ahead distance"); unit: help.unitDistanceLabel()
                target: page.groundingCheck; key: GroundingCheckSettings.DISTANCE_LENGTH_VALUE
                toDisplay: function (nm) { return help.checkDistanceRead(nm) }
                fromDisplay: function (v) { return help.checkDistanceWrite(v) }
            }
            SettingChoice {
                Layout.fillWidth: true
                label: qsTr("Alert priority")
                target: page.groundingCheck; key: GroundingCheckSettings.ALERT_PRIORITY
                choices: [{ text: qsTr("Warning"), value: 0 }, { text: qsTr("Caution"), value: 1 }]
            }
            Repeater {
                model: [
                    { text: qsTr("Draw sector"), key: GroundingCheckSettings.DRAW_SECTOR },
                    { text: qsTr("Draw check zone"), key: GroundingCheckSettings.DRAW_CHECK_ZONE },
                    { text: qsTr("Draw alert limits"), key: GroundingCheckSettings.DRAW_ALERT_BEAMS },
                    { text: qsTr("Use CATZOC"), key: GroundingCheckSettings.ALERT_USE_CATZOC },
                    { text: qsTr("CATZOC manual input"), key: GroundingCheckSettings.ALERT_USE_CATZOC_MANUAL_INPUT }
                ]
                SettingSwitch {
                    Layout.fillWidth: true
                    text: modelData.text
                    target: page.groundingCheck; key: modelData.key
                }
            }
            SettingNumber {
                objectName: "catzoc"
                Layout.fillWidth: true
                label: qsTr("CATZOC"); unit: qsTr("m")
                target: page.groundingCheck; key: GroundingCheckSettings.ALERT_CATZOC_MANUAL_INPUT_VALUE
            }

            LabelZintra { text: qsTr("Hazards"); font.bold: true }
            SettingSwitch {
                Layout.fillWidth: true
                text: qsTr("Navigational hazards")
                target: page.groundingCheck; key: GroundingCheckSettings.FILTER_NAVIGATIONAL_HAZARDS
            }
            SettingSwitch {
                Layout.fillWidth: true
                text: qsTr("Safety contour")
                target: page.groundingCheck; key: GroundingCheckSettings.FILTER_SAFETY_CONTOUR
            }
            SettingSwitch {
                id: specialGroup
                objectName: "specialAreas"
                Layout.fillWidth: true
                text: qsTr("Areas with special conditions")
                target: page.groundingCheck; key: GroundingCheckSettings.FILTER_AREAS_WITH_SPECIAL_CONDITIONS
                onCheckedChanged: page.groupChanged()
            }
            Repeater {
                model: [
                    { text: qsTr("Anchorage area"), key: GroundingCheckSettings.FILTER_ANCHORAGE_AREA },
                    { text: qsTr("Caution area"), key: GroundingCheckSettings.FILTER_CAUTION_AREA },
                    { text: qsTr("Military practice area"), key: GroundingCheckSettings.FILTER_MILLITARY_PRACTICE_AREA },
                    { text: qsTr("Marine farm"), key: GroundingCheckSettings.FILTER_MARINE_FARM_CULTURE },
                    { text: qsTr("Seaplane landing area"), key: GroundingCheckSettings.FILTER_SEA_PLANE_LANDING_AREA },
                    { text: qsTr("Inshore traffic zone"), key: GroundingCheckSettings.FILTER_INSHORE_TRAFFIC_ZONE },
                    { text: qsTr("Offshore production area"), key: GroundingCheckSettings.FILTER_OFFSHORE_PRODUCTION_AREA },
                    { text: qsTr("Restricted area"), key: GroundingCheckSettings.FILTER_RESTRICTED_AREA },
                    { text: qsTr("Area to be avoided"), key: GroundingCheckSettings.FILTER_AREAS_TO_BE_AVIODED },
                    { text: qsTr("Particularly sensitive sea area"), key: GroundingCheckSettings.FILTER_PARTICULARLY_SENSITIVE_SEA_AREA },
                    { text: qsTr("Submarine transit lane"), key: GroundingCheckSettings.FILTER_SUBMARINE_TRANSIT_LANE },
                    { text: qsTr("Traffic separation zone"), key: GroundingCheckSettings.FILTER_TRAFFIC_SEPARATION_ZONE }
                ]
                SettingSwitch {
                    Layout.fillWidth: true
                    Layout.leftMargin: styles.margin * 2
                    enabled: specialGroup.checked
                    text: modelData.text
                    target: page.groundingCheck; key: modelData.key
                }
            }
            SettingSwitch {
                id: userGroup
                objectName: "userAreas"
                Layout.fillWidth: true
                text: qsTr("User-defined areas")
                target: page.groundingCheck; key: GroundingCheckSettings.FILTER_USER_DEFINED_AREAS_FOR_WHICH_SPECIAL_CONDITION_EXIST
                onCheckedChanged: page.groupChanged()
            }
            Repeater {
                model: [
                    { text: qsTr("Information areas"), key: GroundingCheckSettings.FILTER_INFORMATION_AREAS },
                    { text: qsTr("Protected areas"), key: GroundingCheckSettings.FILTER_PROTECTED_AREAS },
                    { text: qsTr("Ship routing systems and ferry routes"), key: GroundingCheckSettings.FILTER_SHIP_ROUTING_SYSTEMS_AND_FERRY_ROUTES },
                    { text: qsTr("Miscellaneous"), key: GroundingCheckSettings.FILTER_MISCELLANEOUS }
                ]
                SettingSwitch {
                    Layout.fillWidth: true
                    Layout.leftMargin: styles.margin * 2
                    enabled: userGroup.checked
                    text: modelData.text
                    target: page.groundingCheck; key: modelData.key
                }
            }
        }
    }
}

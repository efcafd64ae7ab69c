import QtQuick 2.15
import QtQuick.Layouts 1.15
import HelpMethods 1.0
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// Own ship's particulars: CCRP distances, heights and draughts, identity.
PageFrame {
    id: page
    title: qsTr("Vessel dimensions")
    readonly property var vessel: (typeof Settings !== "undefined" && Settings) ? Settings.Vessel : null

    HelpMethods { id: help }
    readonly property var verticalRead: function (m) { return help.checkVerticalMeasureRead(m) }
    readonly property var verticalWrite: function (v) { return help.checkVerticalMeasureWrite(v) }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true

        ColumnLayout {
            id: column
            width: parent.width
            spacing: styles.spacing

            LabelZintra { text: qsTr("CCRP"); font.bold: true }
            Repeater {
                model: [
                    { name: "ccrpA", text: qsTr("To the bow (A)"), key: VesselSettings.VESSEL_CCRP_A },
                    { name: "ccrpB", text: qsTr("To the stern (B)"), key: VesselSettings.VESSEL_CCRP_B },
                    { name: "ccrpC", text: qsTr("To port (C)"), key: VesselSettings.VESSEL_CCRP_C },
                    { name: "ccrpD", text: qsTr("To starboard (D)"), key: VesselSettings.VESSEL_CCRP_D }
                ]
                SettingNumber {
                    objectName: modelData.name
                    Layout.fillWidth: true
                    label: modelData.text
                    unit: qsTr("m")
                    target: page.vessel; key: modelData.key
                }
            }

            LabelZintra { text: qsTr("Heights and draughts"); font.bold: true }
            Repeater {
                model: [
                    { name: "height", text: qsTr("Height above CWL"), key: VesselSettings.VESSEL_HEIGHT_MAX },
                    { name: "draught", text: qsTr("Current draught"), key: VesselSettings.VESSEL_DRAUGHT_CURRENT },
                    { name: "draughtMax", text: qsTr("Maximum draught"), key: VesselSettings.VESSEL_DRAUGHT_MAX },
                    { name: "clearance", text: qsTr("Under keel allowance"), key: VesselSettings.VESSEL_CLEARENCE },
                    { name: "draughtCwl", text: qsTr("Draught by CWL"), key: VesselSettings.VESSEL_DRAUGHT_DESIGNED_WATERLINE }
                ]
                SettingNumber {
                    objectName: modelData.name
                    Layout.fillWidth: true
                    label: modelData.text
                    unit: help.unitVerticalMeasureLabel()
                    target: page.vessel; key: modelData.key
                    toDisplay: page.verticalRead; fromDisplay: page.verticalWrite
                }
            }

            LabelZintra { text: qsTr("Barge"); font.bold: true }
            SettingSwitch {
                Layout.fillWidth: true
                text: qsTr("Barge attached")
                target: page.vessel; key: VesselSettings.BARGE_IS_EXIST
            }
            SettingNumber {
                objectName: "bargeLength"
                Layout.fillWidth: true
                label: qsTr("Barge length"); unit: qsTr("m")
                target: page.vessel; key: VesselSettings.BARGE_LENGTH
            }
            SettingNumber {
                objectName: "bargeWidth"
                Layout.fillWidth: true
                label: qsTr("Barge width"); unit: qsTr("m")
                target: page.vessel; key: VesselSettings.BARGE_WIDTH
            }

            LabelZintra { text: qsTr("Identity"); font.bold: true }
            SettingText {
                objectName: "callSign"
                Layout.fillWidth: true
                label: qsTr("Call sign")
                target: page.vessel; key: VesselSettings.CALL_SIGN
            }
            SettingText {
                objectName: "shipName"
                Layout.fillWidth: true
                label: qsTr("Ship name")
                target: page.vessel; key: VesselSettings.SHIP_NAME
            }
            SettingText {
                objectName: "mmsi"
                Layout.fillWidth: true
                label: qsTr("MMSI")
                target: page.vessel; key: VesselSettings.MMSI
            }
            SettingText {
                objectName: "imo"
                Layout.fillWidth: true
                label: qsTr("IMO")
                target: page.vessel; key: VesselSettings.IMO
            }
            SettingNumber {
                objectName: "peopleOnBoard"
                Layout.fillWidth: true
                label: qsTr("Persons on board")
                target: page.vessel; key: VesselSettings.PEOPLE_ON_BOARD
            }
        }
    }
}

import QtQuick 2.15
import QtQuick.Layouts 1.15
import HelpMethods 1.0
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import ".."

// Target processing: display, activation, guard zone, lost targets and list capacities.
PageFrame {
    id: page
    title: qsTr("AIS settings")
    readonly property var targets: (typeof Settings !== "undefined" && Settings) ? Settings.Targets : null

    HelpMethods { id: help }
    readonly property var distanceRead: function (nm) { return help.checkDistanceRead(nm) }
    readonly property var distanceWrite: function (v) { return help.checkDistanceWrite(v) }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true

        ColumnLayout {
            id: column
            width: parent.width
            spacing: styles.spacing

            Repeater {
                model: [
                    { text: qsTr("Show AIS targets"), key: TargetsSettings.AIS_SHOW },
                    { text: qsTr("Show ARPA targets"), key: TargetsSettings.ARPA_Show },
                    { text: qsTr("Associate ARPA with AIS targets"), key: TargetsSettings.ARPA_TargetsAssociationEnabled },
                    { text: qsTr("Always show the purpose of real AtoN"), key: TargetsSettings.AIS_REAL_ATON_PURPOSE_SHOW },
                    { text: qsTr("Automatic activation"), key: TargetsSettings.AIS_AUTOACTIVATION },
                    { text: qsTr("Guard zone alert"), key: TargetsSettings.AIS_DANGER_ALERT },
                    { text: qsTr("Lost target alert"), key: TargetsSettings.AIS_LOST_TARGET_ALERT },
                    { text: qsTr("Lost AtoN alert"), key: TargetsSettings.AIS_ATON_ALERT },
                    { text: qsTr("Lost SART alert"), key: TargetsSettings.AIS_SART_ALERT }
                ]
                SettingSwitch {
                    Layout.fillWidth: true
                    text: modelData.text
                    target: page.targets; key: modelData.key
                }
            }
            Repeater {
                model: [
                    { name: "activationRadius", text: qsTr("Activation range"), key: TargetsSettings.AIS_AUTOACTIVATION_RADIUS },
                    { name: "guardRadius", text: qsTr("Guard zone radius"), key: TargetsSettings.AIS_DANGER_RADIUS },
                    { name: "lostRadius", text: qsTr("Lost zone radius"), key: TargetsSettings.AIS_LOST_TARGET_RADIUS },
                    { name: "atonSartDistance", text: qsTr("Lost AtoN/SART distance"), key: TargetsSettings.AIS_ATON_SART_ALERT_DISTANCE }
                ]
                SettingNumber {
                    objectName: modelData.name
                    Layout.fillWidth: true
                    label: modelData.text; unit: help.unitDistanceLabel()
                    target: page.targets; key: modelData.key
                    toDisplay: page.distanceRead; fromDisplay: page.distanceWrite
                }
            }

            LabelZintra { text: qsTr("Capacity"); font.bold: true }
            Repeater {
                model: [
                    { name: "capacityAis", text: qsTr("AIS targets"), key: TargetsSettings.AIS_MAX_CAPACITY_AIS },
                    { name: "capacitySynthetic", text: qsTr("Synthetic targets"), key: TargetsSettings.AIS_MAX_CAPACITY_AIS_SYNTH },
                    { name: "capacityAsm", text: qsTr("ASM"), key: TargetsSettings.AIS_MAX_CAPACITY_ASM }
                ]
                SettingNumber {
                    objectName: modelData.name
                    Layout.fillWidth: true
                    label: modelData.text
                    target: page.targets; key: modelData.key
                }
            }
        }
    }
}

import QtQuick 2.15
import QtQuick.Layouts 1.15
import HelpMethods 1.0
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import ".."

// Closest point of approach limits of the targets.
PageFrame {
    id: page
    title: qsTr("CPA/TCPA")
    readonly property var targets: (typeof Settings !== "undefined" && Settings) ? Settings.Targets : null

    HelpMethods { id: help }

    ColumnLayout {
        width: parent.width
        spacing: styles.spacing

        SettingSwitch {
            Layout.fillWidth: true
            text: qsTr("Do not calculate CPA/TCPA")
            target: page.targets; key: TargetsSettings.AIS_DONT_CALCULATE_CPA_TCPA
        }
        SettingSwitch {
            Layout.fillWidth: true
            text: qsTr("CPA/TCPA alarm")
            target: page.targets; key: TargetsSettings.AIS_CPA_TCPA_ALERT
        }
        // The boxes beside their captions, under each other, not across the page.
        ColumnLayout {
            Layout.fillWidth: false
            spacing: styles.spacing
            SettingNumber {
                objectName: "cpa"
                Layout.fillWidth: true
                label: qsTr("CPA"); unit: help.unitDistanceLabel()
                target: page.targets; key: TargetsSettings.AIS_CPA
                toDisplay: function (nm) { return help.checkDistanceRead(nm) }
                fromDisplay: function (v) { return help.checkDistanceWrite(v) }
            }
            // Kept in seconds, entered in minutes.
            SettingNumber {
                objectName: "tcpa"
                Layout.fillWidth: true
                label: qsTr("TCPA"); unit: qsTr("min")
                target: page.targets; key: TargetsSettings.AIS_TCPA
                step: 0.5
                toDisplay: function (s) { return s / 60 }
                fromDisplay: function (m) { return m * 60 }
            }
        }
    }
}

import QtQuick 2.15
import tolvek.settings 1.3

// The sensitivity time control before the ARPA tracker.
RadarHandlerPage {
    objectName: "radarSettingsArpaFilterSTC"
    title: qsTr("ARPA STC")
    diagnostics: []
    groups: [
        { title: qsTr("STC"), params: [
            { key: RadarSettings.SW_FilterPreStc, label: qsTr("STC"), kind: "bool" },
            { key: RadarSettings.SW_FilterPreStcDistNm, label: qsTr("STC distance, NM"), from: 0, to: 24, decimals: 2, step: 0.01 },
            { key: RadarSettings.SW_FilterPreStcForce, label: qsTr("STC force"), from: 0, to: 100 },
            { key: RadarSettings.SW_FilterS2S, label: qsTr("Scan to scan"), kind: "bool" }
        ] }
    ]
}

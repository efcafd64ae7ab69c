import QtQuick 2.15
import tolvek.settings 1.3

// The ARPA tracker's own video filters.
RadarHandlerPage {
    objectName: "radarSettingsArpaFilters"
    title: qsTr("ARPA filters")
    diagnostics: []
    groups: [
        { title: qsTr("Filters"), params: [
            { key: RadarSettings.SW_FilterARPA_Gain, label: qsTr("Gain"), from: 0, to: 100 },
            { key: RadarSettings.ARPA_GainAuto, label: qsTr("Automatic gain"), kind: "bool" },
            { key: RadarSettings.SW_FilterARPA_Rain, label: qsTr("Rain"), from: 0, to: 100 },
            { key: RadarSettings.SW_FilterARPA_Sea, label: qsTr("Sea"), from: 0, to: 100 },
            { key: RadarSettings.ARPA_SeaAuto, label: qsTr("Automatic sea"), kind: "bool" },
            { key: RadarSettings.SW_FilterARPA_S2S, label: qsTr("Scan to scan"), kind: "bool" },
            { key: RadarSettings.SW_FilterARPA_TargetLenMax, label: qsTr("Longest target, m"), from: 0, to: 2000 },
            { key: RadarSettings.SW_FilterARPA_PulseWidth, label: qsTr("Pulse width"), from: 0, to: 100 }
        ] }
    ]
}

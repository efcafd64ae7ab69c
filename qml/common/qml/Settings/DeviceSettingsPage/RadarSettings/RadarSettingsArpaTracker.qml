import QtQuick 2.15
import tolvek.settings 1.3

// The ARPA tracker of the radar in use: tracking, acquisition and its output.
RadarHandlerPage {
    objectName: "radarSettingsArpaTracker"
    title: qsTr("ARPA tracker")
    diagnostics: []
    groups: [
        { title: qsTr("Tracker"), params: [
            { key: RadarSettings.ARPA_Tracking_ON, label: qsTr("Tracking"), kind: "bool" },
            { key: RadarSettings.ARPA_TargetsLimit, label: qsTr("Targets limit"), from: 0, to: 100 },
            { key: RadarSettings.ARPA_AllowAutoAcquisition, label: qsTr("Automatic acquisition"), kind: "bool" },
            { key: RadarSettings.ARPA_AllowAisActivationRadiusAsAcqZone, label: qsTr("AIS activation radius as zone"), kind: "bool" },
            { key: RadarSettings.ARPA_ClickedPosInfo_Mode_id, label: qsTr("Click on the chart"), list: RadarSettings.ARPA_ClickedPosInfo_Mode_list },
            { key: RadarSettings.ARPA_TrackedTargetsNum, label: qsTr("Tracked targets"), readOnly: true },
            { key: RadarSettings.ARPA_DetectedSpotsNum, label: qsTr("Detected spots"), readOnly: true }
        ] },
        { title: qsTr("Output"), params: [
            { key: RadarSettings.ARPA_OUT_IP, label: qsTr("Output IP") },
            { key: RadarSettings.ARPA_OUT_UdpPort, label: qsTr("Output UDP port"), from: 0, to: 65535 }
        ] }
    ]
}

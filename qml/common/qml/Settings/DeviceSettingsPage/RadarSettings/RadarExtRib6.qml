import QtQuick 2.15
import tolvek.settings 1.3

// A radar behind the RIB6 interface board: its three links, signal edges and thresholds, video
// input.
RadarHandlerPage {
    objectName: "radarExtRib6"
    groups: [
        { title: qsTr("Radar"), params: families.general },
        { title: qsTr("Connection"), params: [
            { key: RadarSettings.RIB6_Connect_Control_IP, label: qsTr("Control IP") },
            { key: RadarSettings.RIB6_Connect_Control_IP2, label: qsTr("Control IP 2") },
            { key: RadarSettings.RIB6_Connect_Control_Port, label: qsTr("Control port"), from: 0, to: 65535 },
            { key: RadarSettings.RIB6_Connect_Video_IP, label: qsTr("Video IP") },
            { key: RadarSettings.RIB6_Connect_Video_IP2, label: qsTr("Video IP 2") },
            { key: RadarSettings.RIB6_Connect_Video_Port, label: qsTr("Video port"), from: 0, to: 65535 },
            { key: RadarSettings.RIB6_Connect_Info_IP, label: qsTr("Info IP") },
            { key: RadarSettings.RIB6_Connect_Info_IP2, label: qsTr("Info IP 2") },
            { key: RadarSettings.RIB6_Connect_Info_Port, label: qsTr("Info port"), from: 0, to: 65535 }
        ] },
        { title: qsTr("Signals"), params: [
            { key: RadarSettings.RIB6_Simulation, label: qsTr("Simulation"), kind: "bool" },
            { key: RadarSettings.RIB6_BearingOffset, label: qsTr("Bearing offset"), from: -180, to: 180, decimals: 1, step: 0.1 },
            { key: RadarSettings.RIB6_DistanceOffset, label: qsTr("Distance offset"), from: -1000, to: 1000 },
            { key: RadarSettings.RIB6_VideoPolarity, label: qsTr("Video polarity"), kind: "bool" },
            { key: RadarSettings.RIB6_TriggerEdge, label: qsTr("Trigger edge"), kind: "bool" },
            { key: RadarSettings.RIB6_HeadingEdge, label: qsTr("Heading edge"), kind: "bool" },
            { key: RadarSettings.RIB6_BearingEdge, label: qsTr("Bearing edge"), kind: "bool" },
            { key: RadarSettings.RIB6_TriggerThrs, label: qsTr("Trigger threshold"), from: 0, to: 255 },
            { key: RadarSettings.RIB6_HeadingThrs, label: qsTr("Heading threshold"), from: 0, to: 255 },
            { key: RadarSettings.RIB6_BearingThrs, label: qsTr("Bearing threshold"), from: 0, to: 255 },
            { key: RadarSettings.RIB6_VideoPrescaler, label: qsTr("Video prescaler"), from: 0, to: 255 },
            { key: RadarSettings.RIB6_VideoADCref, label: qsTr("ADC reference"), from: 0, to: 255 },
            { key: RadarSettings.RIB6_VideoOffset, label: qsTr("Video offset"), from: 0, to: 255 },
            { key: RadarSettings.RIB6_IR, label: qsTr("Interference rejection"), kind: "bool" }
        ] },
        { title: qsTr("Picture"), params: families.picture }
    ]
}

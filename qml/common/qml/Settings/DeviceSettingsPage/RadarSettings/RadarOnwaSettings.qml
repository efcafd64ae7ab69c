import QtQuick 2.15
import tolvek.settings 1.3

// An ONWA KRA radar: network configuration, transmitter, pulse, tuning and the three links'
// state.
RadarHandlerPage {
    id: page
    objectName: "radarOnwaSettings"
    groups: [
        { title: qsTr("Radar"), params: families.general },
        { title: qsTr("Network"), params: [
            { key: RadarSettings.ONWA_dev_name, label: qsTr("Device"), readOnly: true },
            { key: RadarSettings.ONWA_Connect_MAC, label: qsTr("MAC") },
            { key: RadarSettings.ONWA_Connect_Control_IP, label: qsTr("Control IP") },
            { key: RadarSettings.ONWA_Connect_Master_IP, label: qsTr("Master IP") },
            { key: RadarSettings.ONWA_Connect_Gateway_IP, label: qsTr("Gateway IP") },
            { key: RadarSettings.ONWA_Connect_Mask_IP, label: qsTr("Mask") },
            { key: RadarSettings.ONWA_Connect_Control_Port, label: qsTr("Control port"), from: 0, to: 65535 }
        ] },
        { title: qsTr("Transmitter"), params: [
            { key: RadarSettings.ONWA_transmit, label: qsTr("Transmit"), kind: "bool" },
            { key: RadarSettings.ONWA_motor, label: qsTr("Motor"), kind: "bool" },
            { key: RadarSettings.ONWA_pulse_id, label: qsTr("Pulse"), list: RadarSettings.ONWA_pulse_list, perRadar: true },
            { key: RadarSettings.ONWA_interference_rejection_id, label: qsTr("Interference rejection"),
              list: RadarSettings.ONWA_interference_rejection_list },
            { key: RadarSettings.ONWA_noise_supression, label: qsTr("Noise suppression"), kind: "bool" },
            { key: RadarSettings.ONWA_autotune_on, label: qsTr("Auto tune"), kind: "bool" },
            { key: RadarSettings.ONWA_manual_tune, label: qsTr("Manual tune"), from: 0, to: 255 },
            { key: RadarSettings.ONWA_echo_strength, label: qsTr("Echo strength"), from: 0, to: 10 },
            { key: RadarSettings.ONWA_mainbang_supression, label: qsTr("Main bang suppression"), kind: "bool" },
            { key: RadarSettings.ONWA_stc_level_id, label: qsTr("STC level"), list: RadarSettings.ONWA_stc_level_list }
        ] },
        { title: qsTr("Information"), params: [
            { key: RadarSettings.ONWA_Info_AntennaRPM, label: qsTr("Antenna RPM"), readOnly: true },
            { key: RadarSettings.ONWA_Info_TuneIndicator, label: qsTr("Tune indicator"), readOnly: true }
        ] },
        { title: qsTr("Picture"), params: families.picture }
    ]
    diagnostics: [
        { title: qsTr("Video link"), text: "getChannelInfo_ONWA_Video" },
        { title: qsTr("Control link"), text: "getChannelInfo_ONWA_Control" },
        { title: qsTr("Status link"), text: "getChannelInfo_ONWA_Status" },
        { title: qsTr("Status broadcast"), text: "getChannelInfo_ONWA_StatusBC" }
    ]
}

import QtQuick 2.15
import tolvek.settings 1.3

// A radar through the radar processing unit: its links, pulse map, information values,
// register handling and video sectors; the oscillogram opens in its own window.
RadarHandlerPage {
    id: page
    objectName: "radarRpuSettings"
    groups: [
        { title: qsTr("Radar"), params: families.general },
        { title: qsTr("Connection"), params: [
            { key: RadarSettings.RPU_Connect_Control_IP, label: qsTr("Control IP") },
            { key: RadarSettings.RPU_Connect_Control_Port, label: qsTr("Control port"), from: 0, to: 65535 },
            { key: RadarSettings.RPU_Connect_DataDest_Port, label: qsTr("Data port"), from: 0, to: 65535 },
            { key: RadarSettings.RPU_Connect_OscilDest_Port, label: qsTr("Oscillogram port"), from: 0, to: 65535 }
        ] },
        { title: qsTr("Pulse map"), params: [
            { key: RadarSettings.RPU_PulseMap_SP_TriggerPRF, label: qsTr("SP trigger PRF"), from: 0, to: 10000 },
            { key: RadarSettings.RPU_PulseMap_MP_TriggerPRF, label: qsTr("MP trigger PRF"), from: 0, to: 10000 },
            { key: RadarSettings.RPU_PulseMap_LP_TriggerPRF, label: qsTr("LP trigger PRF"), from: 0, to: 10000 }
        ] },
        { title: qsTr("Information"), params: [
            { key: RadarSettings.RPU_Info_AntennaRPM, label: qsTr("Antenna RPM"), readOnly: true },
            { key: RadarSettings.RPU_Info_TriggerPeriod, label: qsTr("Trigger period"), readOnly: true },
            { key: RadarSettings.RPU_Info_TriggerPRF, label: qsTr("Trigger PRF"), readOnly: true },
            { key: RadarSettings.RPU_Info_BearingsPPR, label: qsTr("Bearings per revolution"), readOnly: true },
            { key: RadarSettings.RPU_Info_LinesNPR, label: qsTr("Lines per revolution"), readOnly: true }
        ] },
        { title: qsTr("Registers"), params: [
            { key: RadarSettings.RPU_BearingOffset, label: qsTr("Bearing offset"), from: -180, to: 180, decimals: 1, step: 0.1 },
            { key: RadarSettings.RPU_DistanceOffset, label: qsTr("Distance offset"), from: -1000, to: 1000 },
            { key: RadarSettings.RPU_AutoTriggerDecimation, label: qsTr("Auto trigger decimation"), kind: "bool" },
            { key: RadarSettings.RPU_ApplyDeviceRegistersAsSettingsByMasterOn_Flag, label: qsTr("Apply registers when master"), kind: "bool" },
            { key: RadarSettings.RPU_SaveDeviceRegistersByMasterOff_Flag, label: qsTr("Save registers when slave"), kind: "bool" },
            { key: RadarSettings.RPU_REG00_Composite_decoder_mode_id, label: qsTr("Decoder mode"), list: RadarSettings.RPU_REG00_Composite_decoder_mode_list },
            { key: RadarSettings.RPU_REG04_signal_id, label: qsTr("Signal"), list: RadarSettings.RPU_REG04_signal_list },
            { key: RadarSettings.RPU_REG14_rain_filter_on, label: qsTr("Rain filter"), kind: "bool" },
            { key: RadarSettings.RPU_RAM_StcDistNm, label: qsTr("STC distance, NM"), from: 0, to: 24, decimals: 2, step: 0.01 },
            { key: RadarSettings.RPU_RAM_StcForce, label: qsTr("STC force"), from: 0, to: 100 }
        ] },
        { title: qsTr("Video sectors"), params: [
            { key: RadarSettings.RPU_Video_SectorsNum_id, label: qsTr("Sectors"), list: RadarSettings.RPU_Video_SectorsNum_list },
            { key: RadarSettings.RPU_Video_SectorLen_id, label: qsTr("Sector length"), list: RadarSettings.RPU_Video_SectorLen_list }
        ] }
    ]
    diagnostics: [
        { title: qsTr("Oscillogram link"), text: "getOscInfo" },
        { title: qsTr("Radar signals"), text: "getRlsInfo" }
    ]
}

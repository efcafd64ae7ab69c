import QtQuick 2.15
import tolvek.settings 1.3

// The parameter families every handler page shares, as RadarParameterList takes them.
QtObject {
    readonly property var general: [
        { key: RadarSettings.DisplayedName, label: qsTr("Name") },
        { key: RadarSettings.RadarAntennaPos_X, label: qsTr("Antenna position X, m"), from: -500, to: 500, decimals: 1, step: 0.1 },
        { key: RadarSettings.RadarAntennaPos_Y, label: qsTr("Antenna position Y, m"), from: -500, to: 500, decimals: 1, step: 0.1 },
        { key: RadarSettings.RadarAdjust_Angle, label: qsTr("Bearing adjustment"), from: -179.9, to: 180.0, decimals: 1, step: 0.1 },
        { key: RadarSettings.RadarAdjust_Distance, label: qsTr("Range adjustment"),
          presentation: RadarSettings.RadarAdjust_DistancePresentation },
        { key: RadarSettings.OverlayUpdateFrequencyHz, label: qsTr("Frequency,Hz"), from: 1, to: 50 },
        { key: RadarSettings.SW_FilterMainBang, label: qsTr("Dead zone,m"), from: 0, to: 1000 },
        { key: RadarSettings.Device_Reconnect, label: qsTr("Reconnect"), kind: "command" },
        { key: RadarSettings.SettingsReset, label: qsTr("Reset settings"), kind: "command" }
    ]
    readonly property var picture: [
        { key: RadarSettings.ColorOpacity, label: qsTr("Transparency"), from: 0, to: 100 },
        { key: RadarSettings.ColorBrightness, label: qsTr("Brightness"), from: 0, to: 100 },
        { key: RadarSettings.ColorContrast, label: qsTr("Contrast"), from: 0, to: 100 }
    ]
    readonly property var filters: [
        { key: RadarSettings.FilterGain, label: qsTr("Gain"), from: 0, to: 100 },
        { key: RadarSettings.FilterAutoGain, label: qsTr("Automatic gain"), kind: "bool" },
        { key: RadarSettings.FilterRain, label: qsTr("Rain"), from: 0, to: 100 },
        { key: RadarSettings.FilterSea, label: qsTr("Sea"), from: 0, to: 100 },
        { key: RadarSettings.FilterAutoSea, label: qsTr("Automatic sea"), kind: "bool" },
        { key: RadarSettings.FilterIR_On, label: qsTr("Interference rejection"), kind: "bool" },
        { key: RadarSettings.SW_FilterIR_id, label: qsTr("Software interference rejection"), list: RadarSettings.SW_FilterIR_list },
        { key: RadarSettings.SW_FilterMode_id, label: qsTr("Filter mode"), list: RadarSettings.SW_FilterMode_list }
    ]
    readonly property var blankSectors: [
        { key: RadarSettings.BlankSectorEnable, label: qsTr("Sector 1"), kind: "bool" },
        { key: RadarSettings.BlankSectorStart, label: qsTr("Start"), from: 0, to: 359 },
        { key: RadarSettings.BlankSectorWidth, label: qsTr("Width"), from: 0, to: 359 },
        { key: RadarSettings.BlankSectorEnable2, label: qsTr("Sector 2"), kind: "bool" },
        { key: RadarSettings.BlankSectorStart2, label: qsTr("Start"), from: 0, to: 359 },
        { key: RadarSettings.BlankSectorWidth2, label: qsTr("Width"), from: 0, to: 359 }
    ]
    readonly property var range: [
        { key: RadarSettings.RangeNm_id, label: qsTr("Range, NM"), list: RadarSettings.RangeNm_list, perRadar: true }
    ]
}

import QtQuick 2.15
import tolvek.settings 1.3
import "qrc:/common/qml/Settings/DeviceSettingsPage/RadarSettings"

// The controls of a tile of a radar through the radar processing unit.
RadarParameterList {
    objectName: "radarViewPanelRPU"
    params: [
        { key: RadarSettings.FilterGain, label: qsTr("Gain"), from: 0, to: 100 },
        { key: RadarSettings.FilterRain, label: qsTr("Rain"), from: 0, to: 100 },
        { key: RadarSettings.FilterSea, label: qsTr("Sea"), from: 0, to: 100 },
        { key: RadarSettings.RPU_Info_AntennaRPM, label: qsTr("Antenna RPM"), readOnly: true },
        { key: RadarSettings.RPU_Info_Alert_Video, label: qsTr("Video alert"), readOnly: true }
    ]
}

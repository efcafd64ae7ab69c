import QtQuick 2.15
import tolvek.settings 1.3
import "qrc:/common/qml/Settings/DeviceSettingsPage/RadarSettings"

// The controls of an ONWA radar's tile: transmission, pulse and filters.
RadarParameterList {
    objectName: "radarViewPanelONWA"
    params: [
        { key: RadarSettings.ONWA_transmit, label: qsTr("Transmit"), kind: "bool" },
        { key: RadarSettings.ONWA_pulse_id, label: qsTr("Pulse"), list: RadarSettings.ONWA_pulse_list, perRadar: true },
        { key: RadarSettings.ONWA_interference_rejection_id, label: qsTr("Interference rejection"),
          list: RadarSettings.ONWA_interference_rejection_list },
        { key: RadarSettings.FilterGain, label: qsTr("Gain"), from: 0, to: 100 },
        { key: RadarSettings.FilterRain, label: qsTr("Rain"), from: 0, to: 100 },
        { key: RadarSettings.FilterSea, label: qsTr("Sea"), from: 0, to: 100 }
    ]
}

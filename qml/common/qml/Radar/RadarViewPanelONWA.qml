import QtQuick 2.15
import tolvek.settings 1.3
import "qrc:/common/qml/Settings/DeviceSettingsPage/RadarSettings"

// The controls of an ONWA radar's tile: transmission, pulse and filters. In the radar display
// mode the transmission is switched by the mode's own button on the chart, so the tile leaves it.
RadarParameterList {
    objectName: "radarViewPanelONWA"
    readonly property bool radarMode: typeof RadarModeMng !== "undefined" && RadarModeMng
                                      ? RadarModeMng.isRadarModeOn === true : false
    readonly property var transmit: ({ key: RadarSettings.ONWA_transmit, label: qsTr("Transmit"), kind: "bool" })
    params: (radarMode ? [] : [transmit]).concat([
        { key: RadarSettings.ONWA_pulse_id, label: qsTr("Pulse"), list: RadarSettings.ONWA_pulse_list, perRadar: true },
        { key: RadarSettings.ONWA_interference_rejection_id, label: qsTr("Interference rejection"),
          list: RadarSettings.ONWA_interference_rejection_list },
        { key: RadarSettings.FilterGain, label: qsTr("Gain"), from: 0, to: 100 },
        { key: RadarSettings.FilterRain, label: qsTr("Rain"), from: 0, to: 100 },
        { key: RadarSettings.FilterSea, label: qsTr("Sea"), from: 0, to: 100 }
    ])
}

import QtQuick 2.15
import tolvek.settings 1.3
import "qrc:/common/qml/Settings/DeviceSettingsPage/RadarSettings"

// The controls of a radar tile: picture and filters.
RadarParameterList {
    objectName: "radarViewPanelDefault"
    params: [
        { key: RadarSettings.FilterGain, label: qsTr("Gain"), from: 0, to: 100 },
        { key: RadarSettings.FilterAutoGain, label: qsTr("Automatic gain"), kind: "bool" },
        { key: RadarSettings.FilterRain, label: qsTr("Rain"), from: 0, to: 100 },
        { key: RadarSettings.FilterSea, label: qsTr("Sea"), from: 0, to: 100 },
        { key: RadarSettings.FilterAutoSea, label: qsTr("Automatic sea"), kind: "bool" },
        { key: RadarSettings.ColorOpacity, label: qsTr("Transparency"), from: 0, to: 100 }
    ]
}

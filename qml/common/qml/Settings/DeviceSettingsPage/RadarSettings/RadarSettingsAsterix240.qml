import QtQuick 2.15
import tolvek.settings 1.3

// A network video source in ASTERIX category 240: its video link and picture.
RadarHandlerPage {
    objectName: "radarSettingsAsterix240"
    groups: [
        { title: qsTr("Radar"), params: families.general },
        { title: qsTr("Video link"), params: [
            { key: RadarSettings.Connect_Video_IP, label: qsTr("Video IP") },
            { key: RadarSettings.Connect_Video_Port, label: qsTr("Video port"), from: 0, to: 65535 },
            { key: RadarSettings.Connect_Type, label: qsTr("Connection type"), readOnly: true }
        ] },
        { title: qsTr("Picture"), params: families.picture }
    ]
}

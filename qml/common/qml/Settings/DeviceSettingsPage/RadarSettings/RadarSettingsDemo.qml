import QtQuick 2.15
import tolvek.settings 1.3

// A demonstration radar: its picture, filters and placement.
RadarHandlerPage {
    objectName: "radarSettingsDemo"
    groups: [
        { title: qsTr("Radar"), params: families.general },
        { title: qsTr("Picture"), params: families.picture },
        { title: qsTr("Filters"), params: families.filters },
        { title: qsTr("Test video"), params: [
            { key: RadarSettings.RadarVideoTest_id, label: qsTr("Test scene"), list: RadarSettings.RadarVideoTest_list }
        ] }
    ]
}

import QtQuick 2.15
import tolvek.settings 1.3

// A radar on the RTE interface: placement, picture, filters, blank sectors and range.
RadarHandlerPage {
    objectName: "radarSettingsRTE"
    groups: [
        { title: qsTr("Radar"), params: families.general },
        { title: qsTr("Picture"), params: families.picture },
        { title: qsTr("Filters"), params: families.filters },
        { title: qsTr("Blank sectors"), params: families.blankSectors },
        { title: qsTr("Range"), params: families.range }
    ]
}

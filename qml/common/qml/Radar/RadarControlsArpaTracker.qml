import QtQuick 2.15
import tolvek.settings 1.3
import "qrc:/common/qml/Settings/DeviceSettingsPage/RadarSettings"

// The ARPA tracker of the radar in use: tracking on or off and the targets it tracks.
RadarParameterList {
    objectName: "radarControlsArpaTracker"
    readonly property bool autoDetect: model ? model.isArpaTrackerAutoDetectEnabled : false
    params: autoDetect ? [
        { key: RadarSettings.ARPA_Tracking_ON, label: qsTr("ARPA tracking"), kind: "bool" },
        { key: RadarSettings.ARPA_AllowAutoAcquisition, label: qsTr("Automatic acquisition"), kind: "bool" },
        { key: RadarSettings.ARPA_TrackedTargetsNum, label: qsTr("Tracked targets"), readOnly: true }
    ] : [
        { key: RadarSettings.ARPA_Tracking_ON, label: qsTr("ARPA tracking"), kind: "bool" },
        { key: RadarSettings.ARPA_TrackedTargetsNum, label: qsTr("Tracked targets"), readOnly: true }
    ]
}

import QtQuick 2.15
import QtQuick.Layouts 1.15
import tolvek.settings 1.3
import "qrc:/common/qml/Components"

// One radar of the list: greyed when its channel was refused, a switch that makes it the radar
// in use, its type, and its settings for the radar in use only.
Rectangle {
    id: delegate
    objectName: "radarListDelegate"
    property var radar: typeof RadarSensorSettingsModel !== "undefined" ? RadarSensorSettingsModel : null
    property int row: -1
    property string name: ""
    property int revision: 0
    readonly property bool current: radar ? radar.currentRadarIndex === row : false
    readonly property bool rejected: radar ? Boolean((revision, radar.getSetting(row, RadarSettings.CHANNEL_REJECTED))) : false
    signal currentAsked(bool on)
    signal deleteAsked()

    implicitHeight: 32 * sdkView.sf
    color: current ? styles.controls.colorBackgroundHighlighted : styles.controls.colorBackground
    enabled: !rejected
    opacity: enabled ? 1 : 0.5

    Connections {
        target: delegate.radar
        function onInfoChanged(radarId, key, value) {
            if (radarId === delegate.row)
                delegate.revision++
        }
        function onRadarsListChanged() { delegate.revision++ }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: styles.spacing
        anchors.rightMargin: styles.spacing
        spacing: styles.spacing
        SwitchZintra {
            objectName: "radarCurrentSwitch"
            active: delegate.current
            onClicked: delegate.currentAsked(!delegate.current)
        }
        LabelZintra {
            objectName: "radarName"
            text: delegate.name
            Layout.fillWidth: true
            elide: Text.ElideRight
        }
        LabelZintra {
            objectName: "radarType"
            text: delegate.radar ? (delegate.revision, delegate.radar.getRadarHandlerTypeName(delegate.row)) : ""
        }
        ButtonZintra {
            objectName: "editRadarButton"
            text: qsTr("Settings")
            visible: delegate.current
            onClicked: delegate.radar.editRadar(delegate.row)
        }
        ButtonZintra {
            objectName: "deleteRadarButton"
            text: qsTr("Delete")
            onClicked: delegate.deleteAsked()
        }
    }
    SelectionFrame { visible: current }
}

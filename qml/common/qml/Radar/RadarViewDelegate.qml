import QtQuick 2.15
import QtQuick.Layouts 1.15
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// One radar's tile: its name, whether it is in use, and the control panel of its handler type;
// the radar in use also carries the ARPA tracker's controls.
GroupFrame {
    id: tile
    objectName: "radarViewDelegate"
    property var model: typeof RadarSensorSettingsModel !== "undefined" ? RadarSensorSettingsModel : null
    property int radarId: -1
    property string name: ""
    property int revision: 0
    readonly property bool current: model ? model.currentRadarIndex === radarId : false
    readonly property int handler: model ? Number((revision, model.getSetting(radarId, RadarSettings.RadarHandlerType)) || 0) : 0
    readonly property bool onwa: handler >= RadarSettings.HandlerONWA_KRA_1006 && handler <= RadarSettings.HandlerONWA_KRA_5002
    signal useAsked()

    title: name

    Connections {
        target: tile.model
        function onRadarsListChanged() { tile.revision++ }
    }

    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: styles.spacing
        RowLayout {
            spacing: styles.spacing
            SwitchZintra {
                objectName: "radarInUseSwitch"
                active: tile.current
                onClicked: tile.current ? tile.model.setCurrentRadarIndex(-1) : tile.useAsked()
            }
            LabelZintra {
                text: tile.current ? qsTr("In use") : qsTr("Not in use")
            }
            LabelZintra {
                text: tile.model ? (tile.revision, tile.model.getRadarHandlerTypeName(tile.radarId)) : ""
            }
        }
        Loader {
            objectName: "radarPanelLoader"
            Layout.fillWidth: true
            source: tile.onwa ? "RadarViewPanelONWA.qml"
                  : tile.handler === RadarSettings.HandlerRPU1_3 ? "RadarViewPanelRPU.qml" : "RadarViewPanelDefault.qml"
            onLoaded: item.radarId = Qt.binding(function () { return tile.radarId })
        }
        Loader {
            Layout.fillWidth: true
            active: tile.current && tile.model && tile.model.isArpaTrackerEnabled
            source: "RadarControlsArpaTracker.qml"
        }
    }
}

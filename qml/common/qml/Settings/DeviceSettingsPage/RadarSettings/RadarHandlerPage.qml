import QtQuick 2.15
import QtQuick.Controls 2.15 as Q
import QtQuick.Layouts 1.15
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// The settings page of the radar being edited, for one handler type: its name and type, who
// controls it, its parameter families and its diagnostics. Values are those of the radar in
// use (the list opens only that radar's page); the back button ends the editing.
PageFrame {
    id: page
    objectName: "radarHandlerPage"
    property var model: typeof RadarSensorSettingsModel !== "undefined" ? RadarSensorSettingsModel : null
    // [{title, params}] as RadarParameterList takes them.
    property var groups: []
    // The parameter families every handler shares.
    readonly property RadarFamilies families: RadarFamilies {}
    // Diagnostics shown below the families: [{title, text: the model's operation giving it}].
    property var diagnostics: [
        { title: qsTr("Video channel"), text: "getVideoInfo" },
        { title: qsTr("Control channel"), text: "getChannelInfo" }
    ]
    // Counts the editing radar's reports.
    property int revision: 0
    readonly property int radar: model ? model.getEditingRadarIndex() : -1
    readonly property bool master: model ? model.isEditableRadarMaster : false

    title: (model ? model.getEditingRadarHandlerTypeName() : "") + " " + (revision, radarName())

    function radarName() {
        var name = model ? model.getSetting(RadarSettings.DisplayedName) : undefined
        return name === undefined ? "" : String(name)
    }
    function leave() {
        if (model)
            model.cancelEditing()
    }

    Connections {
        target: page.model
        function onInfoChanged(radarId, key, value) {
            if (radarId === page.radar)
                page.revision++
        }
        function onSettingSaved(radarId, radarEn, value) {
            if (radarId === page.radar)
                page.revision++
        }
        function onCurrentRadarTypeChanged() { page.revision++ }
    }

    Q.ScrollView {
        anchors.fill: parent
        clip: true
        ColumnLayout {
            width: page.availableWidth
            spacing: styles.spacing

            RowLayout {
                spacing: styles.spacing
                ButtonZintra {
                    objectName: "radarBackButton"
                    text: qsTr("Back")
                    onClicked: page.leave()
                }
                LabelZintra {
                    objectName: "radarMasterState"
                    text: page.master ? qsTr("Master: this station controls the radar")
                                      : qsTr("Slave: the radar is controlled elsewhere")
                }
                LabelZintra {
                    text: page.model && page.model.isMasterConnected ? qsTr("Control link established")
                                                                     : qsTr("No control link")
                }
            }
            Repeater {
                model: page.groups
                delegate: GroupFrame {
                    title: modelData.title
                    Layout.fillWidth: true
                    RadarParameterList {
                        width: parent ? parent.width : 0
                        params: modelData.params
                        editable: page.master
                    }
                }
            }
            Repeater {
                model: page.diagnostics
                delegate: GroupFrame {
                    title: modelData.title
                    Layout.fillWidth: true
                    LabelZintra {
                        objectName: "radarDiagnostics"
                        width: parent ? parent.width : 0
                        // Names and values the radar sends are shown as they are, never as markup.
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        text: page.model ? (page.revision, page.model[modelData.text]()) : ""
                    }
                }
            }
        }
    }
}

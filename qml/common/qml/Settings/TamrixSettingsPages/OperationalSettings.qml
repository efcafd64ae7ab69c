import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Tooltips 1.0
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// What the officer changes during the watch without going through the settings menu: the chart
// display preset, relative or true motion and the radar layer; with the application and the
// chart engine's presentation library for reference.
PageFrame {
    id: page
    objectName: "operationalSettingsPage"
    title: qsTranslate("korvel::ecs::gui::Gui", "Operational settings")

    readonly property var info: typeof SystemInfoModel !== "undefined" ? SystemInfoModel : null
    readonly property var objects: typeof ChartObjectsModel !== "undefined" ? ChartObjectsModel : null
    readonly property var radar: typeof RadarSensorSettingsModel !== "undefined" ? RadarSensorSettingsModel : null
    readonly property var ecs: (typeof Settings !== "undefined" && Settings) ? Settings.ECS : null
    readonly property var chart: (typeof Settings !== "undefined" && Settings) ? Settings.Chart : null
    property var presets: []
    property string currentPreset: ""
    property int motionMode: ecs ? Number(ecs.getSetting(EcsSettings.MOTION_MODE)) : 0

    function readPresets() {
        presets = objects ? objects.getPresetsList() : []
        currentPreset = objects ? objects.getCurrentPreset() : ""
    }
    function loadPreset(name) {
        if (objects)
            objects.loadPreset(name)
        readPresets()
    }

    Component.onCompleted: {
        if (info)
            presLib.text = info.getPresLib()
        readPresets()
    }
    Connections {
        target: page.chart
        ignoreUnknownSignals: true
        function onPresetsListChanged() { page.readPresets() }
        function onSettingChanged(key, value) {
            if (key === ChartSettings.CHART_OBJECTS_CURRENT_PRESET)
                page.readPresets()
        }
    }
    Connections {
        target: page.ecs
        ignoreUnknownSignals: true
        function onSettingChanged(key, value) {
            if (key === EcsSettings.MOTION_MODE)
                page.motionMode = Number(value)
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            width: parent.width
            spacing: styles.spacing

            GridLayout {
                columns: 2
                columnSpacing: styles.margin
                rowSpacing: styles.spacing / 2
                LabelZintra { text: qsTr("Application") }
                LabelZintra { objectName: "applicationName"; text: page.info ? page.info.applicationName : "" }
                LabelZintra { text: qsTr("Presentation library") }
                LabelZintra { id: presLib; objectName: "presLib" }
            }

            BarLabelZintra { text: qsTr("Display preset") }
            Flow {
                Layout.fillWidth: true
                spacing: styles.spacing
                Repeater {
                    model: page.presets
                    delegate: RadioButtonZintra {
                        objectName: "preset_" + modelData
                        text: modelData
                        // Checked by what the console uses, not by the click itself.
                        checkable: false
                        checked: modelData === page.currentPreset
                        onClicked: page.loadPreset(modelData)
                    }
                }
            }

            BarLabelZintra { text: qsTr("Motion") }
            Row {
                spacing: styles.margin
                Repeater {
                    // 1 relative, 0 true motion, as the setting stores them.
                    model: [{ name: "RM", value: 1, tooltip: TooltipController.RM },
                            { name: "TM", value: 0, tooltip: TooltipController.TM }]
                    delegate: RadioButtonZintra {
                        objectName: "motion" + modelData.name
                        text: modelData.name
                        checkable: false
                        checked: page.motionMode === modelData.value
                        onClicked: if (page.ecs) page.ecs.setSetting(EcsSettings.MOTION_MODE, modelData.value, true)
                        AbbreviationText { id: abbreviation; tooltipId: modelData.tooltip }
                        ToolTip.visible: hovered && abbreviation.text !== ""
                        ToolTip.text: abbreviation.text
                    }
                }
            }

            BarLabelZintra { text: qsTr("Radar") }
            CheckBoxZintra {
                objectName: "radarLayer"
                text: qsTr("Radar layer")
                enabled: page.radar !== null
                ignoreClick: true
                checked: page.radar !== null && page.radar.isRadarLayerOn === true
                onClicked: if (page.radar) page.radar.setIsRadarLayerOn(!page.radar.isRadarLayerOn)
            }
        }
    }
}

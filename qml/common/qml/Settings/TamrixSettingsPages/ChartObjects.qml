import QtQuick 2.15
import QtQuick.Controls 2.15
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// Chart objects: the display preset, the groups of chart objects shown, and the tree of every
// display group ("Customize display").
PageFrame {
    id: page
    objectName: "chartObjectsPage"
    title: tr("Chart objects")

    readonly property var objects: typeof ChartObjectsModel !== "undefined" ? ChartObjectsModel : null
    readonly property var chart: (typeof Settings !== "undefined" && Settings) ? Settings.Chart : null
    // Bumped to make every check box read its groups again.
    property int revision: 0
    property var presets: []
    property string currentPreset: ""
    readonly property bool editable: objects ? objects.getEditableChartObjectsPresetsList().indexOf(currentPreset) >= 0
                                             && presets.length >= 0 : false
    readonly property alias dialogOpen: treeDialog.visible

    readonly property var sections: [
        { title: tr("Standard"), boxes: [
            [tr("Overscale indication"), "viewing_group.21040"],
            [tr("Chart scale boundaries"), "viewing_group.21030"],
            [tr("Unknown"), "viewing_group.21010"]] },
        { title: tr("Text"), boxes: [
            [tr("Important text"), "texts.11"],
            [tr("Names"), "texts.26;texts.21;texts.29"],
            [tr("Light description"), "texts.23"],
            [tr("All other text"), "texts.25;texts.27;texts.28;texts.30"],
            [tr("Mariner's notes"), "texts.50"],
            [tr("Route leg bearing"), "texts.51"]] },
        { title: tr("Additional"), boxes: [
            [tr("Accuracy"), "viewing_group.31010;viewing_group.31011"],
            [tr("Highlight info"), "viewing_group.31030"],
            [tr("Highlight document"), "viewing_group.31033;viewing_group.31031;viewing_group.31032"],
            [tr("Contour labels"), "viewing_group.33022"],
            [tr("Depth contour"), "viewing_group.33020"],
            [tr("Safety contour labels"), "viewing_group.33021"],
            [tr("Spot soundings"), "viewing_group.33010"],
            [tr("Seabed"), "viewing_group.34010;viewing_group.34020;viewing_group.33040"],
            [tr("Cables, pipelines"), "viewing_group.34070"],
            [tr("Port features"), "viewing_group.32400;viewing_group.32410;viewing_group.32440"],
            [tr("Magnetic variation"), "viewing_group.31080"],
            [tr("Administrative areas"),
             "viewing_group.36000;viewing_group.36010;viewing_group.36020;viewing_group.36040;viewing_group.36050"]] },
        { title: tr("AIO"), boxes: [
            [tr("AIO Notices"), "viewing_group.101000"],
            [tr("AIO No Information Notice"), "viewing_group.101010"],
            [tr("AIO Temporary Notice"), "viewing_group.101020"],
            [tr("AIO Preliminary Notice"), "viewing_group.101030"],
            [tr("AIO ENC Preliminary Notice"), "viewing_group.101040"]] }
    ]

    function tr(text) { return qsTranslate("korvel::ecs::gui::ChartObjectsModel", text) }
    function readPresets() {
        presets = objects ? objects.getPresetsList() : []
        currentPreset = objects ? objects.getCurrentPreset() : ""
    }
    // A new snapshot for the tree dialog, then the check boxes again.
    function refresh() {
        if (objects)
            objects.fillDisplayGroupsTrees()
        revision++
    }
    function presetChosen(name) {
        if (objects && objects.loadPreset(name))
            refresh()
        readPresets()
    }
    function saveAs(name) {
        if (chart && chart.savePreset(name)) {
            readPresets()
            refresh()
        }
    }
    function openTree() {
        if (objects && objects.fillDisplayGroupsTrees())
            treeDialog.open()
    }

    Component.onCompleted: {
        readPresets()
        refresh()
    }
    Component.onDestruction: {
        if (!objects)
            return
        if (treeDialog.visible)
            objects.btnCancelEditingDisplayGroupsClicked()
        objects.clearDisplayGroupsTrees()
    }

    Connections {
        target: page.objects
        function onDisplayGroupsVisibleChanged() { if (!page.dialogOpen) page.revision++ }
    }
    Connections {
        target: page.chart
        function onPresetsListChanged() { page.readPresets() }
        function onSettingChanged(key, value) {
            if (key === ChartSettings.CHART_OBJECTS_CURRENT_PRESET)
                page.readPresets()
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: groups.implicitHeight
        clip: true
        Column {
            id: groups
            width: parent.width
            spacing: styles.spacing

            Row {
                spacing: styles.spacing
                LabelZintra { anchors.verticalCenter: parent.verticalCenter; text: page.tr("Display mode") }
                ComboBoxZintra {
                    id: presetBox
                    objectName: "presetBox"
                    model: page.presets
                    currentIndex: page.presets.indexOf(page.currentPreset)
                    onActivated: page.presetChosen(page.presets[index])
                }
            }
            Row {
                spacing: styles.spacing
                ButtonZintra {
                    objectName: "savePreset"
                    text: page.tr("Save")
                    enabled: page.editable
                    onClicked: page.saveAs(page.currentPreset)
                }
                ButtonZintra {
                    objectName: "savePresetAs"
                    text: page.tr("Save as...")
                    onClicked: saveAsDialog.ask()
                }
                ButtonZintra {
                    objectName: "deletePreset"
                    text: page.tr("Delete")
                    enabled: page.editable
                    onClicked: {
                        if (page.objects.deletePreset(page.currentPreset))
                            page.refresh()
                        page.readPresets()
                    }
                }
                ButtonZintra {
                    objectName: "customizeDisplay"
                    text: page.tr("Customize display")
                    onClicked: page.openTree()
                }
            }
            Repeater {
                model: page.sections
                // Not "content": inside a frame that names the frame's own children.
                delegate: GroupFrame {
                    width: groups.width
                    title: modelData.title
                    Flow {
                        width: groups.width - 2 * styles.padding
                        spacing: styles.spacing
                        Repeater {
                            model: modelData.boxes
                            delegate: CheckBoxZintra {
                                objectName: "group_" + modelData[1]
                                width: 220 * sdkView.sf
                                text: modelData[0]
                                ignoreClick: true
                                checked: page.revision >= 0 && page.objects ? page.objects.isDisplayGroupVisible(modelData[1])
                                                                            : false
                                onClicked: if (page.objects) page.objects.switchDisplayGroup(modelData[1])
                            }
                        }
                    }
                }
            }
        }
    }

    SimpleDialog {
        id: saveAsDialog
        objectName: "saveAsDialog"
        function ask() {
            nameField.text = ""
            open()
        }
        title: page.tr("Save display mode as")
        applyText: page.tr("Save")
        applyEnabled: nameField.text.trim() !== ""
        TextEditZintra {
            id: nameField
            objectName: "presetName"
            width: parent.width
            maximumLength: 15
        }
        ComboBoxZintra {
            objectName: "editablePresets"
            width: parent.width
            model: page.objects ? page.objects.getEditableChartObjectsPresetsList() : []
            visible: count > 0
            onActivated: nameField.text = textAt(index)
        }
        onApply: {
            close()
            page.saveAs(nameField.text.trim())
        }
        onCancel: close()
    }

    ChartObjectsDisplayGroupsTreeDialog {
        id: treeDialog
        objectName: "displayGroupsTreeDialog"
        width: page.width * 0.9
        height: page.height * 0.9
        onSaveRequested: {
            if (page.objects.isPresetEditable(page.currentPreset)) {
                close()
                page.saveAs(page.currentPreset)
            } else {
                saveAsDialog.ask()
            }
        }
        onCancelRequested: {
            page.objects.btnCancelEditingDisplayGroupsClicked()
            close()
            page.refresh()
        }
    }
}

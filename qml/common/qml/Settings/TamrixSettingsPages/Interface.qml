import QtQuick 2.15
import QtQuick.Layouts 1.15
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// Interface settings: language, keyboard, touch, tooltips, audio volume, palette, scale,
// widget widths, where the permanent indication sits and the brightness per palette. Every
// change is written at once.
PageFrame {
    id: page
    objectName: "interfacePage"
    title: qsTr("Interface")

    readonly property var ecs: (typeof Settings !== "undefined" && Settings) ? Settings.ECS : null
    readonly property var info: typeof SystemInfoModel !== "undefined" ? SystemInfoModel : null
    readonly property var gui: typeof Gui !== "undefined" ? Gui : null
    readonly property var menu: typeof SettingsModel !== "undefined" ? SettingsModel : null
    readonly property bool tour: gui ? gui.getApplicationType() === 0 : false
    // The widths go from their row's least to half the chart view.
    readonly property real widestWidget: Math.max(ecs ? ecs.limits(EcsSettings.OVERVIEW_WIDGET_WIDTH).from : 0,
                                                  Math.floor(sdkView.width / 2))
    readonly property var languageNames: ({ "ru-RU": qsTr("Russian"), "en-EN": qsTr("English"),
                                            "zh-CN": qsTr("Chinese") })

    function languages() {
        var codes = gui ? gui.getDefaultLanguages() : []
        var list = []
        for (var i = 0; i < codes.length; ++i)
            list.push({ text: languageNames[codes[i]] !== undefined ? languageNames[codes[i]] : codes[i],
                        value: codes[i] })
        return list
    }

    Component.onCompleted: if (info) volume.value = info.getVolumeLevel()

    Flickable {
        anchors.fill: parent
        contentHeight: rows.implicitHeight
        clip: true
        ColumnLayout {
            id: rows
            width: Math.min(parent.width, 600 * sdkView.sf)
            spacing: styles.spacing

            SettingChoice {
                id: language
                objectName: "language"
                Layout.fillWidth: true
                label: qsTr("Language")
                target: page.ecs
                key: EcsSettings.SYSTEM_LANGUAGE
                choices: page.languages()
                Connections {
                    target: language.box
                    function onActivated() {
                        if (page.menu)
                            page.menu.showInfo(qsTr("The language will be changed after reboot"))
                    }
                }
            }
            SettingSwitch {
                objectName: "virtualKeyboard"
                text: qsTr("On-screen Keyboard")
                target: page.ecs
                key: EcsSettings.SYSTEM_VIRTUALKBD
            }
            SettingSwitch {
                objectName: "touchScreen"
                text: qsTr("Touch screen")
                target: page.ecs
                key: EcsSettings.SYSTEM_IS_TOUCH_SCREEN
            }
            SettingSwitch {
                objectName: "tooltips"
                text: qsTr("Abbreviation tooltip")
                target: page.ecs
                key: EcsSettings.SYSTEM_DISPLAY_TOOLTIPS
            }
            SliderZintra {
                id: volume
                objectName: "volume"
                Layout.fillWidth: true
                text: qsTr("Volume")
                units: "%"
                from: 10
                to: 100
                stepSize: 1
                onValueModified: if (page.info) page.info.setVolumeLevel(Math.round(value))
            }
            SettingChoice {
                objectName: "palette"
                Layout.fillWidth: true
                label: qsTr("Palette")
                target: page.ecs
                key: EcsSettings.SYSTEM_DISPLAY_PALETTE
                choices: [{ text: qsTr("Day"), value: 0 }, { text: qsTr("Dusk"), value: 1 },
                          { text: qsTr("Night"), value: 2 }]
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: styles.spacing
                LabelZintra { Layout.fillWidth: true; text: qsTr("Scaling factor") }
                SpinBoxZintra {
                    id: scaling
                    objectName: "scalingFactor"
                    from: 0.5
                    to: 2.5
                    decimals: 2
                    step: 0.1
                    controlStep: 0.01
                    value: page.gui ? page.gui.screenFactor() : 1
                    onValueModified: if (page.gui) page.gui.setScreenFactor(value)
                }
            }
            SettingNumber {
                objectName: "leftWidgetWidth"
                visible: page.tour
                Layout.fillWidth: true
                label: qsTr("Left widget width")
                unit: qsTr("px.")
                target: page.ecs
                key: EcsSettings.LEFT_WIDGET_WIDTH
                // Half the chart view at most; the file may also hold 0, the layout's own width.
                to: limits ? Math.min(limits.to, page.widestWidget) : page.widestWidget
            }
            SettingNumber {
                objectName: "rightWidgetWidth"
                Layout.fillWidth: true
                label: qsTr("Right widget width")
                unit: qsTr("px.")
                target: page.ecs
                key: EcsSettings.OVERVIEW_WIDGET_WIDTH
                // Half the chart view at most.
                to: limits ? Math.min(limits.to, page.widestWidget) : page.widestWidget
            }
            SettingChoice {
                objectName: "indicationLocation"
                visible: !page.tour
                Layout.fillWidth: true
                label: qsTr("Permanent \nIndication Zone")
                target: page.ecs
                key: EcsSettings.INDICATION_LOCATION
                choices: [{ text: qsTr("Top"), value: 0 }, { text: qsTr("Left"), value: 1 }]
            }
            LabelZintra { text: qsTr("Brightness:") }
            Repeater {
                model: [{ text: qsTr("Day"), key: EcsSettings.SYSTEM_DISPLAY_BRIGHT_DAY, name: "brightDay" },
                        { text: qsTr("Dusk"), key: EcsSettings.SYSTEM_DISPLAY_BRIGHT_DUSK, name: "brightDusk" },
                        { text: qsTr("Night"), key: EcsSettings.SYSTEM_DISPLAY_BRIGHT_NIGHT, name: "brightNight" }]
                delegate: SettingNumber {
                    objectName: modelData.name
                    Layout.fillWidth: true
                    label: modelData.text
                    target: page.ecs
                    key: modelData.key
                    step: 0.1
                }
            }
        }
    }
}

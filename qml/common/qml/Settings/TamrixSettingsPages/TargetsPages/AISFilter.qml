import QtQuick 2.15
import QtQuick.Layouts 1.15
import HelpMethods 1.0
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import ".."

// Which AIS targets and messages the chart shows.
PageFrame {
    id: page
    title: qsTr("AIS filter")
    readonly property var chart: (typeof Settings !== "undefined" && Settings) ? Settings.Chart : null

    HelpMethods { id: help }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true

        ColumnLayout {
            id: column
            width: parent.width
            spacing: styles.spacing

            SettingSwitch {
                id: filterOn
                Layout.fillWidth: true
                text: qsTr("Filter")
                target: page.chart; key: ChartSettings.AIS_FILTER_ENABLED
            }
            SettingSwitch {
                Layout.fillWidth: true
                enabled: filterOn.checked
                text: qsTr("By range")
                target: page.chart; key: ChartSettings.AIS_FILTER_VISIBILITY_BY_RANGE
            }
            SettingNumber {
                objectName: "visibleRadius"
                Layout.fillWidth: true
                enabled: filterOn.checked
                label: qsTr("Visibility range"); unit: help.unitDistanceLabel()
                target: page.chart; key: ChartSettings.AIS_FILTER_VISIBLE_RADIUS
                toDisplay: function (nm) { return help.checkDistanceRead(nm) }
                fromDisplay: function (v) { return help.checkDistanceWrite(v) }
            }
            Repeater {
                model: [
                    { text: qsTr("Activation range"), key: ChartSettings.AIS_SHOW_ACTIVATION_MARK },
                    { text: qsTr("Guard zone"), key: ChartSettings.AIS_SHOW_DANGER_MARK },
                    { text: qsTr("Sleeping targets"), key: ChartSettings.AIS_SHOW_SLEEPING_TARGETS },
                    { text: qsTr("Activated targets"), key: ChartSettings.AIS_SHOW_ACTIVATED_TARGETS },
                    { text: qsTr("Base stations"), key: ChartSettings.AIS_SHOW_BASE_STATION },
                    { text: qsTr("SAR aircraft"), key: ChartSettings.AIS_SHOW_SAR_AIR },
                    { text: qsTr("SART"), key: ChartSettings.AIS_SHOW_SART },
                    { text: qsTr("Real AtoN"), key: ChartSettings.AIS_SHOW_REAL_ATONS },
                    { text: qsTr("Virtual AtoN"), key: ChartSettings.AIS_SHOW_VIRT_ATONS },
                    { text: qsTr("Synthetic targets"), key: ChartSettings.AIS_SHOW_SYNTHETIC_TARGETS },
                    { text: qsTr("Class A targets"), key: ChartSettings.AIS_SHOW_A_CLASS_TARGETS },
                    { text: qsTr("Class B targets"), key: ChartSettings.AIS_SHOW_B_CLASS_TARGETS }
                ]
                SettingSwitch {
                    Layout.fillWidth: true
                    text: modelData.text
                    target: page.chart; key: modelData.key
                }
            }

            LabelZintra { text: qsTr("Application-specific messages"); font.bold: true }
            SettingSwitch {
                id: asmOn
                Layout.fillWidth: true
                text: qsTr("Show messages")
                target: page.chart; key: ChartSettings.AIS_SHOW_ASM
            }
            Repeater {
                model: [
                    { text: qsTr("Tidal window"), key: ChartSettings.AIS_SHOW_ASM_TidalWindow },
                    { text: qsTr("Water level"), key: ChartSettings.AIS_SHOW_ASM_WaterLevel },
                    { text: qsTr("Current"), key: ChartSettings.AIS_SHOW_ASM_Current },
                    { text: qsTr("Wind"), key: ChartSettings.AIS_SHOW_ASM_Wind },
                    { text: qsTr("Sea state"), key: ChartSettings.AIS_SHOW_ASM_SeaState },
                    { text: qsTr("Weather"), key: ChartSettings.AIS_SHOW_ASM_Weather },
                    { text: qsTr("Air gap"), key: ChartSettings.AIS_SHOW_ASM_AirGap },
                    { text: qsTr("Area notice"), key: ChartSettings.AIS_SHOW_ASM_AreaNotice },
                    { text: qsTr("Berthing data"), key: ChartSettings.AIS_SHOW_ASM_BerthingData },
                    { text: qsTr("Routing"), key: ChartSettings.AIS_SHOW_ASM_Routing },
                    { text: qsTr("Signal station"), key: ChartSettings.AIS_SHOW_ASM_SignalStation }
                ]
                SettingSwitch {
                    Layout.fillWidth: true
                    Layout.leftMargin: styles.margin * 2
                    enabled: asmOn.checked
                    text: modelData.text
                    target: page.chart; key: modelData.key
                }
            }
        }
    }
}

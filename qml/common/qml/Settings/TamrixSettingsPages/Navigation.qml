import QtQuick 2.15
import QtQuick.Layouts 1.15
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// How the main chart follows own ship: motion mode, orientation, the reset edge, the course
// stabilisation and own ship's fixed place on the screen.
PageFrame {
    id: page
    title: qsTr("Navigation")
    readonly property var ecs: (typeof Settings !== "undefined" && Settings) ? Settings.ECS : null
    // The chart window: "Set" picks the fixing position on the chart.
    property var chartWindow: (typeof sdkView !== "undefined") ? sdkView : null
    property int fixX: ecs ? ecs.getSetting(EcsSettings.FIXING_POSITION_X) : 0
    property int fixY: ecs ? ecs.getSetting(EcsSettings.FIXING_POSITION_Y) : 0
    // Own ship keeps the fixing position in relative motion only: it is set there.
    property bool relativeMotion: ecs ? Number(ecs.getSetting(EcsSettings.MOTION_MODE)) === 1 : false

    Connections {
        target: page.ecs
        ignoreUnknownSignals: true
        function onSettingChanged(key, value) {
            if (key === EcsSettings.FIXING_POSITION_X)
                page.fixX = value
            else if (key === EcsSettings.FIXING_POSITION_Y)
                page.fixY = value
            else if (key === EcsSettings.MOTION_MODE)
                page.relativeMotion = Number(value) === 1
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true

        ColumnLayout {
            id: column
            width: parent.width
            spacing: styles.spacing

            SettingChoice {
                objectName: "motionMode"
                Layout.fillWidth: true
                label: qsTr("Motion mode")
                target: page.ecs; key: EcsSettings.MOTION_MODE
                choices: [{ text: qsTr("True motion"), value: 0 }, { text: qsTr("Relative motion"), value: 1 }]
            }
            SettingChoice {
                objectName: "orientation"
                Layout.fillWidth: true
                label: qsTr("Orientation")
                target: page.ecs; key: EcsSettings.CHART_ORIENTATION
                choices: [{ text: qsTr("North up"), value: 0 }, { text: qsTr("Course stabilised up"), value: 1 },
                          { text: qsTr("Course up"), value: 2 }, { text: qsTr("Route up"), value: 3 }]
            }
            SettingNumber {
                objectName: "resetEdge"
                Layout.fillWidth: true
                label: qsTr("Reset edge")
                unit: "%"
                target: page.ecs; key: EcsSettings.RESET_DISPLAY_EDGE_PERCENT
            }
            SettingNumber {
                objectName: "stabilisationDeviation"
                Layout.fillWidth: true
                label: qsTr("Course stabilisation deviation")
                unit: "°"
                target: page.ecs; key: EcsSettings.RESET_DISPLAY_HDG_STAB_DEVIATION
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: styles.spacing
                LabelZintra {
                    objectName: "fixingPosition"
                    Layout.fillWidth: true
                    text: qsTr("Fixing position") + ": " + page.fixX + ", " + page.fixY
                }
                ButtonZintra {
                    objectName: "setFixingPosition"
                    text: qsTr("Set")
                    visible: page.relativeMotion
                    enabled: page.chartWindow !== null
                    onClicked: page.chartWindow.activateState(3)
                }
                ButtonZintra {
                    objectName: "resetFixingPosition"
                    text: qsTr("Reset")
                    visible: page.relativeMotion
                    enabled: page.ecs !== null
                    onClicked: {
                        page.ecs.setSetting(EcsSettings.FIXING_POSITION_X, 0, true)
                        page.ecs.setSetting(EcsSettings.FIXING_POSITION_Y, 0, true)
                    }
                }
            }
        }
    }
}

import QtQuick 2.15
import QtQuick.Layouts 1.15
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"

// Display units. Values stay stored in nautical miles, knots and metres; these keys choose
// only how they are shown and entered.
PageFrame {
    id: page
    title: qsTr("Units")
    readonly property var ecs: (typeof Settings !== "undefined" && Settings) ? Settings.ECS : null

    ColumnLayout {
        width: parent.width
        spacing: styles.spacing

        SettingChoice {
            objectName: "distance"
            Layout.fillWidth: true
            label: qsTr("Distance")
            target: page.ecs; key: EcsSettings.UNITS_DISTANCE
            choices: [{ text: qsTr("NM"), value: 0 }, { text: qsTr("km"), value: 1 }]
        }
        SettingChoice {
            objectName: "smallDistance"
            Layout.fillWidth: true
            label: qsTr("Short distance")
            target: page.ecs; key: EcsSettings.UNITS_SMALL_DISTANCE
            choices: [{ text: qsTr("cbl"), value: 0 }, { text: qsTr("m"), value: 1 }]
        }
        SettingChoice {
            Layout.fillWidth: true
            label: qsTr("Horizontal dimensions")
            target: page.ecs; key: EcsSettings.UNITS_HORIZONTAL_MEASUREMENTS
            choices: [{ text: qsTr("m"), value: 0 }, { text: qsTr("cm"), value: 1 }, { text: qsTr("ft"), value: 2 }]
        }
        SettingChoice {
            Layout.fillWidth: true
            label: qsTr("Vertical dimensions")
            target: page.ecs; key: EcsSettings.UNITS_VERTICAL_MEASUREMENTS
            choices: [{ text: qsTr("m"), value: 0 }, { text: qsTr("ft"), value: 1 }]
        }
        SettingChoice {
            Layout.fillWidth: true
            label: qsTr("Height")
            target: page.ecs; key: EcsSettings.UNITS_HEIGHT
            choices: [{ text: qsTr("m"), value: 0 }, { text: qsTr("ft"), value: 1 }]
        }
        SettingChoice {
            objectName: "depth"
            Layout.fillWidth: true
            label: qsTr("Depth")
            target: page.ecs; key: EcsSettings.UNITS_DEPTH
            choices: [{ text: qsTr("m"), value: 0 }, { text: qsTr("ft"), value: 1 }]
        }
        SettingChoice {
            Layout.fillWidth: true
            label: qsTr("Vessel speed")
            target: page.ecs; key: EcsSettings.UNITS_VESSEL_SPEED
            choices: [{ text: qsTr("km/h"), value: 0 }, { text: qsTr("kn"), value: 1 }]
        }
        SettingChoice {
            Layout.fillWidth: true
            label: qsTr("Current speed")
            target: page.ecs; key: EcsSettings.UNITS_COURSE_SPEED
            choices: [{ text: qsTr("km/h"), value: 0 }, { text: qsTr("kn"), value: 1 }]
        }
        SettingChoice {
            Layout.fillWidth: true
            label: qsTr("Wind speed")
            target: page.ecs; key: EcsSettings.UNITS_WIND_SPEED
            choices: [{ text: qsTr("kn"), value: 0 }, { text: qsTr("m/sec"), value: 1 }, { text: qsTr("km/h"), value: 2 }]
        }
        SettingChoice {
            Layout.fillWidth: true
            label: qsTr("Date format")
            target: page.ecs; key: EcsSettings.UNITS_DATE_FORMAT
            choices: [{ text: "dd.MM.yyyy", value: 0 }, { text: "yyyy.MM.dd", value: 1 }, { text: "MM.dd.yyyy", value: 2 }]
        }
    }
}

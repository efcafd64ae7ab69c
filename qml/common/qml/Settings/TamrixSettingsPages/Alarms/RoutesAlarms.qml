import QtQuick 2.15
import QtQuick.Layouts 1.15
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import ".."

// Alert times of route monitoring.
PageFrame {
    id: page
    title: qsTr("Route alarms")
    readonly property var ecs: (typeof Settings !== "undefined" && Settings) ? Settings.ECS : null

    ColumnLayout {
        width: parent.width
        spacing: styles.spacing

        SettingNumber {
            objectName: "timeToXtd"
            Layout.fillWidth: true
            label: qsTr("Time to XTD"); unit: qsTr("min")
            target: page.ecs; key: EcsSettings.ROUTE_ALERT_TIME_DEVIATION_ERROR
        }
        SettingNumber {
            objectName: "timeToTurn"
            Layout.fillWidth: true
            label: qsTr("Time to turn"); unit: qsTr("s")
            target: page.ecs; key: EcsSettings.ROUTE_ALERT_TIME_TO_TURN
        }
    }
}

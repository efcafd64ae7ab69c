import QtQuick 2.15
import "qrc:/common/qml/Components"

// A mark of the shown alert's kind with the number of alerts; a click acknowledges it.
Rectangle {
    id: root

    readonly property alias source: alerts

    implicitWidth: styles.iconSize * 2
    implicitHeight: styles.iconSize
    radius: styles.radius
    color: alerts.lit ? alerts.priorityColor(alerts.priority) : styles.alertMostDangerousWidget.colorBackground
    border.color: styles.alertMostDangerousWidget.colorBorder

    AlertSource { id: alerts }

    LabelZintra {
        objectName: "count"
        anchors.centerIn: parent
        color: alerts.lit ? styles.textOn(root.color) : styles.alertMostDangerousWidget.colorText
        text: String(alerts.counts[0] + alerts.counts[1] + alerts.counts[2])
    }
    MouseArea {
        anchors.fill: parent
        onClicked: alerts.acknowledge()
    }
}

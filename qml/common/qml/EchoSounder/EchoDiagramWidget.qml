import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// The echo side page: range and reference, the depth diagram, depth and temperature.
Rectangle {
    id: root

    readonly property var model: echo.model

    color: styles.echosounderWidget.colorBackground
    border.color: styles.echosounderWidget.colorBorder

    EchoSource { id: echo }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        EchoTopBar {
            objectName: "echoTopBar"
            Layout.fillWidth: true
        }
        EchoGramma {
            objectName: "echoGramma"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.visible
        }
        EchoBottomBar {
            objectName: "echoBottomBar"
            Layout.fillWidth: true
        }
    }
}

import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// The current depth in the chosen reference and the water temperature under the diagram.
Rectangle {
    id: root

    readonly property var model: echo.model

    implicitHeight: grid.implicitHeight + 2 * styles.padding
    color: styles.echosounderWidget.colorBackground

    EchoSource {
        id: echo
        live: root.visible
    }

    // Two lines, name and value each: the side page is narrow.
    GridLayout {
        id: grid
        anchors.fill: parent
        anchors.margins: styles.padding
        columns: 2
        rowSpacing: 0
        LabelZintra {
            Layout.fillWidth: true
            color: styles.echosounderWidget.colorNameText
            text: root.model ? echo.referenceText(root.model.depthType) : ""
        }
        LabelZintra {
            objectName: "currentDepth"
            color: styles.echosounderWidget.colorValueText
            text: echo.depthText(echo.depth)
        }
        LabelZintra {
            Layout.fillWidth: true
            color: styles.echosounderWidget.colorNameText
            text: qsTr("Water")
        }
        LabelZintra {
            objectName: "temperature"
            color: styles.echosounderWidget.colorValueText
            text: echo.temperatureText(echo.temperature)
        }
    }
}

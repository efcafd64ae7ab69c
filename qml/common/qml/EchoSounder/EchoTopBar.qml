import QtQuick 2.15
import QtQuick.Layouts 1.15
import tolvek.settings 1.3
import "qrc:/common/qml/Components"

// The diagram's range and the depth reference.
Rectangle {
    id: root

    readonly property var model: echo.model
    readonly property var echoSettings: (typeof Settings !== "undefined" && Settings) ? Settings.Echo : null
    readonly property var scales: [5, 10, 20, 50, 100, 200]

    implicitHeight: styles.controlHeight + 2 * styles.padding
    color: styles.echosounderWidget.colorBackground

    EchoSource { id: echo }

    RowLayout {
        anchors.fill: parent
        anchors.margins: styles.padding
        ComboBoxZintra {
            id: range
            objectName: "range"
            model: root.scales.map(function (s) { return s + qsTr(" m") })
            currentIndex: {
                var stored = root.echoSettings ? Number(root.echoSettings.getSetting(EchoSettings.CURRENT_SCALE)) : 20
                var at = root.scales.indexOf(stored)
                return at >= 0 ? at : 2
            }
            onActivated: if (root.echoSettings) root.echoSettings.setSetting(EchoSettings.CURRENT_SCALE, root.scales[index])
        }
        Item { Layout.fillWidth: true }
        ComboBoxZintra {
            id: reference
            objectName: "reference"
            model: [echo.referenceText(0), echo.referenceText(1), echo.referenceText(2)]
            currentIndex: root.model ? root.model.depthType : 0
            onActivated: if (root.model) root.model.setDepthType(index)
        }
    }
}

import QtQuick 2.15
import tolvek.settings 1.3
import "qrc:/common/qml/Components"

// The diagram's range and the depth reference.
Rectangle {
    id: root

    readonly property var model: echo.model
    readonly property var echoSettings: (typeof Settings !== "undefined" && Settings) ? Settings.Echo : null
    readonly property var scales: echo.scales
    // The range chosen, and the one the diagram shows (larger while the bottom lies beyond).
    property real chosen: stored()
    readonly property real shown: echo.rangeFor(chosen, echo.depth)
    function stored() {
        var v = echoSettings ? Number(echoSettings.getSetting(EchoSettings.CURRENT_SCALE)) : NaN
        return v > 0 ? v : 20
    }
    Connections {
        target: root.echoSettings
        ignoreUnknownSignals: true
        function onSettingChanged(key, value) {
            if (key === EchoSettings.CURRENT_SCALE)
                root.chosen = root.stored()
        }
    }

    implicitHeight: bar.height + 2 * styles.padding
    color: styles.echosounderWidget.colorBackground

    EchoSource {
        id: echo
        live: root.visible
    }

    // Side by side where both fit, else the reference under the range: never cut by the page.
    Flow {
        id: bar
        x: styles.padding
        y: styles.padding
        width: parent.width - 2 * styles.padding
        spacing: styles.padding
        ComboBoxZintra {
            id: range
            objectName: "range"
            model: root.scales.map(function (s) { return s + qsTr(" m") })
            currentIndex: {
                var stored = root.echoSettings ? Number(root.echoSettings.getSetting(EchoSettings.CURRENT_SCALE)) : 20
                var at = root.scales.indexOf(stored)
                return at >= 0 ? at : 2
            }
            displayText: root.shown + qsTr(" m")
            onActivated: if (root.echoSettings) root.echoSettings.setSetting(EchoSettings.CURRENT_SCALE, root.scales[index])
        }
        ComboBoxZintra {
            id: reference
            objectName: "reference"
            model: [echo.referenceText(0), echo.referenceText(1), echo.referenceText(2)]
            currentIndex: root.model ? root.model.depthType : 0
            onActivated: if (root.model) root.model.setDepthType(index)
        }
    }
}

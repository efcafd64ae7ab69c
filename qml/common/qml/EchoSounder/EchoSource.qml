import QtQuick 2.15
import tolvek.settings 1.3

// The echo-sounder model as the echo views read it, and their depth and temperature texts.
QtObject {
    id: source
    property var model: (typeof EchoSounderDiagramModel !== "undefined") ? EchoSounderDiagramModel : null

    // The depth and the water temperature come with the sounder: the newest is shown on the
    // display's pace, and only while the view is shown (`live`), so that a hidden page costs the
    // window no frame.
    property bool live: true
    property real depth: NaN
    property real temperature: NaN
    property bool pending: true
    function showPending() {
        pending = false
        depth = model ? model.currentDepth : NaN
        temperature = model ? model.temperature : NaN
    }
    onLiveChanged: if (live && pending) showPending()
    Component.onCompleted: showPending()
    readonly property Connections sounding: Connections {
        target: source.model
        ignoreUnknownSignals: true
        function onCurrentDepthChanged() { source.pending = true }
        function onTemperatureChanged() { source.pending = true }
    }
    readonly property Connections pace: Connections {
        target: styles
        function onPaced() {
            if (source.pending && source.live)
                source.showPending()
        }
    }

    // The diagram's ranges, m: the choices of the stored range.
    readonly property var scales: {
        var echo = (typeof Settings !== "undefined" && Settings) ? Settings.Echo : null
        var row = echo ? echo.limits(EchoSettings.CURRENT_SCALE) : null
        return row && row.choices && row.choices.length > 0 ? row.choices : [20]
    }
    // The range the diagram shows: the one chosen, or while the bottom lies beyond it the first
    // that holds it with a margin, so that the depth is drawn, never an empty plot.
    function rangeFor(chosen, depth) {
        if (!(depth > chosen))
            return chosen
        for (var i = 0; i < scales.length; ++i)
            if (scales[i] >= depth * 1.1)
                return Math.max(chosen, scales[i])
        return Math.max(chosen, scales[scales.length - 1])
    }
    function depthText(metres) {
        return isFinite(metres) ? Number(metres).toFixed(1) + qsTr(" m") : qsTr("N/D")
    }
    function temperatureText(celsius) {
        return isFinite(celsius) ? Number(celsius).toFixed(1) + " \u00b0C" : qsTr("N/D")
    }
    function referenceText(type) {
        switch (Number(type)) {
        case 0: return qsTr("Waterline")
        case 1: return qsTr("Transducer")
        case 2: return qsTr("Keel")
        }
        return ""
    }
}

import QtQuick 2.15

// The echo-sounder model as the echo views read it, and their depth and temperature texts.
QtObject {
    property var model: (typeof EchoSounderDiagramModel !== "undefined") ? EchoSounderDiagramModel : null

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

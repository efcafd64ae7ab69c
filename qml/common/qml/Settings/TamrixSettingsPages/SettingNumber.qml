import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Controls"

// One numeric setting: shown in the display unit, stored in the unit of the file. An entry
// outside [from, to] or off the step is refused and the stored value stays.
RowLayout {
    id: row
    property var target: null
    property int key: -1
    property alias label: caption.text
    property string unit: ""
    property alias from: input.from
    property alias to: input.to
    property alias decimals: input.decimals
    property real step: 0
    property var toDisplay: function (v) { return v }
    property var fromDisplay: function (v) { return v }
    readonly property alias field: input

    spacing: Theme.spacing

    function stored() {
        var v = target ? Number(target.getSetting(key)) : 0
        return isNaN(v) ? 0 : toDisplay(v)
    }
    function reload() { input.value = stored() }
    function onStep(v) {
        if (step <= 0)
            return true
        var n = v / step
        return Math.abs(n - Math.round(n)) < 1e-9
    }
    // Takes the field's text; false when it is refused.
    function commit() {
        var v = input._parse(input.text)
        if (!isNaN(v) && !onStep(Number(v.toFixed(input.decimals)))) {
            reload()
            return false
        }
        return input.commit()
    }

    Label { id: caption; Layout.fillWidth: true }
    NumberField {
        id: input
        value: row.stored()
        onValueEdited: function (v) {
            if (!row.onStep(v)) {
                row.reload()
                return
            }
            if (row.target)
                row.target.setSetting(row.key, row.fromDisplay(v))
        }
    }
    Label { text: row.unit; dim: true; visible: row.unit !== "" }

    Connections {
        target: row.target
        ignoreUnknownSignals: true
        function onSettingChanged(key, value) {
            if (key === row.key && !input.activeFocus)
                row.reload()
        }
    }
}

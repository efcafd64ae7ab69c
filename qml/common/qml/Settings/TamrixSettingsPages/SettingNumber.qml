import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// One numeric setting: shown in the display unit, stored in the unit of the file. An entry
// outside [from, to] or off the step is refused and the stored value stays; so is one that
// `refuse` (given the value in the file's unit) answers with a reason, told by `refused`.
// The range and decimals are the settings object's rule for the key, the one its loader
// applies to the file; a page narrows the range only by a figure of its own (half the chart view).
// The value stored is held to the rule, so that a unit's rounding never stores what the next
// start would refuse. The same value typed again confirms it (a refused value's replacement, told
// until it is set).
RowLayout {
    id: row
    property var target: null
    property int key: -1
    property alias label: caption.text
    property string unit: ""
    readonly property var limits: target && typeof target.limits === "function" ? target.limits(key) : null
    readonly property bool ruled: limits !== null && limits.kind === "number"
    property real from: ruled ? toDisplay(limits.from) : 0
    property real to: ruled ? toDisplay(limits.to) : 1
    property int decimals: ruled ? limits.decimals : 1
    property real step: 0
    property var toDisplay: function (v) { return v }
    property var fromDisplay: function (v) { return v }
    property var refuse: null
    readonly property alias field: input

    signal refused(string reason)

    spacing: styles.spacing

    function stored() {
        var v = target ? Number(target.getSetting(key)) : 0
        return isNaN(v) ? 0 : toDisplay(v)
    }
    function reload() { input.value = stored() }
    // A displayed value in the file's unit, within the rule.
    function toStored(v) {
        var s = fromDisplay(v)
        return ruled ? Math.min(limits.to, Math.max(limits.from, s)) : s
    }
    function confirm() {
        if (target && typeof target.confirm === "function")
            target.confirm(key)
    }
    function parse(text) {
        var t = String(text).trim()
        return t === "" || !/^[-+]?(\d+\.?\d*|\.\d+)$/.test(t) ? NaN : Number(t)
    }
    // The reason `refuse` gives for a displayed value; "" when it is taken.
    function refusal(v) {
        var why = refuse ? refuse(fromDisplay(v)) : ""
        if (why)
            refused(why)
        return why ? why : ""
    }
    function onStep(v) {
        if (step <= 0)
            return true
        var n = v / step
        return Math.abs(n - Math.round(n)) < 1e-9
    }
    // Takes the field's text; false when it is refused (not a number, outside the range, off
    // the step) and the stored value stays.
    function commit() {
        var v = parse(input.text)
        if (isNaN(v) || v < input.from || v > input.to || !onStep(Number(v.toFixed(input.decimals)))
                || refusal(Number(v.toFixed(input.decimals))) !== "") {
            reload()
            return false
        }
        var before = input.value
        input.setValue(String(v))
        if (input.value === before)
            confirm()
        return true
    }

    LabelZintra { id: caption; Layout.fillWidth: true }
    SpinBoxZintra {
        id: input
        from: row.from
        to: row.to
        decimals: row.decimals
        value: row.stored()
        step: row.step > 0 ? row.step : Math.pow(10, -decimals)
        controlStep: Math.pow(10, -Math.max(1, decimals))
        onValueModified: {
            if (!row.onStep(value) || row.refusal(value) !== "") {
                row.reload()
                return
            }
            if (row.target)
                row.target.setSetting(row.key, row.toStored(value))
        }
        onValueEntered: if (value === row.stored()) row.confirm()
    }
    LabelZintra { text: row.unit; color: styles.bottomWidget.colorTextDisabled; visible: row.unit !== "" }

    Connections {
        target: row.target
        ignoreUnknownSignals: true
        function onSettingChanged(key, value) {
            if (key === row.key && !input.activeFocus)
                row.reload()
        }
    }
}

import QtQuick 2.15

// A text field for a number within [from, to]. `value` changes only on an accepted entry inside
// the range; anything else is marked and `value` keeps its last good number.
TextField {
    id: field
    property real from: 0
    property real to: 100
    property int decimals: 0
    property real value: 0
    readonly property bool inRange: field._inRange(field.text)

    signal valueEdited(real value)

    function _parse(t) {
        var s = String(t).trim().replace(",", ".")
        if (s === "" || !/^[-+]?(\d+\.?\d*|\.\d+)$/.test(s))
            return NaN
        return Number(s)
    }
    function _inRange(t) {
        var v = _parse(t)
        return !isNaN(v) && v >= from && v <= to
    }
    function _show(v) {
        text = Number(v).toFixed(decimals)
    }
    function commit() {
        var v = _parse(text)
        if (isNaN(v) || v < from || v > to)
            return false
        v = Number(v.toFixed(decimals))
        if (v !== value) {
            value = v
            valueEdited(v)
        }
        _show(v)
        return true
    }

    invalid: !inRange
    inputMethodHints: decimals > 0 ? Qt.ImhFormattedNumbersOnly : Qt.ImhDigitsOnly
    horizontalAlignment: TextInput.AlignRight
    validator: RegularExpressionValidator {
        regularExpression: field.decimals > 0 ? /[-+]?\d*[.,]?\d*/ : /[-+]?\d*/
    }

    onValueChanged: if (!activeFocus) _show(value)
    onEditingFinished: if (!commit()) _show(value)
    Component.onCompleted: _show(value)
}

import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// One text setting that must match `pattern` as a whole; anything else is refused. The pattern
// is the settings object's rule for the key, the one its loader applies to the file. The same
// text entered again confirms it.
RowLayout {
    id: row
    property var target: null
    property int key: -1
    property alias label: caption.text
    readonly property var limits: target && typeof target.limits === "function" ? target.limits(key) : null
    property var pattern: limits && limits.kind === "text" && limits.pattern !== "" ? new RegExp(limits.pattern) : /.*/
    property alias maximumLength: input.maximumLength
    readonly property alias field: input
    // The officer typed into the field since the last entry.
    property bool edited: false

    spacing: styles.spacing

    function stored() { return target ? String(target.getSetting(key) || "") : "" }
    function accepted(text) {
        var m = String(text).match(pattern)
        return m !== null && m[0] === String(text)
    }
    function commit() {
        if (!accepted(input.text)) {
            input.text = stored()
            return false
        }
        if (target && input.text !== stored())
            target.setSetting(key, input.text)
        else if (edited && target && typeof target.confirm === "function")
            target.confirm(key)
        edited = false
        return true
    }

    LabelZintra { id: caption; Layout.fillWidth: true }
    TextEditZintra {
        id: input
        text: row.stored()
        validator: RegularExpressionValidator { regularExpression: row.pattern }
        onTextEdited: row.edited = true
        onEditingFinished: row.commit()
    }
}

import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// One setting chosen from a list of {text, value}; only those values can be stored. Where the
// settings object has a rule of choices for the key (the one its loader applies to the file),
// only the values it allows are offered.
RowLayout {
    id: row
    property var target: null
    property int key: -1
    property alias label: caption.text
    property var choices: []
    readonly property alias box: combo
    readonly property var limits: target && typeof target.limits === "function" ? target.limits(key) : null
    readonly property var offered: {
        if (!limits || limits.kind !== "choice")
            return choices
        var allowed = limits.choices
        return choices.filter(function (c) { return allowed.indexOf(Number(c.value)) >= 0 })
    }

    spacing: styles.spacing

    function indexOf(value) {
        for (var i = 0; i < offered.length; ++i)
            if (offered[i].value == value)
                return i
        return -1
    }
    function choose(index) {
        if (index < 0 || index >= offered.length || !target)
            return false
        target.setSetting(key, offered[index].value)
        combo.currentIndex = index
        return true
    }

    LabelZintra { id: caption; Layout.fillWidth: true }
    ComboBoxZintra {
        id: combo
        model: row.offered
        textRole: "text"
        currentIndex: row.target ? row.indexOf(row.target.getSetting(row.key)) : -1
        onActivated: function (index) { row.choose(index) }
    }

    Connections {
        target: row.target
        ignoreUnknownSignals: true
        function onSettingChanged(key, value) {
            if (key === row.key)
                combo.currentIndex = row.indexOf(value)
        }
    }
}

import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// One setting chosen from a list of {text, value}; only those values can be stored.
RowLayout {
    id: row
    property var target: null
    property int key: -1
    property alias label: caption.text
    property var choices: []
    readonly property alias box: combo

    spacing: styles.spacing

    function indexOf(value) {
        for (var i = 0; i < choices.length; ++i)
            if (choices[i].value == value)
                return i
        return -1
    }
    function choose(index) {
        if (index < 0 || index >= choices.length || !target)
            return false
        target.setSetting(key, choices[index].value)
        combo.currentIndex = index
        return true
    }

    LabelZintra { id: caption; Layout.fillWidth: true }
    ComboBoxZintra {
        id: combo
        model: row.choices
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

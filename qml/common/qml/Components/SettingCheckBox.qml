import QtQuick 2.15

// Check box bound to one settings key: shows the stored value, writes every click and
// follows changes made elsewhere.
CheckBoxZintra {
    id: root

    property var source: null
    property int setting: -1

    function read() {
        if (source && setting >= 0)
            checked = source.getSetting(setting) === true
    }
    Component.onCompleted: read()
    onSourceChanged: read()
    onSettingChanged: read()
    onClicked: {
        if (source && setting >= 0)
            source.setSetting(setting, checked, true)
    }
    Connections {
        target: root.source
        ignoreUnknownSignals: true
        function onSettingChanged(key, value) {
            if (key === root.setting)
                root.read()
        }
    }
}

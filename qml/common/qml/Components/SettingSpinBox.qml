import QtQuick 2.15

// Spin box bound to one numeric setting of a settings object.
SpinBoxZintra {
    id: root

    property var source: null
    property int setting: -1

    function read() {
        if (!source || setting < 0)
            return
        var stored = source.getSetting(setting)
        if (stored !== undefined && stored !== null && stored !== "")
            value = Number(stored)
    }
    Component.onCompleted: read()
    onSourceChanged: read()
    onSettingChanged: read()
    onValueModified: {
        if (source && setting >= 0)
            source.setSetting(setting, value, true)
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

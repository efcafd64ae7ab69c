import QtQuick 2.15
import "qrc:/common/qml/Controls"

// One on/off setting.
Switch {
    id: control
    property var target: null
    property int key: -1

    checked: target ? Boolean(target.getSetting(key)) : false
    onToggled: if (target) target.setSetting(key, checked)

    Connections {
        target: control.target
        ignoreUnknownSignals: true
        function onSettingChanged(key, value) {
            if (key === control.key)
                control.checked = Boolean(value)
        }
    }
}

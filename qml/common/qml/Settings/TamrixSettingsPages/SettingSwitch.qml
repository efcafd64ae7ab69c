import QtQuick 2.15
import "qrc:/common/qml/Components"

// One on/off setting: the switch and its text. A click stores the other state; `checked`
// follows the stored value.
Item {
    id: control
    property var target: null
    property int key: -1
    property alias text: label.text
    property bool checked: target ? Boolean(target.getSetting(key)) : false
    signal clicked()

    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(toggle.implicitHeight, label.implicitHeight)
    opacity: enabled ? 1 : 0.5

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: styles.spacing
        SwitchZintra {
            id: toggle
            objectName: "settingSwitch"
            anchors.verticalCenter: parent.verticalCenter
            active: control.checked
            onClicked: {
                control.checked = !control.checked
                if (control.target)
                    control.target.setSetting(control.key, control.checked)
                control.clicked()
            }
        }
        LabelZintra {
            id: label
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Connections {
        target: control.target
        ignoreUnknownSignals: true
        function onSettingChanged(key, value) {
            if (key === control.key)
                control.checked = Boolean(value)
        }
    }
}

import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// Save and Back of an edit page, with the outcome of the last save: NetworkManager's refusal or
// the field that was refused stays in view until the next save.
RowLayout {
    id: bar
    objectName: "connEditSaveBar"
    spacing: styles.spacing

    property bool privileged: false
    readonly property var conn: typeof NetworkConnModel !== "undefined" ? NetworkConnModel : null
    property string result: ""
    property bool failed: false
    signal save()
    signal back()

    Connections {
        target: bar.conn
        function onConnectionSaveFinished(success, error) {
            bar.failed = !success
            bar.result = success ? qsTr("Saved") : qsTr("Not saved: %1").arg(error)
        }
    }

    ButtonZintra {
        objectName: "saveButton"
        text: qsTr("Save")
        enabled: bar.privileged
        onClicked: {
            bar.result = ""
            bar.save()
        }
    }
    ButtonZintra {
        objectName: "backButton"
        text: qsTr("Back")
        onClicked: bar.back()
    }
    LabelZintra {
        objectName: "saveResult"
        Layout.fillWidth: true
        text: bar.result
        color: bar.failed ? styles.naviWidget.colorAlarm : styles.controls.colorText
        wrapMode: Text.WordWrap
    }
}

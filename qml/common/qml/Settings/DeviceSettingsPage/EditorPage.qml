import QtQuick 2.15
import QtQuick.Controls 2.15 as Q
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// The frame of every sensor editor: the sensor's values as the page model hands them out, the
// form (the items declared inside), the NMEA monitor beside it, "Save" and "Back", and what
// became of a save.
PageFrame {
    id: editor

    readonly property var sensors: typeof SensorsSettings !== "undefined" ? SensorsSettings : null
    // Read once, when the editor opens.
    property var params: sensors ? sensors.getEditableSensorParameters() : ({})
    default property alias form: formColumn.data
    // Names the system keeps for its own sources.
    readonly property string reservedText: qsTr("The names \"DR\", \"MAN\", as well as names starting with \"M_\" are reserved.")
                                           + " " + qsTr("Please enter a different name.")

    signal saveClicked()

    // The range of a number the page model takes for `name` (its one table); 0 without the model.
    function parameterRange(name, end) {
        var row = sensors ? sensors.limits(name) : null
        return row && row.kind === "number" ? row[end] : 0
    }
    function isReserved(name) {
        return name === "DR" || name === "MAN" || name.indexOf("M_") === 0
    }
    // False, with the dialog, for a name the system keeps.
    function checkName(name) {
        if (!isReserved(name))
            return true
        reservedDialog.open()
        return false
    }
    function save(map) {
        var ok = sensors ? sensors.setEditableSensorParameters(map) : false
        var error = sensors ? sensors.editError() : ""
        resultDialog.succeeded = ok
        resultDialog.title = ok ? qsTr("Settings saved")
                                : qsTr("Settings not saved") + (error !== "" ? ": " + error : "")
        resultDialog.open()
        return ok
    }
    // The map's value under key, or `fallback` when it has none.
    function value(key, fallback) {
        var v = params[key]
        return v === undefined || v === null ? fallback : v
    }

    title: value("Type", "") + (value("Name", "") !== "" ? ": " + value("Name", "") : "")

    RowLayout {
        anchors.fill: parent
        spacing: styles.spacing

        ColumnLayout {
            Layout.fillHeight: true
            Layout.preferredWidth: parent.width * 0.55
            spacing: styles.spacing
            Flickable {
                id: flick
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentHeight: formColumn.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: formColumn
                    width: flick.width - Math.max(styles.spacing, formBar.room)
                    spacing: styles.spacing
                }
                Q.ScrollBar.vertical: ScrollBarZintra { id: formBar }
            }
            RowLayout {
                spacing: styles.spacing
                ButtonZintra {
                    objectName: "editorSave"
                    text: qsTr("Save")
                    onClicked: editor.saveClicked()
                }
                ButtonZintra {
                    objectName: "editorBack"
                    text: qsTr("Back")
                    onClicked: if (editor.sensors) editor.sensors.editDevice(-1)
                }
            }
        }
        NmeaMonitor {
            Layout.fillWidth: true
            Layout.fillHeight: true
            sensors: editor.sensors
        }
    }

    InfoDialog {
        id: resultDialog
        objectName: "editorResult"
        property bool succeeded: false
        onApply: close()
    }
    InfoDialog {
        id: reservedDialog
        objectName: "reservedNameDialog"
        title: editor.reservedText
        onApply: close()
    }
}

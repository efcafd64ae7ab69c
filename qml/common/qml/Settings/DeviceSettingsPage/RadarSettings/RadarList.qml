import QtQuick 2.15
import QtQuick.Layouts 1.15
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// The radars the radar component holds: the one in use switched on, its settings opened, a
// radar added by type or deleted, the recordings page opened.
PageFrame {
    id: page
    objectName: "radarList"
    title: qsTr("Radars")
    property var model: typeof RadarSensorSettingsModel !== "undefined" ? RadarSensorSettingsModel : null
    property var names: model ? model.getRadarsNames() : []
    readonly property var types: model ? (names, model.getConfigs(RadarSettings.RadarHandlerType_list) || []) : []

    function askCurrent(row, on) {
        currentDialog.row = on ? row : -1
        currentDialog.open()
    }
    function askDelete(row) {
        deleteDialog.row = row
        deleteDialog.open()
    }

    Connections {
        target: page.model
        function onRadarsListChanged() { page.names = page.model.getRadarsNames() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: styles.spacing

        Column {
            id: list
            objectName: "radarListView"
            Layout.fillWidth: true
            spacing: styles.spacing
            Repeater {
                model: page.names
                delegate: RadarListDelegate {
                    width: list.width
                    row: index
                    name: modelData
                    onCurrentAsked: function (on) { page.askCurrent(index, on) }
                    onDeleteAsked: page.askDelete(index)
                }
            }
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            spacing: styles.spacing
            LabelZintra { text: qsTr("Add RADAR") }
            ComboBoxZintra {
                id: typeBox
                objectName: "radarTypeBox"
                model: page.types
            }
            ButtonZintra {
                objectName: "addRadarButton"
                text: qsTr("Add")
                enabled: typeBox.currentIndex >= 0
                onClicked: page.model.addNewRadar(typeBox.currentIndex)
            }
            Item { Layout.fillWidth: true }
            ButtonZintra {
                objectName: "radarRecordsButton"
                text: qsTr("Radar recordings")
                onClicked: page.model.radarSource = "qrc:/common/qml/Settings/DeviceSettingsPage/RadarSettings/RecordRadarPage.qml"
            }
        }
    }

    SimpleDialog {
        id: currentDialog
        objectName: "currentRadarDialog"
        property int row: -1
        title: row >= 0 ? qsTr("Use radar \"%1\"?").arg(page.names[row] || "") : qsTr("Switch the radar off?")
        onApply: {
            close()
            page.model.setCurrentRadarIndex(row)
        }
        onCancel: close()
    }
    SimpleDialog {
        id: deleteDialog
        objectName: "deleteRadarDialog"
        property int row: -1
        title: qsTr("Delete radar \"%1\"?").arg(page.names[row] || "")
        applyText: qsTr("Delete")
        onApply: {
            close()
            page.model.deleteRadar(row)
        }
        onCancel: close()
    }
}

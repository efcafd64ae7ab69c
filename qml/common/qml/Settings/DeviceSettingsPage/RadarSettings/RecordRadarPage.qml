import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"
import "qrc:/common/qml/Routes"

// Radar-image recordings: started and stopped on the radar in use, listed with their sizes
// (refreshed while one runs), selected, deleted and exported to a removable medium.
PageFrame {
    id: page
    objectName: "recordRadarPage"
    title: qsTr("Radar recordings")
    property var records: typeof RadarRecordModel !== "undefined" ? RadarRecordModel : null
    property var radar: typeof RadarSensorSettingsModel !== "undefined" ? RadarSensorSettingsModel : null
    property var logbook: typeof LogbookModel !== "undefined" ? LogbookModel : null
    readonly property bool recording: records ? records.isRecording : false
    readonly property bool exporting: records ? records.isExporting : false
    readonly property bool selected: records ? records.isSelected : false

    Component.onCompleted: {
        if (records) {
            records.refresh()
            records.refreshWhenRecording = true
        }
    }
    Component.onDestruction: if (records) records.refreshWhenRecording = false

    Connections {
        target: page.records
        function onExportProcessChanged(text) { info.showInfo(text) }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: styles.spacing

        RowLayout {
            spacing: styles.spacing
            ButtonZintra {
                objectName: "recordsBackButton"
                text: qsTr("Back")
                onClicked: page.radar.radarSource = "qrc:/common/qml/Settings/DeviceSettingsPage/RadarSettings/RadarList.qml"
            }
            ButtonZintra {
                objectName: "recordButton"
                text: page.recording ? qsTr("Stop record") : qsTr("Start record")
                enabled: !page.exporting
                onClicked: page.recording ? page.records.stopRecord() : recordDialog.open()
            }
            ButtonZintra {
                objectName: "selectAllButton"
                text: page.records && page.records.allSelected ? qsTr("Deselect all") : qsTr("Select All")
                onClicked: page.records.selectAll()
            }
            ButtonZintra {
                objectName: "deleteRecordsButton"
                text: qsTr("Delete")
                enabled: !page.exporting && !page.recording && page.selected
                onClicked: deleteDialog.open()
            }
            ButtonZintra {
                objectName: "exportRecordsButton"
                text: qsTr("Export")
                enabled: !page.exporting && !page.recording && page.selected
                onClicked: {
                    exportDialog.listModel = page.logbook ? page.logbook.getExportMedia() : []
                    exportDialog.clearSelection()
                    exportDialog.open()
                }
            }
            BusyIndicatorRoute { running: page.exporting }
        }

        ListViewZintra {
            id: list
            objectName: "recordsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.records
            delegate: Rectangle {
                width: list.width
                height: 28 * sdkView.sf
                color: SelectedRole ? styles.controls.colorBackgroundHighlighted : styles.controls.colorBackground
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: styles.spacing
                    anchors.rightMargin: styles.spacing
                    LabelZintra {
                        objectName: "recordName"
                        text: NameRole
                        Layout.fillWidth: true
                        elide: Text.ElideMiddle
                    }
                    LabelZintra {
                        objectName: "recordSize"
                        text: SizeRole !== undefined ? SizeRole : ""
                    }
                }
                TapArea {
                    anchors.fill: parent
                    onTapped: page.records.setSelection(index, !SelectedRole)
                }
                SelectionFrame { visible: SelectedRole }
            }
        }

        ShowInfoZintra {
            id: info
            objectName: "recordsInfo"
            Layout.fillWidth: true
        }
    }

    SimpleDialog {
        id: recordDialog
        objectName: "recordDialog"
        title: qsTr("Record the radar image?")
        applyText: qsTr("Start record")
        CheckBoxZintra {
            id: compression
            objectName: "compressionBox"
            text: qsTr("Compression")
            onClicked: checked = !checked
        }
        onApply: {
            close()
            page.records.startRecord(compression.checked)
        }
        onCancel: close()
    }
    SimpleDialog {
        id: deleteDialog
        objectName: "deleteRecordsDialog"
        title: qsTr("Delete selected records?")
        applyText: qsTr("Delete")
        onApply: {
            close()
            page.records.deleteSelectedRecords()
        }
        onCancel: close()
    }
    ListDialog {
        id: exportDialog
        objectName: "exportRecordsDialog"
        title: qsTr("Select a device to export:")
        applyText: qsTr("Export")
        isApplyEnabledOnEmptyList: false
        onApply: {
            close()
            if (selectedItems.length > 0)
                page.records.exportSelected(listModel[selectedItems[0]])
        }
        onCancel: close()
    }
}

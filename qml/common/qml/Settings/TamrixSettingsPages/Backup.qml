import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// Backups of the station's data: the backups found here and on removable media (newest first),
// making one, restoring (the console then restarts), deleting, exporting to a medium and
// searching again. A message tells how each operation went.
PageFrame {
    id: page
    objectName: "backupPage"
    title: qsTr("Backup")

    readonly property var backups: typeof BackupModel !== "undefined" ? BackupModel : null
    readonly property var menu: typeof SettingsModel !== "undefined" ? SettingsModel : null
    readonly property bool busy: backups !== null && (backups.inProgress || backups.searchInProgress)
    // An undone restore's database not yet put back: backups and restores wait for it.
    readonly property bool databasePending: backups !== null && backups.databasePending === true
    property int current: -1
    property var media: []

    function notify(text) {
        if (menu)
            menu.showInfo(text)
    }
    function statusText(status, started, done, failed) {
        return status === 0 ? started : status === 1 ? done : failed
    }

    Component.onCompleted: if (backups && !backups.searchInProgress) backups.startSearchBackupOnMedia()
    Connections {
        target: page.backups
        function onBackupStatusChangedSignal(status) {
            page.notify(page.statusText(status, qsTr("Creating backup..."), qsTr("Backup created"),
                                        qsTr("Backup failed")))
        }
        function onRestoreStatusChangedSignal(status) {
            page.notify(page.statusText(status, qsTr("Restoring backup..."),
                                        qsTr("Backup restored, the console restarts"), qsTr("Restore failed")))
        }
        function onExportStatusChangedSignal(status) {
            page.notify(page.statusText(status, "", qsTr("Backup exported"),
                                        page.backups.exportError ? qsTr("Export failed: %1").arg(page.backups.exportError)
                                                                 : qsTr("Export failed")))
        }
        function onSearchStatusChangedSignal(status) {
            page.notify(page.statusText(status, "", qsTr("Search finished"), qsTr("Search failed")))
        }
        function onModelReset() { page.current = -1 }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: styles.spacing

        RowLayout {
            spacing: styles.spacing
            ButtonZintra {
                objectName: "makeBackup"
                text: qsTr("Create backup")
                enabled: page.backups !== null && !page.busy && !page.databasePending
                onClicked: page.backups.makeBackup()
            }
            ButtonZintra {
                objectName: "searchBackups"
                text: page.backups && page.backups.searchInProgress ? qsTr("Stop search") : qsTr("Search")
                enabled: page.backups !== null && !page.backups.inProgress
                onClicked: page.backups.searchInProgress ? page.backups.stopSearchBackupOnMedia()
                                                         : page.backups.startSearchBackupOnMedia()
            }
            ButtonZintra {
                objectName: "restoreBackup"
                text: qsTr("Restore")
                enabled: !page.busy && !page.databasePending && page.current >= 0
                onClicked: restoreDialog.open()
            }
            ButtonZintra {
                objectName: "deleteBackup"
                text: qsTr("Delete")
                enabled: !page.busy && page.current >= 0
                onClicked: deleteDialog.open()
            }
            ButtonZintra {
                objectName: "exportBackup"
                text: qsTr("Export")
                enabled: !page.busy && page.current >= 0
                onClicked: {
                    page.media = page.backups.getExportMedia()
                    mediaDialog.clearSelection()
                    mediaDialog.open()
                }
            }
            BusyIndicatorLabel {}
        }
        ShowInfoZintra { objectName: "info"; Layout.fillWidth: true; target: page.menu }
        LabelZintra {
            objectName: "databasePending"
            Layout.fillWidth: true
            visible: page.databasePending
            wrapMode: Text.WordWrap
            font.bold: true
            text: qsTr("The last restore was undone, but the routes database is not yet back as it was: it may hold the routes of the backup, while the charts, the user charts and the settings are as before. It is put back as soon as the database takes it; until then no backup can be created or restored.")
        }
        RowLayout {
            Layout.fillWidth: true
            LabelZintra { text: qsTr("Created"); Layout.preferredWidth: styles.fieldWidth; font.bold: true }
            LabelZintra { text: qsTr("Version"); Layout.preferredWidth: styles.fieldWidth / 2; font.bold: true }
            LabelZintra { text: qsTr("File"); Layout.fillWidth: true; font.bold: true }
        }
        ListViewZintra {
            id: list
            objectName: "backups"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.backups
            delegate: Rectangle {
                objectName: "backupRow" + index
                width: list.width
                height: row.implicitHeight + styles.spacing
                color: index === page.current ? styles.controls.colorBackgroundHighlighted : "transparent"
                RowLayout {
                    id: row
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    LabelZintra { text: model.CreationTimeRole; Layout.preferredWidth: styles.fieldWidth }
                    LabelZintra { text: model.VersionRole; Layout.preferredWidth: styles.fieldWidth / 2 }
                    LabelZintra { text: model.FileRole; Layout.fillWidth: true; elide: Text.ElideMiddle }
                }
                TapArea {
                    anchors.fill: parent
                    onTapped: page.current = index
                }
                SelectionFrame { visible: index === page.current }
            }
        }
    }

    component BusyIndicatorLabel: LabelZintra {
        objectName: "busy"
        visible: page.busy
        text: page.backups && page.backups.searchInProgress ? qsTr("Searching...") : qsTr("Working...")
        color: styles.naviWidget.colorWarning
    }

    SimpleDialog {
        id: restoreDialog
        objectName: "restoreDialog"
        title: qsTr("Restore this backup? The console restarts afterwards.")
        applyText: qsTr("Restore")
        onApply: {
            close()
            if (page.backups && page.current >= 0)
                page.backups.restoreBackup(page.current)
        }
        onCancel: close()
    }
    SimpleDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        title: qsTr("Delete this backup?")
        applyText: qsTr("Delete")
        onApply: {
            close()
            if (page.backups && page.current >= 0 && !page.backups.deleteBackup(page.current))
                page.notify(qsTr("The backup cannot be deleted"))
        }
        onCancel: close()
    }
    ListDialog {
        id: mediaDialog
        objectName: "mediaDialog"
        title: qsTr("Export backup to")
        listModel: page.media
        isApplyEnabledOnEmptyList: false
        onApply: {
            var chosen = page.media[selectedItems[0]]
            close()
            if (page.backups && chosen !== undefined && !page.backups.exportBackup(page.current, chosen))
                page.notify(qsTr("Export failed"))
        }
        onCancel: close()
    }
}

import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// The keyboard and mouse shortcuts: one row per action with its key combination and mouse
// button, each captured, confirmed and applied or cleared; named sets exported and imported;
// the factory bindings restored. Every outcome goes to the settings widget's strip.
PageFrame {
    id: page
    objectName: "shortcutsPage"
    title: qsTr("Shortcuts")

    readonly property var model: typeof ShortcutsModel !== "undefined" ? ShortcutsModel : null
    readonly property var menu: typeof SettingsModel !== "undefined" ? SettingsModel : null
    property int editedRow: -1
    // The sets offered for import: their paths and names, in the same order.
    property var setPaths: []
    property var setNames: []
    property var media: []

    function notify(text) {
        if (menu)
            menu.showInfo(text)
    }
    function openImport() {
        var sets = model ? model.getListShortcutsOnMedia() : ({})
        var paths = Object.keys(sets).sort()
        var names = []
        for (var i = 0; i < paths.length; ++i)
            names.push(sets[paths[i]])
        setPaths = paths
        setNames = names
        importDialog.clearSelection()
        importDialog.open()
    }
    function openExport() {
        media = model ? model.getListMedia() : []
        exportName.text = ""
        exportDialog.open()
    }

    Connections {
        target: page.model
        function onResultShortcutCaptureSignal(command, shortcut) {
            keyDialog.close()
            keyConfirm.title = qsTr("Do you want to apply to '%1' a shortcut: '%2'?").arg(command).arg(shortcut)
            keyConfirm.open()
        }
        function onResultMouseCaptureSignal(command, shortcut) {
            mouseDialog.close()
            mouseConfirm.title = qsTr("Do you want to apply to '%1' a mouse button: '%2'?").arg(command).arg(shortcut)
            mouseConfirm.open()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: styles.spacing

        Row {
            objectName: "shortcutsHeader"
            Repeater {
                model: [{ text: qsTr("COMMAND"), width: 240 }, { text: qsTr("SHORTCUT"), width: 120 },
                        { text: qsTr("MOUSE"), width: 120 }]
                delegate: Rectangle {
                    width: modelData.width * sdkView.sf
                    height: styles.headerHeight
                    color: styles.bottomWidget.colorHeader
                    LabelZintra {
                        anchors.fill: parent
                        anchors.leftMargin: styles.spacing
                        verticalAlignment: Text.AlignVCenter
                        text: modelData.text
                    }
                }
            }
        }
        ListViewZintra {
            id: table
            objectName: "shortcutsTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.model
            delegate: Row {
                id: rowItem
                objectName: "shortcutRow_" + index
                readonly property int row: index
                // Room for its edit buttons, a finger's size on a touch screen.
                height: Math.max(32 * sdkView.sf, styles.touchTarget)
                LabelZintra {
                    objectName: "command"
                    width: 240 * sdkView.sf
                    height: parent.height
                    leftPadding: styles.spacing
                    verticalAlignment: Text.AlignVCenter
                    text: DescriptionRole
                    elide: Text.ElideRight
                }
                Repeater {
                    model: [{ name: "shortcut", text: KeySequenceRole, mouse: false },
                            { name: "mouse", text: MouseButtonsRole, mouse: true }]
                    delegate: Item {
                        width: 120 * sdkView.sf
                        height: parent.height
                        LabelZintra {
                            objectName: modelData.name
                            anchors.left: parent.left
                            anchors.right: edit.left
                            anchors.verticalCenter: parent.verticalCenter
                            leftPadding: styles.spacing
                            text: modelData.text
                            elide: Text.ElideRight
                        }
                        SmartButtonZintra {
                            id: edit
                            objectName: modelData.name + "Edit"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: "\u270E"
                            onClicked: {
                                page.editedRow = rowItem.row
                                if (modelData.mouse) {
                                    page.model.captureMouse(rowItem.row)
                                    mouseDialog.open()
                                } else {
                                    page.model.capture(rowItem.row)
                                    keyDialog.open()
                                }
                            }
                        }
                    }
                }
            }
        }
        Row {
            spacing: styles.spacing
            SmartButtonZintra {
                objectName: "importButton"
                text: qsTr("Import")
                onClicked: page.openImport()
            }
            SmartButtonZintra {
                objectName: "exportButton"
                text: qsTr("Export")
                onClicked: page.openExport()
            }
            SmartButtonZintra {
                objectName: "restoreButton"
                text: qsTr("Restore to factory")
                onClicked: resetDialog.open()
            }
        }
    }

    SimpleDialog {
        id: keyDialog
        objectName: "keyCaptureDialog"
        title: qsTr("Press the required shortcut...")
        applyText: qsTr("Clear")
        onApply: {
            page.model.cancelCapture()
            page.notify(page.model.dissable(page.editedRow) ? qsTr("The shortcut command is cleared")
                                                            : qsTr("An error occurred while clearing the shortcut command"))
            close()
        }
        onCancel: {
            page.model.cancelCapture()
            close()
        }
    }
    SimpleDialog {
        id: mouseDialog
        objectName: "mouseCaptureDialog"
        title: qsTr("Press the required mouse button...")
        applyText: qsTr("Clear")
        onApply: {
            page.model.cancelCaptureMouse()
            page.notify(page.model.dissableMouseHandler(page.editedRow)
                        ? qsTr("Mouse buttons shortcut is cleared")
                        : qsTr("An error occurred while clearing the mouse buttons shortcut"))
            close()
        }
        onCancel: {
            page.model.cancelCaptureMouse()
            close()
        }
    }
    SimpleDialog {
        id: keyConfirm
        objectName: "keyConfirmDialog"
        applyText: qsTr("Apply")
        onApply: {
            page.notify(page.model.applyCapture() ? qsTr("A new shortcut has been assigned")
                                                  : qsTr("Error when assigning a new shortcut"))
            close()
        }
        onCancel: close()
    }
    SimpleDialog {
        id: mouseConfirm
        objectName: "mouseConfirmDialog"
        applyText: qsTr("Apply")
        onApply: {
            page.notify(page.model.applyCaptureMouse() ? qsTr("A new mouse buttons shortcut has been assigned")
                                                       : qsTr("Error when assigning a new mouse buttons shortcut"))
            close()
        }
        onCancel: close()
    }
    ListDialog {
        id: importDialog
        objectName: "importDialog"
        title: qsTr("Available sets:")
        applyText: qsTr("Import")
        listModel: page.setNames
        isApplyEnabledOnEmptyList: false
        onApply: {
            var path = page.setPaths[selectedItems[0]]
            page.notify(page.model.importShortcuts(path) ? qsTr("Apply extern the shortcut set")
                                                         : qsTr("An error occurred while importing the shortcut set"))
            close()
        }
        onCancel: close()
    }
    SimpleDialog {
        id: exportDialog
        objectName: "exportDialog"
        title: qsTr("Export a shortcut set")
        applyText: qsTr("Export")
        onApply: {
            if (exportName.text === "")
                return
            var medium = page.media.length > 0 ? page.media[exportMedium.currentIndex] : ""
            page.notify(page.model.exportShortcuts(medium, exportName.text)
                        ? qsTr("Export completed successfully.")
                        : qsTr("An error occurred while exporting the shortcut set."))
            close()
        }
        onCancel: close()
        ComboBoxZintra {
            id: exportMedium
            objectName: "exportMedium"
            visible: page.media.length > 0
            model: page.media
        }
        TextEditZintra {
            id: exportName
            objectName: "exportName"
            width: 240 * sdkView.sf
            maximumLength: 15
            validator: RegularExpressionValidator { regularExpression: /[A-Za-zЀ-ӿ0-9_-]{0,15}/ }
        }
    }
    SimpleDialog {
        id: resetDialog
        objectName: "resetDialog"
        title: qsTr("Do you want to reset to factory settings?")
        applyText: qsTr("Reset")
        onApply: {
            page.notify(page.model.resetToDefaults() ? qsTr("Restored to Factory Settings")
                                                     : qsTr("Error restoring to factory settings"))
            close()
        }
        onCancel: close()
    }
}

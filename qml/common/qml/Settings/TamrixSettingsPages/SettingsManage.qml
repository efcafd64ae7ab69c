import QtQuick 2.15
import QtQuick.Controls 2.15 as Q
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// The user's named settings sets and the factory reset.
PageFrame {
    id: page
    title: qsTr("Settings management")
    readonly property var store: (typeof Settings !== "undefined" && Settings) ? Settings : null
    readonly property var menu: (typeof SettingsModel !== "undefined" && SettingsModel) ? SettingsModel : null
    property var sets: []
    readonly property string currentSet: setBox.currentIndex >= 0 && setBox.currentIndex < sets.length
                                         ? sets[setBox.currentIndex] : ""
    readonly property bool busy: confirm.opened || saveAs.opened
    readonly property var namePattern: /[0-9A-Za-zА-Яа-яёЁ_-]{0,15}/

    function notify(text) {
        if (menu)
            menu.showInfo(text)
    }
    function readSets(select) {
        sets = store ? store.getCurrentUserConfigsList() : []
        setBox.currentIndex = select === undefined ? -1 : sets.indexOf(select)
    }
    function ask(title, applyText, action) {
        confirm.title = title
        confirm.applyText = applyText
        confirm.action = action
        confirm.open()
    }
    function validName(name) {
        var m = String(name).match(namePattern)
        return m !== null && m[0] === String(name)
    }

    function activateSet(name) {
        notify(store && store.loadSettings(name) ? qsTr("Set successfully activated") : qsTr("Set activation error"))
    }
    function overwriteSet(name) {
        notify(store && store.saveSettings(name) ? qsTr("Save") : qsTr("An error occurred while saving the set"))
    }
    function saveNewSet(name) {
        if (name === "" || !validName(name))
            return
        if (store && store.isConfigExists(name)) {
            ask(qsTr("Overwrite set") + " " + name + "?", qsTr("Overwrite"), function () { page.overwriteSet(name) })
            return
        }
        if (store && store.saveSettings(name)) {
            readSets(name)
            notify(qsTr("New settings set saved"))
        } else {
            notify(qsTr("An error occurred while saving the set"))
        }
    }
    function deleteSet(name) {
        if (store && store.deleteSettings(name)) {
            readSets()
            notify(qsTr("Deleted"))
        } else {
            notify(qsTr("Error deleting set"))
        }
    }
    function restoreFactory() {
        notify(store && store.resetToDefaults() ? qsTr("Restored to Factory Settings")
                                                : qsTr("Error restoring to factory settings"))
    }

    Component.onCompleted: readSets()

    // Scrolls where the panel is lower than the page.
    Flickable {
        id: pageScroller
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentHeight: pageColumn.height

        ColumnLayout {
            id: pageColumn
            width: parent.width
            height: implicitHeight
            spacing: styles.spacing

            RowLayout {
                spacing: styles.spacing
                LabelZintra { text: qsTr("Set:") }
                ComboBoxZintra {
                    id: setBox
                    objectName: "sets"
                    Layout.fillWidth: true
                    model: page.sets
                    enabled: !page.busy
                }
            }
            ButtonZintra {
                objectName: "activate"
                text: qsTr("Activate")
                enabled: !page.busy && page.currentSet !== ""
                onClicked: page.ask(qsTr("Activate the set") + " " + page.currentSet + "?", qsTr("Activate"),
                                    function () { page.activateSet(page.currentSet) })
            }
            ButtonZintra {
                objectName: "save"
                text: qsTr("Save")
                enabled: !page.busy && page.currentSet !== ""
                onClicked: page.ask(qsTr("Overwrite set") + " " + page.currentSet + "?", qsTr("Overwrite"),
                                    function () { page.overwriteSet(page.currentSet) })
            }
            ButtonZintra {
                objectName: "saveAs"
                text: qsTr("Save as")
                enabled: !page.busy
                onClicked: {
                    nameField.text = ""
                    saveAs.open()
                }
            }
            ButtonZintra {
                objectName: "delete"
                text: qsTr("Delete")
                enabled: !page.busy && page.currentSet !== ""
                onClicked: page.ask(qsTr("Delete setting set") + " " + page.currentSet + "?", qsTr("Delete"),
                                    function () { page.deleteSet(page.currentSet) })
            }
            ButtonZintra {
                objectName: "restore"
                text: qsTr("Restore to factory")
                enabled: !page.busy
                onClicked: page.ask(qsTr("Do you want to reset to factory settings?"), qsTr("Reset"),
                                    function () { page.restoreFactory() })
            }
        }
    }

    SimpleDialog {
        id: confirm
        objectName: "confirm"
        property var action: null
        onApply: {
            close()
            if (action)
                action()
        }
        onCancel: close()
    }

    SimpleDialog {
        id: saveAs
        objectName: "saveAsDialog"
        title: qsTr("Enter a name for the new preset:")
        applyText: qsTr("Save")
        onApply: {
            close()
            page.saveNewSet(nameField.text)
        }
        onCancel: close()

        TextEditZintra {
            id: nameField
            objectName: "newName"
            width: parent.width
            validator: RegularExpressionValidator { regularExpression: page.namePattern }
        }
        ComboBoxZintra {
            width: parent.width
            autoWidth: false
            model: page.sets
            onActivated: function (index) { nameField.text = page.sets[index] }
        }
    }
}

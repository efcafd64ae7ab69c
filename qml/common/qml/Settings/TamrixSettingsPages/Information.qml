import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// System information: the application and its version, the chart engine's presentation
// library, the station's SFI (the data server's talker and the four-digit number), the update
// check and the service functions behind the service password. Disabled while an export runs.
PageFrame {
    id: page
    objectName: "informationPage"
    title: qsTr("System information")

    readonly property var info: typeof SystemInfoModel !== "undefined" ? SystemInfoModel : null
    readonly property var devices: typeof ExternalDevices !== "undefined" ? ExternalDevices : null
    readonly property var menu: typeof SettingsModel !== "undefined" ? SettingsModel : null
    readonly property var common: typeof CommonModel !== "undefined" ? CommonModel : null
    property bool checking: false

    function notify(text) {
        if (menu)
            menu.showInfo(text)
    }

    enabled: !(info && info.isExporting)
    Component.onCompleted: {
        if (info) {
            presLib.text = info.getPresLib()
            sfiNumber.text = info.getSfiNumber()
        }
    }
    Connections {
        target: page.info
        function onSfiChanged() { if (!sfiNumber.activeFocus) sfiNumber.text = page.info.getSfiNumber() }
        function onSfiTalkerChanged() { if (!sfiNumber.activeFocus) sfiNumber.text = page.info.getSfiNumber() }
    }
    Connections {
        target: page.devices
        ignoreUnknownSignals: true
        // The maintenance tool's answer: 0 updates found, 1 none required, 2 no update found,
        // 3 the system time is wrong; any other code is its own error, a crash the checker's.
        function onCheckUpdatesFinished(exitCode, exitStatus) {
            page.checking = false
            if (exitStatus !== 0)
                page.notify(qsTr("Update checker error"))
            else if (exitCode === 0)
                updateDialog.open()
            else if (exitCode === 1)
                page.notify(qsTr("No updates are required"))
            else if (exitCode === 2)
                page.notify(qsTr("Update not found"))
            else if (exitCode === 3)
                page.notify(qsTr("Update error: Check the system time"))
            else
                page.notify(qsTr("Update check error"))
        }
    }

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

            GridLayout {
                columns: 2
                columnSpacing: styles.margin
                rowSpacing: styles.spacing / 2

                LabelZintra { text: qsTr("Application") }
                LabelZintra { objectName: "applicationName"; text: page.info ? page.info.applicationName : "" }
                LabelZintra { text: qsTr("Presentation library") }
                LabelZintra { id: presLib; objectName: "presLib" }
                LabelZintra { text: qsTr("SFI") }
                RowLayout {
                    spacing: styles.spacing / 2
                    LabelZintra { objectName: "sfiTalker"; text: page.info ? page.info.sfiTalker : "" }
                    TextEditZintra {
                        id: sfiNumber
                        objectName: "sfiNumber"
                        maximumLength: 4
                        validator: RegularExpressionValidator { regularExpression: /[0-9]{0,4}/ }
                        // The model takes only a whole number; partial entries change nothing.
                        onTextChanged: if (page.info && activeFocus) page.info.setSfiNumber(text)
                    }
                }
            }
            ButtonZintra {
                objectName: "checkUpdates"
                text: page.checking ? qsTr("Checking for updates...") : qsTr("Check for updates")
                enabled: page.devices !== null && !page.checking
                onClicked: {
                    page.checking = true
                    page.devices.checkUpdates()
                }
            }
            ServiceAccess {
                Layout.fillWidth: true
                dialogParent: page
            }
            ShowInfoZintra { objectName: "info"; Layout.fillWidth: true; target: page.menu }
        }
    }

    // The platform installs the update when the application ends with code 3.
    SimpleDialog {
        id: updateDialog
        objectName: "updateDialog"
        title: qsTr("New Updates found. Update system?\nSystem will reboot.")
        applyText: qsTr("Update")
        onApply: {
            close()
            if (page.common)
                page.common.exitApp(3)
        }
        onCancel: close()
    }
}

import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// The service functions of the information page: service privileges, the reboots into service
// mode and into the screen test (behind the service password unless the privileges are on) and
// the change of the service password.
ColumnLayout {
    id: root
    objectName: "serviceAccess"

    // The published objects; tests give their own.
    property var gui: typeof Gui !== "undefined" ? Gui : null
    property var controller: typeof PasswordController !== "undefined" ? PasswordController : null
    property var common: typeof CommonModel !== "undefined" ? CommonModel : null
    property var menu: typeof SettingsModel !== "undefined" ? SettingsModel : null
    // Where the dialogs are centred: the page.
    property Item dialogParent: parent
    readonly property bool privileged: gui !== null && gui.isAdminPrivilegesEnabled === true

    readonly property string passwordFile: ".zomjjusxQkvk"
    readonly property bool currentCorrect: currentCheck === 1
    property int currentCheck: 0
    readonly property bool newAcceptable: isAcceptablePassword(newPassword.text)
    readonly property bool confirmationEqual: confirmPassword.text !== "" && confirmPassword.text === newPassword.text

    // 8 to 15 characters with a lower-case and an upper-case Latin letter, a digit and one of
    // the special characters.
    function isAcceptablePassword(text) {
        return text.length >= 8 && text.length <= 15 && /[a-z]/.test(text) && /[A-Z]/.test(text)
                && /[0-9]/.test(text) && /[~!#$%&?=" ]/.test(text)
    }
    function notify(text) {
        if (menu)
            menu.showInfo(text)
    }
    function exitWith(code) {
        if (common)
            common.exitApp(code)
    }
    function checkCurrent() {
        var answer = controller ? controller.passwordCheck(passwordFile, currentPassword.text) : -1
        currentCheck = answer === 1 ? 1 : answer === 0 ? 0 : -1
        if (currentCheck === -1)
            notify(qsTr("Incorrect password!"))
    }
    function changePassword() {
        if (controller && controller.passwordChange(passwordFile, newPassword.text)) {
            currentPassword.text = ""
            newPassword.text = ""
            confirmPassword.text = ""
            notify(qsTr("Password changed"))
        } else {
            notify(qsTr("Password change error!"))
        }
    }

    spacing: styles.spacing

    RowLayout {
        spacing: styles.spacing
        ButtonZintra {
            objectName: "privilegesButton"
            text: root.privileged ? qsTr("Cancel privileges") : qsTr("Service privileges")
            enabled: root.gui !== null
            onClicked: {
                if (root.privileged)
                    root.gui.setIsAdminPrivilegesEnabled(false)
                else
                    root.gui.openWidget("adminPassDialog")
            }
        }
        ButtonZintra {
            objectName: "serviceModeButton"
            text: qsTr("Service mode")
            onClicked: root.privileged ? root.exitWith(0) : serviceModeDialog.open()
        }
        ButtonZintra {
            objectName: "screenTestButton"
            text: qsTr("Screen test")
            onClicked: root.privileged ? root.exitWith(5) : screenTestDialog.open()
        }
    }

    GroupFrame {
        Layout.fillWidth: true
        title: qsTr("Change password")
        GridLayout {
            columns: 3
            columnSpacing: styles.margin
            rowSpacing: styles.spacing / 2

            LabelZintra { text: qsTr("Current password") }
            TextEditZintra {
                id: currentPassword
                objectName: "currentPassword"
                echoMode: TextInput.Password
                onTextChanged: root.checkCurrent()
            }
            ConfirmIcon { objectName: "currentConfirm"; confirmed: root.currentCorrect }

            LabelZintra { text: qsTr("New password") }
            TextEditZintra {
                id: newPassword
                objectName: "newPassword"
                echoMode: TextInput.Password
                enabled: root.currentCorrect
            }
            ConfirmIcon {
                objectName: "newConfirm"
                confirmed: root.newAcceptable
                opacity: root.currentCorrect ? 1 : 0.3
            }

            LabelZintra { text: qsTr("Confirm new password") }
            TextEditZintra {
                id: confirmPassword
                objectName: "confirmPassword"
                echoMode: TextInput.Password
                enabled: root.currentCorrect
            }
            ConfirmIcon {
                objectName: "confirmConfirm"
                confirmed: root.confirmationEqual
                opacity: root.currentCorrect ? 1 : 0.3
            }
        }
    }
    ButtonZintra {
        objectName: "savePassword"
        text: qsTr("Save password")
        enabled: root.currentCorrect && root.newAcceptable && root.confirmationEqual
        onClicked: changeDialog.open()
    }
    LabelZintra {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("Default password is indicated in the documentation.")
    }
    LabelZintra {
        objectName: "attention"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("ATTENTION: ") + qsTr("You can't reset password! Save it, print it and store it in a safe place.")
    }

    PasswordDialog {
        id: serviceModeDialog
        objectName: "serviceModeDialog"
        parent: root.dialogParent
        title: qsTr("Reboot in service mode")
        applyText: qsTr("Reboot")
        controller: root.controller
        infoTarget: root.menu
        onApply: {
            close()
            root.exitWith(0)
        }
        onCancel: close()
    }
    PasswordDialog {
        id: screenTestDialog
        objectName: "screenTestDialog"
        parent: root.dialogParent
        title: qsTr("Reboot for screen test")
        applyText: qsTr("Reboot")
        controller: root.controller
        infoTarget: root.menu
        onApply: {
            close()
            root.exitWith(4)
        }
        onCancel: close()
    }
    SimpleDialog {
        id: changeDialog
        objectName: "changeDialog"
        parent: root.dialogParent
        title: qsTr("Confirm password change")
        applyText: qsTr("Change")
        onApply: {
            close()
            root.changePassword()
        }
        onCancel: close()
    }
}

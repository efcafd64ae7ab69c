import QtQuick 2.15
import QtTest 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"
import "qrc:/common/qml/Settings/TamrixSettingsPages"

// The service password dialog against the started core's password controller, and the service
// part of the information page with recorded GUI root, exit requests and information strip.
Item {
    id: page
    width: 1000
    height: 700

    readonly property string defaultPassword: "Tirmel=3"

    QtObject {
        id: strip
        property var texts: []
        function showInfo(text) { texts = texts.concat([text]) }
    }
    QtObject {
        id: fakeGui
        property bool isAdminPrivilegesEnabled: false
        property var opened: []
        function setIsAdminPrivilegesEnabled(on) { isAdminPrivilegesEnabled = on }
        function openWidget(name) { opened = opened.concat([name]) }
    }
    QtObject {
        id: fakeCommon
        property var codes: []
        function exitApp(code) { codes = codes.concat([code]) }
    }
    // A controller whose file cannot be read, counting its calls.
    QtObject {
        id: unreadable
        property int calls: 0
        function passwordCheck(file, text) { ++calls; return -1 }
    }
    // A controller that takes every current password and cannot store a new one.
    QtObject {
        id: fullDisk
        function passwordCheck(file, text) { return 1 }
        function passwordChange(file, text) { return false }
    }

    Component { id: dialogComponent; PasswordDialog { title: "Enter password"; infoTarget: strip } }
    Component {
        id: sectionComponent
        ServiceAccess {
            width: 900
            gui: fakeGui
            common: fakeCommon
            menu: strip
            dialogParent: page
        }
    }

    TestCase {
        name: "PasswordDialog"
        when: windowShown

        function init() {
            verify(PasswordController.passwordChange(".zomjjusxQkvk", page.defaultPassword))
            strip.texts = []
            unreadable.calls = 0
            fakeGui.isAdminPrivilegesEnabled = false
            fakeGui.opened = []
            fakeCommon.codes = []
        }
        function openDialog(properties) {
            var dialog = createTemporaryObject(dialogComponent, page, properties || {})
            dialog.open()
            tryCompare(dialog, "scale", 1, 10000)
            return dialog
        }
        function type(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function test_theAnswerFollowsTheText() {
            var dialog = openDialog()
            var applied = 0
            dialog.apply.connect(function() { ++applied })
            var field = findChild(dialog, "passwordField")
            var apply = findChild(dialog, "applyButton")
            var icon = findChild(dialog, "confirmIcon")
            tryVerify(function() { return field.activeFocus }, 10000)
            type("tirmel=3")
            compare(field.text, "tirmel=3")
            compare(dialog.checkResult, 0)
            verify(!apply.enabled)
            verify(!icon.confirmed)
            keyClick(Qt.Key_Return)
            compare(applied, 0)

            field.text = page.defaultPassword
            compare(dialog.checkResult, 1)
            verify(apply.enabled)
            verify(icon.confirmed)
            keyClick(Qt.Key_Return)
            compare(applied, 1)
            mouseClick(apply)
            compare(applied, 2)
            compare(strip.texts, [])
        }

        function test_closingHidesAndClearsTheText() {
            var dialog = openDialog()
            var field = findChild(dialog, "passwordField")
            field.text = page.defaultPassword
            compare(field.echoMode, TextInput.Password)
            mouseClick(findChild(dialog, "showButton"))
            compare(field.echoMode, TextInput.Normal)
            verify(dialog.textShown)
            dialog.close()
            tryCompare(dialog, "visible", false, 10000)
            compare(field.text, "")
            compare(field.echoMode, TextInput.Password)
            compare(dialog.checkResult, 0)
            verify(!field.activeFocus)
        }

        function test_withoutCancelApplyTakesTheWidth() {
            var both = openDialog()
            var alone = openDialog({ cancelEnabled: false })
            verify(findChild(both, "cancelButton").visible)
            verify(!findChild(alone, "cancelButton").visible)
            var cancel = findChild(both, "cancelButton")
            compare(findChild(alone, "applyButton").width,
                    findChild(both, "applyButton").width + cancel.width + 12)
        }

        function test_noAnswerIsNeverCorrect_data() {
            return [ { tag: "no controller", controller: null, calls: 0 },
                     { tag: "unreadable file", controller: unreadable, calls: 1 } ]
        }
        function test_noAnswerIsNeverCorrect(data) {
            var dialog = openDialog({ controller: data.controller })
            findChild(dialog, "passwordField").text = page.defaultPassword
            compare(dialog.checkResult, -1)
            verify(!findChild(dialog, "applyButton").enabled)
            compare(strip.texts, ["Incorrect password!"])
            compare(unreadable.calls, data.calls)
        }

        function test_noCheckWhileHidden() {
            var dialog = createTemporaryObject(dialogComponent, page, { controller: unreadable })
            findChild(dialog, "passwordField").text = "typed elsewhere"
            compare(unreadable.calls, 0)
            compare(strip.texts, [])
        }

        function test_draggedByTheTitleAndCentredAgain() {
            var dialog = openDialog()
            var centreX = dialog.x
            var centreY = dialog.y
            var title = findChild(dialog, "dragArea")
            mouseDrag(title, 10, 5, -150, -100)
            tryVerify(function() { return dialog.x < centreX - 50 && dialog.y < centreY - 30 }, 10000)
            dialog.close()
            tryCompare(dialog, "visible", false, 10000)
            dialog.open()
            tryCompare(dialog, "scale", 1, 10000)
            compare(dialog.x, centreX)
            compare(dialog.y, centreY)
        }
    }

    TestCase {
        name: "ServiceAccess"
        when: windowShown

        function init() {
            verify(PasswordController.passwordChange(".zomjjusxQkvk", page.defaultPassword))
            strip.texts = []
            fakeGui.isAdminPrivilegesEnabled = false
            fakeGui.opened = []
            fakeCommon.codes = []
        }

        function test_privilegesButton() {
            var section = createTemporaryObject(sectionComponent, page)
            var button = findChild(section, "privilegesButton")
            compare(button.text, "Service privileges")
            mouseClick(button)
            compare(fakeGui.opened, ["adminPassDialog"])
            fakeGui.isAdminPrivilegesEnabled = true
            compare(button.text, "Cancel privileges")
            mouseClick(button)
            verify(!fakeGui.isAdminPrivilegesEnabled)
            compare(fakeGui.opened, ["adminPassDialog"])
        }

        function test_reboots_data() {
            return [ { tag: "service mode", button: "serviceModeButton", dialog: "serviceModeDialog",
                       title: "Reboot in service mode", code: 0, privilegedCode: 0 },
                     { tag: "screen test", button: "screenTestButton", dialog: "screenTestDialog",
                       title: "Reboot for screen test", code: 4, privilegedCode: 5 } ]
        }
        function test_reboots(data) {
            var section = createTemporaryObject(sectionComponent, page)
            var dialog = findChild(page, data.dialog)
            verify(dialog)
            compare(dialog.title, data.title)
            compare(dialog.applyText, "Reboot")
            mouseClick(findChild(section, data.button))
            verify(dialog.visible)
            tryCompare(dialog, "scale", 1, 10000)
            var field = findChild(dialog, "passwordField")
            field.text = "Tirmel=4"
            verify(!findChild(dialog, "applyButton").enabled)
            compare(fakeCommon.codes, [])
            field.text = page.defaultPassword
            mouseClick(findChild(dialog, "applyButton"))
            compare(fakeCommon.codes, [data.code])
            tryCompare(dialog, "visible", false, 10000)

            fakeGui.isAdminPrivilegesEnabled = true
            mouseClick(findChild(section, data.button))
            compare(fakeCommon.codes, [data.code, data.privilegedCode])
            verify(!dialog.visible)
        }

        function test_newPasswordRules_data() {
            return [ { tag: "all four kinds, 8", text: "Abcdef1!", ok: true },
                     { tag: "15 characters", text: "Abcdefghijkl1#x", ok: true },
                     { tag: "16 characters", text: "Abcdefghijkl1#xy", ok: false },
                     { tag: "7 characters", text: "Abcde1!", ok: false },
                     { tag: "no lower case", text: "ABCDEF1!", ok: false },
                     { tag: "no upper case", text: "abcdef1!", ok: false },
                     { tag: "no digit", text: "Abcdefg!", ok: false },
                     { tag: "no special", text: "Abcdefg1", ok: false },
                     { tag: "other sign only", text: "Abcdef1@", ok: false },
                     { tag: "tilde", text: "Abcdef1~", ok: true },
                     { tag: "hash", text: "Abcdef1#", ok: true },
                     { tag: "dollar", text: "Abcdef1$", ok: true },
                     { tag: "percent", text: "Abcdef1%", ok: true },
                     { tag: "ampersand", text: "Abcdef1&", ok: true },
                     { tag: "question mark", text: "Abcdef1?", ok: true },
                     { tag: "equals", text: "Abcdef1=", ok: true },
                     { tag: "double quote", text: "Abcdef1\"", ok: true },
                     { tag: "space", text: "Abcdef1 ", ok: true },
                     { tag: "Cyrillic letters are not Latin", text: "Пароль1!A", ok: false },
                     { tag: "empty", text: "", ok: false } ]
        }
        function test_newPasswordRules(data) {
            var section = createTemporaryObject(sectionComponent, page)
            compare(section.isAcceptablePassword(data.text), data.ok)
        }

        function test_changeThePassword() {
            var section = createTemporaryObject(sectionComponent, page)
            var current = findChild(section, "currentPassword")
            var fresh = findChild(section, "newPassword")
            var confirm = findChild(section, "confirmPassword")
            var save = findChild(section, "savePassword")
            verify(!fresh.enabled && !confirm.enabled)
            current.text = "Tirmel=33"
            verify(!fresh.enabled)
            current.text = page.defaultPassword
            verify(fresh.enabled && confirm.enabled)
            fresh.text = "Watch#Keep9"
            confirm.text = "Watch#Keep8"
            verify(!save.enabled)
            confirm.text = "Watch#Keep9"
            verify(save.enabled)
            mouseClick(save)
            var dialog = findChild(page, "changeDialog")
            verify(dialog.visible)
            compare(dialog.title, "Confirm password change")
            compare(dialog.applyText, "Change")
            tryCompare(dialog, "scale", 1, 10000)
            mouseClick(findChild(dialog, "applyButton"))
            compare(strip.texts, ["Password changed"])
            compare(current.text, "")
            compare(fresh.text, "")
            compare(confirm.text, "")
            compare(PasswordController.passwordCheck(".zomjjusxQkvk", "Watch#Keep9"), 1)
            compare(PasswordController.passwordCheck(".zomjjusxQkvk", page.defaultPassword), 0)
        }

        function test_aFailedChangeSaysSoAndKeepsTheEntries() {
            var section = createTemporaryObject(sectionComponent, page, { controller: fullDisk })
            findChild(section, "currentPassword").text = "anything"
            findChild(section, "newPassword").text = "Watch#Keep9"
            findChild(section, "confirmPassword").text = "Watch#Keep9"
            mouseClick(findChild(section, "savePassword"))
            var dialog = findChild(page, "changeDialog")
            tryCompare(dialog, "scale", 1, 10000)
            mouseClick(findChild(dialog, "applyButton"))
            compare(strip.texts, ["Password change error!"])
            compare(findChild(section, "newPassword").text, "Watch#Keep9")
            compare(PasswordController.passwordCheck(".zomjjusxQkvk", page.defaultPassword), 1)
        }

        function test_withoutAControllerNothingUnlocks() {
            var section = createTemporaryObject(sectionComponent, page, { controller: null })
            findChild(section, "currentPassword").text = page.defaultPassword
            verify(!findChild(section, "newPassword").enabled)
            compare(strip.texts, ["Incorrect password!"])
        }

        function test_texts() {
            var section = createTemporaryObject(sectionComponent, page)
            compare(findChild(section, "attention").text,
                    "ATTENTION: You can't reset password! Save it, print it and store it in a safe place.")
        }
    }
}

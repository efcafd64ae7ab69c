import QtQuick 2.15
import "../Controls"
import ".."

// Entry of the service password. Every change of the text while the dialog is shown asks the
// password controller; "Apply" (and Return) works only while the answer is "correct". Without a
// controller, or when the password file cannot be read, no text is correct.
DialogBlank {
    id: root

    property string title: ""
    property string applyText: qsTranslate("PasswordDialog", "Apply")
    property string cancelText: qsTranslate("PasswordDialog", "Cancel")
    property bool cancelEnabled: true
    // The published controller and the settings page's information strip; pages and tests may
    // give others.
    property var controller: typeof PasswordController !== "undefined" ? PasswordController : null
    property var infoTarget: typeof SettingsModel !== "undefined" ? SettingsModel : null
    // The last answer: 1 correct, 0 not correct, -1 no answer (no controller, unreadable file).
    property int checkResult: 0
    readonly property bool correct: checkResult === 1
    readonly property bool textShown: field.echoMode === TextInput.Normal
    signal apply()
    signal cancel()

    function check() {
        if (!visible)
            return
        var answer = controller ? controller.passwordCheck(".zomjjusxQkvk", field.text) : -1
        checkResult = answer === 1 ? 1 : answer === 0 ? 0 : -1
        if (checkResult === -1 && infoTarget)
            infoTarget.showInfo(qsTranslate("PasswordDialog", "Incorrect password!"))
    }
    function tryApply() {
        if (visible && correct)
            apply()
    }

    objectName: "passwordDialog"
    Keys.onReturnPressed: tryApply()
    Keys.onEnterPressed: tryApply()

    onOpenedChanged: {
        if (opened) {
            // After the base has taken the focus for the dialog itself.
            Qt.callLater(function() {
                // Closed and gone by then on a busy machine: nothing to focus.
                if (root && root.opened)
                    field.forceActiveFocus()
            })
        } else {
            field.focus = false
        }
    }
    onVisibleChanged: {
        if (visible)
            return
        field.text = ""
        field.echoMode = TextInput.Password
        checkResult = 0
    }

    content: Column {
        width: parent ? parent.width : 0
        spacing: 12 * sdkView.sf

        DialogTitle {
            id: titleText
            text: root.title
            // Tall enough for a finger to take the dialog on a touch screen.
            MouseArea {
                objectName: "dragArea"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: Math.max(parent.height, styles.touchTarget)
                drag.target: root
                drag.minimumX: 0
                drag.minimumY: 0
                drag.maximumX: root.parent ? root.parent.width - root.width : 0
                drag.maximumY: root.parent ? root.parent.height - root.height : 0
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8 * sdkView.sf
            TextEditZintra {
                id: field
                objectName: "passwordField"
                width: 220 * sdkView.sf
                echoMode: TextInput.Password
                onTextChanged: root.check()
                Keys.onReturnPressed: root.tryApply()
                Keys.onEnterPressed: root.tryApply()
            }
            ImageButton {
                objectName: "showButton"
                width: Math.max(24 * sdkView.sf, styles.touchTarget)
                height: width
                source: root.textShown ? "qrc:/common/icons/Common/Visible_full.svg"
                                       : "qrc:/common/icons/Common/Visible_off.svg"
                color: styles.controls.colorDialogText
                onClicked: field.echoMode = root.textShown ? TextInput.Password : TextInput.Normal
            }
            ConfirmIcon {
                objectName: "confirmIcon"
                confirmed: root.correct
            }
        }
        Row {
            id: buttons
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12 * sdkView.sf
            readonly property real whole: 2 * 100 * sdkView.sf + spacing
            ButtonDialogZintra {
                objectName: "applyButton"
                width: root.cancelEnabled ? (buttons.whole - buttons.spacing) / 2 : buttons.whole
                text: root.applyText
                enabled: root.correct
                onClicked: root.tryApply()
            }
            ButtonDialogZintra {
                objectName: "cancelButton"
                visible: root.cancelEnabled
                width: (buttons.whole - buttons.spacing) / 2
                text: root.cancelText
                onClicked: root.cancel()
            }
        }
    }
}

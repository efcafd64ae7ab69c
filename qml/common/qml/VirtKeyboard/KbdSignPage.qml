import QtQuick 2.15

// A page of signs: two full rows, then the page key, seven signs and backspace, then close,
// "abc", a sign, space, a sign and enter. Each sign sends Qt's key code for it (0 without one).
KbdPage {
    id: page

    property var signRows: [[], [], []]
    property string pageKey: ""
    property string bottomLeft: ""
    property string bottomRight: ""
    property bool enterRepeats: false

    component SignKey: KbdKey {
        objectName: "key_" + text
        unit: page.unit
        height: page.rowHeight
        code: page.codeOf(text)
        onSend: page.tap(code, text)
    }

    Column {
        anchors.fill: parent

        Repeater {
            model: 2
            Row {
                id: signRow
                readonly property var signs: page.signRows[index]
                anchors.horizontalCenter: parent.horizontalCenter
                Repeater {
                    model: signRow.signs
                    SignKey { text: modelData }
                }
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            KbdKey {
                objectName: "key_page"
                unit: page.unit; height: page.rowHeight; span: 1.5
                special: true
                text: page.pageKey
                fontSize: 13
                onSend: page.tap(0, text)
            }
            Repeater {
                model: page.signRows[2]
                SignKey { text: modelData }
            }
            KbdBackspaceKey { keyPage: page }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            KbdKey {
                objectName: "key_close"
                unit: page.unit; height: page.rowHeight; span: 1.25
                special: true
                label: "\u2715"
                code: Qt.Key_Escape
                onSend: page.tap(code, text)
            }
            KbdKey {
                objectName: "key_abc"
                unit: page.unit; height: page.rowHeight; span: 1.25
                special: true
                text: "abc"
                fontSize: 13
                onSend: page.tap(0, text)
            }
            SignKey { text: page.bottomLeft }
            KbdSpaceKey { keyPage: page; span: page.columns - 6 }
            SignKey { text: page.bottomRight }
            KbdKey {
                objectName: "key_enter"
                unit: page.unit; height: page.rowHeight; span: 1.5
                special: true
                repeating: page.enterRepeats
                label: "\u21b5"
                code: Qt.Key_Return
                onSend: page.tap(code, "")
            }
        }
    }
}

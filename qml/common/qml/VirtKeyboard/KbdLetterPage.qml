import QtQuick 2.15

// A letter page: three rows of letters ([letter, key code, what a hold types]), shift and
// backspace around the third, then close, "?123", "/", language, space, "." and enter.
KbdPage {
    id: page

    property var letterRows: [[], [], []]
    property string spaceLabel: ""

    Column {
        anchors.fill: parent

        Repeater {
            model: 2
            Row {
                id: letterRow
                readonly property var letters: page.letterRows[index]
                anchors.horizontalCenter: parent.horizontalCenter
                Repeater {
                    model: letterRow.letters
                    KbdLetterKey { keyPage: page; letter: modelData }
                }
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            KbdKey {
                objectName: "key_shift"
                unit: page.unit; height: page.rowHeight; span: 1.5
                special: true
                checked: page.shifted
                label: "\u21e7"
                onSend: page.tap(Qt.Key_Shift, page.shifted ? "false" : "true")
            }
            Repeater {
                model: page.letterRows[2]
                KbdLetterKey { keyPage: page; letter: modelData }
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
                objectName: "key_page"
                unit: page.unit; height: page.rowHeight; span: 1.5
                special: true
                text: "?123"
                fontSize: 13
                onSend: page.tap(0, text)
            }
            KbdKey {
                objectName: "key_/"
                unit: page.unit; height: page.rowHeight
                text: "/"
                code: Qt.Key_Slash
                onSend: page.tap(code, text)
            }
            KbdKey {
                objectName: "key_language"
                unit: page.unit; height: page.rowHeight; span: 1.25
                special: true
                label: "\u21c4"
                code: 9999
                onSend: page.tap(code, "")
            }
            KbdSpaceKey { keyPage: page; span: page.columns - 7.5; label: page.spaceLabel }
            KbdKey {
                objectName: "key_."
                unit: page.unit; height: page.rowHeight
                text: "."
                code: Qt.Key_Period
                onSend: page.tap(code, text)
            }
            KbdKey {
                objectName: "key_enter"
                unit: page.unit; height: page.rowHeight; span: 1.5
                special: true
                label: "\u21b5"
                code: Qt.Key_Return
                onSend: page.tap(code, "")
            }
        }
    }
}

import QtQuick 2.15

// Backspace: at press and every 100 ms while held; the text fields act on the key code.
KbdKey {
    property Item keyPage: null

    objectName: "key_backspace"
    unit: keyPage ? keyPage.unit : 0
    height: keyPage ? keyPage.rowHeight : 0
    span: 1.5
    special: true
    repeating: true
    label: "\u232b"
    code: Qt.Key_Backspace
    onSend: if (keyPage) keyPage.tap(code, "")
}

import QtQuick 2.15

// Space: at press and every 100 ms while held.
KbdKey {
    property Item keyPage: null

    objectName: "key_space"
    unit: keyPage ? keyPage.unit : 0
    height: keyPage ? keyPage.rowHeight : 0
    repeating: true
    text: " "
    fontSize: 12
    code: Qt.Key_Space
    onSend: if (keyPage) keyPage.tap(code, text)
}

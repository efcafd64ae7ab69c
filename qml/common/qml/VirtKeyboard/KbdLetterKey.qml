import QtQuick 2.15

// A letter key of a letter page: its letter, or the capital while shift is latched.
KbdKey {
    id: letterKey

    property Item keyPage: null
    // [letter, key code, what a hold types]
    property var letter: ["", 0, ""]
    readonly property bool shifted: keyPage ? keyPage.shifted : false

    objectName: "key_" + letter[0]
    unit: keyPage ? keyPage.unit : 0
    height: keyPage ? keyPage.rowHeight : 0
    text: shifted ? letter[0].toUpperCase() : letter[0]
    code: letter[1]
    alternate: letter[2] || ""
    alternateCode: keyPage ? keyPage.codeOf(alternate) : 0
    onSend: if (keyPage) keyPage.tap(code, text)
}

import QtQuick 2.15

// The frame of a key page: 160 high, its width in units of its widest row; taps go to the model.
Item {
    id: page

    property var keyboard: null
    readonly property bool shifted: keyboard ? keyboard.isShiftPressed === true : false
    // Unscaled width; the keyboard panel takes it.
    property real keyboardWidth: 400
    property int columns: 10
    readonly property real unit: width / columns
    readonly property real rowHeight: height / 4

    implicitWidth: keyboardWidth * sdkView.sf
    implicitHeight: 160 * sdkView.sf

    function tap(code, text) {
        if (keyboard)
            keyboard.btnClicked(code, text)
    }
    // Qt's key codes of the Latin-1 signs are their code points (capitals for letters); the
    // others have none.
    function codeOf(sign) {
        if (!sign)
            return 0
        var c = sign.toUpperCase().charCodeAt(0)
        return c < 256 ? c : 0
    }
}

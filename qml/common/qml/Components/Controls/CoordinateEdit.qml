import QtQuick 2.15

// Latitude or longitude entry in one of three formats: 0 degrees and decimal minutes,
// 1 decimal degrees, 2 degrees, minutes and seconds. The field holds the digits; the unit sign
// and the hemisphere letter stand beside it, and a click on the letter flips it.
Rectangle {
    id: root

    property bool isLongitude: false
    property string coordinate: isLongitude ? "000\u00b000.000'E" : "00\u00b000.000'N"
    property int curFormatIndex: 0
    property bool readOnly: false
    readonly property int degreeDigits: isLongitude ? 3 : 2
    readonly property real limit: isLongitude ? 180 : 90
    readonly property var masks: isLongitude ? ["000\u00b000.000;0", "000.00000;0", "000\u00b000'00.00;0"]
                                             : ["00\u00b000.000;0", "00.00000;0", "00\u00b000'00.00;0"]
    readonly property var unitSigns: ["'", "\u00b0", "''"]
    readonly property string inputMask: masks[shownFormat]
    readonly property string hemisphere: letter.text
    readonly property alias fieldText: field.displayText
    property int shownFormat: 0
    signal editingFinish()

    function positiveLetter() { return isLongitude ? "E" : "N" }
    function negativeLetter() { return isLongitude ? "W" : "S" }
    function pad(n, width) {
        var t = String(n)
        while (t.length < width)
            t = "0" + t
        return t
    }
    // The digits of `text` (without sign and letter) read in format `format`, unsigned.
    function digitsValue(text, format) {
        var numbers = text.match(/[0-9]+(\.[0-9]+)?/g) || []
        var v = 0
        if (format === 1)
            v = parseFloat(numbers[0] || "0")
        else if (format === 2)
            v = parseFloat(numbers[0] || "0") + parseFloat(numbers[1] || "0") / 60
                + parseFloat(numbers[2] || "0") / 3600
        else
            v = parseFloat(numbers[0] || "0") + parseFloat(numbers[1] || "0") / 60
        return Math.min(v, limit)
    }
    // The text of an unsigned value in a format, without unit sign and letter.
    function digitsText(value, format) {
        var degrees = Math.floor(value)
        if (format === 1)
            return pad(value.toFixed(5), degreeDigits + 6)
        if (format === 2) {
            var totalSeconds = Math.floor((value - degrees) * 3600 * 100 + 1e-6) / 100
            var minutes = Math.floor(totalSeconds / 60)
            var seconds = totalSeconds - minutes * 60
            return pad(degrees, degreeDigits) + "\u00b0" + pad(minutes, 2) + "'" + pad(seconds.toFixed(2), 5)
        }
        var m = ((value - degrees) * 60).toFixed(3)
        if (parseFloat(m) >= 60) {
            degrees += 1
            m = (0).toFixed(3)
        }
        return pad(degrees, degreeDigits) + "\u00b0" + pad(m, 6)
    }
    function valueOf(text) {
        var sign = text.indexOf(negativeLetter()) >= 0 ? -1 : 1
        return sign * digitsValue(text, shownFormat)
    }
    function getDouble() {
        var v = digitsValue(field.displayText, shownFormat)
        return letter.text === negativeLetter() ? -v : v
    }
    // Splits a stored text into the field's digits and the letter.
    function show(text) {
        var last = text.length > 0 ? text.charAt(text.length - 1) : positiveLetter()
        letter.text = last === negativeLetter() ? negativeLetter() : positiveLetter()
        var digits = text.substring(0, text.length - 1)
        var signText = unitSigns[shownFormat]
        if (digits.endsWith(signText))
            digits = digits.substring(0, digits.length - signText.length)
        field.text = digits
    }
    function finish() {
        var joined = field.displayText + unitSigns[shownFormat] + letter.text
        if (joined !== coordinate) {
            coordinate = joined
            editingFinish()
        }
    }

    onCoordinateChanged: show(coordinate)
    onCurFormatIndexChanged: {
        var v = Math.abs(getDouble())
        var negative = letter.text === negativeLetter()
        shownFormat = curFormatIndex
        var digits = digitsText(v, shownFormat)
        var text = shownFormat === 1 ? String(parseFloat(v.toFixed(5))) + "\u00b0"
                                     : digits + unitSigns[shownFormat]
        field.text = digits
        coordinate = text + (negative ? negativeLetter() : positiveLetter())
    }
    Component.onCompleted: {
        shownFormat = curFormatIndex
        show(coordinate)
    }

    implicitWidth: 110 * sdkView.sf
    implicitHeight: Math.max(24 * sdkView.sf, styles.touchTarget)
    radius: 2 * sdkView.sf
    color: styles.bottomWidget.colorTextControlBackground
    border.width: field.activeFocus ? 1 : 0
    border.color: styles.bottomWidget.colorTextControlBorder
    opacity: enabled ? 1 : 0.5

    TextInput {
        id: field
        anchors.left: parent.left
        anchors.leftMargin: 4 * sdkView.sf
        anchors.right: unit.left
        anchors.verticalCenter: parent.verticalCenter
        inputMask: root.inputMask
        readOnly: root.readOnly
        validator: RegularExpressionValidator {
            regularExpression: root.shownFormat === 1
                ? (root.isLongitude ? /(0[0-9][0-9]|1[0-7][0-9])\.[0-9]{5}/ : /[0-8][0-9]\.[0-9]{5}/)
                : root.shownFormat === 2
                  ? (root.isLongitude ? /(0[0-9][0-9]|1[0-7][0-9])°[0-5][0-9]'[0-5][0-9]\.[0-9]{2}/
                                      : /[0-8][0-9]°[0-5][0-9]'[0-5][0-9]\.[0-9]{2}/)
                  : (root.isLongitude ? /(0[0-9][0-9]|1[0-7][0-9])°[0-5][0-9]\.[0-9]{3}/
                                      : /[0-8][0-9]°[0-5][0-9]\.[0-9]{3}/)
        }
        font.family: fontDroid.name
        font.pixelSize: 12 * sdkView.sf
        color: styles.bottomWidget.colorTextControlText
        selectionColor: "#21be2b"
        selectedTextColor: "white"
        onEditingFinished: root.finish()
        onActiveFocusChanged: if (!activeFocus) root.finish()
        Keys.onEscapePressed: focus = false
        KeyboardFollower {
            target: field
            readOnly: field.readOnly
        }
    }
    Text {
        id: unit
        anchors.right: letter.left
        anchors.verticalCenter: parent.verticalCenter
        text: root.unitSigns[root.shownFormat]
        font: field.font
        color: field.color
    }
    Text {
        id: letter
        objectName: "hemisphereLetter"
        anchors.right: parent.right
        anchors.rightMargin: 4 * sdkView.sf
        anchors.verticalCenter: parent.verticalCenter
        width: 14 * sdkView.sf
        horizontalAlignment: Text.AlignHCenter
        text: root.positiveLetter()
        font.family: fontBold.name
        font.bold: true
        font.pixelSize: 12 * sdkView.sf
        color: styles.bottomWidget.colorTextControlText
        MouseArea {
            anchors.fill: parent
            enabled: !root.readOnly
            onClicked: {
                letter.text = letter.text === root.positiveLetter() ? root.negativeLetter() : root.positiveLetter()
                root.finish()
            }
        }
    }
}

import QtQuick 2.15
import QtQuick.Controls 2.15

// Numeric field with "-" and "+" faces. A committed text is rounded to `decimals` and clamped
// to from..to, or, with `loop`, wrapped by the period (to - from + one last digit), so that
// an angle field from 0 to 359.9 goes on from 359.9 to 0.0 whatever its decimals.
Rectangle {
    id: root

    readonly property real unset: -10000000
    property int decimals: 1
    property real from: 0
    property real to: 1
    property real step: 1
    property real controlStep: 0.1
    property real value: unset
    property bool editable: true
    property bool wheelEnabled: true
    property bool loop: false
    property var validator: DoubleValidator {
        decimals: root.decimals
        notation: DoubleValidator.StandardNotation
        locale: "us-Us"
        bottom: root.from
        top: root.to
    }
    property string displayValue: ""
    readonly property bool inputFocus: input.activeFocus
    readonly property alias hovered: hover.containsMouse
    property alias text: input.text
    property bool rightButtonDown: false
    // The operator typed into the field since the last commit.
    property bool edited: false

    // The operator changed the value (typed, faces, wheel).
    signal valueModified()
    // The operator finished typing a value, changed or not: the same value typed again is taken
    // as it stands.
    signal valueEntered()

    function isBlank(text) {
        return text === "" || text === "." || text === "+" || text === "-"
    }
    function format(number) {
        return Number(number).toFixed(Math.max(0, decimals))
    }
    function round(number) {
        return parseFloat(format(number))
    }
    function normalize(number) {
        var n = round(number)
        if (loop) {
            var period = round(to - from + Math.pow(10, -Math.max(0, decimals)))
            if (period > 0 && (n > to || n < from))
                n = round(from + ((((n - from) % period) + period) % period))
            return n
        }
        return Math.min(to, Math.max(from, n))
    }
    // Commits a text: blank or sign-only counts as 0.
    function setValue(text) {
        var n = isBlank(String(text)) ? 0 : parseFloat(text)
        if (isNaN(n))
            n = 0
        n = normalize(n)
        displayValue = format(n)
        input.text = displayValue
        if (value !== n) {
            value = n
            valueModified()
        }
    }
    function shownNumber() {
        return isBlank(input.text) ? 0 : parseFloat(input.text)
    }
    function stepBy(delta) {
        setValue(String(round(shownNumber() + delta)))
    }
    readonly property bool atFrom: !loop && format(shownNumber()) === format(from)
    readonly property bool atTo: !loop && format(shownNumber()) === format(to)

    onValueChanged: {
        if (value === unset)
            return
        var shown = format(normalize(value))
        if (shown !== displayValue) {
            displayValue = shown
            input.text = shown
        }
    }
    Component.onCompleted: {
        if (value !== unset) {
            displayValue = format(normalize(value))
            input.text = displayValue
        }
    }

    // Room for the value between two faces a finger can hit.
    implicitWidth: Math.max(70 * sdkView.sf, 2 * styles.touchTarget + 40 * sdkView.sf)
    implicitHeight: Math.max(24 * sdkView.sf, styles.touchTarget)
    radius: 2 * sdkView.sf
    color: styles.controls.colorSpinBoxBackground
    border.width: hover.containsMouse || input.activeFocus ? 1 : 0
    border.color: styles.controls.colorBorder
    opacity: enabled ? 1 : 0.3

    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.RightButton
        onPressed: root.rightButtonDown = true
        onReleased: root.rightButtonDown = false
        onWheel: {
            if (!root.wheelEnabled || !root.editable) {
                wheel.accepted = false
                return
            }
            var fine = (wheel.modifiers & Qt.ControlModifier) || root.rightButtonDown
            var delta = fine ? root.controlStep : root.step
            root.stepBy(wheel.angleDelta.y >= 0 ? delta : -delta)
        }
    }
    ToolTip.visible: hover.containsMouse && root.decimals !== 0
    ToolTip.text: qsTranslate("SpinBoxZintra", "Press right mouse button or Ctrl to input decimal part")
    ToolTip.delay: 700

    Rectangle {
        id: minus
        objectName: "minusFace"
        visible: root.editable
        enabled: !root.isBlank(input.text) && !root.atFrom
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: Math.max(18 * sdkView.sf, styles.touchTarget)
        radius: root.radius
        opacity: enabled ? 1 : 0.5
        color: minusArea.pressed ? (root.loop ? styles.controls.colorBackgroundHighlighted
                                              : styles.controls.colorSpinBoxFacePressed)
                                 : styles.controls.colorSpinBoxFace
        Text {
            anchors.centerIn: parent
            text: "-"
            font.family: fontBold.name
            font.bold: true
            font.pixelSize: 14 * sdkView.sf
            color: styles.controls.colorButtonText
        }
        MouseArea {
            id: minusArea
            anchors.fill: parent
            onClicked: root.stepBy(-((mouse.modifiers & Qt.ControlModifier) ? root.controlStep : root.step))
        }
    }
    TextInput {
        id: input
        anchors.left: root.editable ? minus.right : parent.left
        anchors.right: root.editable ? plus.left : parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        readOnly: !root.editable
        selectByMouse: true
        validator: root.validator
        font.family: fontSemiBold.name
        font.weight: Font.DemiBold
        font.pixelSize: 12 * sdkView.sf
        color: styles.controls.colorSpinBoxText
        selectionColor: "#21be2b"
        selectedTextColor: "white"
        Keys.onPressed: {
            if (event.key === Qt.Key_Comma)
                event.accepted = true
        }
        Keys.onReturnPressed: focus = false
        Keys.onEnterPressed: focus = false
        Keys.onEscapePressed: focus = false
        onTextEdited: root.edited = true
        onActiveFocusChanged: {
            if (activeFocus)
                return
            root.setValue(text)
            if (root.edited) {
                root.edited = false
                root.valueEntered()
            }
        }
        KeyboardFollower {
            target: input
            readOnly: input.readOnly
        }
    }
    Rectangle {
        id: plus
        objectName: "plusFace"
        visible: root.editable
        enabled: !root.isBlank(input.text) && !root.atTo
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: Math.max(18 * sdkView.sf, styles.touchTarget)
        radius: root.radius
        opacity: enabled ? 1 : 0.5
        color: plusArea.pressed ? (root.loop ? styles.controls.colorBackgroundHighlighted
                                             : styles.controls.colorSpinBoxFacePressed)
                                : styles.controls.colorSpinBoxFace
        Text {
            anchors.centerIn: parent
            text: "+"
            font.family: fontBold.name
            font.bold: true
            font.pixelSize: 14 * sdkView.sf
            color: styles.controls.colorButtonText
        }
        MouseArea {
            id: plusArea
            anchors.fill: parent
            onClicked: root.stepBy((mouse.modifiers & Qt.ControlModifier) ? root.controlStep : root.step)
        }
    }
}

import QtQuick 2.15
import QtQuick.Controls 2.15
import "Controls"

// Caption, value box and slider. `valueModified` comes on every change when `live`, otherwise
// when the handle is released or a typed value is committed (Return, Enter or Escape; rounded
// to `dec` and clamped to from..to).
Item {
    id: root

    property string text: ""
    property bool showValue: true
    property string units: ""
    property real from: 0
    property real to: 100
    property real stepSize: 1
    property int dec: 0
    property real value: 0
    property bool live: false
    signal valueModified()

    function commitText(text) {
        var n = parseFloat(text)
        if (isNaN(n)) {
            valueField.text = Number(value).toFixed(dec)
            return
        }
        n = Math.min(to, Math.max(from, parseFloat(n.toFixed(dec))))
        valueField.text = n.toFixed(dec)
        if (n !== value) {
            value = n
            valueModified()
        }
    }

    // The handle a finger drags is as large as a finger needs on a touch screen.
    readonly property real handleSize: Math.max(16 * sdkView.sf, styles.touchTarget)

    implicitWidth: 300 * sdkView.sf
    implicitHeight: Math.max(24 * sdkView.sf, slider.implicitHeight)
    opacity: enabled ? 1 : 0.5

    Text {
        id: caption
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        font.family: fontBold.name
        font.bold: true
        font.pixelSize: 12 * sdkView.sf
        color: styles.bottomWidget.colorText
    }
    TextInput {
        id: valueField
        visible: root.showValue
        anchors.left: caption.right
        anchors.leftMargin: root.text !== "" ? 6 * sdkView.sf : 0
        anchors.verticalCenter: parent.verticalCenter
        width: visible ? 44 * sdkView.sf : 0
        horizontalAlignment: TextInput.AlignRight
        text: Number(root.value).toFixed(root.dec)
        selectByMouse: true
        font.family: fontSemiBold.name
        font.weight: Font.DemiBold
        font.pixelSize: 12 * sdkView.sf
        color: styles.bottomWidget.colorSliderValue
        selectionColor: "#21be2b"
        selectedTextColor: "white"
        Keys.onReturnPressed: { root.commitText(text); focus = false }
        Keys.onEnterPressed: { root.commitText(text); focus = false }
        Keys.onEscapePressed: { root.commitText(text); focus = false }
        KeyboardFollower { target: valueField }
    }
    Text {
        id: unitLabel
        visible: root.showValue && root.units !== ""
        anchors.left: valueField.right
        anchors.leftMargin: 3 * sdkView.sf
        anchors.verticalCenter: parent.verticalCenter
        text: root.units
        font: caption.font
        color: styles.bottomWidget.colorText
    }
    Slider {
        id: slider
        anchors.left: unitLabel.visible ? unitLabel.right : valueField.right
        anchors.leftMargin: 8 * sdkView.sf
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        from: root.from
        to: root.to
        stepSize: root.stepSize
        value: root.value
        live: true
        topPadding: 0
        bottomPadding: 0
        onMoved: {
            root.value = value
            if (root.live)
                root.valueModified()
        }
        onPressedChanged: if (!pressed && !root.live) root.valueModified()
        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: 4 * sdkView.sf
            radius: height / 2
            color: styles.bottomWidget.colorSliderGroove
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: parent.radius
                color: styles.bottomWidget.colorSliderFill
            }
        }
        handle: Rectangle {
            objectName: "sliderHandle"
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            implicitWidth: root.handleSize
            implicitHeight: root.handleSize
            radius: width / 2
            color: styles.bottomWidget.colorSliderHandle
            border.width: slider.hovered ? 1 : 0
            border.color: styles.bottomWidget.colorTextControlBorder
        }
    }
}

import QtQuick 2.15

// One key of the on-screen keyboard. A tap sends on release; a key with an alternate sends the
// alternate instead once held for a second (and nothing on release); a repeating key sends at
// press and every 100 ms while held.
Item {
    id: key

    property int code: 0
    property string text: ""
    property string label: text
    property int alternateCode: 0
    property string alternate: ""
    property bool repeating: false
    property bool special: false
    property bool checked: false
    property real span: 1
    property real unit: 0
    property real fontSize: 16
    readonly property bool pressed: area.pressed
    property bool held: false

    signal send(int code, string text)

    width: unit * span

    function stop() {
        holdTimer.stop()
        repeatTimer.stop()
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2 * sdkView.sf
        radius: 3 * sdkView.sf
        color: key.pressed || key.checked ? styles.virtKbdWidget.colorKeyPressed
                                          : key.special ? styles.virtKbdWidget.colorKeySpecial
                                                        : styles.virtKbdWidget.colorKey
        border.width: 1
        border.color: styles.virtKbdWidget.colorBorder

        Text {
            anchors.centerIn: parent
            width: parent.width - 4 * sdkView.sf
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: key.label
            font.family: fontSemiBold.name
            font.pixelSize: key.fontSize * sdkView.sf
            color: key.pressed || key.checked ? styles.virtKbdWidget.colorKeyTextPressed
                                              : styles.virtKbdWidget.colorKeyText
        }
        // What a hold types, small in the corner.
        Text {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 2 * sdkView.sf
            visible: key.alternate !== ""
            text: key.alternate
            font.family: fontRegular.name
            font.pixelSize: 9 * sdkView.sf
            color: styles.virtKbdWidget.colorLayoutText
        }
    }

    Timer {
        id: holdTimer
        objectName: "holdTimer"
        interval: 1000
        onTriggered: {
            key.held = true
            key.send(key.alternateCode, key.alternate)
        }
    }
    Timer {
        id: repeatTimer
        objectName: "repeatTimer"
        interval: 100
        repeat: true
        onTriggered: key.send(key.code, key.text)
    }

    MouseArea {
        id: area
        anchors.fill: parent
        onPressed: {
            key.held = false
            if (key.repeating) {
                key.send(key.code, key.text)
                repeatTimer.start()
            } else if (key.alternate !== "") {
                holdTimer.start()
            }
        }
        onReleased: {
            key.stop()
            if (!key.repeating && !key.held)
                key.send(key.code, key.text)
            key.held = false
        }
        onCanceled: {
            key.stop()
            key.held = false
        }
    }
}

import QtQuick 2.15

// Clock face for the hour (outer ring 12 and 1 to 11, inner ring "00" and 13 to 23), then,
// 200 ms after an hour is chosen, for the minutes; with `withSeconds` a seconds face follows.
// Dragged with the mouse or a finger.
Item {
    id: root

    property int hours: 0
    property int minutes: 0
    property int seconds: 0
    property bool withSeconds: false
    // 0 hours, 1 minutes, 2 seconds
    property int stage: 0
    readonly property string timeString: pad(hours) + ":" + pad(minutes)
    signal timeChosen()

    function pad(n) { return n < 10 ? "0" + n : String(n) }
    function setTimeString(text) {
        var parts = String(text).split(":")
        hours = Math.min(23, Math.max(0, parseInt(parts[0], 10) || 0))
        minutes = Math.min(59, Math.max(0, parseInt(parts[1], 10) || 0))
    }
    function reset() { stage = 0 }
    // The value under a point of the face for the present stage.
    function valueAt(x, y) {
        var cx = width / 2, cy = height / 2
        var dx = x - cx, dy = y - cy
        var angle = Math.atan2(dx, -dy)
        if (angle < 0)
            angle += 2 * Math.PI
        var r = Math.sqrt(dx * dx + dy * dy)
        if (stage === 0) {
            var h = Math.round(angle / (2 * Math.PI) * 12) % 12
            var inner = r < width * 0.3
            return inner ? (h === 0 ? 0 : h + 12) : (h === 0 ? 12 : h)
        }
        return Math.round(angle / (2 * Math.PI) * 60) % 60
    }
    function choose(x, y, released) {
        var v = valueAt(x, y)
        if (stage === 0)
            hours = v
        else if (stage === 1)
            minutes = v
        else
            seconds = v
        if (released) {
            timeChosen()
            if (stage === 0 || (stage === 1 && withSeconds))
                advance.restart()
        }
    }

    implicitWidth: 180 * sdkView.sf
    implicitHeight: 180 * sdkView.sf

    Timer {
        id: advance
        interval: 200
        onTriggered: root.stage += 1
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: styles.calendarWidget.colorClockBackground
        border.width: 1
        border.color: styles.calendarWidget.colorBorder
    }
    Repeater {
        model: root.stage === 0 ? 24 : 12
        Text {
            readonly property bool inner: root.stage === 0 && index >= 12
            readonly property real angle: (index % 12) / 12 * 2 * Math.PI
            readonly property real radius: root.width * (inner ? 0.24 : 0.4)
            x: root.width / 2 + Math.sin(angle) * radius - width / 2
            y: root.height / 2 - Math.cos(angle) * radius - height / 2
            text: root.stage === 0 ? (inner ? (index === 12 ? "00" : String(index)) : (index === 0 ? "12" : String(index)))
                                   : root.pad(index * 5)
            font.family: fontSemiBold.name
            font.pixelSize: (inner ? 10 : 13) * sdkView.sf
            color: inner ? styles.calendarWidget.colorClockInnerText : styles.calendarWidget.colorClockText
        }
    }
    Rectangle {
        id: hand
        readonly property int shown: root.stage === 0 ? root.hours % 12 * 5 : root.stage === 1 ? root.minutes : root.seconds
        readonly property real length: root.width * (root.stage === 0 && (root.hours === 0 || root.hours > 12) ? 0.24 : 0.4)
        x: root.width / 2 - width / 2
        y: root.height / 2 - length
        width: 2 * sdkView.sf
        height: length
        color: styles.calendarWidget.colorClockHand
        transform: Rotation { origin.x: hand.width / 2; origin.y: hand.length; angle: hand.shown * 6 }
    }
    MouseArea {
        anchors.fill: parent
        onPressed: root.choose(mouse.x, mouse.y, false)
        onPositionChanged: root.choose(mouse.x, mouse.y, false)
        onReleased: root.choose(mouse.x, mouse.y, true)
    }
}

import QtQuick 2.15
import "qrc:/common/qml/Components"
import "VoyageFormat.js" as Format

// One leg of the expanded voyage strip: the depth at its first waypoint hanging from the top
// and the planned speed rising from the bottom, each scaled by the voyage's largest value and
// never taller than the cell.
Item {
    id: cell

    property real depth: 0
    property real speed: 0
    property real depthScale: 0
    property real speedScale: 0
    property string depthText: ""
    property string speedText: ""
    readonly property real barHeight: Math.max(0, height - label.height)
    readonly property real depthFraction: Format.fraction(depth, depthScale)
    readonly property real speedFraction: Format.fraction(speed, speedScale)

    clip: true

    Rectangle {
        objectName: "depthBar"
        x: 1
        width: Math.max(1, cell.width / 2 - 2)
        height: cell.barHeight * cell.depthFraction
        color: styles.channelWidget.colorChannel
        border.color: styles.channelWidget.colorChannelBorder
        border.width: height > 0 ? 1 : 0
    }
    Rectangle {
        objectName: "speedBar"
        x: cell.width / 2 + 1
        y: cell.barHeight - height
        width: Math.max(1, cell.width / 2 - 2)
        height: cell.barHeight * cell.speedFraction
        color: styles.voyageWidget.colorLine
    }
    LabelZintra {
        id: label
        anchors.bottom: parent.bottom
        width: cell.width
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        font.pixelSize: styles.smallFontSize * 0.9
        color: styles.voyageWidget.colorNameText
        text: cell.depthText + " / " + cell.speedText
    }
}

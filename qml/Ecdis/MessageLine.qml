import QtQuick 2.15
import "qrc:/common/qml/Controls"

Rectangle {
    id: line
    property alias text: label.text
    property bool permanent: false

    height: label.implicitHeight + Theme.padding
    radius: Theme.radius
    color: Theme.message
    opacity: permanent ? 0.85 : 0.95
    border.width: Theme.borderWidth
    border.color: Theme.border

    Text {
        id: label
        anchors.fill: parent
        anchors.leftMargin: Theme.padding
        anchors.rightMargin: Theme.padding
        verticalAlignment: Text.AlignVCenter
        color: Theme.messageText
        font.pixelSize: Theme.smallFontSize
        wrapMode: Text.Wrap
    }
}

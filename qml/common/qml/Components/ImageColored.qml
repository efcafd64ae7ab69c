import QtQuick 2.15
import QtGraphicalEffects 1.12

// A picture tinted with one colour.
Item {
    id: root

    property alias source: picture.source
    property alias fillMode: picture.fillMode
    property alias sourceSize: picture.sourceSize
    property color color: styles.controls.colorButtonText
    property real imageScale: 1
    property real imageMargins: 0

    implicitWidth: picture.implicitWidth
    implicitHeight: picture.implicitHeight

    Image {
        id: picture
        anchors.fill: parent
        anchors.margins: root.imageMargins
        scale: root.imageScale
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        visible: false
    }
    ColorOverlay {
        anchors.fill: picture
        scale: root.imageScale
        source: picture
        color: root.color
        cached: false
    }
}

import QtQuick 2.15

// Information strip of a page: grows to its text in 200 ms, closes after `showTime` ms (3 s)
// or on a click. The same text arriving while the strip is open is ignored. Results name what
// came from media and other stations: the text is shown as it is, never as markup.
Rectangle {
    id: root

    property var target: null
    property string text: ""
    property bool opened: false
    property int showTime: 3000

    function showInfo(info) {
        if (opened && info === text)
            return
        text = info
        opened = true
        closeTimer.restart()
    }
    function hideInfo() {
        closeTimer.stop()
        opened = false
    }

    clip: true
    implicitWidth: 300 * sdkView.sf
    // A click closes it: a finger's size on a touch screen.
    height: opened ? Math.max(label.implicitHeight + 12 * sdkView.sf, styles.touchTarget) : 0
    visible: opened || height > 0
    color: styles.bottomWidget.colorInfoBackground
    Behavior on height { NumberAnimation { duration: 200 } }

    Connections {
        target: root.target
        ignoreUnknownSignals: true
        function onShowInfo(info) { root.showInfo(info) }
    }
    Timer {
        id: closeTimer
        interval: root.showTime
        onTriggered: root.opened = false
    }
    Text {
        id: label
        objectName: "infoText"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 6 * sdkView.sf
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.family: fontBold.name
        font.bold: true
        font.pixelSize: 14 * sdkView.sf
        color: styles.bottomWidget.colorInfoText
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.hideInfo()
    }
}

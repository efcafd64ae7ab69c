import QtQuick 2.15
import "qrc:/common/qml/Components"

// The message being read in a window of its own above the chart (opened with
// `sdkView.openComponentAsModal`).
Rectangle {
    id: window
    objectName: "navtexModalWindow"

    property var navtex: typeof NavtexModel !== "undefined" ? NavtexModel : null

    width: 560 * sdkView.sf
    height: 420 * sdkView.sf
    anchors.centerIn: parent
    color: styles.bottomWidget.colorBackground
    border.color: styles.controls.colorBorder

    MouseArea { anchors.fill: parent }

    LabelZintra {
        id: caption
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: styles.spacing
        text: qsTr("NAVTEX message")
    }
    ButtonZintra {
        objectName: "closeButton"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: styles.spacing
        text: qsTr("Close")
        onClicked: sdkView.closeComponentAsModal(window)
    }
    NavtexReadMessage {
        anchors.top: caption.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: styles.spacing
        navtex: window.navtex
    }
}

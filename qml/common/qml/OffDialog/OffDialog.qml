import QtQuick 2.15
import "qrc:/common/qml/Components"

// The turn-off dialog: covers the window and takes every click; reboot and turn off go to the
// host as exit requests and leave the dialog open, cancel closes it.
Item {
    id: root
    objectName: "OffDialog"

    property bool opened: false
    readonly property var common: typeof CommonModel !== "undefined" ? CommonModel : null

    function open() { opened = true }
    function close() { opened = false }
    function request(code) {
        if (common)
            common.exitApp(code)
    }

    visible: opened
    z: 1000

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onWheel: wheel.accepted = true
    }
    Rectangle {
        anchors.fill: parent
        color: "#000000"
        opacity: 0.4
    }
    Rectangle {
        objectName: "offFrame"
        anchors.centerIn: parent
        width: 650 * sdkView.sf
        height: 110 * sdkView.sf
        color: styles.bottomWidget.colorBackground
        border.width: 3
        border.color: styles.controls.colorBorder
        Text {
            id: caption
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 8 * sdkView.sf
            text: qsTr("Turn off?")
            font.family: fontBold.name
            font.bold: true
            font.pixelSize: 24 * sdkView.sf
            color: styles.bottomWidget.colorText
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: caption.bottom
            anchors.topMargin: 8 * sdkView.sf
            spacing: 30 * sdkView.sf
            Repeater {
                model: [{ name: "offReboot", text: qsTr("Reboot"), icon: "qrc:/common/icons/reset.png", code: 1 },
                        { name: "offTurnOff", text: qsTr("Turn off"), icon: "qrc:/common/icons/off.png", code: 2 },
                        { name: "offCancel", text: qsTr("Cancel"), icon: "qrc:/common/icons/cancel.png", code: -1 }]
                delegate: Rectangle {
                    objectName: modelData.name
                    signal clicked()
                    width: 180 * sdkView.sf
                    height: 44 * sdkView.sf
                    radius: 4 * sdkView.sf
                    color: area.pressed ? styles.controls.colorButtonBackgroundPressed
                                        : styles.controls.colorButtonBackground
                    onClicked: modelData.code < 0 ? root.close() : root.request(modelData.code)
                    Row {
                        anchors.centerIn: parent
                        spacing: 8 * sdkView.sf
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 30 * sdkView.sf
                            height: width
                            source: modelData.icon
                            sourceSize.width: 48
                            sourceSize.height: 48
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.text
                            font.family: fontBold.name
                            font.bold: true
                            font.pixelSize: 16 * sdkView.sf
                            color: styles.controls.colorButtonText
                        }
                    }
                    MouseArea {
                        id: area
                        anchors.fill: parent
                        onClicked: parent.clicked()
                    }
                }
            }
        }
    }
}

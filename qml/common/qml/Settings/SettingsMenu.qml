import QtQuick 2.15
import "qrc:/common/qml/Components"

// A group of the settings menu: one tile per child of the open node.
Item {
    id: root
    objectName: "settingsMenu"

    readonly property var menu: typeof SettingsModel !== "undefined" ? SettingsModel : null
    property var nodes: []

    Component.onCompleted: {
        var node = menu ? menu.getCurrentNode() : null
        var children = []
        for (var i = 0; node && i < node.getChildrenCount(); ++i)
            children.push(node.getChild(i))
        nodes = children
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: 30 * sdkView.sf
        contentHeight: tiles.implicitHeight
        clip: true
        Flow {
            id: tiles
            width: parent.width
            spacing: 20 * sdkView.sf
            Repeater {
                model: root.nodes
                delegate: Rectangle {
                    objectName: "settingsTile_" + index
                    width: 120 * sdkView.sf
                    height: width
                    radius: 4 * sdkView.sf
                    color: area.pressed ? styles.controls.colorButtonBackgroundPressed
                                        : styles.controls.colorButtonBackground
                    scale: area.containsMouse ? 1.1 : 1
                    Behavior on scale { NumberAnimation { duration: 100 } }
                    // The node's texts carry no change signal: read once.
                    Component.onCompleted: {
                        icon.source = modelData.iconSource
                        caption.text = modelData.name
                    }
                    ImageColored {
                        id: icon
                        anchors.centerIn: parent
                        width: 70 * sdkView.sf
                        height: width
                        sourceSize.width: width
                        sourceSize.height: height
                        color: styles.controls.colorButtonText
                        opacity: 0.1
                    }
                    Text {
                        id: caption
                        anchors.fill: parent
                        anchors.margins: 6 * sdkView.sf
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.family: fontBold.name
                        font.bold: true
                        font.pixelSize: 16 * sdkView.sf
                        color: styles.controls.colorButtonText
                    }
                    MouseArea {
                        id: area
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: if (root.menu) root.menu.changeNode(modelData)
                    }
                }
            }
        }
    }
}

import QtQuick 2.15

// Collapsible section: a header with the title and an arrow; a click on it flips `isColapsed`
// and the height follows in 200 ms.
Item {
    id: root

    property string title: ""
    property bool isColapsed: false
    property Component delegate: null
    property real pageMargins: 6 * sdkView.sf
    readonly property alias contentItem: loader.item

    clip: true
    implicitWidth: 300 * sdkView.sf
    height: header.height + (isColapsed ? 0 : loader.height + 2 * pageMargins)
    Behavior on height { NumberAnimation { duration: 200 } }

    Rectangle {
        id: header
        objectName: "accordionHeader"
        width: parent.width
        height: 30 * sdkView.sf
        color: styles.tableWidget.colorSectionBackground
        Image {
            id: arrow
            anchors.left: parent.left
            anchors.leftMargin: 6 * sdkView.sf
            anchors.verticalCenter: parent.verticalCenter
            width: 16 * sdkView.sf
            height: 16 * sdkView.sf
            fillMode: Image.PreserveAspectFit
            source: "qrc:/common/images/Components/" + styles.paletteString + "/Open_tree.png"
            rotation: root.isColapsed ? -90 : 0
            Behavior on rotation { NumberAnimation { duration: 200 } }
        }
        Text {
            anchors.left: arrow.right
            anchors.leftMargin: 6 * sdkView.sf
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            elide: Text.ElideRight
            font.family: fontBold.name
            font.bold: true
            font.pixelSize: 14 * sdkView.sf
            color: styles.tableWidget.colorSectionText
        }
        MouseArea {
            anchors.fill: parent
            onClicked: root.isColapsed = !root.isColapsed
        }
    }
    Loader {
        id: loader
        x: root.pageMargins
        y: header.height + root.pageMargins
        width: root.width - 2 * root.pageMargins
        sourceComponent: root.delegate
        visible: !root.isColapsed
    }
}

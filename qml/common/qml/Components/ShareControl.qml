import QtQuick 2.15
import QtQuick.Controls 2.15

// Export button that slides out the export targets (USB, chat, common export) and back.
Item {
    id: root

    property bool usbVisible: true
    property bool chatVisible: true
    property bool commonExportVisible: true
    property bool expanded: false
    readonly property string folder: "qrc:/common/images/Components/" + styles.paletteString + "/"
    readonly property real buttonSize: Math.max(30 * sdkView.sf, styles.touchTarget)

    signal usbExportClicked()
    signal chatExportClicked()
    signal commonExportClicked()

    implicitWidth: buttonSize
    implicitHeight: buttonSize
    onVisibleChanged: if (visible) expanded = false

    function qsTrExport(text) { return qsTranslate("ShareControl", text) }

    ImageButton {
        id: share
        objectName: "shareButton"
        width: root.buttonSize
        height: root.buttonSize
        source: root.folder + "share.png"
        color: styles.bottomWidget.colorBarButton
        onClicked: root.expanded = !root.expanded
        ToolTip.visible: hovered
        ToolTip.text: root.qsTrExport("Export")
    }
    Row {
        anchors.right: share.left
        anchors.rightMargin: root.expanded ? 6 * sdkView.sf : -width
        anchors.verticalCenter: share.verticalCenter
        spacing: 6 * sdkView.sf
        opacity: root.expanded ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
        Behavior on anchors.rightMargin { NumberAnimation { duration: 300 } }
        ImageButton {
            objectName: "usbExportButton"
            visible: root.usbVisible
            width: root.buttonSize
            height: root.buttonSize
            source: root.folder + "usb.png"
            color: styles.bottomWidget.colorBarButton
            onClicked: root.usbExportClicked()
            ToolTip.visible: hovered
            ToolTip.text: root.qsTrExport("USB")
        }
        ImageButton {
            objectName: "chatExportButton"
            visible: root.chatVisible
            width: root.buttonSize
            height: root.buttonSize
            source: root.folder + "chat.png"
            color: styles.bottomWidget.colorBarButton
            onClicked: root.chatExportClicked()
        }
        ImageButton {
            objectName: "commonExportButton"
            visible: root.commonExportVisible
            width: root.buttonSize
            height: root.buttonSize
            source: root.folder + "Export.png"
            color: styles.bottomWidget.colorBarButton
            onClicked: root.commonExportClicked()
        }
    }
}

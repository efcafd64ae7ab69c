import QtQuick 2.15

// Minimise, maximise and close pictures of the lower panel.
Item {
    id: root

    property bool minBtnVisible: true
    property bool maxBtnVisible: typeof Gui === "undefined" || !Gui || Gui.getApplicationType() !== 0
    property bool closeBtnVisible: true
    readonly property string folder: "qrc:/common/images/Components/" + styles.paletteString + "/"

    // The pictures are buttons: as large as a finger needs on a touch screen.
    readonly property real buttonSize: Math.max(24 * sdkView.sf, styles.touchTarget)

    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(30 * sdkView.sf, buttonSize)

    Row {
        id: row
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6 * sdkView.sf
        ImageButton {
            objectName: "minimizeButton"
            visible: root.minBtnVisible
            width: root.buttonSize
            height: width
            source: root.folder + "Minimize.png"
            color: styles.bottomWidget.colorBarButton
            onClicked: sdkView.basement.minimize()
        }
        ImageButton {
            objectName: "maximizeButton"
            visible: root.maxBtnVisible
            width: root.buttonSize
            height: width
            source: root.folder + "Maximize.png"
            color: styles.bottomWidget.colorBarButton
            onClicked: sdkView.basement.maximize()
        }
        ImageButton {
            objectName: "closeButton"
            visible: root.closeBtnVisible
            width: root.buttonSize
            height: width
            source: root.folder + "X.png"
            color: styles.bottomWidget.colorBarButton
            onClicked: sdkView.basement.close()
        }
    }
}

import QtQuick 2.15

// Every permanent message, one below the other, while there is one.
Rectangle {
    id: root

    property var model: typeof MessagesModel !== "undefined" ? MessagesModel : null
    readonly property var texts: model ? model.permanentMessagesList : []

    visible: texts.length > 0
    width: 300 * sdkView.sf
    height: column.height + 8 * sdkView.sf
    color: "transparent"

    Rectangle {
        objectName: "messageBackground"
        anchors.fill: parent
        color: styles.controls.colorMessageBackground
        opacity: 0.3
    }
    Column {
        id: column
        x: 4 * sdkView.sf
        y: 4 * sdkView.sf
        width: parent.width - 8 * sdkView.sf
        spacing: 3
        Repeater {
            model: root.texts
            Text {
                width: column.width
                text: modelData
                wrapMode: Text.WordWrap
                font.family: fontBold.name
                font.bold: true
                font.pixelSize: 16 * sdkView.sf
                color: styles.bottomWidget.colorText
            }
        }
    }
}

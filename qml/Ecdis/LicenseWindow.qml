import QtQuick 2.15
import "qrc:/common/qml/Controls"

// The licence agreement shown at start: the first licence text and a way not to see it again.
Dialog {
    id: dialog
    property var licenses: null
    // "Do not show the window" as the operator left it.
    signal doNotShowChanged(bool doNotShow)

    width: parent ? parent.width * 0.6 : 600
    height: parent ? parent.height * 0.7 : 500
    modal: true
    closePolicy: Dialog.NoAutoClose
    standardButtons: Dialog.Ok
    title: titleSource.count > 0 && titleSource.itemAt(0) ? titleSource.itemAt(0).title : ""

    Repeater {
        id: titleSource
        model: dialog.licenses
        delegate: Item { readonly property string title: model.title }
    }

    Flickable {
        id: textArea
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: doNotShow.top
        clip: true
        contentHeight: licenseText.paintedHeight
        Label {
            id: licenseText
            width: textArea.width
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignTop
            text: dialog.visible && dialog.licenses ? dialog.licenses.text(0) : ""
        }
    }
    CheckBox {
        id: doNotShow
        anchors.bottom: parent.bottom
        text: qsTranslate("korvel::ecs::gui::Gui", "Do not show the window")
        onToggled: dialog.doNotShowChanged(checked)
    }
}

import QtQuick 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"

// The licence agreement shown at start: the first licence text and a way not to see it again.
InfoDialog {
    id: dialog
    property var licenses: null
    // "Do not show the window" as the operator left it.
    signal doNotShowChanged(bool doNotShow)

    width: parent ? parent.width * 0.6 : 600
    applyText: qsTranslate("korvel::ecs::gui::Gui", "OK")
    title: titleSource.count > 0 && titleSource.itemAt(0) ? titleSource.itemAt(0).title : ""
    onApply: close()

    Repeater {
        id: titleSource
        model: dialog.licenses
        delegate: Item { readonly property string title: model.title }
    }
    Flickable {
        id: textArea
        width: parent.width
        height: dialog.parent ? dialog.parent.height * 0.5 : 400
        clip: true
        contentHeight: licenseText.paintedHeight
        LabelZintra {
            id: licenseText
            width: textArea.width
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignTop
            color: styles.controls.colorDialogText
            text: dialog.visible && dialog.licenses ? dialog.licenses.text(0) : ""
        }
    }
    CheckBoxZintra {
        id: doNotShow
        text: qsTranslate("korvel::ecs::gui::Gui", "Do not show the window")
        onClicked: dialog.doNotShowChanged(checked)
    }
}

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
    onApply: close()
    // Shown by the start rather than opened: it takes the keys itself, so that Return closes it.
    onVisibleChanged: if (visible) forceActiveFocus()

    // Whether the licences have been scanned: the dialog then shows the first document, or
    // says that none could be loaded.
    property bool loaded: false
    function read(scanned) {
        var names = licenses ? licenses.getLicensesNames() : []
        title = names.length > 0 ? names[0] : ""
        licenseText.text = licenses ? licenses.getFirstLicenseText() : ""
        loaded = loaded || scanned || names.length > 0
    }
    Component.onCompleted: read(false)
    Connections {
        target: dialog.licenses
        function onLicensesLoaded() { dialog.read(true) }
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
            textFormat: Text.PlainText
        }
    }
    CheckBoxZintra {
        id: doNotShow
        objectName: "doNotShow"
        width: parent.width
        textColor: styles.controls.colorDialogText
        text: qsTranslate("korvel::ecs::gui::Gui", "Do not show the window")
        onClicked: dialog.doNotShowChanged(checked)
    }
}

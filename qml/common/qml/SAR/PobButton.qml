import QtQuick 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"

// The POB button: sets the man-overboard mark at own ship, or, while a mark is on, asks before
// switching it off. `dialogParent` holds the confirmation (the main window's content).
SmartButtonZintra {
    id: root

    property Item dialogParent: parent
    property var model: typeof SARModel !== "undefined" ? SARModel : null
    readonly property bool active: model ? model.isMOBActive : false

    // Activation only, for the shortcut: nothing while a mark is on.
    function activate() {
        if (!model || model.isMOBActive)
            return
        if (model.isOwnShipPositionValid())
            model.activateMOB()
        else if (typeof Gui !== "undefined")
            Gui.addMessage(qsTr("Position of the vessel is required to activate POB"))
    }
    function press() {
        if (!model)
            return
        if (model.isMOBActive)
            confirmation.open()
        else
            activate()
    }

    objectName: "pobButton"
    text: "POB"
    buttonHighlighted: active
    onClicked: press()

    SimpleDialog {
        id: confirmation
        objectName: "pobConfirmation"
        parent: root.dialogParent
        title: qsTr("Deactivate POB?")
        onApply: {
            close()
            if (root.model)
                root.model.deactivateMOB()
        }
        onCancel: close()
    }
}

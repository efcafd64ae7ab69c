import QtQuick 2.15
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// Starts the anchor watch: a safety circle of the given radius around the anchor. Own ship
// refuses without a position or a heading; the dialog then stays open and says so.
DialogBlank {
    id: dialog
    objectName: "anchorWatchDialog"

    property var ownShip: null
    property var vessel: null
    property string refusal: ""
    readonly property string title: tr("Anchor watch")

    function tr(text) {
        return qsTranslate("korvel::ecs::gui::Gui", text)
    }
    function storedRadius() {
        var stored = vessel ? Number(vessel.getSetting(VesselSettings.ANCHOR_WATCH_RADIUS)) : NaN
        return isNaN(stored) || stored <= 0 ? 200 : stored
    }
    // True when the watch runs.
    function start() {
        refusal = ""
        radius.setValue(radius.text)
        if (radius.value <= 0) {
            refusal = tr("Enter a radius of 1 to 9999 m.")
            return false
        }
        if (!ownShip || !ownShip.activateAnchorWatch(radius.value)) {
            refusal = tr("The anchor watch needs own ship's position and heading.")
            return false
        }
        close()
        return true
    }

    onOpenedChanged: {
        if (!opened)
            return
        refusal = ""
        radius.value = Math.min(radius.to, Math.max(radius.from, Math.round(storedRadius())))
    }
    Keys.onReturnPressed: start()
    Keys.onEnterPressed: start()

    Column {
        width: parent.width
        spacing: styles.spacing
        DialogTitle {
            text: dialog.title
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: styles.spacing
            LabelZintra {
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.tr("Radius") + ":"
                color: styles.controls.colorDialogText
            }
            SpinBoxZintra {
                id: radius
                objectName: "anchorWatchRadius"
                from: 1
                to: 9999
                decimals: 0
                step: 10
                controlStep: 1
            }
            LabelZintra {
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.tr("m")
                color: styles.controls.colorDialogText
            }
        }
        LabelZintra {
            objectName: "anchorWatchRefusal"
            width: parent.width
            visible: dialog.refusal !== ""
            text: dialog.refusal
            color: styles.alertMostDangerousWidget.colorWarning
            wrapMode: Text.Wrap
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: styles.margin
            ButtonDialogZintra {
                objectName: "anchorWatchStart"
                text: dialog.tr("Start")
                onClicked: dialog.start()
            }
            ButtonDialogZintra {
                objectName: "anchorWatchCancel"
                text: dialog.tr("Cancel")
                onClicked: dialog.close()
            }
        }
    }
}

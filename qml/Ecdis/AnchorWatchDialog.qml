import QtQuick 2.15
import tolvek.settings 1.3
import "qrc:/common/qml/Controls"

// Starts the anchor watch: a safety circle of the given radius around the anchor. Own ship
// refuses without a position or a heading; the dialog then stays open and says so.
Dialog {
    id: dialog
    objectName: "anchorWatchDialog"

    property var ownShip: null
    property var vessel: null
    property string refusal: ""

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
        if (!radius.commit() || radius.value <= 0) {
            refusal = tr("Enter a radius of 1 to 9999 m.")
            return false
        }
        if (!ownShip || !ownShip.activateAnchorWatch(radius.value)) {
            refusal = tr("The anchor watch needs own ship's position and heading.")
            return false
        }
        accept()
        return true
    }

    title: tr("Anchor watch")
    onAboutToShow: {
        refusal = ""
        radius.value = Math.min(radius.to, Math.max(radius.from, Math.round(storedRadius())))
    }
    footer: Row {
        spacing: Theme.spacing
        padding: Theme.margin
        layoutDirection: Qt.RightToLeft
        Button {
            objectName: "anchorWatchCancel"
            text: dialog.tr("Cancel")
            onClicked: dialog.reject()
        }
        Button {
            objectName: "anchorWatchStart"
            accent: true
            text: dialog.tr("Start")
            onClicked: dialog.start()
        }
    }

    Column {
        spacing: Theme.spacing
        Row {
            spacing: Theme.spacing
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.tr("Radius") + ":"
            }
            NumberField {
                id: radius
                objectName: "anchorWatchRadius"
                from: 1
                to: 9999
                decimals: 0
                onAccepted: dialog.start()
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.tr("m")
                dim: true
            }
        }
        Label {
            objectName: "anchorWatchRefusal"
            visible: dialog.refusal !== ""
            text: dialog.refusal
            color: Theme.warning
            wrapMode: Text.Wrap
        }
    }
}

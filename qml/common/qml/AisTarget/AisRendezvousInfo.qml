import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Voyage"
import "TargetFormat.js" as Format

// The rendezvous the host found with an AIS target: where and when, the closest approach, as
// they are now, and a warning when the point lies in an unsafe area; why not, when they cannot be
// worked out now.
Rectangle {
    id: page
    objectName: "AisRendezvousInfo"

    readonly property var ais: typeof AisModel !== "undefined" ? AisModel : null
    property var info: ({})
    readonly property string noData: tr("N/D")
    signal back()

    function tr(text) { return qsTranslate("korvel::ecs::gui::Gui", text) }
    function refresh() { info = ais ? ais.getRendezvousInfo() : ({}) }

    color: styles.bottomWidget.colorBackground
    VoyageSource { id: units }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.spacing
        spacing: styles.spacing / 2

        LabelZintra {
            objectName: "rendezvousShip"
            Layout.fillWidth: true
            font.bold: true
            textFormat: Text.PlainText
            text: page.tr("Rendezvous") + " " + Format.text(page.info, "SHIP_NAME", "")
        }
        Repeater {
            model: [
                [page.tr("LAT"), Format.latitude(page.info.LAT, page.noData)],
                [page.tr("LON"), Format.longitude(page.info.LON, page.noData)],
                ["CPA", Format.distance(page.info, "CPA", units.distanceUnit, page.noData)],
                ["TCPA", Format.text(page.info, "TCPA", page.noData)],
                [page.tr("Time"), Format.text(page.info, "DateTime", page.noData)]
            ]
            delegate: LabelZintra {
                objectName: "rendezvousRow" + index
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: modelData[0] + ": " + modelData[1]
            }
        }
        LabelZintra {
            objectName: "rendezvousNote"
            Layout.fillWidth: true
            visible: text !== ""
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: Format.text(page.info, "NOTE", "")
        }
        LabelZintra {
            objectName: "rendezvousWarning"
            Layout.fillWidth: true
            visible: page.info.HAS_WARNING === true
            wrapMode: Text.WordWrap
            color: styles.alertMostDangerousWidget.colorWarning
            text: page.tr("The rendezvous point is in an unsafe area")
        }
        Item { Layout.fillHeight: true }
        // Side by side where both labels fit whole in half the row, else one under the other.
        Flow {
            id: buttons
            readonly property real share: (width - spacing) / 2
            Layout.fillWidth: true
            spacing: styles.spacing / 2
            ButtonZintra {
                objectName: "rendezvousLocation"
                width: Math.min(Math.max(implicitWidth, buttons.share), buttons.width)
                text: page.tr("Show on chart")
                onClicked: if (page.ais) page.ais.centerToRendezvous()
            }
            ButtonZintra {
                objectName: "rendezvousBack"
                width: Math.min(Math.max(implicitWidth, buttons.share), buttons.width)
                text: page.tr("Back")
                onClicked: page.back()
            }
        }
    }
}

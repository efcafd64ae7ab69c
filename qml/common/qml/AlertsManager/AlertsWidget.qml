import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// The alerts page of the bottom panel: the most dangerous alert, the list and its acknowledge
// button, and the navigational hazards behind the grounding alerts.
Rectangle {
    id: root

    property var model: (typeof AlertModel !== "undefined") ? AlertModel : null
    property bool showHazards: false

    objectName: "alertsWidget"
    color: styles.bottomWidget.colorBackground
    // The highlight belongs to this page.
    onVisibleChanged: if (!visible && model) model.clearHighlightHazard()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.padding
        spacing: styles.padding
        AlertMostDangerousView {
            objectName: "mostDangerous"
            Layout.fillWidth: true
        }
        AlertTableRect {
            id: table
            objectName: "alertTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !root.showHazards
            model: root.model
        }
        NavHazardsInfoPage {
            objectName: "navHazards"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.showHazards
            model: root.model
        }
        RowLayout {
            Layout.fillWidth: true
            AlertButtonDelegate {
                visible: !root.showHazards
                model: root.model
                row: table.selectedRow
            }
            Item { Layout.fillWidth: true }
            SmartButtonZintra {
                objectName: "hazardsButton"
                text: root.showHazards ? qsTr("Alerts") : qsTr("Hazards")
                onClicked: {
                    root.showHazards = !root.showHazards
                    if (!root.showHazards && root.model)
                        root.model.clearHighlightHazard()
                }
            }
        }
    }
}

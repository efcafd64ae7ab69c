import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// The alerts page of the bottom panel: the most dangerous alert, the list and its acknowledge
// button, and the navigational hazards behind the grounding alerts.
Rectangle {
    id: root

    property var model: (typeof AlertModel !== "undefined") ? AlertModel : null
    property bool showHazards: false
    // Opened without a height of the operator's, the panel shows this many rows of either list:
    // the hazards behind a grounding alarm (the land, the contours and areas crossed) and the
    // alerts standing together, without a drag. The same height for both, so that switching
    // between them does not move the chart. The alert's box is read as laid out and the buttons
    // by their own size: asking a layout for its implicit height lays it out, and the page's
    // height would come back into this one.
    readonly property int rowsShown: 5
    readonly property real preferredHeight: 2 * styles.padding + mostDangerous.height + 2 * styles.padding
                                            + Math.max(table.heightFor(rowsShown), hazards.heightFor(rowsShown))
                                            + hazardsButton.implicitHeight + 2

    objectName: "alertsWidget"
    color: styles.bottomWidget.colorBackground
    // The highlight belongs to this page.
    onVisibleChanged: if (!visible && model) model.clearHighlightHazard()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.padding
        spacing: styles.padding
        AlertMostDangerousView {
            id: mostDangerous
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
            id: hazards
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
                acknowledgeable: table.selectedAwaitsAcknowledgement
            }
            Item { Layout.fillWidth: true }
            SmartButtonZintra {
                id: hazardsButton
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

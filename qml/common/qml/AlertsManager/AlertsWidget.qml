import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// The alerts page of the bottom panel: the most dangerous alert, the list and its acknowledge
// button, and the navigational hazards behind the grounding alerts. In a page too low for the
// alert's box and the rows it asks for (a start that leaves the chart half the window), the box
// gives its room to the rows: the alert row above the side pages shows the same alert with its
// buttons, and the counts by kind go beside the list's buttons.
Rectangle {
    id: root

    property var model: (typeof AlertModel !== "undefined") ? AlertModel : null
    property bool showHazards: false
    // Opened without a height of the operator's, the panel shows this many rows of either list:
    // the hazards behind a grounding alarm (the land, the contours and areas crossed) and the
    // alerts standing together, without a drag. The same height for both, so that switching
    // between them does not move the chart. Every figure is known before the page's first frame
    // (the box's height from its parts, the buttons by their own size), shown or not: the panel
    // opens at its height at once, and the box is shown or not from that frame on.
    readonly property int rowsShown: 5
    readonly property real preferredHeight: 2 * styles.padding + mostDangerous.implicitHeight + 2 * styles.padding
                                            + Math.max(table.heightFor(rowsShown), hazards.heightFor(rowsShown))
                                            + hazardsButton.implicitHeight + 2
    readonly property bool boxShown: height >= preferredHeight - 1

    objectName: "alertsWidget"
    color: styles.bottomWidget.colorBackground
    // The highlight belongs to this page.
    onVisibleChanged: if (!visible && model) model.clearHighlightHazard()

    // Placed by anchors, not in the layout below: its width, and with it the wrapped message's
    // height, is then known before a frame has laid the page out.
    AlertMostDangerousView {
        id: mostDangerous
        objectName: "mostDangerous"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: styles.padding
        height: implicitHeight
        visible: root.boxShown
    }
    ColumnLayout {
        anchors.top: root.boxShown ? mostDangerous.bottom : parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: styles.padding
        spacing: styles.padding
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
            LabelZintra {
                objectName: "counts"
                visible: !root.boxShown
                text: mostDangerous.countsText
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

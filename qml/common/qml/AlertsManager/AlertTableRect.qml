import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// The alert list as a table: the icon of kind and state, kind (with "rectified" once it is over),
// identifier, message, time raised and acknowledgement, in the list's order. Each active row has
// its kind's colour; an unacknowledged active alarm flashes between that face and the plain row,
// its text legible in both; a rectified row waiting for acknowledgement keeps the plain face.
// A click selects a row, which stays with its alert when the list changes; the row of an alert
// about a target (a ship in distress, an AIS-SART, a dangerous or lost target) offers to go to it,
// as the SOS banner does.
Rectangle {
    id: root

    property var model: (typeof AlertModel !== "undefined") ? AlertModel : null
    property int selectedRow: -1
    // The chosen alert, whichever row it takes.
    property string selectedKey: ""
    // Counts the list's changes: what reads the rows follows them.
    property int revision: 0
    // The chosen alert waits for the officer's acknowledgement (a caution asks for none).
    readonly property bool selectedAwaitsAcknowledgement: {
        var kind = String(roleAt(selectedRow, 257, revision))
        return kind.length === 3 && kind.charAt(0) !== "0" && kind.charAt(2) === "0"
    }
    readonly property var columns: ["", qsTr("TYPE"), qsTr("ID"), qsTr("ALERT"), qsTr("TIME"), qsTr("ACK")]
    readonly property var widths: [0.06, 0.14, 0.1, 0.46, 0.14, 0.1]
    // The style's flash phase: the rows flash with the alert row, never against it.
    property bool blink: styles.flashOn
    // A row is what a finger touches: 9 mm on a touch screen.
    readonly property real rowHeight: Math.max(styles.controlHeight, styles.touchTarget)

    // The height that shows the header and `rows` rows.
    function heightFor(rows) { return styles.headerHeight + rows * rowHeight }
    function roleAt(row, role, revision) {
        return model && row >= 0 && row < model.rowCount() ? model.data(model.index(row, 0), role) : undefined
    }
    function choose(row) { selectedRow = row }
    onSelectedRowChanged: selectedKey = selectedRow >= 0 ? String(roleAt(selectedRow, 263)) : ""

    color: styles.tableWidget.colorBackground

    AlertSource { id: format; model: null }
    Connections {
        target: root.model
        ignoreUnknownSignals: true
        function onModelReset() {
            var row = -1
            for (var i = 0; root.selectedKey !== "" && i < root.model.rowCount() && row < 0; ++i)
                if (String(root.roleAt(i, 263)) === root.selectedKey)
                    row = i
            root.selectedRow = row
            ++root.revision
        }
        function onDataChanged() { ++root.revision }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Row {
            objectName: "header"
            Layout.fillWidth: true
            Layout.preferredHeight: styles.headerHeight
            Repeater {
                model: root.columns
                Rectangle {
                    width: root.width * root.widths[index]
                    height: styles.headerHeight
                    color: styles.tableWidget.colorHeaderBackground
                    LabelZintra {
                        anchors.centerIn: parent
                        text: modelData
                        color: styles.tableWidget.colorHeaderText
                    }
                }
            }
        }
        ListViewZintra {
            id: list
            objectName: "rows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.model
            delegate: Rectangle {
                id: row
                objectName: "alertListRow"
                // priority, state, acknowledged
                readonly property string kind: String(alertDataRole)
                readonly property int priority: Number(kind.charAt(0))
                readonly property bool unacknowledged: kind.charAt(2) === "0"
                readonly property bool rectified: kind.charAt(1) === "3"
                readonly property bool alarm: priority === 2 || priority === 3
                // The kind's face, or in the off phase of a flashing alarm the plain row.
                readonly property bool lit: !rectified && (!(alarm && unacknowledged) || root.blink)
                readonly property color plain: index % 2 ? styles.tableWidget.colorRowBackgroundSecond
                                                         : styles.tableWidget.colorRowBackgroundFirst
                readonly property color textColor: lit ? styles.textOn(color) : styles.tableWidget.colorText
                readonly property var cells: [rectified ? qsTr("%1, rectified").arg(format.priorityText(priority))
                                                        : format.priorityText(priority),
                    alertIdRole, alertTextRole,
                    format.timeText(alertRaisedTimeRole), alertIsAcknoledgedRole ? "\u2713" : ""]
                width: list.width
                height: root.rowHeight
                color: lit ? format.priorityColor(priority) : plain
                Row {
                    // On the plain row: the icon has the kind's colour itself.
                    Rectangle {
                        width: root.width * root.widths[0]
                        height: row.height
                        color: row.plain
                        AlertIconDelegate {
                            anchors.fill: parent
                            value: row.kind
                        }
                    }
                    Repeater {
                        model: row.cells
                        LabelZintra {
                            width: root.width * root.widths[index + 1]
                            height: row.height
                            leftPadding: styles.padding
                            // The alert's text leaves room for the button to its target.
                            rightPadding: index === 2 && targetButton.visible ? targetButton.width + styles.padding : 0
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            text: modelData
                            color: row.textColor
                        }
                    }
                }
                TapArea {
                    anchors.fill: parent
                    onTapped: root.choose(index)
                }
                // At the end of the alert's text: its target selected and the chart centred on it.
                ButtonZintra {
                    id: targetButton
                    objectName: "alertTargetButton"
                    visible: alertTargetRole === true
                    x: root.width * (root.widths[0] + root.widths[1] + root.widths[2] + root.widths[3]) - width
                       - styles.padding / 2
                    anchors.verticalCenter: parent.verticalCenter
                    // A finger's size on a touch screen.
                    implicitWidth: Math.max(styles.touchTarget, Math.min(row.height - 4, 36 * sdkView.sf))
                    implicitHeight: implicitWidth
                    ImageColored {
                        anchors.centerIn: parent
                        width: 20 * sdkView.sf
                        height: width
                        source: "qrc:/common/images/Components/Day/Location.png"
                        color: targetButton.hovered ? styles.controls.colorButtonTextPressed : styles.controls.colorButtonText
                    }
                    onClicked: {
                        root.choose(index)
                        if (root.model)
                            root.model.showTarget(index)
                    }
                }
                SelectionFrame { visible: index === root.selectedRow }
            }
        }
    }
}

import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"

// The chart objects behind the grounding alerts, most urgent first, kept up to date while shown;
// a click shows one on the chart.
Rectangle {
    id: root

    property var model: (typeof AlertModel !== "undefined") ? AlertModel : null
    property var hazards: []
    property int selectedRow: -1
    readonly property var widths: [0.3, 0.5, 0.2]
    readonly property real rowHeight: styles.controlHeight

    // The height that shows the header, `rows` rows and the buttons.
    function heightFor(rows) {
        return styles.headerHeight + rows * rowHeight + refreshButton.implicitHeight + 2 * styles.padding
    }

    function refresh() {
        hazards = model ? model.getAlertHazards() : []
        selectedRow = -1
    }
    function priorityText(p) {
        switch (Number(p)) {
        case 1: return qsTr("Alarm")
        case 2: return qsTr("Warning")
        case 3: return qsTr("Caution")
        case 4: return qsTr("Emergency alarm")
        }
        return qsTr("N/D")
    }

    color: styles.tableWidget.colorBackground
    onVisibleChanged: if (visible) refresh()
    Component.onCompleted: if (visible) refresh()
    // The grounding check found other hazards, or none: the list follows while shown, so that
    // it never names hazards the chart no longer marks; a highlight of a row gone goes too.
    Connections {
        target: root.model
        ignoreUnknownSignals: true
        function onHazardsChanged() {
            if (!root.visible)
                return
            var highlighted = root.selectedRow >= 0
            root.refresh()
            if (highlighted || root.hazards.length === 0)
                root.model.clearHighlightHazard()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Row {
            Layout.fillWidth: true
            Repeater {
                model: [qsTr("Object"), qsTr("Information"), qsTr("Priority")]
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
            objectName: "hazards"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.hazards
            delegate: Rectangle {
                id: row
                readonly property var cells: [modelData.name, modelData.info, root.priorityText(modelData.alertPriority)]
                readonly property bool selected: index === root.selectedRow
                width: list.width
                height: root.rowHeight
                color: selected ? styles.tableWidget.colorRowBackgroundHighlighted
                                                  : index % 2 ? styles.tableWidget.colorRowBackgroundSecond
                                                              : styles.tableWidget.colorRowBackgroundFirst
                Row {
                    Repeater {
                        model: row.cells
                        LabelZintra {
                            width: root.width * root.widths[index]
                            height: row.height
                            leftPadding: styles.padding
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            text: modelData
                            color: row.selected ? styles.tableWidget.colorTextHighlighted : styles.tableWidget.colorText
                        }
                    }
                }
                TapArea {
                    anchors.fill: parent
                    onTapped: {
                        root.selectedRow = index
                        root.model.highlightHazard(index)
                    }
                }
                SelectionFrame { visible: selected }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: styles.padding
            SmartButtonZintra {
                id: refreshButton
                objectName: "refreshHazards"
                text: qsTr("Refresh")
                onClicked: root.refresh()
            }
            SmartButtonZintra {
                objectName: "clearHighlight"
                text: qsTr("Clear")
                enabled: root.model !== null
                onClicked: {
                    root.selectedRow = -1
                    root.model.clearHighlightHazard()
                }
            }
        }
    }
}

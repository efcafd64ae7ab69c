import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import HelpMethods 1.0

// The event marks of one waypoint of the edited route (route widget mode 7): placed at the
// chart's centre or on the chart with the route tool, edited in place.
Rectangle {
    id: page

    readonly property var editor: typeof RoutesEditModel !== "undefined" ? RoutesEditModel : null
    readonly property var events: typeof RoutesEventModel !== "undefined" ? RoutesEventModel : null
    readonly property var chartWindow: typeof sdkView !== "undefined" && sdkView && sdkView.window
                                       && typeof sdkView.window.activateState === "function" ? sdkView.window : null
    readonly property int waypoint: events ? events.waypointIndex : -1
    property var selectedRows: []
    signal requestWidgetMode(int mode)

    HelpMethods { id: units }

    function toggle(row) {
        var rows = selectedRows.slice()
        var at = rows.indexOf(row)
        if (at >= 0)
            rows.splice(at, 1)
        else
            rows.push(row)
        selectedRows = rows
    }

    color: styles.sideWidget.colorBackground
    enabled: !editor || !editor.isBusy
    onVisibleChanged: {
        if (visible && chartWindow)
            chartWindow.activateState(2)
    }

    Connections {
        target: page.events
        ignoreUnknownSignals: true
        function onSelectPoint(index) { page.selectedRows = [index]; list.positionViewAtIndex(index, ListView.Contain) }
        function onModelReset() { page.selectedRows = [] }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.padding
        spacing: styles.padding

        LabelZintra {
            objectName: "title"
            text: page.editor && page.waypoint >= 0 ? page.editor.getWpName(page.waypoint) : ""
        }
        RowLayout {
            Layout.fillWidth: true
            LabelZintra { Layout.preferredWidth: 28 * sdkView.sf; text: qsTr("№") }
            LabelZintra { Layout.preferredWidth: 90 * sdkView.sf; text: qsTr("LAT") }
            LabelZintra { Layout.preferredWidth: 96 * sdkView.sf; text: qsTr("LON") }
            LabelZintra { Layout.fillWidth: true; text: qsTr("DESCRIPTION") }
            LabelZintra {
                objectName: "notification"
                Layout.preferredWidth: 120 * sdkView.sf
                text: qsTr("NOTIFICATION FOR") + "\n(" + units.unitDistanceLabel() + ") (" + qsTr("min") + ")"
            }
            Item { Layout.preferredWidth: 24 * sdkView.sf }
        }
        ListViewZintra {
            id: list
            objectName: "markList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.events
            delegate: Rectangle {
                width: list.width
                implicitHeight: 24 * sdkView.sf
                color: page.selectedRows.indexOf(index) >= 0 ? styles.controls.colorBackgroundHighlighted : "transparent"
                RowLayout {
                    anchors.fill: parent
                    spacing: 0
                    RouteTableCell { Layout.preferredWidth: 28 * sdkView.sf; text: index + 1; onClicked: page.toggle(index) }
                    RouteTableCell {
                        objectName: "lat"
                        Layout.preferredWidth: 90 * sdkView.sf
                        text: latRole
                        editable: true
                        onAccepted: page.events.setRouteEventData(index, "latRole", text)
                    }
                    RouteTableCell {
                        objectName: "lon"
                        Layout.preferredWidth: 96 * sdkView.sf
                        text: lonRole
                        editable: true
                        onAccepted: page.events.setRouteEventData(index, "lonRole", text)
                    }
                    RouteTableCell {
                        objectName: "description"
                        Layout.fillWidth: true
                        text: descriptionRole
                        editable: true
                        onAccepted: page.events.setRouteEventData(index, "descriptionRole", text)
                    }
                    RouteTableCell {
                        objectName: "distance"
                        Layout.preferredWidth: 60 * sdkView.sf
                        text: units.checkDistanceRead(distAlarmRole).toFixed(2)
                        editable: true
                        validator: DoubleValidator { bottom: 0; top: 999; decimals: 2; notation: DoubleValidator.StandardNotation }
                        onAccepted: {
                            var v = parseFloat(text)
                            page.events.setRouteEventData(index, "distAlarmRole", units.checkDistanceWrite(v))
                        }
                    }
                    RouteTableCell {
                        objectName: "time"
                        Layout.preferredWidth: 60 * sdkView.sf
                        text: timeAlarmRole
                        editable: true
                        validator: IntValidator { bottom: 0; top: 99999 }
                        onAccepted: page.events.setRouteEventData(index, "timeAlarmRole", parseInt(text))
                    }
                    ButtonZintra {
                        objectName: "centre"
                        implicitWidth: 24 * sdkView.sf
                        text: "\u25CE"
                        onClicked: page.events.centerOnRouteEvent(index)
                    }
                }
                SelectionFrame { visible: page.selectedRows.indexOf(index) >= 0 }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            ButtonZintra {
                objectName: "createEvent"
                text: qsTr("Create event")
                enabled: page.waypoint >= 0
                onClicked: page.events.btnCreatePointClicked()
            }
            ButtonZintra {
                objectName: "deleteEvent"
                text: qsTr("Delete event")
                enabled: page.selectedRows.length > 0
                onClicked: { page.events.btnDeletePointsClicked(page.selectedRows); page.selectedRows = [] }
            }
            ButtonZintra {
                objectName: "back"
                text: qsTr("Back")
                onClicked: { if (page.editor) page.editor.stopEventMarkEdit(); page.requestWidgetMode(1) }
            }
        }
    }
}

import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"
import HelpMethods 1.0

// The route planning page (route widget mode 1): the edited route's waypoints, edited in place
// or on the chart with the route tool, which is on while the page is shown.
Rectangle {
    id: page

    readonly property var editor: typeof RoutesEditModel !== "undefined" ? RoutesEditModel : null
    readonly property var printer: typeof PrintController !== "undefined" ? PrintController : null
    readonly property var chartWindow: typeof sdkView !== "undefined" && sdkView && sdkView.window
                                       && typeof sdkView.window.activateState === "function" ? sdkView.window : null
    readonly property bool editing: !!editor && editor.isEditing() && revision >= 0
    property int revision: 0
    property int currentRow: -1
    property var selectedRows: []
    property bool multiSelect: false
    // Asks the route widget for another page: 0 list, 5 check settings, 6 hazards, 7 event
    // marks, 9 print, 11 schedule.
    signal requestWidgetMode(int mode)

    function rowsToEdit() {
        return selectedRows.length > 0 ? selectedRows : (currentRow >= 0 ? [currentRow] : [])
    }
    function select(row) {
        currentRow = row
        if (!multiSelect) {
            selectedRows = [row]
            return
        }
        var rows = selectedRows.slice()
        var at = rows.indexOf(row)
        if (at >= 0)
            rows.splice(at, 1)
        else
            rows.push(row)
        rows.sort(function(a, b) { return a - b })
        selectedRows = rows
    }
    function edit(role, value) {
        if (editor)
            editor.wpDataNewValue(rowsToEdit(), role, value)
    }
    function checkRoute() {
        var off = editor ? editor.getOffCheckSettings() : []
        if (off.length > 0) {
            excludedText.text = off.join("\n")
            excludedDialog.open()
        } else if (editor) {
            editor.btnCheckRouteClicked()
        }
    }

    color: styles.sideWidget.colorBackground
    enabled: !editor || !editor.isBusy

    onVisibleChanged: {
        if (chartWindow) {
            if (visible)
                chartWindow.activateState(2)
            else
                chartWindow.deactivateState()
        }
    }

    Connections {
        target: page.editor
        ignoreUnknownSignals: true
        function onRouteLoaded() { ++page.revision; nameField.text = page.editor.editRouteName() }
        function onCancelEditRouteSignal() { ++page.revision; page.selectedRows = []; page.currentRow = -1 }
        function onSelectWp(index) { page.select(index); table.positionViewAtIndex(index, ListView.Contain) }
    }

    HelpMethods { id: units }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.padding
        spacing: styles.padding

        RowLayout {
            Layout.fillWidth: true
            TextEditZintra {
                id: nameField
                objectName: "routeName"
                Layout.fillWidth: true
                maximumLength: 40
                placeholderText: qsTr("Route name")
                // Latin and Cyrillic letters, digits, "_", "-" and space: a name of Latin
                // letters, digits and "_" alone can be sent to other stations.
                onTextEdited: {
                    var kept = text.replace(/[^A-Za-z\u0400-\u04FF0-9_\- ]/g, "")
                    if (kept !== text)
                        text = kept
                }
                text: page.editor && page.editing ? page.editor.editRouteName() : ""
                onActiveFocusChanged: if (!activeFocus && page.editor && page.editing) page.editor.setEditRouteName(text)
            }
            LabelZintra {
                objectName: "fullDistance"
                text: qsTr("DISTANCE: ") + (page.editor ? Number(page.editor.fullDistance).toFixed(2) : "0.00")
                      + " " + qsTr("NM")
            }
            BusyIndicatorRoute { running: !!page.editor && page.editor.isBusy }
        }

        // Column headings, in the order of the cells below.
        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            Repeater {
                model: ["", "", qsTr("№"), qsTr("LAT"), qsTr("LON"), qsTr("TURNING") + " (" + units.unitSmallDistanceLabel() + ")",
                        qsTr("XTD PORT"), qsTr("XTD STB"), qsTr("SPEED") + " (" + units.unitVesselSpeedLabel() + ")", qsTr("LEG GEOMETRY"), qsTr("LEG DIST"),
                        qsTr("LEG BEARING"), qsTr("CURRENT"), qsTr("WP NAME")]
                delegate: LabelZintra {
                    Layout.preferredWidth: page.columnWidths[index] * sdkView.sf
                    Layout.fillWidth: index === 13
                    font.pixelSize: 10 * sdkView.sf
                    elide: Text.ElideRight
                    text: modelData
                }
            }
        }

        ListViewZintra {
            id: table
            objectName: "waypointTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.editor
            delegate: RoutePlaningRow {
                width: table.width
                planner: page
                shown: units
            }
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 6
            ButtonZintra { objectName: "createWp"; text: qsTr("Create WP"); enabled: page.editing; onClicked: page.editor.btnCreateWpClicked() }
            ButtonZintra {
                objectName: "deleteWp"
                text: qsTr("Delete WP")
                enabled: page.editing && page.rowsToEdit().length > 0
                onClicked: { page.editor.btnDeleteWpClicked(page.rowsToEdit()); page.selectedRows = []; page.currentRow = -1 }
            }
            ButtonZintra {
                objectName: "select"
                text: qsTr("Select")
                checkable: true
                checked: page.multiSelect
                onClicked: page.multiSelect = checked
            }
            ButtonZintra { objectName: "checkRoute"; text: qsTr("Check route"); enabled: page.editing && table.count > 1; onClicked: page.checkRoute() }
            ButtonZintra { objectName: "calculateXtd"; text: qsTr("Calculate XTD"); enabled: page.editing && table.count > 1; onClicked: xtdDialog.open() }
            ButtonZintra { objectName: "schedule"; text: qsTr("Schedule"); enabled: page.editing; onClicked: page.requestWidgetMode(11) }
            ButtonZintra {
                objectName: "print"; text: qsTr("Print"); enabled: page.editing && !!page.printer
                onClicked: {
                    page.printer.prevMode = 1
                    page.printer.prepareRouteToPrint()
                    page.requestWidgetMode(9)
                }
            }
            ButtonZintra {
                objectName: "eventMarks"
                text: qsTr("Event marks")
                enabled: page.editing && page.currentRow >= 0
                onClicked: { page.editor.startEventMarkEdit(page.currentRow); page.requestWidgetMode(7) }
            }
            ButtonZintra { objectName: "checkSettings"; text: qsTr("Check settings"); enabled: page.editing; onClicked: page.requestWidgetMode(5) }
            ButtonZintra {
                objectName: "save"
                text: qsTr("Save")
                enabled: page.editing && nameField.text.length > 0 && table.count > 1
                // A refused save keeps the edit open, and its page with it.
                onClicked: {
                    page.editor.setEditRouteName(nameField.text)
                    page.editor.btnSaveEditRouteClicked()
                    if (!page.editor.isEditing())
                        page.requestWidgetMode(0)
                }
            }
            ButtonZintra {
                objectName: "cancel"
                text: qsTr("Cancel")
                enabled: page.editing
                onClicked: {
                    if (page.editor.btnCancelEditRouteClicked())
                        page.requestWidgetMode(0)
                }
            }
        }
    }

    readonly property var columnWidths: [24, 24, 28, 86, 92, 60, 60, 60, 50, 50, 56, 56, 40, 80]

    SimpleDialog {
        id: xtdDialog
        objectName: "xtdDialog"
        title: qsTr("Calculate route XTD?")
        applyText: qsTr("Yes")
        onApply: {
            close()
            page.editor.calculateXTD()
        }
        onCancel: close()
    }
    SimpleDialog {
        id: excludedDialog
        objectName: "excludedDialog"
        title: qsTr("Attention! Excluded from the audit:")
        applyText: qsTr("Check")
        onApply: {
            close()
            page.editor.btnCheckRouteClicked()
        }
        onCancel: close()
        LabelZintra { id: excludedText; objectName: "excludedText"; width: parent.width; wrapMode: Text.WordWrap }
    }
}

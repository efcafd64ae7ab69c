import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// Route exchange (route widget mode 8): the routes received from other stations or those sent
// to them, one list at a time. A received route waiting for the officer is received into the
// route store or rejected; either way its sender is told. One the store refused stays "Not
// stored yet" until the store takes it.
Rectangle {
    id: page

    // The exchange model; a test gives a stand-in.
    property var transfer: typeof RoutesTransferModel !== "undefined" ? RoutesTransferModel : null
    readonly property var list: typeof RoutesListModel !== "undefined" ? RoutesListModel : null
    readonly property bool received: !transfer || transfer.isReceivedPage
    property int currentRow: -1
    property int currentStatus: -2
    readonly property bool waiting: received && currentRow >= 0 && currentRow < table.count && currentStatus === 0
    readonly property var columnWidths: [170, 60, 130, 90, 110, 130, 30]
    signal requestWidgetMode(int mode)

    function statusText(status) {
        switch (status) {
        case 0: return qsTr("Waiting")
        case 1: return qsTr("Received")
        case 2: return qsTr("Reject")
        case 3: return qsTr("Not compatible")
        case 4: return qsTr("Error")
        case 5: return qsTr("No responce")
        case 6: return qsTr("Not stored yet")
        default: return qsTr("N/D")
        }
    }
    function refreshStatus() {
        var row = table.itemAtIndex(currentRow)
        currentStatus = row ? row.status : -2
    }
    function receiveRoute() {
        var uid = transfer.isRouteExistInSystem(currentRow)
        if (uid === "") {
            transfer.acceptRoute(currentRow)
            refreshStatus()
            return
        }
        existDialog.row = currentRow
        existDialog.uid = uid
        existDialog.open()
    }

    color: styles.sideWidget.colorBackground
    onCurrentRowChanged: refreshStatus()

    Connections {
        target: page.transfer
        ignoreUnknownSignals: true
        function onModelReset() { page.currentRow = -1; page.refreshStatus() }
        function onRowsInserted() { page.currentRow = -1; page.refreshStatus() }
        function onRowsRemoved() { page.currentRow = -1; page.refreshStatus() }
        function onDataChanged() { page.refreshStatus() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.padding
        spacing: styles.padding

        ComboBoxZintra {
            id: listChoice
            objectName: "listChoice"
            model: [qsTr("RECEIVED"), qsTr("SENT")]
            currentIndex: page.received ? 0 : 1
            onActivated: if (page.transfer) page.transfer.isReceivedPage = (index === 0)
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            Repeater {
                model: [qsTr("NAME"), qsTr("VERSION"), qsTr("DATE CHANGE"),
                        page.received ? qsTr("SENDER") : qsTr("RECEIVER"), qsTr("STATUS"),
                        page.received ? qsTr("RECEIVED") : qsTr("SENT"), ""]
                delegate: LabelZintra {
                    Layout.preferredWidth: page.columnWidths[index] * sdkView.sf
                    Layout.fillWidth: index === 0
                    font.pixelSize: 10 * sdkView.sf
                    elide: Text.ElideRight
                    text: modelData
                }
            }
        }

        ListViewZintra {
            id: table
            objectName: "transferTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.transfer
            delegate: Rectangle {
                id: row
                objectName: "transferRow" + index
                readonly property int status: StatusRole
                width: table.width
                height: 24 * sdkView.sf
                color: index === page.currentRow ? styles.controls.colorBackgroundHighlighted : "transparent"
                TapArea { anchors.fill: parent; onTapped: page.currentRow = index }
                RowLayout {
                    anchors.fill: parent
                    spacing: 0
                    LabelZintra {
                        objectName: "name"
                        Layout.fillWidth: true
                        Layout.preferredWidth: page.columnWidths[0] * sdkView.sf
                        elide: Text.ElideRight
                        text: (page.received && IsMonitoredRole ? "(M) " : "") + (RouteNameRole || "")
                    }
                    LabelZintra {
                        Layout.preferredWidth: page.columnWidths[1] * sdkView.sf
                        text: RouteVersionRole !== undefined ? RouteVersionRole : ""
                    }
                    LabelZintra {
                        Layout.preferredWidth: page.columnWidths[2] * sdkView.sf
                        text: RouteTimeChangedRole || ""
                    }
                    LabelZintra {
                        objectName: "station"
                        Layout.preferredWidth: page.columnWidths[3] * sdkView.sf
                        text: (page.received ? SenderNameRole : ReceiverNameRole) || ""
                    }
                    LabelZintra {
                        objectName: "status"
                        Layout.preferredWidth: page.columnWidths[4] * sdkView.sf
                        text: page.statusText(StatusRole)
                    }
                    LabelZintra {
                        Layout.preferredWidth: page.columnWidths[5] * sdkView.sf
                        text: (page.received ? TimeReceivedRole : TimeSentRole) || ""
                    }
                    TableButtonZintra {
                        objectName: "deleteRow"
                        Layout.preferredWidth: page.columnWidths[6] * sdkView.sf
                        source: "qrc:/common/images/Components/" + styles.paletteString + "/X.png"
                        rowSelected: index === page.currentRow
                        onClicked: page.transfer.removeRoute(index)
                    }
                }
                SelectionFrame { visible: index === page.currentRow }
            }
        }

        ShowInfoZintra { objectName: "info"; Layout.fillWidth: true; target: page.list }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: styles.spacing
            ButtonZintra {
                objectName: "receive"; text: qsTr("Receive route")
                visible: page.received; enabled: page.waiting
                onClicked: page.receiveRoute()
            }
            ButtonZintra {
                objectName: "reject"; text: qsTr("Reject route")
                visible: page.received; enabled: page.waiting
                onClicked: { page.transfer.rejectRoute(page.currentRow); page.refreshStatus() }
            }
            ButtonZintra {
                objectName: "clear"; text: qsTr("Clear table"); enabled: table.count > 0
                onClicked: page.transfer.removeAllRoutes()
            }
            ButtonZintra { objectName: "back"; text: qsTr("Back"); onClicked: page.requestWidgetMode(0) }
        }
    }

    DialogBlank {
        id: existDialog
        objectName: "existDialog"
        property int row: -1
        property string uid: ""
        function choose(mode) {
            close()
            page.transfer.acceptRoute(row, uid, mode)
            page.refreshStatus()
        }
        // The name is the officer's: a free one offered.
        function askName() {
            close()
            nameDialog.row = row
            nameDialog.uid = uid
            nameField.text = page.transfer.suggestedRouteName(row)
            nameDialog.open()
        }
        Column {
            width: parent.width
            spacing: 12 * sdkView.sf
            DialogTitle { text: qsTr("The route already exists.\nSave?") }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12 * sdkView.sf
                ButtonDialogZintra { objectName: "cancelButton"; text: qsTr("Cancel"); onClicked: existDialog.close() }
                ButtonDialogZintra { objectName: "overwriteButton"; text: qsTr("Overwrite"); onClicked: existDialog.choose(1) }
                ButtonDialogZintra { objectName: "newNameButton"; text: qsTr("Save with a new name"); onClicked: existDialog.askName() }
            }
        }
    }

    SimpleDialog {
        id: nameDialog
        objectName: "newNameDialog"
        property int row: -1
        property string uid: ""
        // Why the name cannot be taken; "" when it can.
        readonly property string refusal: page.transfer ? page.transfer.routeNameRefusal(nameField.text) : ""
        title: qsTr("Save the received route as:")
        applyText: qsTr("Save")
        applyEnabled: refusal === ""
        onApply: {
            close()
            page.transfer.acceptRoute(row, uid, 2, nameField.text)
            page.refreshStatus()
        }
        onCancel: close()

        TextEditZintra {
            id: nameField
            objectName: "newRouteName"
            width: parent.width
            maximumLength: 40
        }
        LabelZintra {
            objectName: "nameRefusal"
            width: parent.width
            visible: text !== ""
            wrapMode: Text.WordWrap
            text: nameDialog.refusal
        }
    }
}

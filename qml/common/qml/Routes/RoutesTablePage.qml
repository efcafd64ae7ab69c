import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"
import HelpMethods 1.0

// The route list (route widget mode 0): one row per stored route with its check state, the
// actions on the chosen route and the ways to the other route pages.
Rectangle {
    id: page

    readonly property var list: typeof RoutesListModel !== "undefined" ? RoutesListModel : null
    readonly property var printer: typeof PrintController !== "undefined" ? PrintController : null
    readonly property var voyage: typeof VoyageProcessor !== "undefined" ? VoyageProcessor : null
    readonly property bool voyageActive: !!voyage && voyage.isVoyageActivated
    readonly property bool voyageStarting: !!voyage && voyage.isVoyageStatusProcessing
    property int currentRow: -1
    property bool checking: false
    readonly property bool hasRoute: !!list && currentRow >= 0 && currentRow < table.count
    readonly property var transfer: typeof RoutesTransferModel !== "undefined" ? RoutesTransferModel : null
    readonly property var nodes: typeof DeviceNodeSettingsModel !== "undefined" ? DeviceNodeSettingsModel : null
    readonly property bool exchangeEnabled: !!list && list.isRoute450TransferLogicEnabled
    // Whether a route sensor is configured, asked again whenever the page is shown.
    property bool routeSensor: false
    // Asks the route widget for another page: 1 editor, 2 import, 3 export, 8 route exchange,
    // 9 print.
    signal requestWidgetMode(int mode)

    function refreshRouteSensor() {
        routeSensor = !!transfer && transfer.isActiveRouteSensor()
    }
    // Only a name of Latin letters, digits and underscores travels to other stations.
    function openReceivers() {
        if (!list.isValidRouteNameByIndex(currentRow)) {
            info.showInfo(qsTr("The name of route may contain only Latin letters, numbers and underscores.\nPlease rename the route prior to sending."))
            return
        }
        receiversDialog.row = currentRow
        receiversDialog.receivers = nodes ? nodes.getNodeNamesAndSfies() : transfer.receiversNames
        receiversDialog.open()
    }
    function routeName(row) {
        return list ? list.getRouteNameByIndex(row) : ""
    }
    // "Activate": at once for a clear route, after a question for an unchecked or dangerous one
    // and for one with legs that have no cross-track limit to monitor.
    function activate() {
        if (!list)
            return
        if (voyageActive) {
            list.btnDeactivateRouteClicked()
            return
        }
        var status = list.getRouteCheckStatus(currentRow)
        if (status < 0)
            return
        var noLimits = list.hasLegsWithoutXtdLimits(currentRow)
        if (status === 0 && !noLimits) {
            startVoyage(currentRow)
            return
        }
        var title = qsTr("Route") + " \"" + routeName(currentRow) + "\""
        if (status !== 0)
            title += " " + (status === 1 ? qsTr("not checked.") : qsTr("dangerous."))
        if (noLimits)
            title += "\n" + qsTr("Legs without XTD limits: no cross-track alarm on them.")
        activateDialog.row = currentRow
        activateDialog.title = title + "\n" + qsTr("Continue?")
        activateDialog.open()
    }
    function startVoyage(row) {
        if (!list.btnActivateRouteClicked(row))
            info.showInfo(qsTr("An internal error occured during route activating"))
    }
    function checkRoute() {
        var off = list ? list.getOffCheckSettings(currentRow) : []
        if (off.length > 0) {
            excludedDialog.row = currentRow
            excludedText.text = off.join("\n")
            excludedDialog.open()
        } else if (list) {
            list.btnCheckRouteClicked(currentRow)
        }
    }
    function statusIcon(status) {
        switch (status) {
        case 1: return "\u2714"
        case 2: case 3: return "\u25B2"
        case 4: return "\u26A0"
        default: return "?"  // not checked yet
        }
    }

    function statusColor(status) {
        switch (status) {
        case 1: return styles.voyageWidget.colorNameText
        case 2: return "orange"
        case 3: return styles.voyageWidget.colorWarning
        case 4: return styles.voyageWidget.colorAlarm
        default: return styles.controls.colorText
        }
    }

    color: styles.sideWidget.colorBackground
    onVisibleChanged: if (visible) refreshRouteSensor()
    Component.onCompleted: refreshRouteSensor()

    // The rows a selection and the open questions refer to follow the routes when rows come and
    // go above them (an import, a received route, the store's load); a removed route is no row.
    function followRows(moved) {
        currentRow = moved(currentRow)
        for (var i = 0; i < rowHolders.length; ++i)
            rowHolders[i].row = moved(rowHolders[i].row)
        if (list)
            list.exportRouteId = moved(list.exportRouteId)
    }
    readonly property var rowHolders: [receiversDialog, activateDialog, excludedDialog, deleteDialog, etdPicker]

    Connections {
        target: page.list
        ignoreUnknownSignals: true
        function onStartCheckRoute() { page.checking = true }
        function onStopCheckRoute() { page.checking = false }
        function onRowsInserted(parent, first, last) {
            page.followRows(function(row) { return row >= first ? row + last - first + 1 : row })
        }
        function onRowsRemoved(parent, first, last) {
            page.followRows(function(row) { return row > last ? row - (last - first + 1) : row >= first ? -1 : row })
        }
        function onModelReset() { page.followRows(function(row) { return -1 }) }
    }

    HelpMethods { id: units }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.padding
        spacing: styles.padding

        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            Repeater {
                model: [qsTr("CHK"), qsTr("NAME"), qsTr("Ver."), qsTr("FROM"), qsTr("TO"),
                        qsTr("DISTANCE") + " (" + units.unitDistanceLabel() + ")",
                        qsTr("ETD"), qsTr("ETA"), qsTr("SHOW")]
                delegate: LabelZintra {
                    Layout.preferredWidth: page.columnWidths[index] * sdkView.sf
                    Layout.fillWidth: index === 1
                    font.pixelSize: 10 * sdkView.sf
                    elide: Text.ElideRight
                    text: modelData
                }
            }
        }

        ListViewZintra {
            id: table
            objectName: "routeTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.list
            delegate: Rectangle {
                id: row
                objectName: "routeRow" + index
                width: table.width
                height: 24 * sdkView.sf
                color: index === page.currentRow ? styles.controls.colorBackgroundHighlighted : "transparent"
                TapArea { anchors.fill: parent; onTapped: page.currentRow = index }
                RowLayout {
                    anchors.fill: parent
                    spacing: 0
                    LabelZintra {
                        objectName: "status"
                        Layout.preferredWidth: page.columnWidths[0] * sdkView.sf
                        horizontalAlignment: Text.AlignHCenter
                        color: page.statusColor(DangerRole)
                        text: page.statusIcon(DangerRole)
                        SequentialAnimation on opacity {
                            running: DangerRole === 4
                            loops: Animation.Infinite
                            NumberAnimation { to: 0.2; duration: 500 }
                            NumberAnimation { to: 1; duration: 500 }
                        }
                    }
                    RouteTableCell {
                        objectName: "name"; Layout.fillWidth: true; Layout.preferredWidth: page.columnWidths[1] * sdkView.sf
                        text: NameRole; onClicked: page.currentRow = index
                    }
                    RouteTableCell {
                        Layout.preferredWidth: page.columnWidths[2] * sdkView.sf
                        text: VersionRole; onClicked: page.currentRow = index
                    }
                    RouteTableCell {
                        objectName: "from"; Layout.preferredWidth: page.columnWidths[3] * sdkView.sf
                        text: FromRole !== undefined ? FromRole : ""; onClicked: page.currentRow = index
                    }
                    RouteTableCell {
                        objectName: "to"; Layout.preferredWidth: page.columnWidths[4] * sdkView.sf
                        text: ToRole !== undefined ? ToRole : ""; onClicked: page.currentRow = index
                    }
                    RouteTableCell {
                        objectName: "distance"; Layout.preferredWidth: page.columnWidths[5] * sdkView.sf
                        text: units.checkDistanceRead(DistanceRole).toFixed(2)
                        onClicked: page.currentRow = index
                    }
                    RouteTableCell {
                        objectName: "etd"; Layout.preferredWidth: page.columnWidths[6] * sdkView.sf
                        text: EtdRole
                        onClicked: {
                            page.currentRow = index
                            etdPicker.row = index
                            etdPicker.open()
                        }
                    }
                    RouteTableCell {
                        objectName: "eta"; Layout.preferredWidth: page.columnWidths[7] * sdkView.sf
                        text: EtaRole; onClicked: page.currentRow = index
                    }
                    CheckBoxZintra {
                        objectName: "shown"
                        Layout.preferredWidth: page.columnWidths[8] * sdkView.sf
                        checked: ShowRole
                        onClicked: {
                            if (checked)
                                page.list.btnShowRouteClicked(index)
                            else
                                page.list.btnHideRouteClicked(index)
                            checked = Qt.binding(function() { return ShowRole })
                        }
                    }
                }
                SelectionFrame { visible: index === page.currentRow }
            }
        }

        ShowInfoZintra { id: info; objectName: "info"; Layout.fillWidth: true; target: page.list }

        RowLayout {
            Layout.fillWidth: true
            BusyIndicatorRoute { running: page.checking }
            Flow {
                Layout.fillWidth: true
                spacing: styles.spacing
                layoutDirection: Qt.RightToLeft
                ButtonZintra {
                    objectName: "activate"
                    text: page.voyageStarting ? qsTr("Processing...") : page.voyageActive ? qsTr("Deactivate") : qsTr("Activate")
                    enabled: !page.voyageStarting && (page.voyageActive || page.hasRoute)
                    onClicked: page.activate()
                }
                ButtonZintra {
                    objectName: "check"; text: qsTr("Check route")
                    enabled: page.hasRoute && !page.checking; onClicked: page.checkRoute()
                }
                ButtonZintra {
                    objectName: "delete"; text: qsTr("Delete"); enabled: page.hasRoute
                    onClicked: {
                        deleteDialog.row = page.currentRow
                        deleteDialog.title = qsTr("Delete route") + " \"" + page.routeName(page.currentRow) + "\"?"
                        deleteDialog.open()
                    }
                }
                ButtonZintra {
                    objectName: "edit"; text: qsTr("Edit"); enabled: page.hasRoute
                    onClicked: page.list.btnEditRouteClicked(page.currentRow)
                }
                ButtonZintra { objectName: "create"; text: qsTr("Create"); enabled: !!page.list; onClicked: page.list.btnCreateRouteClicked() }
                ButtonZintra {
                    objectName: "charts"; text: qsTr("Charts by route"); enabled: page.hasRoute
                    onClicked: page.list.btnChartsByRouteClicked(page.currentRow)
                }
                ButtonZintra {
                    objectName: "print"; text: qsTr("Print"); enabled: !!page.printer && table.count > 0
                    onClicked: {
                        page.printer.prevMode = 0
                        page.printer.prepareRouteListToPrint()
                        page.requestWidgetMode(9)
                    }
                }
                ButtonZintra {
                    objectName: "sendToStations"; text: qsTr("Send to stations")
                    visible: page.exchangeEnabled && page.routeSensor
                    enabled: page.hasRoute && !!page.transfer
                    onClicked: page.openReceivers()
                }
                ButtonZintra {
                    id: exchangeButton
                    objectName: "exchange"; text: qsTr("Route exchange")
                    visible: page.exchangeEnabled
                    // Calls the officer while a received route waits: a frame around it flashes
                    // with the console's flash phase; the button itself, its label too, stays
                    // as legible as any.
                    readonly property bool blinking: page.exchangeEnabled && !!page.transfer
                                                     && page.transfer.isWaitingReceivedRoute
                    onClicked: page.requestWidgetMode(8)
                    Rectangle {
                        objectName: "exchangeCall"
                        anchors.fill: parent
                        anchors.margins: -3 * sdkView.sf
                        radius: 3 * sdkView.sf
                        color: "transparent"
                        border.width: styles.focusWidth
                        border.color: styles.bottomWidget.colorText
                        visible: exchangeButton.blinking && styles.flashOn
                    }
                }
                ButtonZintra {
                    objectName: "export"; text: qsTr("Export"); enabled: page.hasRoute
                    onClicked: { page.list.exportRouteId = page.currentRow; page.requestWidgetMode(3) }
                }
                ButtonZintra { objectName: "import"; text: qsTr("Import"); onClicked: page.requestWidgetMode(2) }
            }
        }
    }

    // Each as wide as its heading at least ("SHOW" over the check boxes).
    readonly property var columnWidths: [24, 120, 36, 150, 150, 90, 110, 110, 40]

    ReceiversListDialog {
        id: receiversDialog
        objectName: "receiversDialog"
        property int row: -1
        receivers: page.transfer ? page.transfer.receiversNames : []
        onSend: {
            close()
            page.transfer.sendRouteToReceivers(row, sfis, zipped)
        }
        onCancel: close()
    }
    SimpleDialog {
        id: activateDialog
        objectName: "activateDialog"
        property int row: -1
        applyText: qsTr("Yes")
        onApply: {
            close()
            page.startVoyage(row)
        }
        onCancel: close()
    }
    SimpleDialog {
        id: excludedDialog
        objectName: "excludedDialog"
        property int row: -1
        title: qsTr("Attention! Excluded from the audit:")
        applyText: qsTr("Check")
        onApply: {
            close()
            page.list.btnCheckRouteClicked(row)
        }
        onCancel: close()
        LabelZintra { id: excludedText; objectName: "excludedText"; width: parent.width; wrapMode: Text.WordWrap }
    }
    SimpleDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        property int row: -1
        applyText: qsTr("Delete")
        onApply: {
            close()
            page.list.btnDeleteRouteClicked(row)
        }
        onCancel: close()
    }
    SimpleDialog {
        id: etdPicker
        objectName: "etdPicker"
        property int row: -1
        title: qsTr("ETD")
        applyText: qsTr("OK")
        onVisibleChanged: if (visible) etdField.text = Qt.formatDateTime(new Date(), "yyyy-MM-dd hh:mm")
        onCancel: close()
        onApply: {
            close()
            var chosen = new Date(etdField.text.replace(" ", "T"))
            var seconds = Math.floor(chosen.getTime() / 60000) * 60
            if (isFinite(seconds) && seconds > 0)
                page.list.setRouteEtd(row, seconds)
        }
        TextEditZintra {
            id: etdField
            objectName: "etdText"
            width: parent.width
            inputMask: "9999-99-99 99:99"
        }
    }
}

import QtQuick 2.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"

// The chart-data widget: a title bar and one page, chosen by `mode`.
Rectangle {
    id: widget

    property int mode: 0
    // The page models, from the context unless a test gives others.
    property var senc: typeof SencModel !== "undefined" ? SencModel : null
    property var tree: typeof SencTreeModel !== "undefined" ? SencTreeModel : null
    property var updates: typeof SencUpdateListModel !== "undefined" ? SencUpdateListModel : null
    property var records: typeof UpdateRecordsModel !== "undefined" ? UpdateRecordsModel : null
    property var journal: typeof JournalModel !== "undefined" ? JournalModel : null
    property var logbook: typeof LogbookModel !== "undefined" ? LogbookModel : null
    property var masterRole: typeof MasterSlaveHandler !== "undefined" ? MasterSlaveHandler : null
    property var common: typeof CommonModel !== "undefined" ? CommonModel : null
    property var tables: typeof TableViewManager !== "undefined" ? TableViewManager : null
    readonly property bool master: masterRole ? masterRole.isMaster : true
    readonly property string dateFormat: common && typeof common.getDateFormat === "function"
                                         ? common.getDateFormat() : "dd.MM.yyyy"
    readonly property alias page: loader.item
    readonly property alias info: infoLine
    readonly property alias exportDialog: exportDialog
    readonly property bool reportLoading: senc ? senc.isReportLoading : false

    color: styles.bottomWidget.colorBackground

    function tr(text) {
        return qsTranslate("korvel::ecs::gui::SencWidgetModel", text)
    }
    function titleOf(m) {
        switch (m) {
        case 0: return tr("Charts collection")
        case 1: return tr("Install ENC")
        case 3: return tr("Install certificate")
        case 4: return tr("Installation logbook")
        case 5: return tr("ENC Update Status Report")
        case 6: return updates ? updates.cellName() : ""
        default: return currentTitle
        }
    }

    // Mode 7 keeps the title it finds.
    property string currentTitle: ""
    onModeChanged: currentTitle = titleOf(mode)
    Component.onCompleted: currentTitle = titleOf(mode)

    Rectangle {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        // High enough for its button to be a finger's size on a touch screen.
        height: Math.max(styles.headerHeight, styles.touchTarget + styles.spacing)
        color: styles.bottomWidget.colorHeader
        Text {
            id: titleText
            objectName: "sencTitle"
            anchors.left: parent.left
            anchors.leftMargin: styles.margin
            anchors.verticalCenter: parent.verticalCenter
            text: widget.currentTitle
            textFormat: Text.PlainText
            font.pixelSize: styles.titleFontSize
            font.bold: true
            color: styles.bottomWidget.colorText
        }
        ButtonZintra {
            objectName: "reportButton"
            anchors.right: parent.right
            anchors.rightMargin: styles.spacing
            anchors.verticalCenter: parent.verticalCenter
            height: parent.height - styles.spacing
            visible: widget.mode === 0
            text: widget.tr("Report")
            onClicked: {
                widget.mode = 5
                if (widget.senc)
                    widget.senc.btnReportClicked(false)
            }
        }
        ButtonZintra {
            objectName: "exportButton"
            anchors.right: parent.right
            anchors.rightMargin: styles.spacing
            anchors.verticalCenter: parent.verticalCenter
            height: parent.height - styles.spacing
            visible: widget.mode === 4 || (widget.mode === 5 && !widget.reportLoading)
            text: widget.tr("Export")
            onClicked: widget.openExport()
        }
    }

    Loader {
        id: loader
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: titleBar.bottom
        anchors.bottom: infoLine.top
        anchors.margins: styles.spacing
        sourceComponent: [collection, installEnc, collection, installCert, journalPage, reportPage, updateList,
                          updateRecords][widget.mode] || collection
    }

    // The removable media offered for an export of the journal (mode 4) or the report (mode 5).
    function openExport() {
        exportDialog.listModel = logbook && typeof logbook.getExportMedia === "function" ? logbook.getExportMedia() : []
        exportDialog.clearSelection()
        exportDialog.open()
    }
    function exportTo(path) {
        if (mode === 4 && page)
            page.exportTo(path)
        else if (mode === 5 && senc)
            senc.exportReport(path)
    }

    Component {
        id: collection
        ENCS_Page {
            senc: widget.senc
            tree: widget.tree
            master: widget.master
            dateFormat: widget.dateFormat
            columnWidths: widget.tables
            onOpenMode: widget.mode = mode
        }
    }
    Component {
        id: installEnc
        Install_Enc_Page {
            senc: widget.senc
            tree: widget.tree
            onBack: widget.mode = 0
        }
    }
    Component {
        id: installCert
        Install_Cert_page {
            senc: widget.senc
            onBack: widget.mode = 0
            onShowInfo: infoLine.show(text)
        }
    }
    Component {
        id: journalPage
        InstallResultPage {
            journal: widget.journal
            onBack: widget.mode = 0
            onShowInfo: infoLine.show(text)
        }
    }
    Component {
        id: reportPage
        ReportPage {
            senc: widget.senc
            onBack: widget.mode = 0
        }
    }
    Component {
        id: updateList
        AllEncUpadteList {
            updates: widget.updates
            master: widget.master
            installing: widget.senc ? widget.senc.isInstalling : false
            onBack: widget.mode = 0
            onOpenMode: widget.mode = mode
            onShowInfo: infoLine.show(text)
        }
    }
    Component {
        id: updateRecords
        EncUpdateInfoPage {
            records: widget.records
            onBack: widget.mode = 6
        }
    }

    ListDialog {
        id: exportDialog
        objectName: "sencExportDialog"
        title: widget.tr("Select a device to export:")
        applyText: widget.tr("Export")
        isApplyEnabledOnEmptyList: false
        onApply: {
            close()
            if (selectedItems.length > 0)
                widget.exportTo(listModel[selectedItems[0]])
        }
        onCancel: close()
    }

    // The information line: each result text for 3 s.
    ShowInfoZintra {
        id: infoLine
        objectName: "sencInfoLine"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        function show(value) { showInfo(value) }
    }

    Connections {
        target: widget.senc
        function onShowInfo(text) { infoLine.show(text) }
        function onReportReceived(isValidReport) {
            if (!isValidReport)
                infoLine.show(widget.tr("The report could not be compiled."))
        }
    }
}

import QtQuick 2.15
import "qrc:/common/qml/Components"

// The chart-data widget: a title bar and one page, chosen by `mode`.
Rectangle {
    id: widget

    property int mode: 0
    // The page models, from the context unless a test gives others.
    property var senc: typeof SencModel !== "undefined" ? SencModel : null
    property var tree: typeof SencTreeModel !== "undefined" ? SencTreeModel : null
    property var updates: typeof SencUpdateListModel !== "undefined" ? SencUpdateListModel : null
    property var masterRole: typeof MasterSlaveHandler !== "undefined" ? MasterSlaveHandler : null
    property var common: typeof CommonModel !== "undefined" ? CommonModel : null
    property var tables: typeof TableViewManager !== "undefined" ? TableViewManager : null
    readonly property bool master: masterRole ? masterRole.isMaster : true
    readonly property string dateFormat: common && typeof common.getDateFormat === "function"
                                         ? common.getDateFormat() : "dd.MM.yyyy"
    readonly property alias page: loader.item
    readonly property alias info: infoLine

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
        height: styles.headerHeight
        color: styles.bottomWidget.colorHeader
        Text {
            id: titleText
            objectName: "sencTitle"
            anchors.left: parent.left
            anchors.leftMargin: styles.margin
            anchors.verticalCenter: parent.verticalCenter
            text: widget.currentTitle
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
            // LATER(chart data report): ask SencModel.btnReportClicked(false) for the page.
            onClicked: widget.mode = 5
        }
    }

    Loader {
        id: loader
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: titleBar.bottom
        anchors.bottom: infoLine.top
        anchors.margins: styles.spacing
        sourceComponent: widget.mode === 0 ? collection : widget.mode === 1 ? installEnc : placeholder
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
    // LATER(certificates and chart records): the pages of modes 3 to 7.
    Component {
        id: placeholder
        Item {
            LabelZintra {
                anchors.centerIn: parent
                color: styles.bottomWidget.colorTextDisabled
                text: qsTranslate("korvel::ecs::gui::Gui", "Not available")
            }
            ButtonZintra {
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                text: widget.tr("Back")
                onClicked: widget.mode = 0
            }
        }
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

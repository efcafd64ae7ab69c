import QtQuick 2.15
import "qrc:/common/qml/Controls"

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

    color: Theme.panel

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
        height: Theme.headerHeight
        color: Theme.header
        Text {
            id: titleText
            objectName: "sencTitle"
            anchors.left: parent.left
            anchors.leftMargin: Theme.margin
            anchors.verticalCenter: parent.verticalCenter
            text: widget.currentTitle
            font.pixelSize: Theme.titleFontSize
            font.bold: true
            color: Theme.text
        }
        Button {
            objectName: "reportButton"
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            height: parent.height - Theme.spacing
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
        anchors.margins: Theme.spacing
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
            Label {
                anchors.centerIn: parent
                dim: true
                text: qsTranslate("korvel::ecs::gui::Gui", "Not available")
            }
            Button {
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                text: widget.tr("Back")
                onClicked: widget.mode = 0
            }
        }
    }

    // The information line: each result text for 3 s.
    // LATER(house controls): the shell's ShowInfoZintra takes its place.
    Rectangle {
        id: infoLine
        objectName: "sencInfoLine"
        property string text: ""
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: text !== "" ? Theme.controlHeight : 0
        visible: text !== ""
        color: Theme.message
        function show(value) {
            // The same text again while it shows changes nothing.
            if (visible && text === value)
                return
            text = value
            hideTimer.restart()
        }
        Text {
            anchors.fill: parent
            anchors.leftMargin: Theme.margin
            text: infoLine.text
            color: Theme.messageText
            font.pixelSize: Theme.fontSize
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        MouseArea {
            anchors.fill: parent
            onClicked: infoLine.text = ""
        }
        Timer {
            id: hideTimer
            interval: 3000
            onTriggered: infoLine.text = ""
        }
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

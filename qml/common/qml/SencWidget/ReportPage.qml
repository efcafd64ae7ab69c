import QtQuick 2.15
import QtQuick.Controls 2.15 as Q
import "qrc:/common/qml/Components"

// The report of the installed chart data, short or full, as rich text.
Item {
    id: page

    property var senc: null      // SencModel
    property string html: ""
    property bool full: false
    readonly property bool loading: senc ? senc.isReportLoading : false

    signal back()

    function tr(text) {
        return qsTranslate("korvel::ecs::gui::SencWidgetModel", text)
    }
    function load() {
        if (!senc)
            return
        html = senc.getReportHtml()
        full = senc.isReportFull()
    }

    Component.onCompleted: load()

    Connections {
        target: page.senc
        function onReportReceived(isValidReport) {
            if (isValidReport)
                page.load()
        }
    }

    Flickable {
        id: view
        objectName: "reportView"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: buttons.top
        anchors.margins: styles.spacing
        enabled: !page.loading
        clip: true
        contentWidth: width - reportBar.room
        contentHeight: report.implicitHeight
        Rectangle {
            width: view.contentWidth
            height: Math.max(view.height, report.implicitHeight)
            color: "white"
        }
        Text {
            id: report
            objectName: "reportText"
            width: view.contentWidth
            padding: styles.padding
            wrapMode: Text.WordWrap
            textFormat: Text.RichText
            color: "black"
            text: page.html
        }
        Q.ScrollBar.vertical: ScrollBarZintra { id: reportBar }
    }

    Q.BusyIndicator {
        objectName: "busy"
        anchors.centerIn: view
        running: page.loading
        visible: running
    }

    Row {
        id: buttons
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: styles.spacing
        spacing: styles.spacing
        ButtonZintra {
            objectName: "reportTypeButton"
            enabled: !page.loading
            text: page.full ? page.tr("Short") : page.tr("Full")
            onClicked: if (page.senc) page.senc.btnReportClicked(!page.full)
        }
        ButtonZintra {
            objectName: "backButton"
            text: page.tr("Back")
            onClicked: page.back()
        }
    }
}

import QtQuick 2.15
import QtQuick.Controls 2.15 as Q
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/RangePicker"

// The installation journal between two moments (from 1 January to now at first), in sections
// by time, with its export.
Item {
    id: page

    property var journal: null   // JournalModel
    readonly property bool busy: journal ? journal.isBusy : false
    readonly property alias range: rangeLabel

    signal back()
    signal showInfo(string text)

    function tr(text) {
        return qsTranslate("korvel::ecs::gui::SencWidgetModel", text)
    }
    function refresh() {
        if (journal)
            journal.refresh(String(Math.floor(rangeLabel.startSecondsSinceEpoch)),
                            String(Math.ceil(rangeLabel.stopSecondsSinceEpoch)))
    }
    // Nothing while a refresh or an export runs.
    function exportTo(path) {
        if (journal && !busy)
            journal.exportInstallResults(path)
    }

    Component.onCompleted: {
        var now = new Date()
        // The end rounded up: a record of the current second is in.
        rangeLabel.setRangeFromSeconds(new Date(now.getFullYear(), 0, 1, 0, 0, 0).getTime() / 1000,
                                       Math.ceil(now.getTime() / 1000))
        refresh()
    }

    Connections {
        target: page.journal
        function onExportFinished(result) {
            page.showInfo(result ? page.tr("Export was successful") : page.tr("An error occurred while exporting."))
        }
    }

    Component {
        id: rangeComponent
        Calendars {
            id: picker
            anchors.centerIn: parent
            isTime: true
            onAcceptClick: {
                rangeLabel.setRangeFromSeconds(start, stop)
                sdkView.closeComponentAsModal(picker)
                page.refresh()
            }
            onCancelClick: sdkView.closeComponentAsModal(picker)
        }
    }

    CalendarRangeLabel {
        id: rangeLabel
        objectName: "journalRange"
        anchors.left: parent.left
        anchors.top: parent.top
        isTime: true
        enabled: !page.busy
        onClicked: {
            var picker = sdkView.openComponentAsModal(rangeComponent)
            if (picker) {
                picker.setStartDateFromString(rangeLabel.startDate, rangeLabel.startTime)
                picker.setStopDateFromString(rangeLabel.stopDate, rangeLabel.stopTime)
            }
        }
    }

    ListViewZintra {
        id: list
        objectName: "journalList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: rangeLabel.bottom
        anchors.bottom: backButton.top
        anchors.margins: styles.spacing
        clip: true
        model: page.journal
        section.property: "dateRole"
        section.delegate: Rectangle {
            width: list.width
            height: sectionText.implicitHeight + styles.padding
            color: styles.bottomWidget.colorHeader
            LabelZintra {
                id: sectionText
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.leftMargin: styles.padding
                font.bold: true
                textFormat: Text.PlainText
                text: section
            }
        }
        delegate: Rectangle {
            width: list.width
            height: line.implicitHeight + styles.padding
            color: index % 2 ? styles.bottomWidget.colorBackgroundSecond : styles.bottomWidget.colorBackground
            LabelZintra {
                id: line
                objectName: "journalLine"
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: styles.padding * 2
                wrapMode: Text.WordWrap
                // The lines carry names from the media: shown as they are, never as markup.
                textFormat: Text.PlainText
                text: model.resultRole
            }
        }
    }

    Q.BusyIndicator {
        objectName: "busy"
        anchors.centerIn: list
        running: page.busy
        visible: running
    }

    ButtonZintra {
        id: backButton
        objectName: "backButton"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: styles.spacing
        text: page.tr("Back")
        onClicked: page.back()
    }
}

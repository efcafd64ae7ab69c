import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Components/Dialogs"

// The system log: where the host logs and how much, the live trace of its records (the last
// 100, with the local time they came), and the export of the module's journal to a medium.
PageFrame {
    id: page
    objectName: "loggerPage"
    title: qsTr("System log")

    readonly property var logger: typeof LoggerModel !== "undefined" ? LoggerModel : null
    readonly property var info: typeof SystemInfoModel !== "undefined" ? SystemInfoModel : null
    readonly property var menu: typeof SettingsModel !== "undefined" ? SettingsModel : null
    readonly property var types: ["syslog", "console"]
    readonly property int maxRecords: 100
    property bool watching: logger ? logger.isWatching : false
    property var media: []

    function notify(text) {
        if (menu)
            menu.showInfo(text)
    }
    function addRecord(rec) {
        records.append({ line: Qt.formatTime(new Date(), "hh:mm:ss") + " " + rec })
        while (records.count > maxRecords)
            records.remove(0)
    }

    Component.onCompleted: {
        if (!logger)
            return
        typeBox.currentIndex = Math.max(0, types.indexOf(logger.getLoggerType()))
        severityBox.currentIndex = logger.getLoggerSeverity()
    }
    Connections {
        target: page.logger
        function onNewLogRecord(rec) { page.addRecord(rec) }
        function onIsWatchingChanged() { page.watching = page.logger.isWatching }
        // The information page stays disabled while the export runs.
        function onIsBusyChanged() { if (page.info) page.info.setIsExporting(page.logger.isBusy) }
    }
    ListModel { id: records }

    ColumnLayout {
        anchors.fill: parent
        spacing: styles.spacing
        enabled: !(page.logger && page.logger.isBusy)

        GridLayout {
            columns: 2
            columnSpacing: styles.margin
            rowSpacing: styles.spacing / 2

            LabelZintra { text: qsTr("Log to") }
            ComboBoxZintra {
                id: typeBox
                objectName: "logType"
                model: [qsTr("Syslog"), qsTr("Console")]
                onActivated: function (index) {
                    if (!page.logger)
                        return
                    page.logger.setLoggerType(page.types[index])
                    page.notify(qsTr("The log type will be applied after reboot."))
                }
            }
            LabelZintra { text: qsTr("Log severity") }
            ComboBoxZintra {
                id: severityBox
                objectName: "logSeverity"
                model: ["TRACE", "DEBUG", "INFO", "WARNING", "ERROR", "FATAL", "ALERT"]
                onActivated: function (index) { if (page.logger) page.logger.setLoggerSeverity(index) }
            }
        }
        LabelZintra {
            objectName: "debugWarning"
            visible: severityBox.currentIndex >= 0 && severityBox.currentIndex < 2
            text: qsTr("Debug logging is enabled")
            color: styles.naviWidget.colorWarning
        }
        RowLayout {
            spacing: styles.spacing
            ButtonZintra {
                objectName: "exportLogs"
                text: qsTr("Export logs")
                onClicked: {
                    page.media = page.info ? page.info.getMedia() : []
                    mediaDialog.clearSelection()
                    mediaDialog.open()
                }
            }
            ButtonZintra {
                objectName: "traceLog"
                text: page.watching ? qsTr("Stop trace") : qsTr("Trace log")
                enabled: page.logger !== null
                onClicked: page.watching ? page.logger.stopWatchingSystemlog() : page.logger.watchSystemlog()
            }
            ButtonZintra {
                objectName: "clearTrace"
                text: qsTr("Clear trace")
                onClicked: records.clear()
            }
            TextEditZintra {
                id: filter
                objectName: "traceFilter"
                Layout.fillWidth: true
                placeholderText: qsTr("Filter")
            }
        }
        ShowInfoZintra { objectName: "info"; Layout.fillWidth: true; target: page.menu }
        ListViewZintra {
            id: trace
            objectName: "trace"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: records
            onCountChanged: positionViewAtEnd()
            delegate: LabelZintra {
                readonly property bool shown: filter.text === "" || model.line.indexOf(filter.text) >= 0
                width: trace.width
                height: shown ? implicitHeight : 0
                visible: shown
                elide: Text.ElideRight
                text: model.line
            }
        }
    }

    ListDialog {
        id: mediaDialog
        objectName: "mediaDialog"
        title: qsTr("Export logs to")
        listModel: page.media
        isApplyEnabledOnEmptyList: false
        onApply: {
            var chosen = page.media[selectedItems[0]]
            close()
            if (page.logger && chosen !== undefined)
                page.logger.exportSystemLog(chosen)
        }
        onCancel: close()
    }
}
